/*
 * Tests the attachment workflow with Qt Test: stored-name rules, saving a clsAttachedfileList into
 * the main database's AttachedDocument table, the documents database's Document table and a folder
 * copy, then loading owner lists, deleting, and extracting or locating a document. Each test
 * builds a DocumentsFixture, which supplies both databases, the attachment folder, scratch files
 * and row counts. listWith prepares one owner with one pending attachment. raised turns a thrown
 * AppError into its description, so a test can assert both that a call failed and why. Some tests
 * change the umask or RLIMIT_FSIZE for their own run and put them back afterwards.
 */
#include "apperror.h"
#include "clsattachedfilelist.h"
#include "daterules.h"
#include "documentfetch.h"
#include "documentfiles.h"
#include "documentsdatabase.h"
#include "documentsfixture.h"
#include "documentslocation.h"
#include "glaccount.h"
#include "glaccountbalance.h"
#include "modutility.h"
#include "otherwriter.h"
#include "valuestream.h"
#include "wholefile.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

// Attached documents: the stored names, the order and atomicity of a save under each failure,
// the lists an owner loads, and getting a document back out.
class tst_AttachedFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QTest runs each slot ending in _data first to build a table of rows, then runs the slot of
    // the same name once per row, where QFETCH reads the row's columns.
    void names_data();
    void names();
    void storedNames_data();
    void storedNames();
    void saveWritesContentsCopyAndRow_data();
    void saveWritesContentsCopyAndRow();
    void secondSaveUpdatesAndEditWorksWithoutSource();
    void emptyFileIsStoredAsEmptyContents();
    void refusedSourcesWriteNothing_data();
    void refusedSourcesWriteNothing();
    void failureLeavesNothingHalfWrittenAndRetryWorks_data();
    void failureLeavesNothingHalfWrittenAndRetryWorks();
    void documentsDatabaseReplacedWhileOpen();
    void writesGoToTheActiveDocumentsDatabase();
    void accountDocumentsValidAtDate();
    void ownerListsAndDelete();
    void editOverAnotherUsersChange_data();
    void editOverAnotherUsersChange();
    void fetchFallsBackAndRefusesForeignNames();
    void writeWholeLeavesOldFileOnFailure();
    void foreignFileIsRefusedUntouched_data();
    void foreignFileIsRefusedUntouched();
};

namespace {

// A list of one owner with one new attachment of the file.
clsAttachedfileList listWith(int kind, const QString& source, const QString& open = {},
                             const QString& close = {})
{
    // Account 7 must exist before the list points at it. The account-deleted failure case removes
    // it, and its mend restores it with this same call.
    ModelFixture::addAccount(7);
    clsAttachedfileList list;
    list.setAccountId(7, QStringLiteral("7"));
    list.setItemType(kind);
    // Kind 2 is the account kind and has no item, so it gets -1. Kinds 0 and 1 hang off item 42,
    // and saveWritesContentsCopyAndRow expects each unused id column to be stored as -2.
    list.setRecItemId(kind == 2 ? -1 : 42);
    // The description mixes quotes, a semicolon, a backslash, the LIKE wildcards % and _ and a
    // non-ASCII letter, so the later DocDesc comparisons show the text went through the save and
    // back unchanged. The stored name is derived from the source path, so it keeps the source's
    // extension.
    list.AddFile(modUtility::GetUniqueFileName(source), QStringLiteral("He said \"hi\"; O'Neil \\ %_ é"),
                 source, open, close);
    return list;
}

// The permission bits of a file or folder.
unsigned modeOf(const QString& path)
{
    // Zero-initialised; when stat fails the function returns 0, which matches none of the modes
    // the tests expect.
    struct stat st = {};
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits, so a folder compares as 0700 rather than as its full st_mode.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

// Returns an empty string when work finishes normally, which lets tests write
// QCOMPARE(raised(...), QString()) to assert success. Exceptions of other types are not caught
// here.
QString raised(const std::function<void()>& work)
{
    try {
        work();
    } catch (const AppError& e) {
        return e.description();
    }
    return {};
}

} // namespace

void tst_AttachedFiles::names_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("fileName");
    // The extension keeps its dot and is taken only after the last dot, as the next row shows. The
    // file name is whatever follows the last slash.
    QTest::newRow("plain") << u"/home/u/report.pdf"_qs << u".pdf"_qs << u"report.pdf"_qs;
    QTest::newRow("last dot wins") << u"/a/b.tar.gz"_qs << u".gz"_qs << u"b.tar.gz"_qs;
    // A dot inside a folder name is not an extension, because the extension is looked for only in
    // the last path segment.
    QTest::newRow("dotted folder, no extension") << u"/x/my.dir/README"_qs << QString() << u"README"_qs;
    // Per the expected column, a path this short comes back whole as the file name, leading slash
    // included.
    QTest::newRow("short path returned whole") << u"/ab"_qs << QString() << u"/ab"_qs;
    // A trailing dot yields "." as the extension, so the stored name ends in a bare dot.
    QTest::newRow("trailing dot") << u"/a/notes."_qs << u"."_qs << u"notes."_qs;
}

