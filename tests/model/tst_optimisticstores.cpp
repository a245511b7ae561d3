#include "amortizableitem.h"
#include "amortization.h"
#include "apperror.h"
#include "clsattachedfilelist.h"
#include "company.h"
#include "documentslocation.h"
#include "glaccount.h"
#include "glaccountbalance.h"
#include "glaccountbalancelist.h"
#include "modelfixture.h"
#include "modutility.h"
#include "persistence.h"
#include "reconciliation.h"
#include "reconcilingitem.h"
#include "userstore.h"

#include <QTest>
#include <functional>
#include <optional>

// Two users hold the same row: the one who stores (or removes) last, from what he loaded before
// the other's store, writes nothing and is told who changed the row, and when.
class tst_OptimisticStores : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void staleStore_data();
    void staleStore();
    void storeWithoutChange_data();
    void storeWithoutChange();
    void signOffOverOwnChanges();
    void editorAmountKeepsSignOffs();
    void staleRowInLaterChunk_data();
    void staleRowInLaterChunk();
};

namespace {

const QString kDate = QStringLiteral("11/30/2026");

// The tables of one file as the preparer and the reviewer (Robin Chen) use them.
struct Fixture : ModelFixture
{
    std::shared_ptr<GLAccount> bank;
    qint64 robinId = 0;

