#include "tlsgreeter.h"

#include <QFile>
#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

struct TlsGreeter::Tls
{
    SSL_CTX* context = nullptr;
    ~Tls() { SSL_CTX_free(context); }
};

TlsGreeter::TlsGreeter()
{
    listen();
}

TlsGreeter::TlsGreeter(const Server& server) : m_tls(std::make_unique<Tls>())
{
    m_tls->context = SSL_CTX_new(TLS_server_method());
    if (!m_tls->context ||
        SSL_CTX_use_certificate_file(m_tls->context, QFile::encodeName(server.certificate).constData(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(m_tls->context, QFile::encodeName(server.key).constData(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_load_verify_locations(m_tls->context, QFile::encodeName(server.trusted).constData(), nullptr) != 1)
        qFatal("the listener's certificate, key or authority cannot be read");
    SSL_CTX_set_verify(m_tls->context, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    listen();
}

void TlsGreeter::listen()
{
    m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_socket, 16) != 0 || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        qFatal("no loopback port to listen on");
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { answer(); });
}

TlsGreeter::~TlsGreeter()
{
    ::shutdown(m_socket, SHUT_RDWR); // ends the wait for the next desk
    m_thread.join();
    ::close(m_socket);
}

// Each desk's requests in turn: GSS encryption declined, TLS accepted, and gone through where the
// listener has a certificate; then whatever the desk sends is read until it hangs up.
void TlsGreeter::answer() const
{
    for (int desk; (desk = ::accept(m_socket, nullptr, nullptr)) >= 0; ::close(desk)) {
        unsigned char request[8];
        bool tls = false;
        while (::recv(desk, request, sizeof request, MSG_WAITALL) == sizeof request) {
            tls = qFromBigEndian<quint32>(request + 4) == 80877103;
            const char answer = tls ? 'S' : 'N';
            if (::send(desk, &answer, 1, MSG_NOSIGNAL) != 1 || tls)
                break;
        }
        char rest[256];
        if (tls && m_tls) {
            SSL* session = SSL_new(m_tls->context);
            SSL_set_fd(session, desk);
            if (SSL_accept(session) == 1)
                while (SSL_read(session, rest, sizeof rest) > 0) {
                }
            SSL_free(session);
            continue;
        }
        while (::recv(desk, rest, sizeof rest, 0) > 0) {
        }
    }
}