void tst_AttachedFiles::names()
{
    QFETCH(QString, path);
    QFETCH(QString, extension);
    QFETCH(QString, fileName);
    QCOMPARE(modUtility::GetFileExtension(path), extension);
    QCOMPARE(modUtility::GetFileNameFromPath(path), fileName);
    const QString stored = modUtility::GetUniqueFileName(path);
    // A stored name is a 38-character braced GUID plus the source's extension. For example,
    // "/a/b.tar.gz" gives 38 + 3 = 41 characters, and README gives exactly 38.
    QCOMPARE(stored.size(), 38 + extension.size());
    // Comparing the GUID part with its own upper-cased form fails on any lower-case hex digit.
    QCOMPARE(stored.left(38), stored.left(38).toUpper());
    QVERIFY(modUtility::isStoredFileName(stored));
    // The braces sit at index 0 and index 37, so the 36 characters between them are the GUID
    // proper.
    QVERIFY(stored.startsWith(QLatin1Char('{')) && stored.at(37) == QLatin1Char('}'));
}

void tst_AttachedFiles::storedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    const QString guid = u"{0F8FAD5B-D9CB-469F-A165-70867728950E}"_qs;
    QTest::newRow("guid only") << guid << true;
    QTest::newRow("guid and extension") << guid + u".pdf"_qs << true;
    // Eleven characters after the dot are accepted and the next row's twelve are refused, which
    // pins the limit at exactly eleven.
    QTest::newRow("longest extension") << guid + u".abcdefghijk"_qs << true;
    QTest::newRow("one too long") << guid + u".abcdefghijkl"_qs << false;
    // The remaining rows are refused: path separators, parent references, a doubled dot, a GUID
    // without braces, and an empty name.
    QTest::newRow("parent folder") << u"../../etc/passwd"_qs << false;
    QTest::newRow("slash after guid") << guid + u"/../x"_qs << false;
    QTest::newRow("backslash") << guid + u".a\\b"_qs << false;
    QTest::newRow("two dots") << guid + u"..pdf"_qs << false;
    QTest::newRow("no braces") << guid.mid(1, 36) + u".pdf"_qs << false;
    QTest::newRow("empty") << QString() << false;
}

void tst_AttachedFiles::storedNames()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(modUtility::isStoredFileName(name), valid);
    // A name that may not become a file name is refused, never followed.
    const QString copy = raised([&] { DocumentFiles::copyPath(u"/tmp"_qs, name); });
    QCOMPARE(copy.isEmpty(), valid);
}

void tst_AttachedFiles::saveWritesContentsCopyAndRow_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint32>("recItemId");
    QTest::addColumn<qint32>("amortizableItemId");
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("close");
    QTest::addColumn<bool>("restarted"); // the server ended every session before the attach
    QTest::addColumn<bool>("openFolders"); // an older version made the folders readable by all
    // The columns are kind, expected RecItemId, expected AmortizableItemId, open date, close date,
    // and the two flags. Each kind stores 42 in its own id column and -2 in the other.
    QTest::newRow("amortizable item") << 0 << -2 << 42 << QString() << QString() << false << false;
    QTest::newRow("reconciling item") << 1 << 42 << -2 << u"01/15/2024"_qs << QString() << false << false;
    QTest::newRow("account") << 2 << -2 << -2 << u"01/31/2024"_qs << u"12/31/2024"_qs << false << false;
    QTest::newRow("account, after a server restart")
        << 2 << -2 << -2 << u"01/31/2024"_qs << u"12/31/2024"_qs << true << false;
    QTest::newRow("account, in folders an older version made")
        << 2 << -2 << -2 << u"01/31/2024"_qs << QString() << false << true;
}

