#include "db.h"
#include "desktopseams.h"
#include "filechooser.h"
#include "global.h"
#include "otherwriter.h"
#include "recorders.h"
#include "testdb.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTest>
#include <QTimer>

// The real open dialog over the folder of the connected main database: listing the folder must
// not cost the program its locks on the file, or another program would delete its journal.
class tst_FileChooser : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void listingKeepsTheDatabaseLock();
};

namespace {

// Closes the open dialog once its list has shown the folder, with every file's type and icon;
// `listed` tells whether it did before the dialog was closed.
void cancelWhenListed(const QString& folder, bool& listed)
{
    QTimer::singleShot(50, [folder, &listed] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* model = dialog ? dialog->findChild<QFileSystemModel*>() : nullptr;
        if (!model) {
            cancelWhenListed(folder, listed);
            return;
        }
        const QModelIndex root = model->index(folder);
        // Asked for, the model learns each file's type and icon on a thread of its own.
        const auto learned = [&] {
            bool all = true;
            for (int row = 0; row < model->rowCount(root); ++row) {
                all = !model->data(model->index(row, 2, root)).toString().isEmpty() && all; // the Type column
                all = !model->fileIcon(model->index(row, 0, root)).isNull() && all;
            }
            return model->rowCount(root) > 0 && all;
        };
        listed = QTest::qWaitFor(learned, 120000);
        dialog->reject();
    });
}

} // namespace

void tst_FileChooser::listingKeepsTheDatabaseLock()
{
    TestSeams seams;
    DesktopSeams::install();
    Global::mainDatabasePath = TestDb::emptyMain(seams.folder());
    const QString path = Global::mainDatabasePath;
    Db::exec(Global::getConnection(), "INSERT INTO Company (CompanyName) VALUES ('Before')");
    QVERIFY(FileLocks::heldByThisProcess(path)); // the condition the test is about

    bool listed = false;
    cancelWhenListed(seams.folder(), listed);
    // Started on the database file itself, as the login window's Browse starts.
    QCOMPARE(FileChooser::instance().openFile("Open Reconciliations Database", path, "Reconciliations (*.db)|*.db"),
             QString());
    QVERIFY(listed);

    QVERIFY(FileLocks::heldByThisProcess(path));
    // Another program that opens and closes the file leaves the journal the program uses...
    QCOMPARE(FileLocks::runOtherProgram(path, "SELECT 1"), QStringLiteral("1"));
    QVERIFY(QFile::exists(path + "-wal"));
    // ... and what the program writes next is in the file.
    Db::exec(Global::getConnection(), "INSERT INTO Company (CompanyName) VALUES ('After')");
    QCOMPARE(FileLocks::runOtherProgram(path, "SELECT count(*) FROM Company WHERE CompanyName = 'After'"),
             QStringLiteral("1"));
}

QTEST_MAIN(tst_FileChooser)
#include "tst_filechooser.moc"
