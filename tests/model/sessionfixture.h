#pragma once

// A user logged in on a copy of the tutorial ledger, another administrator who changes him on a
// connection of his own, and stores to try: what the tests of the session's stores share.

#include "clsattachedfilelist.h"
#include "documentslocation.h"
#include "glaccount.h"
#include "glaccountbalance.h"
#include "modelfixture.h"
#include "modutility.h"
#include "otherwriter.h"
#include "reconcilingitem.h"

#include <QTest>
#include <functional>
#include <memory>

// One row's database: a copy of the tutorial pair (TestDb makes it once in the run), with the
// shared connection to it.
struct RowFixture
{
    TestSeams seams;
    QSqlDatabase db;

    RowFixture()
    {
        Global::mainDatabasePath = TestDb::tutorial(seams.folder());
        db = Global::getConnection();
    }
    QVariant value(const QString& sql, const QVariantList& values = {}) const { return Db::scalar(db, sql, values); }
};

// Made while the user still has his rights (what his window loaded); returns his store.
using Store = std::function<std::function<void()>(RowFixture&)>;

// When the other administrator's change commits: before the store begins; while the store begins
// (held a while, so that the store waits for it and then reads the user as changed, or on a busy
// machine begins after it: the store is refused either way); or after the store's transaction
// began and read, before it writes. A file's writer cannot come in there: the store holds the
// file, so his change fails as busy, and the store then stores.
enum class When { Before, WhileStoring, AfterReading };

// What the other administrator does to the user: deletes him, makes him a plain user with the
// reviewer's right, renames him, or gives him another full name.
enum class Change { Deleted, RightsChanged, Renamed, FullNameChanged };

inline std::unique_ptr<OtherWriter> otherAdministrator(Change change, qint64 userId, When when)
{
    const QString sql = [change] {
        switch (change) {
        case Change::Deleted:
            return QStringLiteral("DELETE FROM Users WHERE UserId = %1");
        case Change::RightsChanged:
            return QStringLiteral("UPDATE Users SET Role = 'USER', ChkPreparedBy = 0, ChkReviewedBy = 1, "
                                  "ChkApprovedBy = 0 WHERE UserId = %1");
        case Change::Renamed:
            return QStringLiteral("UPDATE Users SET UserName = UserName || '2' WHERE UserId = %1");
        case Change::FullNameChanged:
            break;
        }
        return QStringLiteral("UPDATE Users SET rptname = rptname || ' Jr.' WHERE UserId = %1");
    }().arg(userId);
    QStringList statements = TestDb::onServer() ? QStringList{"BEGIN; " + sql} : QStringList{"BEGIN IMMEDIATE", sql};
    if (when == When::AfterReading && !TestDb::onServer())
        statements.prepend("PRAGMA busy_timeout = 0"); // the store holds the file: busy at once
    return std::make_unique<OtherWriter>(Global::mainDatabasePath, statements,
                                         when == When::WhileStoring ? 500 : 0, "COMMIT");
}

// The first reconciling item of the account still open at the month end being worked on.
inline std::shared_ptr<ReconcilingItem> openItemOf(RowFixture& fx, qint64 accountId)
{
    auto item = std::make_shared<ReconcilingItem>();
    item->Load(fx.value("SELECT min(RecItemId) FROM ReconcilingItem WHERE glAcctID = ? AND closeDate IS NULL",
                        {accountId})
                   .toString());
    return item;
}

// The account's balance at the month end being worked on.
inline std::shared_ptr<GLAccountBalance> balanceOf(qint64 accountId)
{
    auto account = std::make_shared<GLAccount>();
    account->Load(QString::number(accountId));
    auto balance = std::make_shared<GLAccountBalance>();
    balance->Load(account, QStringLiteral("11/30/2026"));
    return balance;
}

// The preparer's sign-off of account 10's balance.
inline std::function<void()> signOffAsPreparer(RowFixture&)
{
    auto balance = balanceOf(10);
    balance->setPreparedBy(Global::reportName);
    balance->setPreparedByDate(QStringLiteral("12/09/2026"));
    return [balance] { balance->store(); };
}

// A bank statement attached to account 1010: a row in each database.
inline std::function<void()> attachDocument(RowFixture& fx)
{
    Global::docDBPath = DocumentsLocation::inUse();
    const QString source = TestDb::textFile(fx.seams.folder(), "statement.pdf", "%PDF of November");
    auto files = std::make_shared<clsAttachedfileList>();
    files->setAccountId(1, QStringLiteral("1010"));
    files->setItemType(2);
    files->AddFile(modUtility::GetUniqueFileName(source), "Bank statement", source, "11/30/2026");
    return [files] { files->SaveFiles(); };
}

Q_DECLARE_METATYPE(Store)
Q_DECLARE_METATYPE(When)
Q_DECLARE_METATYPE(Change)