void tst_AttachedFiles::saveWritesContentsCopyAndRow()
{
    QFETCH(int, kind);
    QFETCH(qint32, recItemId);
    QFETCH(qint32, amortizableItemId);
    QFETCH(QString, open);
    QFETCH(QString, close);
    QFETCH(bool, restarted);
    QFETCH(bool, openFolders);
    DocumentsFixture fx;
    // However permissive the umask, what the program keeps is its user's alone.
    const mode_t umaskBefore = ::umask(022);
    const auto restoreUmask = qScopeGuard([&] { ::umask(umaskBefore); });
    // The parent of the attachment folder is checked too, because it is created along the way.
    const QString dataFolder = QFileInfo(fx.folder()).absolutePath();
    // Opening both folders to 0755 beforehand shows that a save tightens folders that already
    // exist, not only the ones it creates.
    if (openFolders) {
        QVERIFY(QDir().mkpath(fx.folder()));
        for (const QString& folder : {dataFolder, fx.folder()})
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
    }
    // The 2,500,000-byte source is larger than one piece, so the multi-piece write and read paths
    // are both used.
    const QString source = fx.file(u"statement.pdf"_qs, 2500000); // more than one piece
    clsAttachedfileList list = listWith(kind, source, open, close);
    const clsAttachedFile& file = list.getFiles().first();
    // On a server, both the main and documents sessions are terminated by backend pid before the
    // save. SaveFiles must then succeed over fresh connections. The second argument makes
    // pg_terminate_backend wait up to 10000 ms for each backend to end.
    if (restarted && TestDb::onServer())
        for (const QSqlDatabase& db : {fx.db, fx.docs()})
            TestDb::serverAdmin(u"SELECT pg_terminate_backend(%1, 10000)"_qs.arg(Db::scalar(db, u"SELECT pg_backend_pid()"_qs).toLongLong()));
    QCOMPARE(raised([&] { list.SaveFiles(); }), QString());

    // Byte for byte: the original, the database's contents and the folder copy.
    const QByteArray original = fx.read(source);
    // fx.content reads the Document row's contents by stored name. Together with the next line, it
    // checks that the database and the folder copy each hold the original bytes.
    QCOMPARE(fx.content(file.getDocPath()), original);
    QCOMPARE(fx.read(fx.copyOf(file.getDocPath())), original);
    QCOMPARE(modeOf(dataFolder), 0700u);
    QCOMPARE(modeOf(fx.folder()), 0700u);
    QCOMPARE(modeOf(fx.copyOf(file.getDocPath())), 0600u);
    QVERIFY(file.isDocumentInDB());
    // On a server the contents are kept as they are, so that each piece read back is read alone
    // rather than unpacked from the start.
    if (TestDb::onServer())
        QCOMPARE(Db::scalar(fx.docs(), u"SELECT pg_column_size(Content) >= length(Content) FROM Document"_qs).toBool(),
                 true);
    // And back out of the database, piece by piece.
    QVERIFY(QFile::remove(fx.copyOf(file.getDocPath())));
    QVERIFY(modUtility::ExtractDocumentFromDB(file.getDocPath(), fx.folder()));
    QCOMPARE(fx.read(fx.copyOf(file.getDocPath())), original);
    QCOMPARE(modeOf(fx.copyOf(file.getDocPath())), 0600u);

    // The row is looked up by stored name bound as a parameter; the other queries read the single
    // row in their table.
    QSqlQuery row = Db::exec(fx.db,
                             u"SELECT GLAcctId, RecItemId, AmortizableItemId, DocDesc, FileSource, OpenDate, "
                             "CloseDate, CreateDate, CreateUser FROM AttachedDocument WHERE DocPath = ?"_qs,
                             {file.getDocPath()});
    QVERIFY(row.next());
    QCOMPARE(row.value(0).toInt(), 7);
    QCOMPARE(row.value(1).toInt(), recItemId);
    QCOMPARE(row.value(2).toInt(), amortizableItemId);
    QCOMPARE(row.value(3).toString(), file.getDocDesc());
    QCOMPARE(row.value(4).toString(), source);
    // Dates are compared through DateRules::toDb, so the rows with empty open or close dates are
    // checked against the same conversion the save uses.
    QCOMPARE(row.value(5), DateRules::toDb(open));
    QCOMPARE(row.value(6), DateRules::toDb(close));
    QCOMPARE(row.value(7).toString(), u"2024-03-15"_qs);
    QCOMPARE(row.value(8).toString(), u"preparer"_qs);
    // The Document row repeats the attachment's create date, user, dates and description, so both
    // databases agree on them.
    QSqlQuery doc =
        Db::exec(fx.docs(), u"SELECT CreateDate, CreateUser, OpenDate, DocDesc, CloseDate FROM Document"_qs);
    QVERIFY(doc.next());
    QCOMPARE(doc.value(0).toString(), u"2024-03-15"_qs);
    QCOMPARE(doc.value(1).toString(), u"preparer"_qs);
    QCOMPARE(doc.value(2), DateRules::toDb(open));
    QCOMPARE(doc.value(3).toString(), file.getDocDesc());
    QCOMPARE(doc.value(4), DateRules::toDb(close));
}

void tst_AttachedFiles::secondSaveUpdatesAndEditWorksWithoutSource()
{
    DocumentsFixture fx;
    const QString source = fx.file(u"invoice.txt"_qs);
    clsAttachedfileList list = listWith(1, source);
    const QString key = list.getFiles().first().getDocPath();
    // A second save of an unchanged, already stored list must not insert again: each table still
    // holds one row.
    list.SaveFiles();
    list.SaveFiles();
    QCOMPARE(fx.rows(u"AttachedDocument"_qs), 1);
    QCOMPARE(fx.documentRows(), 1);

    // Loaded again later: the picked file and the folder copy are gone, the description changes.
    QFile::remove(source);
    QFile::remove(fx.copyOf(key));
    clsAttachedfileList loaded;
    loaded.setAccountId(7);
    loaded.setItemType(1);
    loaded.setRecItemId(42);
    loaded.initialize();
    QCOMPARE(loaded.getFiles().size(), 1);
    // A freshly initialised list is clean, so the following SaveFiles has nothing to write.
    QVERIFY(!loaded.getIsDirty());
    loaded.SaveFiles(); // not changed: nothing happens
    // EditFile finds the attachment by stored name. The new open date 02/01/2024 reaches the
    // database as 2024-02-01, as the concatenated query below checks.
    loaded.EditFile(key, u"Final invoice"_qs, u"02/01/2024"_qs);
    loaded.SaveFiles();
    QCOMPARE(fx.value(u"SELECT DocDesc || OpenDate FROM AttachedDocument"_qs).toString(),
             u"Final invoice2024-02-01"_qs);
    QCOMPARE(Db::scalar(fx.docs(), u"SELECT DocDesc FROM Document"_qs).toString(), u"Final invoice"_qs);
    QCOMPARE(fx.rows(u"AttachedDocument"_qs), 1);
    // The contents lost everywhere: the stored row's description still changes, and nothing
    // stands in for the contents.
    Db::exec(fx.docs(), u"DELETE FROM Document"_qs);
    loaded.EditFile(key, u"Lost"_qs);
    loaded.SaveFiles();
    QCOMPARE(fx.value(u"SELECT DocDesc FROM AttachedDocument"_qs).toString(), u"Lost"_qs);
    QCOMPARE(fx.documentRows(), 0);
}