    Fixture()
    {
        robinId =
            TestDb::addPlainUser(Global::mainDatabasePath, "robin", "pw", "User", 0, 1, 0, "Robin Chen");
        seams.clock.set(QDateTime(QDate(2026, 12, 8), QTime(8, 0)));
        bank = std::make_shared<GLAccount>();
        bank->initialize("", "1030", "Operating bank", "", "", "A", "C", "", "", "", "", "");
        bank->store();
        GLAccountBalance b;
        b.Load(bank, kDate);
        b.setAmount("500");
        b.store();
        seams.clock.set(QDateTime(QDate(2026, 12, 9), QTime(9, 48, 12))); // when this user opens his windows
    }
    // What shows that a row was written, whatever it holds afterwards: the versions of the rows on
    // a server, the rows this connection changed on a file.
    QString written() const
    {
        return value(TestDb::onServer()
                         ? "SELECT string_agg(x, ',' ORDER BY x) FROM (SELECT xmin::text AS x FROM GLAccount "
                           "UNION ALL SELECT xmin::text FROM GLAccountBalance UNION ALL SELECT xmin::text FROM "
                           "ReconcilingItem UNION ALL SELECT xmin::text FROM AmortizableItem UNION ALL SELECT "
                           "xmin::text FROM Amortization) w"
                         : "SELECT total_changes()")
            .toString();
    }
    qint64 auditRows() const
    {
        return rows("GLAccountAudit") + rows("GLAccountBalanceAudit") + rows("ReconcilingItemAudit") +
               rows("AmortizableItemAudit") + rows("AmortizationAudit") + rows("AttachedDocDBLocationAudit");
    }
    // The other user's work, under his login name, on a connection of his own, some seconds later
    // (or at the moment given); this user stores a little later still, on his own again.
    void asRobin(const std::function<void()>& work, const QDateTime& at = {})
    {
        seams.clock.set(at.isValid() ? at : QDateTime(QDate(2026, 12, 9), QTime(9, 48, 40)));
        newSession();
        Global::userName = "robin";
        work();
        Global::userName = "preparer";
        newSession();
        seams.clock.set(QDateTime(QDate(2026, 12, 9), QTime(10, 2)));
    }
    void newSession()
    {
        db = QSqlDatabase();
        Db::close(Global::mainDatabasePath);
        db = Global::getConnection();
    }
    // Keeps what a query finds now in table Witness, for a witness query to compare with later.
    void keepWitness(const QString& sql) const { Db::exec(db, "CREATE TABLE Witness AS " + sql); }
    // A prepaid account, its reconciliation as this user opened it, and one of its items.
    std::shared_ptr<AmortizableItem> prepaidOfPrepaidAccount()
    {
        bank->setRecTypeCode("A");
        bank->store();
        return prepaid();
    }
    // The other user makes account 1030 a list reconciliation's, in the account setup.
    void robinMakesAccountAList()
    {
        asRobin([&] {
            GLAccount theirs;
            theirs.Load(bank->getID());
            theirs.setRecTypeCode("L");
            theirs.store();
        });
    }
    GLAccountBalance balance() const
    {
        GLAccountBalance b;
        b.Load(bank, kDate);
        return b;
    }
    std::shared_ptr<ReconcilingItem> item() const
    {
        auto item = std::make_shared<ReconcilingItem>();
        item->initialize(QString(), bank->getID(), "11/15/2026", QString(), "Check 1001", "25", "O",
                         QString(), QString(), "T");
        item->store(); // what it stored is what it holds as loaded
        return item;
    }
    // Account 1400, prepaid: its balance at the date with a reconciling item and a prepaid item
    // (three months of 100.00 from November) open at it.
    std::shared_ptr<GLAccount> prepaidAccount() const
    {
        auto account = std::make_shared<GLAccount>();
        account->initialize("", "1400", "Prepaid insurance", "", "", "A", "A", "", "", "", "", "");
        account->store();
        GLAccountBalance b;
        b.Load(account, kDate);
        b.setAmount("225");
        b.store();
        ReconcilingItem item;
        item.initialize(QString(), account->getID(), "11/15/2026", QString(), "Broker fee", "25", "O", QString(),
                        QString(), "T");
        item.store();
        AmortizableItem prepaid;
        prepaid.initialize(QString(), account, "11/01/2026", "11/01/2026", "01/31/2027", "300", "Insurance",
                           QString(), QString(), QString());
        prepaid.store();
        return account;
    }
    // The other user's work in a session of his own: on a connection of his own, under his name.
    void asRobinElsewhere(const std::function<void()>& work)
    {
        Db::close(Global::mainDatabasePath);
        asRobin(work);
        Db::close(Global::mainDatabasePath);
        db = Global::getConnection();
    }
    // A documents database named in the main one, and a file to attach.
    QString documentFile()
    {
        Global::docDBPath = TestDb::documents(seams.folder());
        TestDb::setDocumentsLocation(Global::mainDatabasePath, Global::docDBPath);
        return TestDb::textFile(seams.folder(), "statement.pdf", "%PDF of November");
    }
    std::shared_ptr<AmortizableItem> prepaid() const
    {
        auto item = std::make_shared<AmortizableItem>();
        item->initialize(QString(), bank, "01/01/2026", "01/01/2026", "03/31/2026", "300", "Insurance",
                         QString(), QString(), QString());
        item->store();
        return item;
    }
};

// The balances editor's store of account 1030's amount.
void editAmount(const QString& amount)
{
    GLAccountBalanceList editor;
    editor.Load(kDate);
    editor.getGLAccountBalance("1030").setAdjustedAmount(amount);
    editor.applyAmountEdit();
}

// Loads this user's row, lets the other user store, types into the row; returns this user's store.
using Scenario = std::function<std::function<void()>(Fixture&)>;

// The same reconciling item held by both users: the other one changes or removes it first, then
// this one stores (or removes) his.
Scenario itemScenario(const std::function<void(ReconcilingItem&)>& theirs, bool removeMine = false)
{
    return [theirs, removeMine](Fixture& fx) {
        auto mine = fx.item();
        fx.asRobin([&] {
            ReconcilingItem i;
            i.Load(mine->getID());
            theirs(i);
        });
        mine->setAmount("30");
        return [mine, removeMine] { removeMine ? mine->remove() : mine->store(); };
    };
}

// The other user's store of the prepaid item's schedule with other amounts.
void theirSchedule(Fixture& fx, const QString& id, const QDateTime& at = {})
{
    fx.asRobin(
        [&] {
            AmortizableItem theirs;
            theirs.Load(id);
            theirs.getAmortizationList().getAmortizationAt(1).getAmount() = ARCurrency::fromUnits(1500000);
            theirs.getAmortizationList().getAmortizationAt(3).getAmount() = ARCurrency::fromUnits(500000);
            theirs.store();
        },
        at);
}

// This user opens account 1400's reconciliation and approves it, after the other user changed what
// it shows in a session of his own.
Scenario signOffOver(const std::function<void(const GLAccount& account)>& theirs)
{
    return [theirs](Fixture& fx) {
        auto mine = std::make_shared<PrepaidReconciliation>();
        mine->Load(fx.prepaidAccount(), kDate);
        fx.asRobinElsewhere([&] { theirs(*mine->balance().getGLAccount()); });
        mine->balance().setApprovedBy("Pat Preparer");
        mine->balance().setApprovedByDate("12/09/2026");
        return [mine] { mine->balance().store(); };
    };
}

// The documents of an account of a kind (2 the account's, 1 those of its first reconciling item),
// as a list loads them.
clsAttachedfileList documentsOf(const GLAccount& account, int kind)
{
    clsAttachedfileList files;
    files.setAccountId(account.getID().toInt(), account.getNumber());
    files.setItemType(kind);
    if (kind == 1)
        files.setRecItemId(Db::scalar(Global::getConnection(),
                                      "SELECT min(RecItemId) FROM ReconcilingItem WHERE glAcctID = ?",
                                      {account.getID().toInt()})
                               .toInt());
    files.setDocCheckDate(kDate);
    files.initialize();
    return files;
}

// This user opens account 1400's reconciliation and approves it after the other user, in a session
// of his own, attached a document of the kind (2 to the account, 1 to its reconciling item), or
// removed one this user had attached before he opened it.
Scenario signOffOverDocument(int kind, bool removed = false)
{
    return [kind, removed](Fixture& fx) {
        const auto account = fx.prepaidAccount();
        const QString source = fx.documentFile();
        const QString docPath = modUtility::GetUniqueFileName(source);
        const auto attach = [&] {
            clsAttachedfileList files = documentsOf(*account, kind);
            files.AddFile(docPath, "Bank statement", source, "11/01/2026");
            files.SaveFiles();
        };
        if (removed)
            attach();
        auto mine = std::make_shared<PrepaidReconciliation>();
        mine->Load(account, kDate);
        fx.asRobinElsewhere([&] {
            if (removed)
                documentsOf(*account, kind).DeleteFile(docPath);
            else
                attach();
        });
        mine->balance().setApprovedBy("Pat Preparer");
        mine->balance().setApprovedByDate("12/09/2026");
        return [mine] { mine->balance().store(); };
    };
}

// The other user's store of account 1400's prepaid item, changed by `change`.
void theirPrepaid(const GLAccount& account, const std::function<void(AmortizableItem&)>& change)
{
    AmortizableItemList list;
    list.Load(account.getID(), kDate);
    AmortizableItem item = *list.getItem((*list.begin())->getID());
    change(item);
    item.store();
}

// The same account held by both users: the other one changes it first, then this one stores his,
// with a new comment (or removes it).
Scenario accountScenario(const std::function<void(GLAccount&)>& theirs, bool removeMine = false)
{
    return [theirs, removeMine](Fixture& fx) {
        auto mine = std::make_shared<GLAccount>();
        mine->Load(fx.bank->getID());
        fx.asRobin([&] {
            GLAccount a;
            a.Load(fx.bank->getID());
            theirs(a);
            a.store();
        });
        mine->setComment("reconciled weekly");
        return [mine, removeMine] { removeMine ? mine->remove() : mine->store(); };
    };
}

// Robin's user row held by both users: the other administrator sets a password first, then this
// one stores `mine` (a password of his own, or Robin's own password from his own window).
Scenario passwordScenario(const std::function<void(const UserAccount&)>& mine)
{
    return [mine](Fixture& fx) {
        const UserAccount shown = *UserStore::load(fx.robinId);
        fx.asRobin([&] { UserStore::update(*UserStore::load(fx.robinId), "pwC"); });
        fx.keepWitness("SELECT Password FROM Users WHERE UserName = 'robin'");
        return [mine, shown] { mine(shown); };
    };
}

// Robin's user row held by both users: the other one stores his change first, then this one a new role.
Scenario userScenario(const std::function<void(UserAccount&)>& theirs)
{
    return [theirs](Fixture& fx) {
        auto mine = std::make_shared<UserAccount>(*UserStore::load(fx.robinId));
        UserAccount other = *UserStore::load(fx.robinId);
        theirs(other);
        UserStore::update(other, QString());
        mine->role = "Reviewer";
        return [mine] { UserStore::update(*mine, QString()); };
    };
}

// This user's store, made ready before the other user deleted account 1030.
Scenario intoDeletedAccount(const Scenario& mine)
{
    return [mine](Fixture& fx) {
        const std::function<void()> store = mine(fx);
        fx.asRobin([&] { fx.bank->remove(); });
        return store;
    };
}

} // namespace

