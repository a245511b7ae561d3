#pragma once

#include <QSqlDatabase>
#include <QString>

// What the session's own files share beside Global's public face.
namespace Global {

// After a login to another main database, the session leaves the earlier one and the documents
// databases it opened (see global.cpp).
void leaveEarlierDatabase(const QString& previous, const QSqlDatabase& current);

} // namespace Global