void tst_AttachedFiles::emptyFileIsStoredAsEmptyContents()
{
    DocumentsFixture fx;
    // A zero-byte source has no extension, so its stored name is the bare 38-character GUID.
    const QString source = fx.file(u"empty"_qs, 0);
    clsAttachedfileList list = listWith(2, source, u"01/31/2024"_qs);
    const QString key = list.getFiles().first().getDocPath();
    QCOMPARE(key.size(), 38); // no extension
    list.SaveFiles();
    const QVariant content = Db::scalar(fx.docs(), u"SELECT Content FROM Document"_qs);
    // An empty file is stored as an empty value, not NULL, and extracts to a zero-byte file.
    QVERIFY(!content.isNull());
    QCOMPARE(content.toByteArray().size(), 0);
    QFile::remove(fx.copyOf(key));
    QVERIFY(modUtility::ExtractDocumentFromDB(key, fx.folder()));
    QCOMPARE(QFileInfo(fx.copyOf(key)).size(), 0);
    // Contents never stored are "not in the database", not an empty document.
    Db::exec(fx.docs(), u"UPDATE Document SET Content = NULL"_qs);
    QFile::remove(fx.copyOf(key));
    QVERIFY(!modUtility::ExtractDocumentFromDB(key, fx.folder()));
    QVERIFY(!QFileInfo::exists(fx.copyOf(key)));
}

void tst_AttachedFiles::refusedSourcesWriteNothing_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("message");
    // Bare names are resolved inside the fixture's scratch folder by the test body; names
    // containing a slash are used as they stand.
    QTest::newRow("missing") << u"missing.pdf"_qs << u"cannot be found"_qs;
    QTest::newRow("folder") << u"folder.d"_qs << u"is a folder"_qs;
    QTest::newRow("fifo") << u"pipe"_qs << u"not a regular file"_qs;
    QTest::newRow("device") << u"/dev/zero"_qs << u"not a regular file"_qs;
    QTest::newRow("relative") << u"docs/a.pdf"_qs << u"full path"_qs;
    // The database file and its -wal log are both refused, so neither can be read as a source
    // while in use.
    QTest::newRow("the open database") << u"docs.db"_qs << u"database that Corvantis is using"_qs;
    QTest::newRow("the open database's log") << u"docs.db-wal"_qs << u"database that Corvantis is using"_qs;
    QTest::newRow("over the blob limit") << u"big.bin"_qs << u"too large"_qs;
}

