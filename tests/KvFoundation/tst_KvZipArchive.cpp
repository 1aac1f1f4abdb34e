/*
 * Packs and unpacks real folders and checks the reported error, the files left on disk and the
 * progress values. The callback-style calls are wrapped by pack and unpack, which hand back the
 * final error, while makeZip and listZip run the embedded Python script to build or list archives
 * independently. Each case plants its files and links in a fresh m_case folder, runs one of the
 * wrappers and compares a sorted listing of the result, so a stray file shows up as well as a
 * missing one. Python 3 has to be available for the cases that build or list archives.
 */
#include "KvFileTestSupport.h"
#include "KvTestSupport.h"

#include <Mirtavel/IKvZipCompression.h>

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <future>
#include <mutex>

using namespace Mirtavel;
using KvTest::nativePath;

namespace
{
// Archives are made and read by Python's zipfile, a zip implementation that is not the one under test.
// make: entries [name, text, stored], then optional damage: "flip" a data byte of the first entry, or make
// it "short" by recording a larger size than its data holds. list: the entry names in archive order.
const char *zipTool = R"(
import json, struct, sys, zipfile
mode, path = sys.argv[1], sys.argv[2]
if mode == 'list':
    print(json.dumps(zipfile.ZipFile(path).namelist()))
    sys.exit(0)
entries, damage = json.loads(sys.argv[3]), sys.argv[4]
with zipfile.ZipFile(path, 'w') as archive:
    for name, text, stored in entries:
        info = zipfile.ZipInfo(name)
        info.compress_type = zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED
        archive.writestr(info, text)
data = bytearray(open(path, 'rb').read())
if damage == 'flip':
    name_len, extra_len = struct.unpack_from('<HH', data, 26)
    data[30 + name_len + extra_len + 10] ^= 0x01
elif damage == 'short':
    size = struct.unpack_from('<I', data, 22)[0] + 1000
    struct.pack_into('<I', data, 22, size)
    central = data.index(b'PK\x01\x02')
    struct.pack_into('<I', data, central + 24, size)
open(path, 'wb').write(bytes(data))
)";

// Debian's own interpreter when there is one: a version manager's shim in PATH costs seconds a start.
QString pythonPath()
{
    // Searches /usr/bin alone. If nothing is found there, the bare name is returned and QProcess
    // looks it up in PATH.
    const QString system = QStandardPaths::findExecutable(QStringLiteral("python3"), { QStringLiteral("/usr/bin") });
    return system.isEmpty() ? QStringLiteral("python3") : system;
}

// One archive entry for makeZip; a name ending in a slash makes a folder. Keep the contents ASCII:
// they pass through JSON as text, and Python's writestr encodes text as UTF-8, so a byte such as
// 0xE9 would arrive as two.
struct Entry {
    QString name;
    QByteArray contents;
    bool stored = false;
};

// Returns false if Python cannot be started, takes longer than 60 seconds or exits with an error,
// so callers wrap it in QVERIFY. With no damage given the script gets "none", which matches
// neither of its branches, and the archive stays as zipfile wrote it. An archive already at path
// is replaced.
bool makeZip(const QString &path, const QList<Entry> &entries, const QString &damage = QString())
{
    QJsonArray list;
    for (const Entry &entry : entries)
        list.append(QJsonArray { entry.name, QString::fromLatin1(entry.contents), entry.stored });
    QProcess python;
    python.start(pythonPath(),
        { "-c", zipTool, "make", path, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)),
            damage.isEmpty() ? QStringLiteral("none") : damage });
    return python.waitForFinished(60000) && python.exitCode() == 0;
}

// Keeps the archive's own order, which the depth-first check relies on; callers that compare whole
// lists sort first. A failed run returns a marker that no expected list contains, so it cannot be
// mistaken for an archive without entries.
QStringList listZip(const QString &path)
{
    QProcess python;
    python.start(pythonPath(), { "-c", zipTool, "list", path });
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return { "<unreadable>" };
    QStringList names;
    for (const auto &name : QJsonDocument::fromJson(python.readAllStandardOutput()).array())
        names << name.toString();
    return names;
}

