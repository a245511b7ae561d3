/*
 * Tests getSetting and setSetting. Each call names a location ("HKCU" in any letter case, or an
 * existing ini file), a key, a value name and a type letter (S for text, D for a 32-bit number, B
 * for a boolean), and gets back a status. A failed read leaves the caller's default in the
 * QVariant. Every test builds TestSeams before its first call. The last test checks the permission
 * modes of the settings folder and file after a read or a write.
 */
#include "modregistry.h"
#include "recorders.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>
#include <QTest>

#include <sys/stat.h>

using namespace modRegistry;

class tst_modRegistry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void missingKeepsDefault();
    void textRoundTrip();
    void dwordKeepsAllBits();
    void booleans();
    void unknownLocation();
    void iniFile();
    void keptForItsUserAlone_data();
    void keptForItsUserAlone();
};

namespace {
const QString kKey = QStringLiteral("Software\\Corvantis\\Database");

unsigned modeOf(const QString& path)
{
    struct stat st = {};
    // Masking with 07777 keeps only the permission bits and drops the file-type bits. A failed
    // stat gives 0, which never equals 0600 or 0700.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}
} // namespace

void tst_modRegistry::missingKeepsDefault()
{
    TestSeams seams;
    QVariant v;
    // No value has been stored yet, so the default "None" is handed back with StatusMissing.
    QCOMPARE(getSetting("HKCU", kKey, "Path", "S", "None", v), StatusMissing);
    QCOMPARE(v.toString(), QStringLiteral("None"));
    // The key exists but the value does not.
    QCOMPARE(setSetting("HKCU", kKey, "Other", "S", "x"), StatusOk);
    QCOMPARE(getSetting("HKCU", kKey, "Path", "S", "None", v), StatusMissing);
    QCOMPARE(v.toString(), QStringLiteral("None"));
}

void tst_modRegistry::textRoundTrip()
{
    TestSeams seams;
    QVariant v;
    // A lower-case location and type letter are accepted here and read back with upper case.
    QCOMPARE(setSetting("hkcu", kKey, "Path", "s", "/data/Books 2024.db"), StatusOk);
    QCOMPARE(getSetting("HKCU", kKey, "Path", "S", "None", v), StatusOk);
    QCOMPARE(v.toString(), QStringLiteral("/data/Books 2024.db"));
    // An empty string is a stored value: the read is StatusOk and yields the empty string, not the
    // default.
    QCOMPARE(setSetting("HKCU", kKey, "Path", "S", ""), StatusOk);
    QCOMPARE(getSetting("HKCU", kKey, "Path", "S", "None", v), StatusOk);
    QCOMPARE(v.toString(), QString());
}

void tst_modRegistry::dwordKeepsAllBits()
{
    TestSeams seams;
    QVariant v;
    // These cover a small value, a negative one, one above 16 bits and INT32_MIN, so every bit
    // pattern must round-trip.
    for (qint32 n : {1, -1, 100000, std::numeric_limits<qint32>::min()}) {
        QCOMPARE(setSetting("HKCU", "Software\\Corvantis\\RecSelectDialog", "optAcctType", "D", n), StatusOk);
        QCOMPARE(getSetting("HKCU", "Software\\Corvantis\\RecSelectDialog", "optAcctType", "D", 0, v), StatusOk);
        QCOMPARE(v.toInt(), n);
    }
    // All 32 bits set is -1.
    QCOMPARE(setSetting("HKCU", "Software\\Corvantis\\RecSelectDialog", "x", "D", qint64(0xFFFFFFFF)), StatusOk);
    // 0xFFFFFFFF is 4294967295. It fits in 32 bits and is kept as that bit pattern, so it reads
    // back as -1.
    QCOMPARE(getSetting("HKCU", "Software\\Corvantis\\RecSelectDialog", "x", "D", 0, v), StatusOk);
    QCOMPARE(v.toInt(), -1);
    // Beyond 32 bits nothing is written and the caller is told.
    QCOMPARE(setSetting("HKCU", "Software\\Corvantis\\RecSelectDialog", "x", "D", qint64(1) << 40), StatusInvalidData);
    // The refused 2^40 write left the earlier -1 in place.
    QCOMPARE(getSetting("HKCU", "Software\\Corvantis\\RecSelectDialog", "x", "D", 0, v), StatusOk);
    QCOMPARE(v.toInt(), -1);
}

void tst_modRegistry::booleans()
{
    TestSeams seams;
    QVariant v;
    QCOMPARE(setSetting("HKCU", kKey, "Flag", "B", true), StatusOk);
    QCOMPARE(getSetting("HKCU", kKey, "Flag", "B", false, v), StatusOk);
    QCOMPARE(v.toBool(), true);
}

void tst_modRegistry::unknownLocation()
{
    TestSeams seams;
    QVariant v;
    // The unknown location still hands back the default "dflt".
    QCOMPARE(getSetting("HKXX", kKey, "Path", "S", "dflt", v), StatusNoLocation);
    QCOMPARE(v.toString(), QStringLiteral("dflt"));
    // A path to a file that does not exist is not a location.
    QCOMPARE(setSetting("/no/such/file.ini", kKey, "Path", "S", "x"), StatusNoLocation);
}

void tst_modRegistry::iniFile()
{
    TestSeams seams;
    const QString ini = seams.path("app.ini");
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Section]\nName=value\nCount=7\n");
    f.close();
    QVariant v;
    // For an ini file, the key names the section.
    QCOMPARE(getSetting(ini, "Section", "Name", "S", "", v), StatusOk);
    QCOMPARE(v.toString(), QStringLiteral("value"));
    QCOMPARE(getSetting(ini, "Section", "Count", "D", 0, v), StatusOk);
    QCOMPARE(v.toInt(), 7);
    QCOMPARE(setSetting(ini, "Section", "Name", "S", "other"), StatusOk);
    QCOMPARE(getSetting(ini, "Section", "Name", "S", "", v), StatusOk);
    QCOMPARE(v.toString(), QStringLiteral("other"));
    // A number write into an ini file is refused with StatusNoLocation, although text writes to
    // the same file succeed.
    QCOMPARE(setSetting(ini, "Section", "Count", "D", 9), StatusNoLocation);
}

