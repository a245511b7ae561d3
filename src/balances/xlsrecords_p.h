#pragma once

// What the .xls reader's files share: the records of a binary (BIFF8) workbook stream, read from
// bytes whose every length is checked against what the stream holds, the strings within a record
// and the shared string table.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <cstring>

namespace BalanceFileReader::detail {

// Record types of the workbook stream that the reader uses.
enum Record : quint16 {
    kBof = 0x0809,
    kEof = 0x000A,
    kFilePass = 0x002F,
    kBoundSheet = 0x0085,
    kWindow1 = 0x003D,
    kDateMode = 0x0022,
    kFormat = 0x041E,
    kXf = 0x00E0,
    kSst = 0x00FC,
    kContinue = 0x003C,
    kNumber = 0x0203,
    kRk = 0x027E,
    kMulRk = 0x00BD,
    kLabelSst = 0x00FD,
    kLabel = 0x0204,
    kRString = 0x00D6,
    kBoolErr = 0x0205,
    kFormula = 0x0006,
    kString = 0x0207,
};
constexpr quint16 kBiff8 = 0x0600;
constexpr quint16 kWorksheetBof = 0x0010;

// The description of a read that found the stream not to be what its records claim.
struct Damaged
{
};

// Little-endian numbers from a checked range of bytes.
class Bytes
{
public:
    Bytes() = default;
    Bytes(const char* data, qsizetype size) : m_data(data), m_size(size) {}
    qsizetype size() const { return m_size; }
    const char* data() const { return m_data; }
    void require(qsizetype offset, qsizetype length) const
    {
        if (offset < 0 || length < 0 || offset > m_size || length > m_size - offset)
            throw Damaged{};
    }
    quint8 u8(qsizetype at) const
    {
        require(at, 1);
        return quint8(m_data[at]);
    }
    quint16 u16(qsizetype at) const
    {
        require(at, 2);
        return qFromLittleEndian<quint16>(m_data + at);
    }
    quint32 u32(qsizetype at) const
    {
        require(at, 4);
        return qFromLittleEndian<quint32>(m_data + at);
    }
    double f64(qsizetype at) const
    {
        require(at, 8);
        const quint64 bits = qFromLittleEndian<quint64>(m_data + at);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    Bytes mid(qsizetype at, qsizetype length) const
    {
        require(at, length);
        return {m_data + at, length};
    }

private:
    const char* m_data = nullptr;
    qsizetype m_size = 0;
};

struct RecordAt
{
    quint16 type = 0;
    Bytes data;
    qsizetype next = 0; // offset of the following record
};

RecordAt recordAt(const Bytes& stream, qsizetype offset);

// A string within one record: 16-bit character count, option flags, characters.
QString recordString(const Bytes& data, qsizetype at);

// The shared string table: the SST record and the CONTINUE records after it. A string's
// characters may go on in the next record, which then starts with a new option byte.
class SharedStringReader
{
public:
    explicit SharedStringReader(QList<Bytes> parts) : m_parts(std::move(parts)) {}

    QStringList read();

private:
    bool atEnd();
    quint8 u8();
    quint16 u16() { return quint16(u8() | (u8() << 8)); }
    quint32 u32() { return quint32(u16()) | (quint32(u16()) << 16); }
    void skip(quint64 count);
    QString nextString();

    QList<Bytes> m_parts;
    qsizetype m_part = 0;
    qsizetype m_pos = 0;
};

} // namespace BalanceFileReader::detail