Q_DECLARE_METATYPE(Scenario)

void tst_OptimisticStores::staleStore_data()
{
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<QString>("witnessSql"); // what the other user stored, read afterwards
    QTest::addColumn<QVariant>("witness");
    QTest::addColumn<QString>("message"); // what the message says happened, in parts apart by "|"
    const QString changed = "was changed by Robin Chen at 09:48", byAnother = "was changed by another user";
    const QString gone = "Account 1030 was deleted by Robin Chen at 09:48";
    const QString itemGone = "item \"Check 1001\" was deleted by Robin Chen at 09:48";

    QTest::newRow("balance after the editor's amount, the day before") << Scenario([](Fixture& fx) {
        fx.seams.clock.set(QDateTime(QDate(2026, 12, 8), QTime(16, 0)));
        auto mine = std::make_shared<GLAccountBalance>(fx.balance());
        fx.asRobin([] { editAmount("700"); }, QDateTime(QDate(2026, 12, 8), QTime(17, 5)));
        mine->setTargetAmount("450");
        return [mine] { mine->store(); };
    }) << "SELECT amount FROM GLAccountBalance" << QVariant(qint64(7000000))
        << "was changed by Robin Chen on 12/08/2026 at 17:05";

    QTest::newRow("sign-off over a changed reconciling item") << signOffOver([](const GLAccount& account) {
        ReconcilingItemList items;
        items.Load(account.getID(), kDate, QString());
        ReconcilingItem& item = **items.begin();
        item.setAmount("2025");
        item.store();
    }) << "SELECT amount FROM ReconcilingItem WHERE comment = 'Broker fee'" << QVariant(qint64(20250000))
        << "The reconciling item \"Broker fee\" " + changed;
    QTest::newRow("sign-off over a changed prepaid item") << signOffOver([](const GLAccount& account) {
        theirPrepaid(account, [](AmortizableItem& item) { item.setAmount("1300"); });
    }) << "SELECT amount FROM AmortizableItem" << QVariant(qint64(13000000))
        << "The prepaid item \"Insurance\" " + changed;
    QTest::newRow("sign-off over a changed schedule") << signOffOver([](const GLAccount& account) {
        theirPrepaid(account, [](AmortizableItem& item) {
            item.getAmortizationList().getAmortizationAt(1).getAmount() = ARCurrency::fromUnits(1500000);
            item.getAmortizationList().getAmortizationAt(3).getAmount() = ARCurrency::fromUnits(500000);
        });
    }) << "SELECT amount FROM Amortization ORDER BY AmortizationID" << QVariant(qint64(1500000))
        << "The prepaid item \"Insurance\" " + changed;
    QTest::newRow("sign-off over a new reconciling item") << signOffOver([](const GLAccount& account) {
        ReconcilingItem item;
        item.initialize(QString(), account.getID(), "11/20/2026", QString(), "Refund", "-10", "O", QString(),
                        QString(), "T");
        item.store();
    }) << "SELECT count(*) FROM ReconcilingItem" << QVariant(qint64(2))
        << "The reconciling item \"Refund\" was added by Robin Chen at 09:48";
    QTest::newRow("sign-off over a deleted reconciling item") << signOffOver([](const GLAccount& account) {
        ReconcilingItemList items;
        items.Load(account.getID(), kDate, QString());
        (*items.begin())->remove();
    }) << "SELECT count(*) FROM ReconcilingItem" << QVariant(qint64(0))
        << "The reconciling item \"Broker fee\" was deleted by Robin Chen at 09:48";

    QTest::newRow("sign-off over a document added to the account")
        << signOffOverDocument(2) << "SELECT count(*) FROM AttachedDocument" << QVariant(qint64(1))
        << "The document \"statement.pdf\" was added by Robin Chen on 12/09/2026 after you opened it";
    QTest::newRow("sign-off over a document added to an item")
        << signOffOverDocument(1) << "SELECT count(*) FROM AttachedDocument WHERE RecItemId > 0"
        << QVariant(qint64(1)) << "The document \"statement.pdf\" was added by Robin Chen";
    QTest::newRow("sign-off over a deleted document of the account")
        << signOffOverDocument(2, true) << "SELECT count(*) FROM AttachedDocument" << QVariant(qint64(0))
        << "The document \"statement.pdf\" was deleted by another user after you opened it";
    QTest::newRow("sign-off over a deleted document of an item")
        << signOffOverDocument(1, true) << "SELECT count(*) FROM AttachedDocument" << QVariant(qint64(0))
        << "The document \"statement.pdf\" was deleted by another user";

    QTest::newRow("balance after another program's write") << Scenario([](Fixture& fx) {
        auto mine = std::make_shared<GLAccountBalance>(fx.balance());
        Db::exec(Db::open(Global::mainDatabasePath, "other program"),
                 "UPDATE GLAccountBalance SET amount = 9000000");
        mine->setComment("ok");
        return [mine] { mine->store(); };
    }) << "SELECT amount FROM GLAccountBalance" << QVariant(qint64(9000000)) << byAnother;

    QTest::newRow("editor after another editor's amount") << Scenario([](Fixture& fx) {
        auto mine = std::make_shared<GLAccountBalanceList>();
        mine->Load(kDate);
        fx.asRobin([] { editAmount("800"); });
        mine->getGLAccountBalance("1030").setAdjustedAmount("600");
        return [mine] { mine->applyAmountEdit(); };
    }) << "SELECT amount FROM GLAccountBalance" << QVariant(qint64(8000000)) << changed;

    QTest::newRow("reconciling item") << itemScenario([](ReconcilingItem& i) {
        i.setComment("Check 1001, voided");
        i.store();
    }) << "SELECT comment FROM ReconcilingItem" << QVariant("Check 1001, voided") << changed;

    // A store without a change of its own still checks the row: it is as refused as one with.
    QTest::newRow("unchanged reconciling item") << Scenario([](Fixture& fx) {
        auto mine = fx.item();
        fx.asRobin([&] {
            ReconcilingItem theirs;
            theirs.Load(mine->getID());
            theirs.setComment("Check 1001, voided");
            theirs.store();
        });
        return [mine] { mine->store(); };
    }) << "SELECT comment FROM ReconcilingItem" << QVariant("Check 1001, voided") << changed;
    QTest::newRow("unchanged balance") << Scenario([](Fixture& fx) {
        auto mine = std::make_shared<GLAccountBalance>(fx.balance());
        fx.asRobin([] { editAmount("700"); });
        return [mine] { mine->store(); };
    }) << "SELECT amount FROM GLAccountBalance" << QVariant(qint64(7000000)) << changed;
    QTest::newRow("unchanged account") << Scenario([](Fixture& fx) {
        auto mine = std::make_shared<GLAccount>();
        mine->Load(fx.bank->getID());
        fx.asRobin([&] {
            GLAccount theirs;
            theirs.Load(fx.bank->getID());
            theirs.setName("Main bank");
            theirs.store();
        });
        return [mine] { mine->store(); };
    }) << "SELECT name FROM GLAccount" << QVariant("Main bank") << changed;

    QTest::newRow("prepaid item's schedule") << Scenario([](Fixture& fx) {
        auto mine = fx.prepaid();
        theirSchedule(fx, mine->getID());
        mine->setComment("mine");
        return [mine] { mine->store(); };
    }) << "SELECT amount FROM Amortization ORDER BY AmortizationID" << QVariant(qint64(1500000)) << changed;
    QTest::newRow("prepaid item's schedule, item from its account's list") << Scenario([](Fixture& fx) {
        const QString id = fx.prepaid()->getID();
        AmortizableItemList list;
        list.Load(fx.bank, "02/28/2026");
        auto mine = list.getItem(id);
        theirSchedule(fx, id);
        mine->setComment("mine");
        return [mine] { mine->store(); };
    }) << "SELECT amount FROM Amortization ORDER BY AmortizationID" << QVariant(qint64(1500000)) << changed;

    const auto rename = [](GLAccount& a) { a.setName("Main bank"); };
    QTest::newRow("account") << accountScenario(rename) << "SELECT name FROM GLAccount" << QVariant("Main bank")
                             << changed;
    QTest::newRow("removal of a changed account") << accountScenario(rename, true) << "SELECT name FROM GLAccount"
                                                  << QVariant("Main bank") << "Account 1030 " + changed;
    QTest::newRow("account number's letter case") << Scenario([](Fixture& fx) {
        fx.bank->setNumber("ab-100");
        fx.bank->store();
        return accountScenario([](GLAccount& a) { a.setNumber("AB-100"); })(fx);
    }) << "SELECT glacctnbr FROM GLAccount" << QVariant("AB-100") << "Account ab-100 " + changed;

    QTest::newRow("user") << userScenario([](UserAccount& u) { u.fullName = "Robin A. Chen"; })
                          << "SELECT rptname FROM Users WHERE UserName = 'robin'" << QVariant("Robin A. Chen")
                          << byAnother;
    QTest::newRow("user name's letter case") << userScenario([](UserAccount& u) { u.userName = "Robin"; })
                                             << "SELECT UserName FROM Users WHERE rptname = 'Robin Chen'"
                                             << QVariant("Robin") << byAnother;

    const QString accountChanged = "Account 1030 " + changed;
    QTest::newRow("prepaid item after its account's type changed") << Scenario([](Fixture& fx) {
        auto mine = fx.prepaidOfPrepaidAccount();
        fx.robinMakesAccountAList();
        mine->setComment("mine");
        return [mine] { mine->store(); };
    }) << "SELECT COALESCE(comment, 'none') FROM AmortizableItem" << QVariant("none") << accountChanged;
    QTest::newRow("prepaid schedule after its account's type changed") << Scenario([](Fixture& fx) {
        auto mine = fx.prepaidOfPrepaidAccount();
        fx.robinMakesAccountAList();
        mine->getAmortizationList().getAmortizationAt(1).setAmount("150");
        mine->getAmortizationList().getAmortizationAt(3).setAmount("50");
        return [mine] { mine->store(); };
    }) << "SELECT amount FROM Amortization ORDER BY AmortizationID" << QVariant(qint64(1000000)) << accountChanged;
    QTest::newRow("reconciling item after its account's type changed") << Scenario([](Fixture& fx) {
        auto mine = fx.item();
        mine->setGLAccount(std::make_shared<const GLAccount>(*fx.bank)); // the reconciliation's account
        fx.robinMakesAccountAList();
        mine->setAmount("30");
        return [mine] { mine->store(); };
    }) << "SELECT amount FROM ReconcilingItem" << QVariant(qint64(250000)) << accountChanged;

    const QString passwordKept = "SELECT count(*) FROM Users u JOIN Witness w ON u.Password = w.Password";
    QTest::newRow("password by two administrators") << passwordScenario([](const UserAccount& shown) {
        UserStore::update(shown, "pwB");
    }) << passwordKept << QVariant(qint64(1)) << "User robin " + byAnother;
    QTest::newRow("own password over an administrator's reset") << passwordScenario([](const UserAccount& shown) {
        UserStore::updatePassword(shown, "mine");
    }) << passwordKept << QVariant(qint64(1)) << "User robin " + byAnother;

    QTest::newRow("removal of a changed user") << Scenario([](Fixture& fx) {
        const UserAccount shown = *UserStore::load(fx.robinId);
        fx.asRobin([&] {
            UserAccount theirs = *UserStore::load(fx.robinId);
            theirs.fullName = "Robin A. Chen";
            UserStore::update(theirs, QString());
        });
        return [shown] { UserStore::remove(shown); };
    }) << "SELECT rptname FROM Users WHERE UserName = 'robin'" << QVariant("Robin A. Chen") << "User robin " + byAnother;
    QTest::newRow("password of a deleted user") << Scenario([](Fixture& fx) {
        const UserAccount shown = *UserStore::load(fx.robinId);
        fx.asRobin([&] { UserStore::remove(shown); });
        return [shown] { UserStore::updatePassword(shown, "mine"); };
    }) << "SELECT count(*) FROM Users WHERE UserName = 'robin'" << QVariant(qint64(0))
       << "User robin was deleted by another user";

    QTest::newRow("documents location by two administrators") << Scenario([](Fixture& fx) {
        const QString folder = fx.seams.folder();
        TestDb::setDocumentsLocation(Global::mainDatabasePath, Db::keptName(TestDb::documents(folder, "docs.db")));
        const QString docs3 = TestDb::documents(folder, "docs3.db"), docs2 = TestDb::documents(folder, "docs2.db");
        const QString shown = DocumentsLocation::inUse(); // both tabs show it
        fx.asRobin([&] { DocumentsLocation::choose(docs3, shown); });
        return [docs2, shown] { DocumentsLocation::choose(docs2, shown); };
    }) << "SELECT count(*) FROM AttachedDocDBLocation WHERE lower(DocDBLocation) LIKE '%docs3%'"
       << QVariant(qint64(1)) << "The documents database was named \"|docs3|\" by Robin Chen at 09:48";

    QTest::newRow("company") << Scenario([](Fixture&) {
        auto mine = std::make_shared<Company>();
        Company theirs;
        theirs.setName("Harbor Supply");
        theirs.store();
        mine->setName("Harbor Point");
        return [mine] { mine->store(); };
    }) << "SELECT CompanyName FROM Company" << QVariant("Harbor Supply") << byAnother;

    QTest::newRow("new balance of a deleted account") << intoDeletedAccount([](Fixture& fx) {
        auto mine = std::make_shared<GLAccountBalance>();
        mine->Load(fx.bank, "12/31/2026");
        mine->setComment("explained");
        return [mine] { mine->store(); };
    }) << "SELECT count(*) FROM GLAccountBalance" << QVariant(qint64(1)) << gone;
    QTest::newRow("balances into a deleted account") << intoDeletedAccount([](Fixture&) {
        auto mine = std::make_shared<GLAccountBalanceList>();
        mine->Load(kDate);
        mine->getGLAccountBalance("1030").setComment("explained");
        return [mine] { mine->applyEdit(); };
    }) << "SELECT amount FROM GLAccountBalance" << QVariant(qint64(5000000)) << gone;
    QTest::newRow("new reconciling item into a deleted account") << intoDeletedAccount([](Fixture& fx) {
        auto mine = std::make_shared<ReconcilingItem>();
        mine->initialize({}, {}, "11/15/2026", {}, "orphan item", "10", "O", {}, {}, "T");
        mine->setGLAccountID(fx.bank->getID(), "1030");
        return [mine] { mine->store(); };
    }) << "SELECT count(*) FROM ReconcilingItem" << QVariant(qint64(0)) << gone;
    QTest::newRow("new prepaid item into a deleted account") << intoDeletedAccount([](Fixture& fx) {
        auto mine = std::make_shared<AmortizableItem>();
        mine->initialize({}, fx.bank, "01/01/2026", "01/01/2026", "03/31/2026", "300", "Insurance", {}, {}, {});
        return [mine] { mine->store(); };
    }) << "SELECT count(*) FROM AmortizableItem" << QVariant(qint64(0)) << gone;

    QTest::newRow("reconciling item deleted") << itemScenario([](ReconcilingItem& i) { i.remove(); })
                                              << "SELECT count(*) FROM ReconcilingItem" << QVariant(qint64(0))
                                              << itemGone;
    QTest::newRow("reconciling item changed, then deleted") << itemScenario([](ReconcilingItem& i) {
        i.setComment("Check 1001, voided");
        i.store();
        i.remove();
    }) << "SELECT count(*) FROM ReconcilingItem" << QVariant(qint64(0)) << itemGone;
    QTest::newRow("removal of a changed reconciling item") << itemScenario([](ReconcilingItem& i) {
        i.setAmount("-1482");
        i.store();
    }, true) << "SELECT amount FROM ReconcilingItem" << QVariant(qint64(-14820000)) << "item \"Check 1001\" " + changed;

    // This user stored the item and the other user its schedule in the same second: the other
    // user's change is the newer. The item is named as stored, not as typed.
    QTest::newRow("prepaid schedule, same second as my own store") << Scenario([](Fixture& fx) {
        auto item = fx.prepaid();
        const QDateTime second(QDate(2026, 12, 9), QTime(9, 48, 40));
        fx.seams.clock.set(second);
        auto mine = std::make_shared<AmortizableItem>();
        mine->Load(item->getID());
        mine->setComment("first");
        mine->store();
        theirSchedule(fx, item->getID(), second);
        mine->setDescription("A-EDIT");
        return [mine] { mine->store(); };
    }) << "SELECT amount FROM Amortization ORDER BY AmortizationID" << QVariant(qint64(1500000))
        << "The prepaid item \"Insurance\" " + changed;
    QTest::newRow("removal of a prepaid item whose schedule changed") << Scenario([](Fixture& fx) {
        auto mine = fx.prepaid();
        theirSchedule(fx, mine->getID());
        return [mine] { mine->remove(); };
    }) << "SELECT count(*) FROM AmortizableItem" << QVariant(qint64(1)) << "The prepaid item \"Insurance\" " + changed;

    QTest::newRow("removal of a changed document") << Scenario([](Fixture& fx) {
        Db::exec(fx.db, "INSERT INTO AttachedDocument (GLAcctId, RecItemId, AmortizableItemId, DocPath, DocDesc, "
                        "OpenDate) VALUES (?, -2, -2, '{D1}.pdf', 'statement', '2026-11-01')",
                 {fx.bank->getID().toInt()});
        auto mine = std::make_shared<clsAttachedfileList>();
        mine->setAccountId(fx.bank->getID().toInt());
        mine->setItemType(2);
        mine->setDocCheckDate(kDate);
        mine->initialize();
        Db::exec(Db::open(Global::mainDatabasePath, "other program"),
                 "UPDATE AttachedDocument SET DocDesc = 'Statement' WHERE DocPath = '{D1}.pdf'");
        return [mine] { mine->DeleteFile("{D1}.pdf"); };
    }) << "SELECT DocDesc FROM AttachedDocument" << QVariant("Statement")
       << "The document \"{D1}.pdf\" was changed by another user";

    // Deleted twice in one second; on the server the later delete's audit row lands on a lower
    // page (an older one emptied meanwhile): the message still names the later one.
    QTest::newRow("account deleted twice in one second") << Scenario([](Fixture& fx) {
        auto mine = std::make_shared<GLAccount>();
        mine->Load(fx.bank->getID());
        for (int i = 0; i < 150; ++i)
            Db::exec(fx.db, "INSERT INTO GLAccountAudit (glacctnbr, name, Activity) VALUES ('F', ?, 'INSERT')",
                     {QString(200, QLatin1Char('x'))});
        fx.asRobin([&] { fx.bank->remove(); });
        if (TestDb::onServer()) {
            // Robin's page is filled up with small rows, so that no audit row fits beside his, and
            // the rows past it are removed: the first page is left the only one with room.
            const QString pageOfRow = "SELECT CAST((ctid::text::point)[0] AS INTEGER) FROM GLAccountAudit WHERE ";
            const int robinsPage = fx.value(pageOfRow + "glacctnbr = '1030' AND Activity = 'DELETE'").toInt();
            for (int i = 0; i < 1000; ++i) {
                const QVariant at = Db::scalar(
                    fx.db, "INSERT INTO GLAccountAudit (glacctnbr, Activity) VALUES ('G', 'INSERT') RETURNING ctid::text");
                if (at.toString().section(u',', 0, 0).mid(1).toInt() > robinsPage)
                    break;
            }
            Db::exec(fx.db, "DELETE FROM GLAccountAudit WHERE glacctnbr = 'G' AND (ctid::text::point)[0] > ?",
                     {robinsPage});
            Db::exec(fx.db, "DELETE FROM GLAccountAudit WHERE glacctnbr = 'F' AND (ctid::text::point)[0] = 0");
            // A vacuum passes over a page another process has pinned for a moment (the server's
            // own writers do on a busy machine): vacuumed again until the first page is free.
            Db::exec(fx.db, "CREATE EXTENSION IF NOT EXISTS pg_freespacemap");
            for (int round = 0; round < 100; ++round) {
                Db::exec(fx.db, "VACUUM GLAccountAudit");
                if (fx.value("SELECT pg_freespace('GLAccountAudit', 0)").toInt() > 4096)
                    break;
            }
        }
        Db::close(Global::mainDatabasePath); // the other user's session
        fx.asRobin([] {
            Global::userName = "other";
            GLAccount again;
            again.initialize("", "1030", "Operating bank", "", "", "A", "C", "", "", "", "", "");
            again.store();
            again.remove();
        });
        Db::close(Global::mainDatabasePath);
        fx.db = Global::getConnection();
        const QString pageOf = "SELECT max(CAST((ctid::text::point)[0] AS INTEGER)) FROM GLAccountAudit WHERE "
                               "glacctnbr = '1030' AND Activity = 'DELETE' AND ActivityUser = ";
        if (TestDb::onServer() && fx.value(pageOf + "'other'").toInt() >= fx.value(pageOf + "'robin'").toInt())
            QTest::qFail("the later delete's audit row did not land on a lower page", __FILE__, __LINE__);
        mine->setComment("reconciled weekly");
        return [mine] { mine->store(); };
    }) << "SELECT count(*) FROM GLAccount WHERE glacctnbr = '1030'" << QVariant(qint64(0))
       << "Account 1030 was deleted by other at 09:48";
}