// Every file and folder under root, as relative paths, links included and not followed.
QStringList tree(const QString &root)
{
    QStringList paths;
    // Hidden brings in dot files and System brings in links whose target is missing; without them
    // such leftovers would escape the comparisons. The iterator promises no order, hence the sort
    // below.
    QDirIterator it(
        root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << QDir(root).relativeFilePath(it.next());
    paths.sort();
    return paths;
}

using Run = KvTest::Outcome<IKvError>;

// Without a run from the caller a local one takes the callbacks, so only a test that looks at the
// progress values has to pass its own. Tests check the returned pointer before they read the
// error.
std::shared_ptr<const IKvError> pack(const QString &folder, const QString &archive, Run *run = nullptr)
{
    Run local;
    Run &used = run ? *run : local;
    IKvZipCompression::ZipArchive(
        nativePath(folder), nativePath(archive), used.onProgress(), used.onCompletion(), nullptr);
    return used.outcome();
}

// Returns null unless the completion was called exactly once, so a missing or repeated call fails
// the caller's first check on the pointer. As in pack, run is needed only to see the progress
// values.
std::shared_ptr<const IKvError> unpack(const QString &archive, const QString &folder, Run *run = nullptr)
{
    Run local;
    Run &used = run ? *run : local;
    IKvZipCompression::UnzipArchive(
        nativePath(archive), nativePath(folder), used.onProgress(), used.onCompletion(), nullptr);
    // Extraction runs on the caller's thread: the completion has been called by now.
    return used.completions == 1 ? used.outcome() : nullptr;
}
} // namespace

class tst_KvZipArchive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void optionFactoriesAreEmpty();
    void packAndUnpackATree();
    void packRefusals_data();
    void packRefusals();
    void emptyFolderWritesNoArchive();
    void linksAreFollowedOnce();
    void unsafeNamesAreSkipped();
    void linksInTheOutputFolder();
    void fileWithoutItsFolderEntry_data();
    void fileWithoutItsFolderEntry();
    void overwritesRegularFiles();
    void damagedEntries_data();
    void damagedEntries();

private:
    // Holds the folders of all cases and removes them together when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_case; // a fresh folder per test function
};

void tst_KvZipArchive::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void tst_KvZipArchive::init()
{
    // Qt Test calls init before each data row too, so the three rows of packRefusals get three
    // numbered folders, and an out.zip planted for one row cannot affect the next.
    static int count = 0;
    m_case = m_dir.filePath(QString::number(++count));
    QVERIFY(QDir().mkpath(m_case));
}

void tst_KvZipArchive::optionFactoriesAreEmpty()
{
    // Null is also what pack and unpack pass as the option argument.
    QVERIFY(!IKvZipArchiveOption::MallocZipArchiveOption());
    QVERIFY(!IKvUnzipArchiveOption::MallocUnzipArchiveOption());
}

void tst_KvZipArchive::packAndUnpackATree()
{
    const QString source = m_case + "/source";
    QVERIFY(KvTest::writeFile(source + "/a.txt", "alpha"));
    QVERIFY(KvTest::writeFile(source + "/.hidden", "hidden"));
    QVERIFY(KvTest::writeFile(source + "/sub/b.txt", QByteArray(100000, 'b')));
    QVERIFY(KvTest::writeFile(source + "/sub/deeper/c.txt", "gamma"));
    // Has no file in it, so only an entry of its own, "empty/", can carry it through the archive.
    QVERIFY(QDir().mkpath(source + "/empty"));
    Run packing;
    const auto packed = pack(source, m_case + "/tree.zip", &packing);
    QVERIFY(packed);
    QVERIFY2(packed->Succeed(), packed->FormatText().c_str());
    QVERIFY(!packing.progress.isEmpty());
    QCOMPARE(packing.progress.last(), 100.0f);

    const QStringList names = listZip(m_case + "/tree.zip");
    // Sorts a copy, because names must keep the archive order for the checks that follow.
    QStringList sorted = names;
    sorted.sort();
    QCOMPARE(
        sorted, QStringList({ ".hidden", "a.txt", "empty/", "sub/", "sub/b.txt", "sub/deeper/", "sub/deeper/c.txt" }));
    // Depth first: a folder's entry comes before everything beneath it.
    for (const QString &name : names)
        if (name.contains('/') && !name.endsWith('/') && !name.startsWith("sub/deeper/"))
            QVERIFY(names.indexOf(name.section('/', 0, 0) + "/") < names.indexOf(name));
    // The loop compares a file with its top folder only, such as "sub/b.txt" with "sub/", and
    // leaves out what lies in sub/deeper. The nested pair is therefore checked here.
    QVERIFY(names.indexOf("sub/deeper/") < names.indexOf("sub/deeper/c.txt"));

    // Into a folder whose parents are missing too.
    const QString out = m_case + "/out/missing/parents";
    Run unpacking;
    const auto unpacked = unpack(m_case + "/tree.zip", out, &unpacking);
    QVERIFY(unpacked);
    QVERIFY2(unpacked->Succeed(), unpacked->FormatText().c_str());
    QCOMPARE(tree(out), tree(source));
    QCOMPARE(KvTest::readFile(out + "/sub/b.txt"), QByteArray(100000, 'b'));
    QCOMPARE(KvTest::readFile(out + "/.hidden"), QByteArray("hidden"));
    // Extraction reports once per entry, by the share already done. The 7 entries give 0, about
    // 14.29, and so on up to about 85.71, so the list stops short of 100, whereas packing has to
    // end on it.
    QList<float> expected;
    for (int i = 0; i < names.size(); ++i)
        expected << float(i * 100.0 / names.size());
    QCOMPARE(unpacking.progress, expected);
}

