// What a statement is: whether it can only read, read from its words as the engine reads them
// (outside quoted texts, quoted names and comments), and whether it is one statement.
#include "db_p.h"

#include <QList>
#include <algorithm>

namespace {

using Words = std::initializer_list<QLatin1StringView>;

bool isOneOf(QStringView word, Words any)
{
    return std::any_of(any.begin(), any.end(),
                       [&](QLatin1StringView w) { return word.compare(w, Qt::CaseInsensitive) == 0; });
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// The statement's pieces that tell what it does: its words and the marks = ( . ; in order.
class Pieces
{
public:
    Pieces(QStringView sql, bool serverQuotes) : m_sql(sql), m_server(serverQuotes) { read(); }

    const QList<QStringView>& all() const { return m_pieces; }

private:
    QStringView m_sql;
    bool m_server;
    QList<QStringView> m_pieces;

    // The end of the text quoted from `i` (a quote), past its closing quote; the text's end when
    // it has none. A doubled quote stands for itself; an E'' text on a server escapes with "\".
    qsizetype quoteEnd(qsizetype i, QChar close, bool backslashes) const
    {
        for (qsizetype j = i + 1; j < m_sql.size(); ++j) {
            if (backslashes && m_sql.at(j) == QLatin1Char('\\'))
                ++j;
            else if (m_sql.at(j) == close && j + 1 < m_sql.size() && m_sql.at(j + 1) == close)
                ++j;
            else if (m_sql.at(j) == close)
                return j + 1;
        }
        return m_sql.size();
    }

    // The end of a block comment from `i`: a server's nest, SQLite's end at the first "*/".
    qsizetype commentEnd(qsizetype i) const
    {
        if (!m_server) {
            const qsizetype end = m_sql.indexOf(u"*/", i + 2);
            return end < 0 ? m_sql.size() : end + 2;
        }
        int depth = 0;
        for (qsizetype j = i; j + 1 < m_sql.size(); ++j) {
            const QStringView two = m_sql.mid(j, 2);
            if (two == u"/*") {
                ++depth;
                ++j;
            } else if (two == u"*/") {
                ++j;
                if (--depth == 0)
                    return j + 1;
            }
        }
        return m_sql.size();
    }

    // A server's $tag$ ... $tag$ text from `i` (a "$" that begins no word): its end, or -1 when
    // the "$" opens none ("$1" is a parameter).
    qsizetype dollarEnd(qsizetype i) const
    {
        qsizetype j = i + 1;
        while (j < m_sql.size() && m_sql.at(j) != QLatin1Char('$')) {
            const QChar c = m_sql.at(j);
            if (!(c.isLetter() || c == QLatin1Char('_') || (j > i + 1 && c.isDigit())))
                return -1;
            ++j;
        }
        if (j >= m_sql.size())
            return -1;
        const QStringView tag = m_sql.mid(i, j - i + 1);
        const qsizetype close = m_sql.indexOf(tag, j + 1);
        return close < 0 ? m_sql.size() : close + tag.size();
    }

    void read()
    {
        qsizetype i = 0;
        while (i < m_sql.size()) {
            const QChar c = m_sql.at(i);
            const QStringView rest = m_sql.mid(i);
            if (c.isSpace()) {
                ++i;
            } else if (rest.startsWith(u"--")) {
                const qsizetype end = m_sql.indexOf(QLatin1Char('\n'), i);
                i = end < 0 ? m_sql.size() : end + 1;
            } else if (rest.startsWith(u"/*")) {
                i = commentEnd(i);
            } else if (c == QLatin1Char('\'')) {
                // E'...' on a server: the E was read as a word of its own just before.
                const bool escapes = m_server && !m_pieces.isEmpty() && m_pieces.last().size() == 1 &&
                                     m_pieces.last().compare(u"E", Qt::CaseInsensitive) == 0 &&
                                     m_pieces.last().data() + 1 == rest.data();
                i = quoteEnd(i, c, escapes);
            } else if (c == QLatin1Char('"')) {
                i = quoteEnd(i, c, false);
            } else if (!m_server && (c == QLatin1Char('`') || c == QLatin1Char('['))) {
                i = quoteEnd(i, c == QLatin1Char('[') ? QLatin1Char(']') : c, false);
            } else if (const qsizetype end = m_server && c == QLatin1Char('$') ? dollarEnd(i) : -1; end >= 0) {
                i = end;
            } else if (isWordChar(c)) {
                qsizetype end = i + 1;
                while (end < m_sql.size() && isWordChar(m_sql.at(end)))
                    ++end;
                m_pieces << m_sql.mid(i, end - i);
                i = end;
            } else {
                if (QStringView(u"=(.;").contains(c))
                    m_pieces << m_sql.mid(i, 1);
                ++i;
            }
        }
    }
};

bool hasAny(const QList<QStringView>& pieces, Words any)
{
    return std::any_of(pieces.begin(), pieces.end(), [&](QStringView piece) { return isOneOf(piece, any); });
}

// A SELECT that takes row locks: FOR UPDATE, FOR NO KEY UPDATE, FOR SHARE, FOR KEY SHARE.
bool locksRows(const QList<QStringView>& pieces)
{
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i)
        if (isOneOf(pieces.at(i), {QLatin1StringView("FOR")}) &&
            isOneOf(pieces.at(i + 1), {QLatin1StringView("UPDATE"), QLatin1StringView("SHARE"),
                                       QLatin1StringView("NO"), QLatin1StringView("KEY")}))
            return true;
    return false;
}

// A PRAGMA that only reads: one that asks (no "=", no value in parentheses but the table or
// index a reading one is about), and not one of those that act when asked.
bool isReadingPragma(const QList<QStringView>& pieces)
{
    qsizetype name = 1;
    if (pieces.size() > name + 2 && pieces.at(name + 1) == u".")
        name += 2; // schema.name
    if (name >= pieces.size() || pieces.contains(u"="))
        return false;
    if (isOneOf(pieces.at(name), {QLatin1StringView("optimize"), QLatin1StringView("wal_checkpoint"),
                                  QLatin1StringView("incremental_vacuum"), QLatin1StringView("shrink_memory")}))
        return false;
    const bool argument = name + 1 < pieces.size() && pieces.at(name + 1) == u"(";
    return !argument ||
           isOneOf(pieces.at(name),
                   {QLatin1StringView("table_info"), QLatin1StringView("table_xinfo"), QLatin1StringView("table_list"),
                    QLatin1StringView("index_info"), QLatin1StringView("index_xinfo"), QLatin1StringView("index_list"),
                    QLatin1StringView("foreign_key_list"), QLatin1StringView("foreign_key_check"),
                    QLatin1StringView("integrity_check"), QLatin1StringView("quick_check")});
}

// Where the first statement ends: its ";", or -1 without one. SQLite's CREATE TRIGGER holds the
// statements of its BEGIN ... END, each with its ";": it ends at the ";" after END.
qsizetype statementEnd(const QList<QStringView>& pieces, bool serverQuotes)
{
    // CREATE [TEMP] TRIGGER
    const bool trigger = !serverQuotes && pieces.size() > 2 && isOneOf(pieces.first(), {QLatin1StringView("CREATE")}) &&
                         (isOneOf(pieces.at(1), {QLatin1StringView("TRIGGER")}) ||
                          isOneOf(pieces.at(2), {QLatin1StringView("TRIGGER")}));
    for (qsizetype i = 0; i < pieces.size(); ++i)
        if (pieces.at(i) == u";" && (!trigger || (i > 0 && isOneOf(pieces.at(i - 1), {QLatin1StringView("END")}))))
            return i;
    return -1;
}

} // namespace