namespace {

// This user's store and another desk's of the same row, both loaded before either stores.
struct TwoDesks
{
    std::function<void()> mine;
    std::function<void()> theirs;
};
// Loads both; `change` says whether this user changes what he loaded before his store.
using BothDesks = std::function<TwoDesks(Fixture&, bool change)>;

// A stored object of a kind (`stored` gives its id), loaded twice: this user's copy changes (or
// not) one column, the other desk's another.
template <typename T>
BothDesks bothLoad(const std::function<QString(Fixture&)>& stored, const std::function<void(T&)>& mineChanges,
                   const std::function<void(T&)>& theirsChange)
{
    return [=](Fixture& fx, bool change) {
        const QString id = stored(fx);
        auto mine = std::make_shared<T>();
        mine->Load(id);
        auto theirs = std::make_shared<T>();
        theirs->Load(id);
        if (change)
            mineChanges(*mine);
        theirsChange(*theirs);
        return TwoDesks{[mine] { mine->store(); }, [theirs] { theirs->store(); }};
    };
}

} // namespace

Q_DECLARE_METATYPE(BothDesks)

// A store that changes nothing writes no audit row, and leaves the row for another desk's later
// store of what it loaded before; one with a change writes one, and that later store is refused.
void tst_OptimisticStores::storeWithoutChange_data()
{
    QTest::addColumn<BothDesks>("desks");
    QTest::newRow("balance") << BothDesks([](Fixture& fx, bool change) {
        auto mine = std::make_shared<GLAccountBalance>(fx.balance());
        if (change)
            mine->setComment("Agreed to the statement");
        auto theirs = std::make_shared<GLAccountBalance>(fx.balance());
        theirs->setTargetAmount("450");
        return TwoDesks{[mine] { mine->store(); }, [theirs] { theirs->store(); }};
    });
    QTest::newRow("balances list") << BothDesks([](Fixture& fx, bool change) {
        auto mine = std::make_shared<GLAccountBalanceList>();
        mine->Load(kDate);
        if (change)
            mine->getGLAccountBalance("1030").setComment("Agreed to the statement");
        auto theirs = std::make_shared<GLAccountBalance>(fx.balance());
        theirs->setTargetAmount("450");
        return TwoDesks{[mine] { mine->applyEdit(); }, [theirs] { theirs->store(); }};
    });
    QTest::newRow("reconciling item") << bothLoad<ReconcilingItem>(
        [](Fixture& fx) { return fx.item()->getID(); }, [](ReconcilingItem& i) { i.setComment("check 1001"); },
        [](ReconcilingItem& i) { i.setAmount("30"); });
    QTest::newRow("prepaid item and its schedule") << bothLoad<AmortizableItem>(
        [](Fixture& fx) { return fx.prepaid()->getID(); }, [](AmortizableItem& i) { i.setComment("renewed"); },
        [](AmortizableItem& i) {
            i.getAmortizationList().getAmortizationAt(1).setAmount("150");
            i.getAmortizationList().getAmortizationAt(3).setAmount("50");
        });
    const auto bank = [](Fixture& fx) { return fx.bank->getID(); };
    QTest::newRow("account") << bothLoad<GLAccount>(bank, [](GLAccount& a) { a.setComment("Reconciled weekly"); },
                                                    [](GLAccount& a) { a.setName("Main bank"); });
    // A change of letter case alone is a change.
    QTest::newRow("account's name in capitals") << bothLoad<GLAccount>(
        bank, [](GLAccount& a) { a.setName("OPERATING BANK"); }, [](GLAccount& a) { a.setComment("Reconciled weekly"); });
}

