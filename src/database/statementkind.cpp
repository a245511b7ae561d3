// What a statement is: whether it may change the database, read from its text as the engines
// read it (its words outside quoted texts and comments).
#include "db_p.h"

#include <algorithm>

namespace {

// The statement's text from its first word on: blanks and comments before it are no statement.
QStringView statementStart(QStringView sql)
{
    for (;;) {
        while (!sql.isEmpty() && (sql.front().isSpace() || sql.front() == QLatin1Char('(')))
            sql = sql.mid(1);
        if (sql.startsWith(u"--")) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'));
            sql = end < 0 ? QStringView() : sql.mid(end + 1);
        } else if (sql.startsWith(u"/*")) {
            const qsizetype end = sql.indexOf(u"*/", 2);
            sql = end < 0 ? QStringView() : sql.mid(end + 2);
        } else {
            return sql;
        }
    }
}

// Whether any word of the statement outside its quoted texts and comments is one of the words.
bool hasWord(QStringView sql, const std::initializer_list<QLatin1StringView>& any)
{
    qsizetype start = -1;
    const auto isOne = [&](qsizetype end) {
        const QStringView word = sql.mid(start, end - start);
        return std::any_of(any.begin(), any.end(),
                           [&](QLatin1StringView w) { return word.compare(w, Qt::CaseInsensitive) == 0; });
    };
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (c.isLetterOrNumber() || c == QLatin1Char('_')) {
            if (start < 0)
                start = i;
            continue;
        }
        if (start >= 0 && isOne(i))
            return true;
        start = -1;
        qsizetype end = -1;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            end = sql.indexOf(c, i + 1);
        else if (sql.mid(i).startsWith(u"--"))
            end = sql.indexOf(QLatin1Char('\n'), i);
        else if (sql.mid(i).startsWith(u"/*"))
            end = sql.indexOf(u"*/", i + 2) + 1;
        else
            continue;
        if (end <= 0)
            return false;
        i = end;
    }
    return start >= 0 && isOne(sql.size());
}

} // namespace

namespace Db {

// Whether the statement may change the database: its rows, its tables or its grants. A statement
// that begins with WITH writes when any of its parts does.
bool isWrite(const QString& sql)
{
    const QStringView text = statementStart(sql);
    qsizetype length = 0;
    while (length < text.size() && text.at(length).isLetter())
        ++length;
    const QStringView first = text.first(length);
    if (first.compare(QLatin1StringView("SELECT"), Qt::CaseInsensitive) == 0)
        return false;
    if (first.compare(QLatin1StringView("WITH"), Qt::CaseInsensitive) == 0)
        return hasWord(text, {QLatin1StringView("INSERT"), QLatin1StringView("UPDATE"), QLatin1StringView("DELETE"),
                              QLatin1StringView("MERGE")});
    for (const char* verb : {"INSERT", "UPDATE", "DELETE", "REPLACE", "MERGE", "CREATE", "ALTER", "DROP", "TRUNCATE",
                             "GRANT", "REVOKE", "COMMENT"})
        if (first.compare(QLatin1StringView(verb), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace Db
