#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <optional>

class QSqlDatabase;

// The documents a reconciliation window shows its signer or lets him open from its items: the
// account's documents valid at the date and those of its reconciling and prepaid items open at it,
// as they were when the window opened. A sign-off vouches for them as for the items.
//
// The window's own attaching and removing stands in its sign-off, as its own item changes do: this
// program notes every document its user adds or removes, and what he did after the window opened
// is no change by another user.
class DocumentsShown
{
public:
    // How a document differs from what was shown: added or deleted, named as the user knows it,
    // and who did it ("Robin Chen on 12/09/2026"; empty when nothing tells).
    struct Change
    {
        bool added = false;
        QString subject; // "The document \"statement.pdf\""
        QString by;
    };

    // The documents of the account's (its id as held) reconciliation at the date ("mm/dd/yyyy")
    // as stored now.
    static DocumentsShown read(const QSqlDatabase& db, const QString& accountId, const QString& date);
    bool isRead() const { return m_read; }
    // Inside the sign-off's transaction: the first document another user added or deleted since
    // the window opened, none when they are as shown. On a server the documents found stay locked
    // until the transaction ends.
    std::optional<Change> firstChange(const QSqlDatabase& db, const QVariant& accountId,
                                      const QString& date) const;

    // This program's user attached or removed the document (its stored name).
    static void noteAdded(const QString& docPath);
    static void noteRemoved(const QString& docPath);

private:
    bool m_read = false;
    QHash<QString, QString> m_names; // stored name -> the name of the file the user picked
    qsizetype m_mark = 0;            // how many own changes were noted before the window opened
};