void tst_OptimisticStores::storeWithoutChange()
{
    QFETCH(BothDesks, desks);
    for (const bool change : {false, true}) {
        Fixture fx;
        const TwoDesks both = desks(fx, change);
        const qint64 audits = fx.auditRows();
        const QString written = fx.written();
        both.mine();
        QCOMPARE(fx.auditRows() - audits, change ? 1 : 0);
        if (!change)
            QCOMPARE(fx.written(), written);
        std::optional<AppError> refused;
        fx.asRobin([&] {
            try {
                both.theirs();
            } catch (const AppError& e) {
                refused = e;
            }
        });
        QVERIFY2(refused.has_value() == change, refused ? qPrintable(refused->description()) : "stored");
        if (refused)
            QCOMPARE(refused->number(), AppError::ChangedMeanwhile);
    }
}

void tst_OptimisticStores::staleStore()
{
    QFETCH(Scenario, scenario);
    QFETCH(QString, witnessSql);
    QFETCH(QVariant, witness);
    QFETCH(QString, message);
    Fixture fx;
    const std::function<void()> store = scenario(fx);
    const qint64 audits = fx.auditRows();
    try {
        store();
        QFAIL("a store over another user's change or removal went through");
    } catch (const AppError& e) {
        const bool deleted = message.contains(" was deleted by ");
        QCOMPARE(e.number(), deleted ? AppError::DeletedMeanwhile : AppError::ChangedMeanwhile);
        for (const QString& part : message.split('|'))
            QVERIFY2(e.description().contains(part), qPrintable(e.description()));
    }
    QCOMPARE(fx.value(witnessSql), witness);
    QCOMPARE(fx.auditRows(), audits);
}

