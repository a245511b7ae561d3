#pragma once

#include <QString>
#include <memory>
#include <thread>

// A listener on this machine's loopback that says yes to a desk asking for TLS: libpq reads the
// desk's own certificate files as TLS begins, before a server would say anything. Given a
// certificate of its own and an authority it trusts, it also goes through TLS as a server that
// asks each desk for a certificate does (clientcert in pg_hba.conf): a desk's certificate that
// has expired, that another authority issued, or that the desk does not send is refused with the
// alert a server sends.
class TlsGreeter
{
public:
    struct Server
    {
        QString certificate; // the listener's own, with its key
        QString key;
        QString trusted; // the authority whose desks' certificates it accepts
    };

    TlsGreeter();
    explicit TlsGreeter(const Server& server);
    ~TlsGreeter();
    TlsGreeter(const TlsGreeter&) = delete;
    TlsGreeter& operator=(const TlsGreeter&) = delete;

    int port() const { return m_port; }

private:
    void listen();
    void answer() const;

    struct Tls;
    std::unique_ptr<Tls> m_tls;
    int m_socket = -1;
    int m_port = 0;
    std::thread m_thread;
};