void tst_KvZipArchive::packRefusals_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("archiveExists");
    QTest::addColumn<QString>("message");
    QTest::newRow("existing archive") << "source" << true << "Zip Archive error File already exists";
    QTest::newRow("missing source") << "no-such-folder" << false
                                    << "Failed to open input directory: 2, No such file or directory";
    QTest::newRow("empty source path") << "" << false << "Failed to open input directory: 2, No such file or directory";
}

void tst_KvZipArchive::packRefusals()
{
    QFETCH(QString, source);
    QFETCH(bool, archiveExists);
    QFETCH(QString, message);
    // Written for every row, so that in the "existing archive" row the source is in order and only
    // the archive can cause the refusal.
    QVERIFY(KvTest::writeFile(m_case + "/source/a.txt", "alpha"));
    const QString archive = m_case + "/out.zip";
    if (archiveExists)
        QVERIFY(KvTest::writeFile(archive, "keep me"));
    // An empty source is passed on as it is. Joined to m_case it would name the case folder, which
    // exists, and the row would test something else.
    const auto outcome = pack(source.isEmpty() ? QString() : m_case + "/" + source, archive);
    QVERIFY(outcome);
    QCOMPARE(QString::fromStdString(outcome->Text()), message);
    QCOMPARE(outcome->Code(), KvErrFailure);
    // A refused call must leave the disk as it was: an existing file keeps its bytes, and no new
    // archive appears.
    if (archiveExists)
        QCOMPARE(KvTest::readFile(archive), QByteArray("keep me"));
    else
        QVERIFY(!QFileInfo::exists(archive));
}

void tst_KvZipArchive::emptyFolderWritesNoArchive()
{
    QVERIFY(QDir().mkpath(m_case + "/empty"));
    // Success does not imply a file here: with nothing to store, the call succeeds and no archive
    // is created, so a caller cannot count on finding one.
    const auto outcome = pack(m_case + "/empty", m_case + "/empty.zip");
    QVERIFY(outcome && outcome->Succeed());
    QVERIFY(!QFileInfo::exists(m_case + "/empty.zip"));
}

void tst_KvZipArchive::linksAreFollowedOnce()
{
    const QString source = m_case + "/source";
    QVERIFY(KvTest::writeFile(source + "/sub/f.txt", "f"));
    QVERIFY(KvTest::writeFile(m_case + "/outside/x.txt", "x"));
    QVERIFY(QFile::link(source, source + "/sub/loop")); // back to the root: a cycle
    QVERIFY(QFile::link(m_case + "/outside", source + "/outside"));
    const auto outcome = pack(source, m_case + "/links.zip");
    QVERIFY(outcome);
    QVERIFY2(outcome->Succeed(), outcome->FormatText().c_str());
    QStringList names = listZip(m_case + "/links.zip");
    names.sort();
    // The linked folder is stored as an ordinary folder with its contents. The loop leads back to
    // the root being packed, so neither "sub/loop/" nor a second copy of sub appears.
    QCOMPARE(names, QStringList({ "outside/", "outside/x.txt", "sub/", "sub/f.txt" }));
}

void tst_KvZipArchive::unsafeNamesAreSkipped()
{
    const QString archive = m_case + "/evil.zip";
    // Six names must be refused: parent steps at the start or further in, an absolute path, the
    // same climbs written with backslashes, and an empty component. The two good entries show that
    // extraction goes on around them.
    QVERIFY(makeZip(archive,
        { { "../evil", "1" }, { "/abs/evil", "2" }, { "a/../../evil2", "3" }, { "..\\evil3", "4" }, { "ok/", "" },
            { "ok\\..\\..\\evil4", "5" }, { "ok//empty-component", "6" }, { "ok/file.txt", "fine" } }));
    const QString out = m_case + "/out";
    const auto outcome = unpack(archive, out);
    QVERIFY(outcome);
    // A refused name is passed over without an error, unlike an entry blocked by a link, which
    // makes the outcome fail in the cases below.
    QVERIFY2(outcome->Succeed(), outcome->FormatText().c_str());
    // Lists the case folder rather than out, because "../evil" and "a/../../evil2" would both land
    // beside out, where a listing of out alone would miss them.
    QCOMPARE(tree(m_case), QStringList({ "evil.zip", "out", "out/ok", "out/ok/file.txt" }));
    QCOMPARE(KvTest::readFile(out + "/ok/file.txt"), QByteArray("fine"));
    QVERIFY(!QFileInfo::exists("/abs/evil"));
}