// What the reconciliation itself changed in what it shows, its documents too, is what its signer
// saw: the sign-off is stored, and still refused once another user changes one of the same items.
void tst_OptimisticStores::signOffOverOwnChanges()
{
    Fixture fx;
    const auto account = fx.prepaidAccount();
    const QString source = fx.documentFile();
    const QString shownDoc = modUtility::GetUniqueFileName(source);
    clsAttachedfileList accountDocs = documentsOf(*account, 2);
    accountDocs.AddFile(shownDoc, "Bank statement", source, "11/01/2026");
    accountDocs.SaveFiles();
    PrepaidReconciliation mine;
    mine.Load(account, kDate);
    // The window removes the account's document and attaches one to the item.
    documentsOf(*account, 2).DeleteFile(shownDoc);
    clsAttachedfileList itemDocs = documentsOf(*account, 1);
    itemDocs.AddFile(modUtility::GetUniqueFileName(source), "Broker's note", source);
    itemDocs.SaveFiles();
    ReconcilingItem& item = **mine.allItems().begin();
    item.setAmount("2025");
    item.store();
    AmortizableItem& prepaid = **mine.prepaidItems().begin();
    prepaid.getAmortizationList().getAmortizationAt(1).getAmount() = ARCurrency::fromUnits(1500000);
    prepaid.getAmortizationList().getAmortizationAt(3).getAmount() = ARCurrency::fromUnits(500000);
    prepaid.store();
    mine.balance().setApprovedBy("Pat Preparer");
    mine.balance().setApprovedByDate("12/09/2026");
    mine.balance().store();
    QCOMPARE(fx.value("SELECT approvedBy FROM GLAccountBalance WHERE glAcctID = " + mine.balance().getGLAccount()->getID()),
             QVariant("Pat Preparer"));

    fx.asRobinElsewhere([&] { theirPrepaid(*mine.balance().getGLAccount(), [](AmortizableItem& i) { i.setComment("renewed"); }); });
    mine.balance().setApprovedBy("");
    QVERIFY_THROWS_EXCEPTION(AppError, mine.balance().store());
}