void tst_AttachedFiles::refusedSourcesWriteNothing()
{
    QFETCH(QString, source);
    QFETCH(QString, message);
    // These rows rely on SQLite: a database file on disk and a per-value size limit.
    if (TestDb::onServer() && (source.startsWith(u"docs.db"_qs) || source == u"big.bin"_qs))
        QSKIP("a database file and its value limit are SQLite's");
    DocumentsFixture fx;
    // Builds the folder, FIFO and oversized file that the rows name. The FIFO is created with
    // mkfifo, and big.bin at 5000 bytes exceeds the 4000-byte limit set next.
    QDir(fx.seams.folder()).mkdir(u"folder.d"_qs);
    QVERIFY(::mkfifo(QFile::encodeName(fx.seams.path(u"pipe"_qs)).constData(), 0600) == 0);
    fx.file(u"big.bin"_qs, 5000);
    // The documents database takes values of at most 4,000 bytes.
    Db::limitLargestValue(fx.docs(), 4000);
    // For example, "/dev/zero" and "docs/a.pdf" are kept as given, the latter staying relative so
    // the full-path check sees it, while "pipe" becomes a path inside the scratch folder.
    const QString path = source.startsWith(u'/') || source.contains(u'/') ? source : fx.seams.path(source);

    clsAttachedfileList list = listWith(1, path);
    const QString error = raised([&] { list.SaveFiles(); }); // a FIFO must not block here
    QVERIFY2(error.contains(message), qPrintable(error));
    QCOMPARE(fx.documentRows(), 0);
    QCOMPARE(fx.rows(u"AttachedDocument"_qs), 0);
    // Hidden entries are included, so a leftover temporary file would also fail this check.
    QVERIFY(QDir(fx.folder()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

void tst_AttachedFiles::failureLeavesNothingHalfWrittenAndRetryWorks_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");
    QTest::newRow("file where the folder should be") << u"folder"_qs << u"Could not create the folder"_qs;
    QTest::newRow("folder where the copy should be") << u"copy"_qs << u"could not be written"_qs;
    QTest::newRow("source deleted") << u"source"_qs << u"cannot be found"_qs;
    QTest::newRow("copy fails part-way") << u"copy limit"_qs << u"could not be written"_qs;
    QTest::newRow("documents database locked") << u"locked"_qs << u"in use by another user"_qs;
    QTest::newRow("documents database deleted") << u"deleted"_qs << u"Could not find file"_qs;
    // The contents were stored before the main database's row failed: they go again.
    QTest::newRow("main insert fails") << u"trigger"_qs << u"refused"_qs;
    // The message names the account and the user who deleted it.
    QTest::newRow("account deleted meanwhile") << u"account"_qs << u"Account 7 was deleted by preparer"_qs;
}

void tst_AttachedFiles::failureLeavesNothingHalfWrittenAndRetryWorks()
{
    QFETCH(QString, failure);
    QFETCH(QString, message);
    // This row needs the documents database to be a file that can be renamed away.
    if (TestDb::onServer() && failure == u"deleted"_qs)
        QSKIP("a server database is not a file");
    DocumentsFixture fx;
    // Larger than three pieces.
    const QString source = fx.file(u"schedule.xlsx"_qs, failure == u"copy limit"_qs ? 3500000 : 100000);
    clsAttachedfileList list = listWith(0, source);
    const QString key = list.getFiles().first().getDocPath();
    fx.docs(); // the connection is open, as in a session

    // Each branch induces one failure and sets mend to undo it, so the same list can be saved
    // again afterwards.
    std::function<void()> mend;
    QSqlDatabase holder;
    if (failure == u"folder"_qs) {
        // A file named like the attachment folder occupies the folder's path, so the folder cannot
        // be created. Mend removes it by that same path.
        QDir().mkpath(QFileInfo(fx.folder()).path());
        TestDb::textFile(QFileInfo(fx.folder()).path(), u"AttachedDoc"_qs, "in the way");
        mend = [&] { QFile::remove(fx.folder()); };
    } else if (failure == u"copy"_qs) {
        // A folder at the copy's own path makes writing the copy fail.
        QDir().mkpath(fx.copyOf(key));
        mend = [&] { QDir(fx.copyOf(key)).removeRecursively(); };
    } else if (failure == u"source"_qs) {
        // The source disappears after the list was built, so it is missing only at save time.
        QVERIFY(QFile::rename(source, source + u".away"_qs));
        mend = [&] { QFile::rename(source + u".away"_qs, source); };
    } else if (failure == u"copy limit"_qs) {
        // The folder copy stops taking bytes after the first two pieces, which the database took.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = 2500000;
        setrlimit(RLIMIT_FSIZE, &small);
        // saved is captured by value because this branch's locals are gone by the time mend runs.
        mend = [saved] { setrlimit(RLIMIT_FSIZE, &saved); };
    } else if (failure == u"locked"_qs) {
        const bool server = TestDb::onServer();
        TestDb::waitBusyOnly(fx.docs(), 200);
        // A second connection takes the lock. SQLite's BEGIN EXCLUSIVE holds the whole file. On a
        // server, a table lock lasts only inside a transaction, hence the BEGIN before it.
        holder = Db::open(fx.docsPath, u"holder"_qs);
        Db::exec(holder, server ? u"BEGIN"_qs : u"BEGIN EXCLUSIVE"_qs);
        if (server)
            Db::exec(holder, u"LOCK TABLE Document IN EXCLUSIVE MODE"_qs);
        // Rolling back ends the holder's transaction and releases the lock.
        mend = [&] { Db::exec(holder, u"ROLLBACK"_qs); };
    } else if (failure == u"deleted"_qs) {
        QVERIFY(QFile::rename(fx.docsPath, fx.docsPath + u".away"_qs));
        mend = [&] { QFile::rename(fx.docsPath + u".away"_qs, fx.docsPath); };
    } else if (failure == u"account"_qs) {
        // The account is removed through the model after the list was built, so the save finds its
        // owner gone.
        GLAccount account;
        account.Load(u"7"_qs);
        account.remove();
        mend = [] { ModelFixture::addAccount(7); };
    } else {
        // The remaining row makes inserts into AttachedDocument fail after the contents were
        // already stored, so the save must withdraw them.
        TestDb::failInserts(fx.db, u"AttachedDocument"_qs);
        mend = [&] { TestDb::mendInserts(fx.db, u"AttachedDocument"_qs); };
    }

    const QString error = raised([&] { list.SaveFiles(); });
    QVERIFY2(error.contains(message), qPrintable(error));
    mend();
    // The documents database and the folder as they were: no contents that no row names, no copy,
    // and no temporary file beside it.
    QCOMPARE(fx.rows(u"AttachedDocument"_qs), 0);
    QCOMPARE(fx.documentRows(), 0);
    // Only files are listed, hidden ones included, so a stray copy or temporary file fails the
    // check.
    QCOMPARE(QDir(fx.folder()).entryList(QDir::Files | QDir::Hidden), QStringList());

    // The same list saved again: everything lands, once.
    list.SaveFiles();
    QCOMPARE(fx.rows(u"AttachedDocument"_qs), 1);
    QCOMPARE(fx.documentRows(), 1);
    QCOMPARE(fx.content(key), fx.read(source));
    QCOMPARE(fx.read(fx.copyOf(key)), fx.read(source));
}

void tst_AttachedFiles::documentsDatabaseReplacedWhileOpen()
{
    if (TestDb::onServer())
        QSKIP("a server database is not a file that can be replaced");
    DocumentsFixture fx;
    // The connection is opened before the file is swapped, so it still refers to the old, deleted
    // file.
    fx.docs();
    // Another copy put in place of the open file: writes through the old connection would be lost.
    const QString fresh = TestDb::documents(fx.seams.folder(), u"fresh.db"_qs);
    QVERIFY(QFile::remove(fx.docsPath));
    QVERIFY(QFile::rename(fresh, fx.docsPath));
    clsAttachedfileList list = listWith(2, fx.file(u"a.pdf"_qs), u"01/31/2024"_qs);
    QVERIFY(raised([&] { list.SaveFiles(); }).contains(u"moved, replaced or deleted"_qs));
    QCOMPARE(fx.rows(u"AttachedDocument"_qs), 0);
    // After the refusal, the next save writes to the file now at the path.
    list.SaveFiles(); // the file now at the path
    QCOMPARE(fx.documentRows(), 1);
    // Closing the connection and counting again proves the row is in the file itself, not only in
    // the old handle.
    Db::close(fx.docsPath);
    QCOMPARE(fx.documentRows(), 1); // read afresh from the file itself
}

void tst_AttachedFiles::writesGoToTheActiveDocumentsDatabase()
{
    DocumentsFixture fx;
    const QString other = TestDb::documents(fx.seams.folder(), u"other.db"_qs);
    clsAttachedfileList first = listWith(1, fx.file(u"a.txt"_qs));
    first.SaveFiles();
    // Switching the active documents database between the two saves must send the second document
    // to the new one only.
    fx.useDocuments(other);
    clsAttachedfileList second = listWith(1, fx.file(u"b.txt"_qs));
    second.SaveFiles();
    QCOMPARE(fx.documentRows(), 1);
    QCOMPARE(Db::scalar(Global::getDocDBConnection(other), u"SELECT FileName FROM Document"_qs).toString(),
             second.getFiles().first().getDocPath());
}

void tst_AttachedFiles::accountDocumentsValidAtDate()
{
    DocumentsFixture fx;
    // Rows are inserted directly, with the description equal to the name, so each sorted result
    // line identifies its row.
    const auto add = [&](qint32 account, qint32 rec, qint32 amort, const QString& name, const QVariant& open,
                         const QVariant& close) {
        Db::exec(fx.db,
                 u"INSERT INTO AttachedDocument (GLAcctId, RecItemId, AmortizableItemId, DocPath, DocDesc, "
                 "OpenDate, CloseDate) VALUES (?, ?, ?, ?, ?, ?, ?)"_qs,
                 {account, rec, amort, name, name, open, close});
    };
    // Checked at 03/31/2024: a row opening on the date is kept; one closing after it is kept; one
    // closing on it is dropped; one opening after it is dropped. The item's row and account 8's
    // row are also dropped.
    add(7, -2, -2, u"opens at the date"_qs, u"2024-03-31"_qs, QVariant());
    add(7, -2, -2, u"closes after"_qs, u"2024-01-01"_qs, u"2024-04-01"_qs);
    add(7, -2, -2, u"closes at the date"_qs, u"2024-01-01"_qs, u"2024-03-31"_qs);
    add(7, -2, -2, u"opens after"_qs, u"2024-04-01"_qs, QVariant());
    add(7, 5, -2, u"of an item"_qs, u"2024-01-01"_qs, QVariant());
    add(8, -2, -2, u"other account"_qs, u"2024-01-01"_qs, QVariant());
    clsAttachedfileList list;
    list.setAccountId(7);
    list.setItemType(2);
    list.setDocCheckDate(u"03/31/2024"_qs);
    list.initialize();
    QStringList names;
    for (const clsAttachedFile& f : list.getFiles())
        names << f.getDocDesc() + u' ' + f.getOpenDate() + u' ' + f.getCloseDate();
    names.sort();
    // Dates come back as MM/DD/YYYY, and an empty close date leaves a trailing space.
    QCOMPARE(names,
             (QStringList{u"closes after 01/01/2024 04/01/2024"_qs, u"opens at the date 03/31/2024 "_qs}));
}

void tst_AttachedFiles::ownerListsAndDelete()
{
    DocumentsFixture fx;
    clsAttachedfileList items = listWith(0, fx.file(u"a.pdf"_qs));
    items.AddFile(modUtility::GetUniqueFileName(u"b.pdf"_qs), u"second"_qs, fx.file(u"b.pdf"_qs));
    items.SaveFiles();
    // Same id 42 but kind 1, so the kind-0 list below does not load it.
    listWith(1, fx.file(u"c.pdf"_qs)).SaveFiles(); // same id, other kind
    // A row with an empty stored name, as a damaged database might hold.
    Db::exec(fx.db, u"INSERT INTO AttachedDocument (GLAcctId, RecItemId, AmortizableItemId, DocPath) "
                    "VALUES (7, -2, 42, '')"_qs);

    clsAttachedfileList loaded;
    loaded.setAccountId(7);
    loaded.setItemType(0);
    loaded.setRecItemId(42);
    loaded.initialize();
    // Three entries: a.pdf, b.pdf and the empty-named row, which is listed rather than skipped.
    QCOMPARE(loaded.getFiles().size(), 3);
    // An item never stored has no id its documents could carry.
    clsAttachedfileList unstored = listWith(1, fx.file(u"d.pdf"_qs));
    // RecItemId -1 marks an item not yet stored, and the save refuses it.
    unstored.setRecItemId(-1);
    QVERIFY(raised([&] { unstored.SaveFiles(); }).contains(u"must be stored"_qs));
    // Neither an empty name nor an unknown one matches, so the list stays clean and all four rows
    // remain.
    loaded.DeleteFile(QString()); // an empty name deletes nothing
    loaded.DeleteFile(u"{not there}"_qs);
    QVERIFY(!loaded.getIsDirty());
    QCOMPARE(fx.rows(u"AttachedDocument"_qs), 4);
    const QString key = items.getFiles().first().getDocPath();
    // DeleteFile removes the AttachedDocument row at once, without SaveFiles; the Document row and
    // the folder copy are kept.
    loaded.DeleteFile(key);
    QVERIFY(loaded.getIsDirty());
    QCOMPARE(loaded.getFiles().size(), 2);
    QCOMPARE(fx.rows(u"AttachedDocument"_qs), 3);
    // The contents and the folder copy stay.
    QCOMPARE(fx.documentRows(), 3);
    QVERIFY(QFileInfo::exists(fx.copyOf(key)));
}

void tst_AttachedFiles::editOverAnotherUsersChange_data()
{
    QTest::addColumn<bool>("loaded");  // the list read from the database, else the one that saved it
    QTest::addColumn<bool>("deleted"); // else described anew
    QTest::addColumn<bool>("withOwner"); // saved with the owner's balance and a new document
    QTest::newRow("loaded, deleted") << true << true << false;
    QTest::newRow("saved, deleted") << false << true << false;
    QTest::newRow("loaded, described") << true << false << false;
    QTest::newRow("saved, described") << false << false << false;
    QTest::newRow("loaded, deleted, with the balance") << true << true << true;
    QTest::newRow("saved, described, with the balance") << false << false << true;
}

// Another user deletes or describes an attachment this user holds: his edit of it is refused and
// writes nothing, in either database, nor does the owner's store that goes with it (a
// reconciliation's balance); a deleted one never comes back. The message names the document once.
void tst_AttachedFiles::editOverAnotherUsersChange()
{
    QFETCH(bool, loaded);
    QFETCH(bool, deleted);
    QFETCH(bool, withOwner);
    DocumentsFixture fx;
    clsAttachedfileList mine = listWith(1, fx.file(u"invoice.txt"_qs));
    mine.SaveFiles();
    const QString key = mine.getFiles().first().getDocPath();
    if (loaded) {
        // Replaced by a list read back from the database, so both a saved list and a loaded one
        // are tested.
        mine = clsAttachedfileList();
        mine.setAccountId(7);
        mine.setItemType(1);
        mine.setRecItemId(42);
        mine.initialize();
    }
    // A separate connection on the main database plays the other user's session.
    Db::exec(Db::open(Global::mainDatabasePath, u"other user"_qs),
             deleted ? u"DELETE FROM AttachedDocument"_qs : u"UPDATE AttachedDocument SET DocDesc = 'Their words'"_qs);
    // Snapshots taken after the other user's change: the refused save must leave both exactly as
    // they are.
    const QString left = fx.value(u"SELECT DocDesc FROM AttachedDocument"_qs).toString();
    const QVariant document = Db::scalar(fx.docs(), u"SELECT DocDesc FROM Document"_qs);

    mine.EditFile(key, u"Mine"_qs, u"02/01/2024"_qs);
    // The balance is edited in memory only. In the withOwner rows its applyEdit runs as the
    // callback SaveFiles receives, so refusing the attachment edit refuses the balance too.
    auto account = std::make_shared<GLAccount>();
    account->Load(u"7"_qs);
    GLAccountBalance balance;
    balance.Load(account, u"01/31/2024"_qs);
    balance.beginEdit();
    balance.setComment(u"explained"_qs);
    if (withOwner) {
        const QString added = fx.file(u"statement.txt"_qs);
        mine.AddFile(modUtility::GetUniqueFileName(added), u"new"_qs, added);
    }
    const qint64 documents = fx.documentRows();
    const QString refused =
        raised([&] { withOwner ? mine.SaveFiles([&] { balance.applyEdit(); }) : mine.SaveFiles(); });
    QVERIFY2(refused.contains(deleted ? u"was deleted by another user"_qs : u"was changed by another user"_qs),
             qPrintable(refused));
    // The document is named by its source file name, and only once however many checks fail.
    QCOMPARE(refused.count(u"invoice.txt"_qs), 1);
    QCOMPARE(fx.rows(u"GLAccountBalance"_qs) + fx.rows(u"GLAccountBalanceAudit"_qs), 0);
    QCOMPARE(fx.documentRows(), documents);
    QCOMPARE(fx.rows(u"AttachedDocument"_qs), deleted ? 0 : 1);
    QCOMPARE(fx.value(u"SELECT DocDesc FROM AttachedDocument"_qs).toString(), left);
    QCOMPARE(Db::scalar(fx.docs(), u"SELECT DocDesc FROM Document"_qs), document);
}

void tst_AttachedFiles::fetchFallsBackAndRefusesForeignNames()
{
    DocumentsFixture fx;
    const QString source = fx.file(u"a.pdf"_qs);
    clsAttachedfileList list = listWith(1, source);
    const QString key = list.getFiles().first().getDocPath();
    list.SaveFiles();
    // With the folder copy present, locate returns it.
    QCOMPARE(DocumentFetch::locate(key, source), fx.copyOf(key));
    QFile::remove(fx.copyOf(key));
    // Without the copy, locate writes it back from the database and returns its path.
    QCOMPARE(DocumentFetch::locate(key, source), fx.copyOf(key)); // written back from the database
    QCOMPARE(fx.read(fx.copyOf(key)), fx.read(source));

    const QString unsaved = modUtility::GetUniqueFileName(source);
    // A name not yet stored falls back to the picked file, or to an empty string when that file is
    // gone too.
    QCOMPARE(DocumentFetch::locate(unsaved, source), source); // not stored yet: the picked file
    QCOMPARE(DocumentFetch::locate(unsaved, fx.seams.path(u"gone.pdf"_qs)), QString());
    // A name that is not a stored name is refused before any path is built from it.
    QVERIFY(raised([&] { DocumentFetch::locate(u"../../main.db"_qs, source); }).contains(u"not valid"_qs));
    // The database unreachable: the picked file stands in; without it the failure is told.
    QFile::remove(fx.copyOf(key));
    if (TestDb::onServer())
        fx.useDocuments(TestDb::serverName(u"nowhere"_qs));
    else
        QVERIFY(QFile::rename(fx.docsPath, fx.docsPath + u".away"_qs));
    // With the database unreachable, the picked file stands in. Called with no picked file, locate
    // throws with the connection failure.
    QCOMPARE(DocumentFetch::locate(key, source), source);
    // A server database that is not there is told so, not taken for a database of another kind.
    QVERIFY(raised([&] { DocumentFetch::locate(key, QString()); })
                .contains(TestDb::onServer() ? u"Could not connect to the database nowhere on "_qs : u"Could not find file"_qs));
}

void tst_AttachedFiles::writeWholeLeavesOldFileOnFailure()
{
    DocumentsFixture fx;
    const QString target = TestDb::textFile(fx.seams.folder(), u"old.txt"_qs, "old contents");
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 1000;
    // A 1000-byte limit against 5000 bytes makes writeWhole fail part-way through.
    setrlimit(RLIMIT_FSIZE, &small);
    const QString error = raised([&] { DocumentFiles::writeWhole(target, QByteArray(5000, 'x')); });
    setrlimit(RLIMIT_FSIZE, &saved);
    QVERIFY2(error.contains(u"could not be written"_qs), qPrintable(error));
    // The old contents survive, and only one entry matches old.txt*, so no temporary file is left
    // beside it.
    QCOMPARE(fx.read(target), QByteArray("old contents"));
    QCOMPARE(QDir(fx.seams.folder()).entryList({u"old.txt*"_qs}, QDir::Files | QDir::Hidden).size(), 1);
    // Copying a file onto itself is refused before anything is opened.
    QVERIFY(raised([&] { DocumentFiles::copyWhole(target, target); }).contains(u"onto itself"_qs));
    const QString pipe = fx.seams.path(u"pipe"_qs);
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // targetProblem's reason ends with the special-file reason followed by a full stop.
    QVERIFY(DocumentFiles::targetProblem(target, pipe).endsWith(specialFileReason() + u'.'));
}

void tst_AttachedFiles::foreignFileIsRefusedUntouched_data()
{
    QTest::addColumn<QByteArray>("content"); // "main" for the main database itself
    QTest::newRow("zero-byte file") << QByteArray();
    QTest::newRow("text file") << QByteArray("Account,Amount\n1010,5\n");
    QTest::newRow("another program's database in WAL mode") << QByteArray("wal");
    QTest::newRow("the main database") << QByteArray("main");
}

// Every way in (the check of the login and the administration dialog, reading a document,
// storing one) refuses it in the same words and leaves it as it was, with nothing new beside it.
void tst_AttachedFiles::foreignFileIsRefusedUntouched()
{
    QFETCH(QByteArray, content);
    // Only the main-database row applies on a server.
    const bool main = content == "main";
    if (TestDb::onServer() && !main)
        QSKIP("a file is not a server database");
    DocumentsFixture fx;
    Global::getFirstFieldValue(u"SELECT count(*) FROM Users"_qs); // in use, as after the login
    const QString path = main ? Global::mainDatabasePath
                              : TestDb::textFile(fx.seams.folder(), u"x.db"_qs, content == "wal" ? "" : content);
    if (content == "wal")
        FileLocks::runOtherProgram(path, u"PRAGMA journal_mode = WAL; CREATE TABLE Ledger (Account TEXT);"_qs);
    const QByteArray before = fx.read(path);
    const QString source = fx.file(u"a.pdf"_qs);
    // The listing taken before any attempt is compared afterwards to show nothing new appeared
    // beside the file.
    const QStringList listing = QDir(fx.seams.folder()).entryList(QDir::Files | QDir::Hidden);
    fx.useDocuments(path);

    QVERIFY(!DocumentsLocation::isDocumentsDatabase(path));
    const QString refused = u"'%1' is not a valid Corvantis documents database"_qs.arg(path);
    // Opening the connection, saving, and the location check all refuse with the same text.
    QVERIFY(raised([] { DocumentsDatabase::connection(); }).contains(refused));
    clsAttachedfileList list = listWith(2, source, u"01/31/2024"_qs);
    QVERIFY(raised([&] { list.SaveFiles(); }).contains(refused));
    QCOMPARE(QDir(fx.seams.folder()).entryList(QDir::Files | QDir::Hidden), listing);
    // The main database is only checked for no new files beside it. The other files must also be
    // left unconnected and byte-for-byte as before.
    QVERIFY(main || (!Db::isConnectedFile(path) && fx.read(path) == before));
}

// Generates main with a QCoreApplication, which is enough for these tests since they use no
// widgets.
QTEST_GUILESS_MAIN(tst_AttachedFiles)
#include "tst_attachedfiles.moc"