void tst_KvZipArchive::linksInTheOutputFolder()
{
    const QString outside = m_case + "/outside", out = m_case + "/out";
    QVERIFY(KvTest::writeFile(outside + "/victim.txt", "untouched"));
    QVERIFY(QDir().mkpath(out));
    // Three kinds of link are planted: to a folder, to an existing file and to a file that does
    // not exist. Writing through the last would create new.txt in the outside folder.
    QVERIFY(QFile::link(outside, out + "/folder-link"));
    QVERIFY(QFile::link(outside + "/victim.txt", out + "/file-link.txt"));
    QVERIFY(QFile::link(outside + "/new.txt", out + "/dangling.txt"));
    const QString archive = m_case + "/links.zip";
    QVERIFY(makeZip(archive,
        { { "folder-link/", "" }, { "folder-link/made/", "" }, { "folder-link/pwned.txt", "1" },
            { "file-link.txt", "2" }, { "dangling.txt", "3" }, { "folder-link/victim.txt", "4" } }));
    const auto outcome = unpack(archive, out);
    QVERIFY(outcome);
    QVERIFY(!outcome->Succeed());
    // One listing covers several escapes: made, pwned.txt and new.txt would each show up here. The
    // overwrite of victim.txt needs the content check that follows.
    QCOMPARE(tree(outside), QStringList({ "victim.txt" }));
    QCOMPARE(KvTest::readFile(outside + "/victim.txt"), QByteArray("untouched"));
    // The links must survive too: an extraction that replaced them with regular files would leave
    // the outside folder untouched and still be wrong.
    QVERIFY(QFileInfo(out + "/file-link.txt").isSymLink());
    QVERIFY(QFileInfo(out + "/dangling.txt").isSymLink());

    // The output folder itself may be a link: it is where the files go.
    QVERIFY(QFile::link(outside, m_case + "/out-link"));
    // Reuses the archive path. Python opens it for writing from scratch, so the entries from the
    // first half are gone.
    QVERIFY(makeZip(archive, { { "fresh.txt", "fresh" } }));
    const auto throughLink = unpack(archive, m_case + "/out-link");
    QVERIFY(throughLink && throughLink->Succeed());
    QCOMPARE(KvTest::readFile(outside + "/fresh.txt"), QByteArray("fresh"));
}

// The archives in these rows hold files only, so extraction has to create the parent folders
// itself. The extracted lists must be in sorted order, as tree returns them.
void tst_KvZipArchive::fileWithoutItsFolderEntry_data()
{
    QTest::addColumn<QStringList>("names"); // each file's content is its name
    QTest::addColumn<QString>("linkedFolder"); // a link to the outside folder, planted in the output folder
    QTest::addColumn<QStringList>("extracted"); // the output folder afterwards
    QTest::newRow("one level") << QStringList { "ok/file.txt", "top.txt" } << ""
                               << QStringList { "ok", "ok/file.txt", "top.txt" };
    QTest::newRow("three levels, two files") << QStringList { "a/b/c/deep.txt", "a/b/side.txt" } << ""
                                             << QStringList { "a", "a/b", "a/b/c", "a/b/c/deep.txt", "a/b/side.txt" };
    // The link itself stays in the listing, with nothing beneath it. Because top.txt comes last in
    // the archive, it also shows that a failed entry does not stop the ones after it.
    QTest::newRow("a parent that is a link") << QStringList { "link/pwned.txt", "link/made/pwned.txt", "top.txt" }
                                             << "link" << QStringList { "link", "top.txt" };
    QTest::newRow("a deeper parent that is a link") << QStringList { "real/link/pwned.txt",
        "real/fine.txt" } << "real/link" << QStringList { "real", "real/fine.txt", "real/link" };
}