void tst_OptimisticStores::editorAmountKeepsSignOffs()
{
    Fixture fx;
    GLAccountBalanceList editor;
    editor.Load(kDate);
    fx.asRobin([&] {
        GLAccountBalance theirs = fx.balance();
        theirs.setApprovedBy("Robin Chen");
        theirs.setTargetAmount("480");
        theirs.setComment("statement attached");
        theirs.store();
    });
    editor.getGLAccountBalance("1030").setAdjustedAmount("510");
    editor.applyAmountEdit();
    QCOMPARE(fx.value("SELECT amount || '/' || targetAmount || '/' || approvedBy || '/' || comment "
                      "FROM GLAccountBalance"),
             QVariant("5100000/4800000/Robin Chen/statement attached"));
}

// The balances of more accounts than one statement stores: another user's row in a later chunk
// refuses the whole store, the chunks before it included, as when every row was stored alone.
using Interference = std::function<void(Fixture&, const std::shared_ptr<GLAccount>&)>;
Q_DECLARE_METATYPE(Interference)

void tst_OptimisticStores::staleRowInLaterChunk_data()
{
    QTest::addColumn<bool>("stored");       // the date's balances were stored before this user loaded them
    QTest::addColumn<bool>("amountsOnly"); // the balances editor's store, else the whole rows'
    QTest::addColumn<Interference>("theirs");
    QTest::addColumn<int>("error"); // 0: stored
    QTest::addColumn<QString>("message");

    const Interference nothing = [](Fixture&, const std::shared_ptr<GLAccount>&) {};
    const Interference comment = [](Fixture& fx, const std::shared_ptr<GLAccount>& account) {
        fx.asRobin([&] {
            GLAccountBalance b;
            b.Load(account, kDate);
            b.setComment("seen");
            b.store();
        });
    };
    const Interference amount = [](Fixture& fx, const std::shared_ptr<GLAccount>&) {
        fx.asRobin([] { editAmount("900"); });
    };
    const QString changed = QStringLiteral("The balance of account 1030 at %1 was changed by Robin Chen at 09:48").arg(kDate);
    QTest::newRow("rows, none changed") << true << false << nothing << 0 << QString();
    QTest::newRow("amounts, none changed") << true << true << nothing << 0 << QString();
    QTest::newRow("new amounts, none added") << false << true << nothing << 0 << QString();
    QTest::newRow("rows, one changed") << true << false << comment << int(AppError::ChangedMeanwhile) << changed;
    QTest::newRow("amounts, one changed") << true << true << amount << int(AppError::ChangedMeanwhile) << changed;
    QTest::newRow("new rows, one added") << false << false << amount << int(AppError::DatabaseConflict)
                                         << "Another user stored a balance of this account at this date";
    QTest::newRow("new amounts, one added") << false << true << amount << int(AppError::ChangedMeanwhile) << changed;
}