void tst_modRegistry::keptForItsUserAlone_data()
{
    QTest::addColumn<bool>("written"); // a setting written, or only read
    QTest::addColumn<bool>("leftOpen"); // an older version left the folder and file open to others
    QTest::newRow("first setting written") << true << false;
    QTest::newRow("left open, then written") << true << true;
    QTest::newRow("left open, then read") << false << true;
}

// The settings name the databases the desk logs in to: no other local user may read or change
// them, whatever the umask.
void tst_modRegistry::keptForItsUserAlone()
{
    QFETCH(bool, written);
    QFETCH(bool, leftOpen);
    TestSeams seams;
    // With umask 0, any mode the code asks for is kept as asked, so the 0700 and 0600 checks below
    // come from the code itself. The guard restores the umask.
    const mode_t umaskBefore = ::umask(0);
    const auto restoreUmask = qScopeGuard([&] { ::umask(umaskBefore); });
    const QString file = QSettings(QStringLiteral("Corvantis"), QStringLiteral("Corvantis")).fileName();
    const QString folder = QFileInfo(file).absolutePath();
    if (leftOpen) {
        QVERIFY(QDir().mkpath(folder));
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("[Database]\nPath=/data/books.db\n");
        old.close();
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        // Both paths are opened to every user before the call under test runs.
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0666) == 0);
    }
    QVariant v;
    if (written)
        QCOMPARE(setSetting("HKCU", kKey, "Path", "S", "/data/other.db"), StatusOk);
    QCOMPARE(getSetting("HKCU", kKey, "Path", "S", "None", v), StatusOk);
    // With no write, the read finds Path in the file's [Database] group, which is where the key
    // maps.
    QCOMPARE(v.toString(), written ? QStringLiteral("/data/other.db") : QStringLiteral("/data/books.db"));
    // Even a plain read leaves the folder at 0700 and the file at 0600.
    QCOMPARE(modeOf(folder), 0700u);
    QCOMPARE(modeOf(file), 0600u);
}

QTEST_GUILESS_MAIN(tst_modRegistry)
#include "tst_modregistry.moc"