void tst_KvZipArchive::fileWithoutItsFolderEntry()
{
    QFETCH(QStringList, names);
    QFETCH(QString, linkedFolder);
    QFETCH(QStringList, extracted);
    const QString archive = m_case + "/nofolder.zip", out = m_case + "/out", outside = m_case + "/outside";
    QVERIFY(QDir().mkpath(out) && QDir().mkpath(outside));
    if (!linkedFolder.isEmpty()) {
        // Creates the folder that will hold the link: for "real/link" that is out/real, for "link"
        // it is out itself.
        QVERIFY(QDir().mkpath(QFileInfo(out + "/" + linkedFolder).path()));
        QVERIFY(QFile::link(outside, out + "/" + linkedFolder));
    }
    QList<Entry> entries;
    for (const QString &name : names)
        entries.append({ name, name.toUtf8() });
    QVERIFY(makeZip(archive, entries));
    const auto outcome = unpack(archive, out);
    QVERIFY(outcome);
    QCOMPARE(tree(out), extracted);
    QCOMPARE(tree(outside), QStringList()); // nothing written through a link
    for (const QString &name : names) {
        if (extracted.contains(name))
            QCOMPARE(KvTest::readFile(out + "/" + name), name.toUtf8());
    }
    if (linkedFolder.isEmpty()) {
        QVERIFY2(outcome->Succeed(), outcome->Text().c_str());
        return;
    }
    // The outcome names the last entry that failed.
    QString failed;
    // Runs through to the end so that the last match wins. For "link/pwned.txt",
    // "link/made/pwned.txt" and "top.txt" it settles on "link/made/pwned.txt": the later success
    // of top.txt must not clear the error.
    for (const QString &name : names) {
        if (!extracted.contains(name))
            failed = name;
    }
    QCOMPARE(QString::fromStdString(outcome->Text()),
        "Can't create file " + QString::fromStdString(nativePath(out)) + "/" + failed + " for extract.");
    QCOMPARE(outcome->Function(), std::string("UnzipArchive"));
}

void tst_KvZipArchive::overwritesRegularFiles()
{
    const QString archive = m_case + "/new.zip", out = m_case + "/out";
    // Longer than the new text on purpose: if the file were written over without being cut to
    // length, the tail of these 22 bytes would remain after "new".
    QVERIFY(KvTest::writeFile(out + "/a.txt", "an old and longer text"));
    QVERIFY(makeZip(archive, { { "a.txt", "new" } }));
    const auto outcome = unpack(archive, out);
    QVERIFY(outcome && outcome->Succeed());
    QCOMPARE(KvTest::readFile(out + "/a.txt"), QByteArray("new"));
    // Also shows that no temporary file stays beside the result.
    QCOMPARE(tree(out), QStringList({ "a.txt" }));
}

void tst_KvZipArchive::damagedEntries_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("message");
    // Stored data keeps its bytes as they are, so the flip turns the eleventh "d" into an "e" and
    // leaves the length right. Only the checksum can reveal it.
    QTest::newRow("flipped data byte") << "flip" << true << "Zip Archive error CRC error";
    // The script raises the recorded size from 5000 to 6000 in both the local header and the
    // central directory, so the two agree with each other and only the end of the data gives the
    // entry away.
    QTest::newRow("shorter than recorded") << "short" << false << "Zip Archive error Zip archive inconsistent";
}

void tst_KvZipArchive::damagedEntries()
{
    QFETCH(QString, damage);
    QFETCH(bool, stored);
    QFETCH(QString, message);
    const QString archive = m_case + "/damaged.zip", out = m_case + "/out";
    QVERIFY(makeZip(archive, { { "data.txt", QByteArray(5000, 'd'), stored }, { "good.txt", "good" } }, damage));
    // Planted before extraction, so that a damaged entry which was written straight to its target
    // would destroy it.
    QVERIFY(KvTest::writeFile(out + "/data.txt", "the copy we had"));
    const auto outcome = unpack(archive, out);
    QVERIFY(outcome);
    // Compares only the beginning, so the message may carry further detail after it.
    QVERIFY(QString::fromStdString(outcome->Text()).startsWith(message));
    QCOMPARE(KvTest::readFile(out + "/data.txt"), QByteArray("the copy we had"));
    // The damaged entry comes first in the archive, so good.txt being here shows that extraction
    // went on after the failure.
    QCOMPARE(tree(out), QStringList({ "data.txt", "good.txt" })); // no partial file left behind

    // Without an earlier copy, nothing of the damaged entry appears.
    QVERIFY(QFile::remove(out + "/data.txt"));
    const auto again = unpack(archive, out);
    QVERIFY(again && !again->Succeed());
    QCOMPARE(tree(out), QStringList({ "good.txt" }));
}

KV_TEST_MAIN(tst_KvZipArchive)
#include "tst_KvZipArchive.moc"