namespace Db {

StatementKind kindOf(const QString& sql, bool serverQuotes)
{
    QList<QStringView> pieces = Pieces(sql, serverQuotes).all();
    const qsizetype end = statementEnd(pieces, serverQuotes);
    if (end >= 0) {
        if (end + 1 < pieces.size())
            throw AppError(AppError::DatabaseError, QStringLiteral("Db.exec"),
                           QStringLiteral("The statement holds a second statement after its \";\", which is not "
                                          "sent: one statement is run at a time."))
                .withDetails(sql);
        pieces.resize(end);
    }
    // Parentheses around a query are no part of what it does.
    while (!pieces.isEmpty() && pieces.first() == u"(")
        pieces.removeFirst();
    if (pieces.isEmpty())
        return StatementKind::Writes;
    const QStringView first = pieces.first();
    const auto writesIf = [](bool writes) { return writes ? StatementKind::Writes : StatementKind::Reads; };
    if (isOneOf(first, {QLatin1StringView("SELECT")}))
        return writesIf(hasAny(pieces, {QLatin1StringView("INTO")}) || locksRows(pieces));
    if (isOneOf(first, {QLatin1StringView("WITH")}))
        return writesIf(hasAny(pieces, {QLatin1StringView("INSERT"), QLatin1StringView("UPDATE"),
                                        QLatin1StringView("DELETE"), QLatin1StringView("MERGE"),
                                        QLatin1StringView("INTO")}) ||
                        locksRows(pieces));
    if (isOneOf(first, {QLatin1StringView("VACUUM")}) ||
        (isOneOf(first, {QLatin1StringView("PRAGMA")}) && hasAny(pieces, {QLatin1StringView("wal_checkpoint")})))
        return StatementKind::WritesOutsideTransactions;
    if (isOneOf(first, {QLatin1StringView("PRAGMA")}))
        return writesIf(!isReadingPragma(pieces));
    return writesIf(!isOneOf(first, {QLatin1StringView("SHOW")}));
}

} // namespace Db
