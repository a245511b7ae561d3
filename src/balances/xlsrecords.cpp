// The records of a binary (BIFF8) workbook stream: a record and its bytes, the strings within a
// record, and the shared string table, which may go on over CONTINUE records.
#include "xlsrecords_p.h"

namespace BalanceFileReader::detail {

namespace {

// Characters of a string whose bytes are one per character (compressed) or two.
QString characters(const Bytes& bytes, qsizetype at, qsizetype count, bool twoBytes)
{
    if (!twoBytes) {
        const Bytes chars = bytes.mid(at, count);
        return QString::fromLatin1(chars.data(), count);
    }
    const Bytes chars = bytes.mid(at, count * 2);
    QString text(count, Qt::Uninitialized);
    for (qsizetype i = 0; i < count; ++i)
        text[i] = QChar(qFromLittleEndian<quint16>(chars.data() + 2 * i));
    return text;
}

} // namespace

RecordAt recordAt(const Bytes& stream, qsizetype offset)
{
    const quint16 type = stream.u16(offset);
    const quint16 length = stream.u16(offset + 2);
    return {type, stream.mid(offset + 4, length), offset + 4 + length};
}

QString recordString(const Bytes& data, qsizetype at)
{
    const quint16 count = data.u16(at);
    const quint8 flags = data.u8(at + 2);
    qsizetype start = at + 3;
    if (flags & 0x08) // rich text: run count first
        start += 2;
    if (flags & 0x04) // phonetic data: its size first
        start += 4;
    return characters(data, start, count, flags & 0x01);
}

QStringList SharedStringReader::read()
{
    skip(4); // total references
    const quint32 unique = u32();
    QStringList strings;
    for (quint32 i = 0; i < unique; ++i) {
        if (atEnd())
            break; // fewer than announced: the rest are not there to be named
        strings.append(nextString());
    }
    return strings;
}

bool SharedStringReader::atEnd()
{
    while (m_part < m_parts.size() && m_pos >= m_parts[m_part].size()) {
        ++m_part;
        m_pos = 0;
    }
    return m_part >= m_parts.size();
}

quint8 SharedStringReader::u8()
{
    if (atEnd())
        throw Damaged{};
    return m_parts[m_part].u8(m_pos++);
}

void SharedStringReader::skip(quint64 count)
{
    while (count > 0) {
        if (atEnd())
            throw Damaged{};
        const qsizetype step = qsizetype(qMin<quint64>(count, quint64(m_parts[m_part].size() - m_pos)));
        m_pos += step;
        count -= quint64(step);
    }
}

QString SharedStringReader::nextString()
{
    const quint16 count = u16();
    quint8 flags = u8();
    quint16 runs = 0;
    quint32 phonetic = 0;
    if (flags & 0x08)
        runs = u16();
    if (flags & 0x04)
        phonetic = u32();
    QString text;
    text.reserve(count);
    while (text.size() < count) {
        if (atEnd())
            throw Damaged{};
        if (m_pos == 0 && m_part > 0) // characters go on in a CONTINUE record
            flags = m_parts[m_part].u8(m_pos++);
        const bool twoBytes = flags & 0x01;
        const qsizetype room = (m_parts[m_part].size() - m_pos) / (twoBytes ? 2 : 1);
        const qsizetype take = qMin<qsizetype>(room, count - text.size());
        if (take <= 0) // a lone odd byte before the record's end
            throw Damaged{};
        text += characters(m_parts[m_part], m_pos, take, twoBytes);
        m_pos += take * (twoBytes ? 2 : 1);
    }
    skip(quint64(runs) * 4 + phonetic);
    return text;
}

} // namespace BalanceFileReader::detail