void tst_OptimisticStores::staleRowInLaterChunk()
{
    QFETCH(bool, stored);
    QFETCH(bool, amountsOnly);
    QFETCH(Interference, theirs);
    QFETCH(int, error);
    QFETCH(QString, message);
    Fixture fx;
    if (!stored)
        Db::exec(fx.db, "DELETE FROM GLAccountBalance");
    // Account 1030 sorts after these, last, in the second chunk.
    const qsizetype count = Persistence::BatchRows + 20;
    Db::Transaction tx(fx.db);
    for (qsizetype i = 0; i < count - 1; ++i) {
        GLAccount a;
        a.initialize("", QStringLiteral("%1").arg(1000 - count + i + 1, 4, 10, QLatin1Char('0')), "Cash", "", "",
                     "A", "D", "", "", "", "", "");
        a.store();
    }
    tx.commit();
    if (stored) {
        GLAccountBalanceList all;
        all.Load(kDate);
        all.applyEdit();
    }
    GLAccountBalanceList mine;
    mine.Load(kDate);
    QCOMPARE(mine.getGLAccountBalanceAt(count).getGLAccount()->getNumber(), "1030");
    theirs(fx, fx.bank);
    for (qint64 i = 1; i <= mine.count(); ++i)
        mine.getGLAccountBalanceAt(i).setAdjustedAmount(QString::number(i));
    const QString rowsSql = "SELECT count(*) || '/' || COALESCE(sum(amount), 0) FROM GLAccountBalance";
    const QVariant before = fx.value(rowsSql);
    const qint64 audits = fx.rows("GLAccountBalanceAudit");
    const auto store = [&] { amountsOnly ? mine.applyAmountEdit() : mine.applyEdit(); };
    const qint64 statementsBefore = Db::statementCount();
    try {
        store();
        QCOMPARE(error, 0);
        // A few statements a chunk, not two a balance: each is a round trip to a server.
        QVERIFY2(Db::statementCount() - statementsBefore < 20,
                 qPrintable(QString::number(Db::statementCount() - statementsBefore)));
    } catch (const AppError& e) {
        QCOMPARE(e.number(), error);
        QVERIFY2(e.description().contains(message), qPrintable(e.description()));
        QCOMPARE(fx.value(rowsSql), before);
        QCOMPARE(fx.rows("GLAccountBalanceAudit"), audits);
        QCOMPARE(mine.getGLAccountBalanceAt(1).isNew(), !stored); // as it was before the store
        return;
    }
    const qint64 sum = count * (count + 1) / 2 * 10000;
    QCOMPARE(fx.value(rowsSql), QVariant(QStringLiteral("%1/%2").arg(count).arg(sum)));
    QCOMPARE(fx.rows("GLAccountBalanceAudit") - audits, count);
    // One audit row a balance, holding the row as stored, by this user, at the store's moment.
    QCOMPARE(fx.value("SELECT count(*) FROM GLAccountBalanceAudit a JOIN GLAccountBalance b ON a.glAcctID = "
                      "b.glAcctID AND a.Date = b.Date AND a.amount = b.amount AND a.CreateDate = b.CreateDate AND "
                      "a.CreateUser = b.CreateUser AND a.comment IS NOT DISTINCT FROM b.comment WHERE a.Activity = ? "
                      "AND a.ActivityUser = 'preparer' AND a.ActivityDate = ?",
                      {stored ? "UPDATE" : "INSERT", Persistence::now()})
                 .toLongLong(),
             count);
    // What the store left as loaded is what the next store finds.
    mine.getGLAccountBalanceAt(count).setAdjustedAmount("0");
    store();
    QCOMPARE(fx.rows("GLAccountBalanceAudit") - audits, count + 1);
}

QTEST_GUILESS_MAIN(tst_OptimisticStores)
#include "tst_optimisticstores.moc"
