/*
 * Checks how the preferences are read, copied and saved, above all that a save which fails or is
 * killed leaves the previous file whole. One singleton holds the values; destroying it writes the
 * file and the next access reads it again, so a test destroys it before changing the file or the
 * environment that decides its place. Tests that need a full disk or another user run their own
 * function again in a child process, which learns its role from inChild(), while the parent
 * compares bytes and folder listings afterwards. Scope guards put back the changed paths and
 * variables.
 */
#include "settings/PxPreferences.h"

#include "CheckedSave.h"
#include "ErrnoText.h"
#include "FailureText.h"
#include "Fifo.h"
#include "LimitedWrites.h"
#include "LogLines.h"
#include "OtherDisks.h"
#include "RegularFile.h"
#include "SmallVolume.h"
#include "TestChild.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// The roles in which the test program runs a test function again as a child of its own.
const char *const readOnlyChild = "LV_READ_ONLY_CHILD";
// The unprivileged user a child becomes, and the child's exit code when it cannot.
using testchild::nobody;

// True in either child role. init() and cleanupTestCase() ask it, because a child that wiped would
// remove the very file its parent has just written for it.
bool inChild()
{
    return limitedwrites::inLimitedChild() || testchild::inChild(readOnlyChild);
}

// count folders of 250 bytes each, as a long ignore list holds them.
QStringList ignoredFolders(int count)
{
    // The index takes four digits, so the entries stay distinct and equally long up to 9,999.
    // Padding to 250 makes the size of a list easy to reckon: 40 folders are 10,000 characters.
    QStringList folders;
    for (int i = 0; i < count; ++i)
        folders
            << QString("/home/someone/a folder to skip/%1/").arg(i, 4, 10, QLatin1Char('0')).leftJustified(250, 'x');
    return folders;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// A value of the property's type that differs from current.
QVariant otherValue(const QMetaProperty &property, const QVariant &current)
{
    // Enums come first because their type is none of those in the switch below. Another key's
    // value is looked up instead of adding one, as the values need not be consecutive.
    if (property.isEnumType()) {
        const QMetaEnum values = property.enumerator();
        for (int i = 0; i < values.keyCount(); ++i) {
            if (values.value(i) != current.toInt())
                return values.value(i);
        }
    }
    // A type without a case ends in an invalid value, so a property of a new type needs a case
    // here before the copy tests can judge it.
    switch (property.metaType().id()) {
    case QMetaType::Bool:
        return !current.toBool();
    case QMetaType::Int:
        return current.toInt() + 3;
    case QMetaType::ULongLong:
        return current.toULongLong() + 7;
    case QMetaType::QString:
        return current.toString() + "/other";
    case QMetaType::QStringList:
        return current.toStringList() << "other";
    default:
        break;
    }
    if (property.metaType() == QMetaType::fromType<PxPriorityMap>())
        return QVariant::fromValue(PxPriorityMap { { "/other", 9 } });
    return {};
}

// Every property of the object's own class, with its name.
QList<QMetaProperty> ownProperties(const QObject &object)
{
    // Counting from propertyOffset() leaves out what QObject declares, such as objectName, which
    // is not among the fields the copies carry over.
    const QMetaObject *meta = object.metaObject();
    QList<QMetaProperty> properties;
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        properties.append(meta->property(i));
    return properties;
}

// Each property is set to a value unlike its default, so a copy that misses a field is seen.
void changeEveryProperty(QObject &object)
{
    // The second read matters: a property that still had its default would look copied even where
    // the copy leaves it out.
    for (const QMetaProperty &property : ownProperties(object)) {
        const QVariant before = property.read(&object);
        QVERIFY2(property.write(&object, otherValue(property, before)), property.name());
        QVERIFY2(property.read(&object) != before, property.name());
    }
}

// copy holds every property of source, except those named in kept, which hold fresh's.
void compareCopied(const QObject &source, const QObject &copy, const QObject &fresh, const QStringList &kept = {})
{
    // The source differs from the defaults in each property, so equality with fresh proves that a
    // kept field was not copied, and equality with source that the others were.
    for (const QMetaProperty &property : ownProperties(source)) {
        const bool keeps = kept.contains(QLatin1String(property.name()));
        QVERIFY2(property.read(&copy) == property.read(keeps ? &fresh : &source), property.name());
    }
}
} // namespace

// The tests share one temporary folder and one settings path, but init() makes each of them, and
// each data row, start without a settings file.
class tst_PxPreferences : public QObject
{
    Q_OBJECT
private:
    // Holds the home and configuration folders of the run, so the settings of the person running
    // the tests are not touched. It is removed together with the test object.
    QTemporaryDir m_home;
    QString m_expectedFile;
    QString m_runtime; // XDG_RUNTIME_DIR as the test found it

    PxPreferences *prefs() { return PxPreferences::instance(); }
    // Destroying the singleton writes the file; the next instance() reads it afresh.
    void reopen() { delete PxPreferences::instance(); }
    // The order counts: the singleton writes its file when destroyed, so removing the file first
    // would bring it straight back.
    void wipe()
    {
        delete PxPreferences::instance();
        QFile::remove(m_expectedFile);
    }
    static bool writeBytes(const QString &path, const QByteArray &bytes)
    {
        // Empty bytes succeed too, as 0 written equals a size of 0, and leave an empty file; the
        // killed-saves test makes its lock files that way.
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }
    QStringList settingsFolderEntries() const
    {
        // Hidden and system entries are included so that a scratch file with a leading dot or a
        // FIFO shows up. Folders are not, so tests that care about those list them separately.
        QStringList names = QDir(QFileInfo(m_expectedFile).path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.sort();
        return names;
    }
    static QByteArray readBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString rawFile() const
    {
        // A file that cannot be opened gives an empty string, the same as an empty file. Callers
        // that compare before and after therefore first check that the text holds something known.
        QFile file(m_expectedFile);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll());
    }

    // What the program does with the read-only file under root: it starts on it, with other disks at hand.
    void checkReadOnlyFile(const QString &root)
    {
        // The old instance goes while the variables still point to its own file. The instance made
        // after the change then looks for its settings below root.
        delete PxPreferences::instance();
        qputenv("HOME", QFile::encodeName(root));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/config"));
        qputenv("XDG_RUNTIME_DIR", "");
        // Two more disks are on offer, a fixed one and a removable one, so the test can tell
        // whether a refused save turned to either of them.
        const OtherDisks disks("/", { root + "/fixed" }, { root + "/stick" });
        const auto restore = qScopeGuard([this] {
            delete PxPreferences::instance();
            qputenv("HOME", QFile::encodeName(m_home.filePath("home")));
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath("config")));
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime));
        });
        PxPreferences *preferences = prefs();
        QCOMPARE(preferences->settingsFile, root + "/config/Quorix/Quorix Lokvista/preferences.cfg");
        // Values from the file show that being unable to write it does not stop it from being
        // read. The unquoted comma in "/a, /b" makes that value a list of two.
        QCOMPARE(preferences->ignoreListPreferences->TrashFolder, QString("/from/the/file"));
        QCOMPARE(preferences->ignoreListPreferences->IgnorePathFile, QStringList({ "/a", "/b" }));
        // Without a change, a save that wrongly went through could leave the same values, and the
        // caller's comparison would show less.
        preferences->ignoreListPreferences->TrashFolder = "/changed";
        QString error;
        QVERIFY(!preferences->save(&error));
        QCOMPARE(error, QString("the file is read-only"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // A child of a full-disk test works on its parent's file.
        const QString config = inChild() ? qEnvironmentVariable("LV_CONFIG_HOME") : m_home.filePath("config");
        // Set before the first prefs() call, because the instance works out its file's place from
        // the environment.
        qputenv("HOME", QFile::encodeName(m_home.filePath("home")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        m_expectedFile = config + "/Quorix/Quorix Lokvista/preferences.cfg";
        // An unset variable is remembered as empty text, and the guards that restore it then set
        // it to empty.
        m_runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    }
    // Runs before every test function and data row. A child skips it because it has to find its
    // parent's file in place.
    void init()
    {
        if (!inChild())
            wipe();
    }
    // The last instance is destroyed while m_home still exists, as its destruction writes a file
    // there.
    void cleanupTestCase()
    {
        if (!inChild())
            wipe();
    }

    // A write that fails (here: no byte past the first 64 of any file) is logged and leaves the previous
    // file as it was, however small the new one.
    void failedWriteKeepsThePreviousFile()
    {
        // The child does no more than try to save. Whether the file survived is for the parent to
        // judge, from outside the limit.
        if (limitedwrites::inLimitedChild()) {
            prefs()->ignoreListPreferences->SaveFolder = "/a/new/project.dupproj";
            prefs()->save();
            return;
        }
        // The parent writes the old file by destroying the instance, so it is complete on disk
        // before the child starts.
        prefs()->ignoreListPreferences->SaveFolder = "/the/old/project.dupproj";
        reopen();
        const QString before = rawFile();
        // Guards the comparison below: if the first write had failed, an empty text before and an
        // empty text after would count as unchanged.
        QVERIFY(before.contains("/the/old/project.dupproj"));
        QProcessEnvironment environment;
        environment.insert("LV_CONFIG_HOME", m_home.filePath("config"));
        const limitedwrites::ChildRun run = limitedwrites::runInLimitedChild(64, environment);
        QVERIFY2(run.exitCode == 0, run.output.constData());
        QCOMPARE(rawFile(), before);
        // Also rules out a partly written copy left beside the settings file.
        QCOMPARE(QDir(QFileInfo(m_expectedFile).path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
            QStringList({ "preferences.cfg" }));
    }

    // QSettings reports no error when the volume fills during its write: a file cut short would lose every
    // setting at the next start. A limit on file sizes stands for a nearly full disk; the file the parent wrote
    // before must stay byte for byte, unless the new one fits.
    void fullDiskKeepsThePreviousFile_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("folders"); // ignored folders of 250 bytes each
        QTest::addColumn<bool>("saved");
        // 40 folders are 10,000 characters, more than the 4,096 bytes allowed. With 20,000 bytes
        // the same list fits, separators and other settings included, while 2,000 folders, or
        // 500,000 characters, do not.
        QTest::newRow("4 KiB, 40 folders") << qint64(4096) << 40 << false;
        QTest::newRow("20,000 bytes, 2,000 folders") << qint64(20000) << 2000 << false;
        QTest::newRow("20,000 bytes, 40 folders fit") << qint64(20000) << 40 << true;
    }
    void fullDiskKeepsThePreviousFile()
    {
        // Fetched ahead of the branch because parent and child both build the same list from the
        // row: the child saves it, the parent compares the file with it.
        QFETCH(qint64, limit);
        QFETCH(int, folders);
        QFETCH(bool, saved);
        const QStringList ignored = ignoredFolders(folders);
        if (limitedwrites::inLimitedChild()) {
            prefs()->ignoreListPreferences->IgnorePathFile = ignored;
            QString error;
            // Result and message must agree: a save that succeeds leaves the error empty, and one
            // that fails fills it.
            QCOMPARE(prefs()->save(&error), saved);
            QCOMPARE(error.isEmpty(), saved);
            return;
        }
        prefs()->ignoreListPreferences->SaveFolder = "/the/old/project.dupproj";
        reopen();
        const QString before = rawFile();
        QVERIFY(before.contains("/the/old/project.dupproj"));
        // A limit below the old file's size would stop the write at an earlier point than the one
        // this test is about.
        QVERIFY2(before.size() < limit, "the previous file must fit, or the write fails before QSettings writes");
        QProcessEnvironment environment;
        environment.insert("LV_CONFIG_HOME", m_home.filePath("config"));
        const limitedwrites::ChildRun run = limitedwrites::runInLimitedChild(limit, environment);
        QVERIFY2(run.exitCode == 0, run.output.constData());
        // The old SaveFolder in the new file shows that the child read its parent's settings
        // before it wrote its own change over them.
        if (saved) {
            QSettings written(m_expectedFile, QSettings::IniFormat);
            QCOMPARE(written.value("Common/IgnorePathFile").toStringList(), ignored);
            QCOMPARE(written.value("Common/SaveFolder").toString(), QString("/the/old/project.dupproj"));
        } else {
            QCOMPARE(rawFile(), before);
        }
        QCOMPARE(QDir(QFileInfo(m_expectedFile).path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
            QStringList({ "preferences.cfg" }));
    }

    // The same on a real volume with 8 KiB left, where a tmpfs can be mounted; with room again the save goes
    // through.
    void fullTmpfsKeepsThePreviousFile()
    {
        const QString volume = m_home.filePath("tmpfs");
        // The guard below is declared after the volume and runs before it goes, so the settings
        // path no longer points there by then.
        const SmallVolume small(volume);
        if (!small.isMounted())
            QSKIP(SmallVolume::whyNot());
        const auto restore = qScopeGuard([this] { prefs()->settingsFile = m_expectedFile; });
        const QString file = volume + "/preferences.cfg";
        prefs()->settingsFile = file;
        QVERIFY(prefs()->save());
        const QByteArray before = readBytes(file);
        QVERIFY(small.fill(8192));

        // The 10,000 characters of 40 folders exceed the 8,192 bytes left, so this save cannot
        // succeed.
        const QStringList ignored = ignoredFolders(40);
        prefs()->ignoreListPreferences->IgnorePathFile = ignored;
        QString error;
        QVERIFY(!prefs()->save(&error));
        // The user gets the text for a full volume, so the cause has to survive the clean-up that
        // follows the failed write.
        QCOMPARE(error, failureText::forUser(ENOSPC));
        QCOMPARE(readBytes(file), before);
        // The filler is the file that took up the space. Nothing else may stay beside the old
        // settings.
        QCOMPARE(QDir(volume).entryList(QDir::Files | QDir::Hidden), QStringList({ "filler", "preferences.cfg" }));

        // The list is still in the instance after the failed save, so with room again the same
        // values are written without being set a second time.
        QVERIFY(QFile::remove(volume + "/filler"));
        QVERIFY2(prefs()->save(&error), qPrintable(error));
        QCOMPARE(QSettings(file, QSettings::IniFormat).value("Common/IgnorePathFile").toStringList(), ignored);
        prefs()->ignoreListPreferences->IgnorePathFile.clear();
    }

    // The settings' own folder is all a save needs: with the runtime folder full, the copy is composed beside
    // the file. With both on one small volume, the save goes through or says that the space is lacking, and
    // the file stays as it was.
    void scratchFolderFull_data()
    {
        QTest::addColumn<bool>("shared");
        QTest::newRow("full runtime folder, room beside the file") << false;
        QTest::newRow("runtime folder and file on one volume with 4 KiB left") << true;
    }
    void scratchFolderFull()
    {
        QFETCH(bool, shared);
        const QString volume = m_home.filePath("small");
        // At 64 KiB the volume is quickly filled to an exact rest.
        const SmallVolume small(volume, "size=64k,mode=0700");
        if (!small.isMounted())
            QSKIP(SmallVolume::whyNot());
        // The singleton outlives this test, so both the path and the variable have to lead away
        // from the volume before it goes.
        const auto restore = qScopeGuard([this] {
            prefs()->settingsFile = m_expectedFile;
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime));
        });
        const QString runtime = volume + "/runtime";
        QVERIFY(QDir().mkpath(runtime));
        // The runtime folder gets the permissions such a folder normally has, open to its owner
        // alone.
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        // In the first row only the runtime folder is on the small volume, and the file stays in
        // the usual configuration folder. In the second both compete for the same space.
        const QString file = shared ? volume + "/settings/preferences.cfg" : m_expectedFile;
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        prefs()->settingsFile = file;
        // Four folders are about 1,000 characters and fit easily. This first save provides the old
        // file that a failed second one must leave.
        prefs()->ignoreListPreferences->IgnorePathFile = ignoredFolders(4);
        QVERIFY(prefs()->save());
        const QByteArray before = readBytes(file);

        QVERIFY(small.fill(shared ? 4096 : 0));

        // Twice as many folders as before, so the old and the new content cannot be mistaken for
        // each other when the file is read back.
        prefs()->ignoreListPreferences->IgnorePathFile = ignoredFolders(8);
        QString error;
        // With 4 KiB for scratch copy and file together, either result is accepted, but a failure
        // must name the lack of space. The file is then compared with the new or the old content,
        // whichever the result promises.
        const bool saved = prefs()->save(&error);
        if (shared)
            QVERIFY2(saved || error == failureText::forUser(ENOSPC), qPrintable(error));
        else
            QVERIFY2(saved, qPrintable(error));
        if (saved)
            QCOMPARE(
                QSettings(file, QSettings::IniFormat).value("Common/IgnorePathFile").toStringList(), ignoredFolders(8));
        else
            QCOMPARE(readBytes(file), before);
        // Neither place may keep a scratch folder, whether or not the save went through.
        QCOMPARE(QDir(runtime).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        QCOMPARE(QDir(QFileInfo(file).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList({ "preferences.cfg" }));
        prefs()->ignoreListPreferences->IgnorePathFile.clear();
    }

    // The first access makes the file and the first destruction fills it, so the two stages are
    // checked one after the other.
    void firstStartWritesEveryKey()
    {
        QCOMPARE(prefs()->settingsFile, m_expectedFile);
        QVERIFY2(QFile::exists(m_expectedFile), "the writability probe leaves an empty file");
        reopen();
        // It names the user's folders: theirs alone to read, whatever the umask.
        struct stat status;
        // The mask keeps the nine permission bits and drops the file type, so 0600 means read and
        // write for the owner and nothing for others.
        QCOMPARE(::stat(QFile::encodeName(m_expectedFile).constData(), &status), 0);
        QCOMPARE(status.st_mode & 0777, mode_t(0600));

        QSettings file(m_expectedFile, QSettings::IniFormat);
        // The priority map is empty by default and so has no group here; priorityMapInTheFile()
        // covers it.
        QCOMPARE(sorted(file.childGroups()), QStringList({ "Common", "Duplicate_files", "Similar_images" }));
        const QHash<QString, QStringList> keys {
            { "Common",
                { "objectName", "ThreadCount", "RemovealMethod", "MaxFileSize", "MinFileSize", "TrashFolder",
                    "IgnorePathFile", "IgnoreFileType", "OnlyFileType", "HideSystemFile", "ScanFileType", "OpenFolder",
                    "SaveFolder", "deleteException" } },
            { "Duplicate_files", { "objectName", "scanMethod", "selectDuplicate", "scanDupDirectory" } },
            { "Similar_images",
                { "objectName", "hasSimilar", "SimilarityValue", "FeaturesValue", "selectedSimilar", "scanPriority",
                    "selectionHint", "algorithmHint", "isAddFeatures", "isImageType", "isImageSize", "imageMinSize" } },
        };
        // Both lists are sorted before the comparison, so their order is free, but a key too many
        // fails as well as one too few.
        for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
            file.beginGroup(it.key());
            QCOMPARE(sorted(file.childKeys()), sorted(it.value()));
            QCOMPARE(file.value("objectName").toString(), QString());
            file.endGroup();
        }

        // Numbers, booleans and strings as text; enums with their registered type name.
        const QString raw = rawFile();
        // The raw text is searched because QSettings would convert the values on reading. The
        // newlines on both sides bind the whole line: a value of 1000000 would not pass for
        // 100000.
        QVERIFY(raw.contains("\nMaxFileSize=100000\n"));
        QVERIFY(raw.contains("\nMinFileSize=0\n"));
        QVERIFY(raw.contains("\nSimilarityValue=55\n"));
        QVERIFY(raw.contains("\nFeaturesValue=50\n"));
        QVERIFY(raw.contains("\nHideSystemFile=true\n"));
        QVERIFY(raw.contains("\nimageMinSize=4\n"));
        // The default is the computer's ideal thread count but at least 2, so a machine with one
        // core gets 2.
        QVERIFY(raw.contains("\nThreadCount=" + QString::number(qMax(QThread::idealThreadCount(), 2)) + "\n"));
        QVERIFY(raw.contains("PxIgnoreListPreferences::PxRemovalMethod"));
        QVERIFY(raw.contains("PxSelectionPreferences::PxSelectionHint"));
        QVERIFY(raw.contains("PxGenernalPreferences::PxScanPriority"));

        // These values come from the file just written, as reopen() has destroyed the instance
        // that held the defaults in memory.
        const PxIgnoreListPreferences *common = prefs()->ignoreListPreferences;
        QCOMPARE(common->RemovealMethod, PxIgnoreListPreferences::moveToTrash);
        QCOMPARE(common->MaxFileSize, 100000ULL);
        QVERIFY(common->HideSystemFile);
        const PxSelectionPreferences *dup = prefs()->selectionPreferences;
        QCOMPARE(dup->scanMethod, PxSelectionPreferences::scanContent);
        QCOMPARE(dup->selectDuplicate, PxSelectionPreferences::autoSelect);
        QVERIFY(dup->mapPriority.isEmpty());
        const PxGenernalPreferences *similar = prefs()->generalPreferences;
        QCOMPARE(similar->SimilarityValue, 55.0f);
        QCOMPARE(similar->scanPriority, PxGenernalPreferences::scanResult);
        QCOMPARE(similar->algorithmHint, PxSelectionPreferences::rbSmart);
    }

    // Sets the saved fields to values other than their defaults where it can tell the difference,
    // so that a field missing from the writing or the reading side comes back wrong.
    void everyPreferenceRoundTrips()
    {
        PxIgnoreListPreferences *common = prefs()->ignoreListPreferences;
        common->ThreadCount = 7;
        common->RemovealMethod = PxIgnoreListPreferences::moveToFolder;
        common->MaxFileSize = 5000000000ULL; // above 32 bits
        common->MinFileSize = 12;
        // In an INI file an unquoted comma separates list items, so this text comes back whole
        // only if it was quoted on writing.
        common->TrashFolder = "/tmp/trash, with comma";
        // Characters outside ASCII have to survive the file's encoding, within a list here and as
        // a key of the priority map below.
        common->IgnorePathFile = { "/a/b", QString::fromUtf8("/ü/写真") };
        common->IgnoreFileType = { "tmp" };
        common->OnlyFileType = { "jpg", "png", "heic" };
        common->HideSystemFile = false;
        common->ScanFileType = 1;
        common->OpenFolder = "/open";
        common->SaveFolder = "/save/p.dupproj";
        common->deleteException = 1;
        PxSelectionPreferences *dup = prefs()->selectionPreferences;
        dup->scanMethod = PxSelectionPreferences::scanAllContent;
        dup->selectDuplicate = PxSelectionPreferences::NoSelected;
        // The two priorities differ on purpose. The file stores the map by priority, so two
        // folders of equal priority would come back as one.
        dup->mapPriority = { { "/keep", -1 }, { QString::fromUtf8("/dup/写真"), 3 } };
        dup->scanDupDirectory = true;
        PxGenernalPreferences *similar = prefs()->generalPreferences;
        similar->hasSimilar = false;
        similar->SimilarityValue = 81;
        similar->FeaturesValue = 33;
        similar->selectedSimilar = true;
        similar->scanPriority = PxGenernalPreferences::scanCustom;
        similar->selectionHint = PxSelectionPreferences::selectLowQuality;
        similar->algorithmHint = PxSelectionPreferences::rbPhash;
        similar->isAddFeatures = false;
        similar->isImageType = false;
        similar->isImageSize = false;
        similar->imageMinSize = 9;
        reopen();

        // Fetched again, as the pointers from before reopen() belong to the instance it destroyed.
        common = prefs()->ignoreListPreferences;
        QCOMPARE(common->ThreadCount, 7);
        QCOMPARE(common->RemovealMethod, PxIgnoreListPreferences::moveToFolder);
        QCOMPARE(common->MaxFileSize, 5000000000ULL);
        QCOMPARE(common->MinFileSize, 12ULL);
        QCOMPARE(common->TrashFolder, QString("/tmp/trash, with comma"));
        QCOMPARE(common->IgnorePathFile, QStringList({ "/a/b", QString::fromUtf8("/ü/写真") }));
        QCOMPARE(common->IgnoreFileType, QStringList({ "tmp" }));
        QCOMPARE(common->OnlyFileType, QStringList({ "jpg", "png", "heic" }));
        QCOMPARE(common->HideSystemFile, false);
        QCOMPARE(common->ScanFileType, 1);
        QCOMPARE(common->OpenFolder, QString("/open"));
        QCOMPARE(common->SaveFolder, QString("/save/p.dupproj"));
        QCOMPARE(common->deleteException, 1);
        dup = prefs()->selectionPreferences;
        QCOMPARE(dup->scanMethod, PxSelectionPreferences::scanAllContent);
        QCOMPARE(dup->selectDuplicate, PxSelectionPreferences::NoSelected);
        QCOMPARE(dup->mapPriority, PxPriorityMap({ { "/keep", -1 }, { QString::fromUtf8("/dup/写真"), 3 } }));
        QCOMPARE(dup->scanDupDirectory, true);
        similar = prefs()->generalPreferences;
        QCOMPARE(similar->hasSimilar, false);
        QCOMPARE(similar->SimilarityValue, 81.0f);
        QCOMPARE(similar->FeaturesValue, 33.0f);
        QCOMPARE(similar->selectedSimilar, true);
        QCOMPARE(similar->scanPriority, PxGenernalPreferences::scanCustom);
        QCOMPARE(similar->selectionHint, PxSelectionPreferences::selectLowQuality);
        QCOMPARE(similar->algorithmHint, PxSelectionPreferences::rbPhash);
        QCOMPARE(similar->isAddFeatures, false);
        QCOMPARE(similar->isImageType, false);
        QCOMPARE(similar->isImageSize, false);
        QCOMPARE(similar->imageMinSize, 9);
    }

    // The file turns the map around: in memory a folder leads to its priority, in the file the
    // priority is the key. The test covers what that costs, how an emptied map is stored and how
    // odd keys are read.
    void priorityMapInTheFile()
    {
        // Written as priority -> folder; equal priorities leave the later folder.
        prefs()->selectionPreferences->mapPriority = { { "/a", 2 }, { "/b", 2 }, { "/c", 5 } };
        prefs()->save();
        {
            // The block ends this reader before the next save writes the file.
            QSettings file(m_expectedFile, QSettings::IniFormat);
            file.beginGroup("map");
            QCOMPARE(sorted(file.childKeys()), QStringList({ "2", "5" }));
            // "/a" and "/b" both have priority 2 and compete for the key "2"; "/b" is written
            // later and stays.
            QCOMPARE(file.value("2").toString(), QString("/b"));
            QCOMPARE(file.value("5").toString(), QString("/c"));
        }

        // If the group stayed in the file, the folders just removed would be back at the next
        // start.
        prefs()->selectionPreferences->mapPriority.clear();
        prefs()->save();
        {
            QSettings file(m_expectedFile, QSettings::IniFormat);
            QVERIFY2(!file.childGroups().contains("map"), "an empty map removes the group");
        }

        // A hand-written group: a key that is no number gives priority 0.
        delete PxPreferences::instance();
        {
            // The instance is gone by now, so its final write cannot replace these lines.
            // QSettings writes them out when the block ends, before instance() reads the file.
            QSettings file(m_expectedFile, QSettings::IniFormat);
            file.setValue("map/1", "D:/Photos");
            file.setValue("map/2", "E:/Backup");
            file.setValue("map/x", "F:/Other");
        }
        QCOMPARE(prefs()->selectionPreferences->mapPriority,
            PxPriorityMap({ { "D:/Photos", 1 }, { "E:/Backup", 2 }, { "F:/Other", 0 } }));
    }

    // Each row puts one key into an otherwise absent file, as a user with a text editor might, and
    // names the property that should show it.
    void handEditedValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("expected");

        // Text that is no whole number keeps the default rather than becoming 0.
        QTest::newRow("fraction in an int keeps the default") << "Similar_images/SimilarityValue"
                                                              << "90.5"
                                                              << "SimilarityValue" << QVariant(55);
        QTest::newRow("word in an int keeps the default")
            << "Common/ThreadCount"
            << "many"
            << "ThreadCount" << QVariant(std::max(QThread::idealThreadCount(), 2));
        QTest::newRow("whole threshold") << "Similar_images/SimilarityValue"
                                         << "90"
                                         << "SimilarityValue" << QVariant(90);
        QTest::newRow("whole number") << "Similar_images/FeaturesValue"
                                      << "70"
                                      << "FeaturesValue" << QVariant(70);
        QTest::newRow("plain enum number") << "Similar_images/imageMinSize"
                                           << "3"
                                           << "imageMinSize" << QVariant(3);
        // The program itself writes enums with their type name. A bare number has to be accepted
        // too, and 3 is selectPriority here.
        QTest::newRow("enum as a plain number") << "Duplicate_files/selectDuplicate"
                                                << "3"
                                                << "selectDuplicate" << QVariant(3);
        QTest::newRow("bool as text") << "Similar_images/isImageType"
                                      << "false"
                                      << "isImageType" << QVariant(false);
    }
    void handEditedValues()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, property);
        QFETCH(QVariant, expected);
        {
            // init() has removed the file, so this key is the only one in it when the instance
            // first reads it.
            QSettings file(m_expectedFile, QSettings::IniFormat);
            file.setValue(key, text);
        }
        // The key's group decides which of the three objects holds the property; anything but the
        // two prefixes tested belongs to the similar-image settings.
        QObject *object = prefs()->generalPreferences;
        if (key.startsWith("Common"))
            object = prefs()->ignoreListPreferences;
        else if (key.startsWith("Duplicate_files"))
            object = prefs()->selectionPreferences;
        const QVariant actual = object->property(property.toLatin1());
        // Compared as int, so that one column serves numbers, enums and booleans: false is 0, and
        // an enum is its number.
        QCOMPARE(actual.toInt(), expected.toInt());
        // Keys not in the file keep their defaults.
        QCOMPARE(prefs()->ignoreListPreferences->MaxFileSize, 100000ULL);
        QCOMPARE(prefs()->generalPreferences->hasSimilar, true);
    }

    // Assignment serves a dialog that edits a copy and hands it back. Folders last used and the
    // deleteException state belong to the running program, so the dialog's older values must not
    // replace them.
    void copyingKeepsRunningState()
    {
        PxIgnoreListPreferences *target = prefs()->ignoreListPreferences;
        target->OpenFolder = "/mine/open";
        target->SaveFolder = "/mine/save.dupproj";
        target->deleteException = 1;

        // Every field set here differs from the target's, so it is clear afterwards which side a
        // value came from.
        PxIgnoreListPreferences edited;
        edited.OpenFolder = "/dialog/open";
        edited.SaveFolder = "/dialog/save";
        edited.deleteException = 0;
        edited.MaxFileSize = 10;
        edited.RemovealMethod = PxIgnoreListPreferences::removePermanently;
        edited.IgnoreFileType = { "log" };
        edited.TrashFolder = "/t";
        *target = edited;
        QCOMPARE(target->OpenFolder, QString("/mine/open"));
        QCOMPARE(target->SaveFolder, QString("/mine/save.dupproj"));
        QCOMPARE(target->deleteException, 1);
        QCOMPARE(target->MaxFileSize, 10ULL);
        QCOMPARE(target->RemovealMethod, PxIgnoreListPreferences::removePermanently);
        QCOMPARE(target->IgnoreFileType, QStringList({ "log" }));
        QCOMPARE(target->TrashFolder, QString("/t"));

        // reset() brings back the size limit and the removal method but leaves the file types, the
        // trash folder and the running state as they are.
        target->reset();
        QCOMPARE(target->MaxFileSize, 100000ULL);
        QCOMPARE(target->RemovealMethod, PxIgnoreListPreferences::moveToTrash);
        QCOMPARE(target->IgnoreFileType, QStringList({ "log" }));
        QCOMPARE(target->TrashFolder, QString("/t"));
        QCOMPARE(target->deleteException, 1);

        target->IgnorePathFile = { "/x" };
        // Appending does not look for duplicates: "/x" is in the list twice afterwards, and the
        // order is kept.
        target->appendIgnorePaths({ "/y", "/x" });
        QCOMPARE(target->IgnorePathFile, QStringList({ "/x", "/y", "/x" }));

        PxSelectionPreferences dupEdited;
        dupEdited.mapPriority = { { "/p", 4 } };
        dupEdited.scanMethod = PxSelectionPreferences::scanName;
        *prefs()->selectionPreferences = dupEdited;
        QCOMPARE(prefs()->selectionPreferences->mapPriority, dupEdited.mapPriority);
        QCOMPARE(prefs()->selectionPreferences->scanMethod, PxSelectionPreferences::scanName);

        // The thresholds are floats; copying must not cut them to whole percents.
        PxGenernalPreferences similarEdited;
        // 62.5 tells a copy made from the float fields from one that went through whole numbers,
        // which would give 62 or 63.
        similarEdited.SimilarityValue = 62.5f;
        similarEdited.selectionHint = PxSelectionPreferences::selectOldest;
        const PxGenernalPreferences copy(similarEdited);
        QCOMPARE(copy.SimilarityValue, 62.5f);
        prefs()->setSimilarPreferences(copy);
        QCOMPARE(prefs()->generalPreferences->SimilarityValue, 62.5f);
        QCOMPARE(prefs()->generalPreferences->selectionHint, PxSelectionPreferences::selectOldest);
        // Assigning the preferences to themselves must not lose or reset anything.
        prefs()->setSimilarPreferences(*prefs()->generalPreferences);
        QCOMPARE(prefs()->generalPreferences->SimilarityValue, 62.5f);
    }

    // Each class's copy is one hand-kept list beside its fields; a field added without its line there is
    // caught here, through the properties every saved field has.
    void everyFieldIsCopied_data()
    {
        // The column picks the branch in the test, since each class and each way of copying needs
        // code of its own.
        QTest::addColumn<QString>("copy");
        QTest::newRow("duplicate files, assigned") << "duplicate";
        QTest::newRow("general, assigned: the running state stays") << "general";
        QTest::newRow("similar images, assigned") << "similar";
        QTest::newRow("similar images, constructed") << "similar constructed";
        QTest::newRow("similar images, into the preferences") << "similar preferences";
    }
    void everyFieldIsCopied()
    {
        QFETCH(QString, copy);
        if (copy == "duplicate") {
            PxSelectionPreferences source;
            changeEveryProperty(source);
            PxSelectionPreferences target;
            target = source;
            // The last argument is a new object with defaults. With no names listed as kept, each
            // property has to equal the source's.
            compareCopied(source, target, PxSelectionPreferences());
        } else if (copy == "general") {
            PxIgnoreListPreferences source;
            changeEveryProperty(source);
            PxIgnoreListPreferences target;
            target = source;
            // The three named properties are the running state. They have to equal a new object's,
            // which shows that assignment passed them over.
            compareCopied(source, target, PxIgnoreListPreferences(), { "OpenFolder", "SaveFolder", "deleteException" });
        } else {
            PxGenernalPreferences source;
            changeEveryProperty(source);
            if (copy == "similar") {
                PxGenernalPreferences target;
                target = source;
                compareCopied(source, target, PxGenernalPreferences());
            } else if (copy == "similar constructed") {
                const PxGenernalPreferences target(source);
                compareCopied(source, target, PxGenernalPreferences());
            } else {
                // The target is the singleton's own object, not a new one. This reaches it through
                // the setter, which a dialog would use.
                prefs()->setSimilarPreferences(source);
                compareCopied(source, *prefs()->generalPreferences, PxGenernalPreferences());
            }
        }
    }

    void priorities_data()
    {
        // The next priority is one above the highest in use and at least 1: {1, 4} gives 5, and a
        // lone -3 gives 1, not -2.
        QTest::addColumn<PxPriorityMap>("map");
        QTest::addColumn<int>("next");
        QTest::newRow("empty") << PxPriorityMap() << 1;
        QTest::newRow("1 and 4") << PxPriorityMap({ { "/a", 1 }, { "/b", 4 } }) << 5;
        QTest::newRow("only negative") << PxPriorityMap({ { "/a", -3 } }) << 1;
        QTest::newRow("zero") << PxPriorityMap({ { "/a", 0 } }) << 1;
        // One above INT_MAX would overflow, so 0 stands for none left. The row after it shows that
        // INT_MAX itself can still be given out.
        QTest::newRow("largest int: none left") << PxPriorityMap({ { "/a", INT_MAX } }) << 0;
        QTest::newRow("one below largest") << PxPriorityMap({ { "/a", INT_MAX - 1 } }) << INT_MAX;
    }
    void priorities()
    {
        QFETCH(PxPriorityMap, map);
        QFETCH(int, next);
        PxSelectionPreferences dup;
        dup.mapPriority = map;
        QCOMPARE(dup.nextPriority(), next);
        // An unknown folder has priority 0, the same answer as for a folder stored with 0, so
        // priorityOf() alone does not tell whether a folder is in the map.
        QCOMPARE(dup.priorityOf("/not-there"), 0);
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            QCOMPARE(dup.priorityOf(it.key()), it.value());
            QVERIFY(dup.isPriorityUsed(it.value()));
        }
        // No row uses 12345, so this holds for all of them, the empty map included.
        QVERIFY(!dup.isPriorityUsed(12345));
    }

    // The JSON blocks have key names of their own, in part unlike the settings file's:
    // HideSystemFile in the file is IgnoreSystemHidden here. The complete key lists are compared,
    // so a renamed or added key shows.
    void settingsBlocks()
    {
        PxIgnoreListPreferences common;
        common.MaxFileSize = 5000000000ULL;
        common.OnlyFileType = { "jpg" };
        const QJsonObject commonBlock = common.toJson();
        QCOMPARE(sorted(commonBlock.keys()),
            sorted({ "MaxFileSize", "MinFileSize", "IgnoreSystemHidden", "ScanFileType", "ThreadCount", "TrashFolder",
                "OpenFolder", "SaveFolder", "IgnorePathFile", "IgnoreFileType", "OnlyFileType" }));
        // Read as a 64-bit integer, because 5,000,000,000 does not fit in 32 bits.
        QCOMPARE(commonBlock["MaxFileSize"].toInteger(), 5000000000LL);
        QCOMPARE(commonBlock["IgnoreSystemHidden"].toBool(), true);
        QCOMPARE(commonBlock["OnlyFileType"].toArray(), QJsonArray({ "jpg" }));

        PxSelectionPreferences dup;
        dup.selectDuplicate = PxSelectionPreferences::selectPriority;
        dup.mapPriority = { { "/p", 3 } };
        const QJsonObject dupBlock = dup.toJson();
        QCOMPARE(sorted(dupBlock.keys()),
            sorted({ "scanMethod", "duplicateSelectHint", "scanDupDirectory", "mapPriority" }));
        // Enums go into the block as plain numbers, so changing an enum's values changes what is
        // written here.
        QCOMPARE(dupBlock["duplicateSelectHint"].toInt(), 3);
        QCOMPARE(dupBlock["mapPriority"].toObject(), QJsonObject({ { "/p", 3 } }));

        PxGenernalPreferences similar;
        const QJsonObject similarBlock = similar.toJson();
        QCOMPARE(sorted(similarBlock.keys()),
            sorted({ "hasSimilar", "SimilarityValue", "FeaturesValue", "selectedSimilar", "scanPriority",
                "selectionHint", "algorithmHint", "isAddFeatures", "isImageType", "isImageSize", "imageMinSize" }));
        QVERIFY(similarBlock["SimilarityValue"].isDouble());
        QCOMPARE(similarBlock["SimilarityValue"].toDouble(), 55.0);
        QCOMPARE(similarBlock["selectionHint"].toInt(), 2);
        QCOMPARE(similarBlock["scanPriority"].toInt(), 1);
    }

    // Only a file that is not there and cannot be made moves the settings to another fixed disk, never to one
    // that may be taken away (a USB stick listed first here).
    void fallbackWhenConfigCannotBeWritten()
    {
        // A regular file where the configuration folder should be: nothing can be created beneath it.
        QTemporaryDir other;
        QTemporaryDir stick;
        QFile blocker(m_home.filePath("blocker"));
        // Opening for writing is what creates the file; it stays empty, since being no folder is
        // all that is asked of it.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QString file;
        {
            const OtherDisks disks("/", { other.path() }, { stick.path() });
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath("blocker/config")));
            // The first access after the variable changed, so this instance is the one that finds
            // its configuration folder impossible. The value marks the file it will write.
            prefs()->ignoreListPreferences->TrashFolder = "/elsewhere";
            // Copied out now, because the path goes with the instance on the next line.
            file = prefs()->settingsFile;
            delete PxPreferences::instance();
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath("config")));
        }
        // On the other disk the settings folder lies directly below the root given for that disk.
        QCOMPARE(file, other.filePath("Quorix Lokvista/preferences.cfg"));
        QSettings written(file, QSettings::IniFormat);
        QCOMPARE(written.value("Common/TrashFolder").toString(), QString("/elsewhere"));
        // The listing includes hidden entries and folders, so even a probe left on the stick would
        // be seen.
        QCOMPARE(QDir(stick.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // A preferences file its user may not write is read and used; a save is refused with a reason of its own
    // and leaves it byte for byte, and nothing is written anywhere else: not beside it, not on another disk.
    // Root may write any file, so the program runs as an unprivileged user in a child; the test folder is
    // outside the test run's private one, which that user could not enter.
    void readOnlyFileIsRespected()
    {
        // The same function runs in both roles. The variable is empty in the parent, which makes
        // the folder itself, and filled in the child, which gets it from there.
        const QString root = qEnvironmentVariable("LV_READ_ONLY_ROOT");
        if (testchild::inChild(readOnlyChild)) {
            checkReadOnlyFile(root);
            return;
        }
        QTemporaryDir base(QDir::rootPath() + "tmp/lokvista-read-only-XXXXXX");
        QVERIFY(base.isValid());
        const QString folder = base.filePath("config/Quorix/Quorix Lokvista");
        // The child's temporary folder is made here as well, since it must be able to make its own
        // m_home somewhere.
        for (const QString &path : { folder, base.filePath("fixed"), base.filePath("stick"), base.filePath("tmp") })
            QVERIFY(QDir().mkpath(path));
        const QString file = folder + "/preferences.cfg";
        const QByteArray bytes = "[Common]\nTrashFolder=/from/the/file\nIgnorePathFile=/a, /b\n";
        QVERIFY(writeBytes(file, bytes));
        // For an ordinary user, taking away the write permission is enough, and the check can run
        // in this process.
        if (::geteuid() != 0) {
            QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0444), 0);
            checkReadOnlyFile(base.path());
        } else {
            // Everything but the file is the unprivileged user's.
            QCOMPARE(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
            // The file itself stays root's, while the folder around it becomes the unprivileged
            // user's. That user could therefore replace the file by renaming another over it, so
            // the refusal has to come from looking at the file.
            QDirIterator it(base.path(), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (path != file)
                    QCOMPARE(::chown(QFile::encodeName(path).constData(), nobody, nobody), 0);
            }
            QProcessEnvironment environment;
            environment.insert("LV_READ_ONLY_ROOT", base.path());
            environment.insert("TMPDIR", base.filePath("tmp"));
            const testchild::ChildRun run = testchild::runAsNobody(readOnlyChild, environment);
            // Being unable to change the user says nothing about the preferences, so it skips the
            // test instead of failing it.
            if (run.exitCode == testchild::cannotDrop)
                QSKIP("the test cannot run a process as an unprivileged user here");
            QVERIFY2(run.exitCode == 0, run.output.constData());
        }
        // Holds for both ways of running the check: the same bytes, no neighbour and nothing on
        // the other disks.
        QCOMPARE(readBytes(file), bytes);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList({ "preferences.cfg" }));
        for (const char *other : { "fixed", "stick" })
            QCOMPARE(QDir(base.filePath(other)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                QStringList());
    }

    // A failed save is the log's business and the settings window's, never the terminal's.
    void failedWriteIsLoggedOnly()
    {
        QFile blocker(m_home.filePath("blocker2"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A path that passes through a regular file fails with ENOTDIR for any user, root
        // included, so no child is needed here.
        prefs()->settingsFile = m_home.filePath("blocker2/preferences.cfg");
        const auto restore = qScopeGuard([this] { prefs()->settingsFile = m_expectedFile; });
        LogLines log;
        // A message given out as a Qt warning would reach the terminal, so any such warning fails
        // the test, while LogLines collects the log's own lines.
        QTest::failOnWarning(QRegularExpression(".*"));
        QString error;
        QVERIFY(!prefs()->save(&error));
        QCOMPARE(error, errnoText(ENOTDIR));
        const QStringList lines = log.taken();
        // Exactly one line: the failure is neither dropped nor logged again on its way up.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(
            lines[0].contains("[PxPreferences]: writing " + prefs()->settingsFile + " failed: "), qPrintable(lines[0]));
    }

    // The reasons a user can act on in words of our own (translated), the system's text for the rest.
    void writeErrorTexts_data()
    {
        // Each row is a code and the text shown for it. EACCES and EPERM share one text, as the
        // user can do the same about both.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("ENOSPC") << ENOSPC << "there is no space left on the volume";
        QTest::newRow("EDQUOT") << EDQUOT << "the disk quota is used up";
        QTest::newRow("EFBIG") << EFBIG << "the file is larger than the system allows";
        QTest::newRow("EACCES") << EACCES << "permission was denied";
        QTest::newRow("EPERM") << EPERM << "permission was denied";
        QTest::newRow("EROFS") << EROFS << "the volume is read-only";
        QTest::newRow("EIO") << EIO << "the disk reported a read or write error";
        QTest::newRow("EBUSY") << EBUSY << "the file is in use";
        QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << "the name is too long";
        // The wholefile codes are the program's own reasons and travel in the same int as errno
        // values, so one function turns both into text.
        QTest::newRow("read-only file") << wholefile::readOnlyTarget << "the file is read-only";
        QTest::newRow("link to another user's file")
            << wholefile::foreignLinkTarget << "it is a link to a file of another user";
        QTest::newRow("no regular file") << wholefile::notRegularTarget << "it is not a regular file";
        QTest::newRow("cut short") << wholefile::writtenShort << "the file was not written completely";
        // A code of 0 means that no reason was found, and it gets a sentence of its own in place
        // of the system's text for "no error".
        QTest::newRow("none found") << 0 << "the system gave no reason for the failure";
        QTest::newRow("ENOTDIR: the system's") << ENOTDIR << errnoText(ENOTDIR);
    }
    void writeErrorTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(failureText::forUser(code), text);
    }

    // A file QSettings cannot parse made every save fail; the next save now replaces it by the values in use.
    void damagedFileIsReplaced_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a line without a key") << QByteArray("[Common]\nMaxFileSize=5\njunk line\n");
        QTest::newRow("a 5-byte word") << QByteArray("keep\n");
        QTest::newRow("100 NUL bytes") << QByteArray(100, '\0');
    }
    void damagedFileIsReplaced()
    {
        QFETCH(QByteArray, bytes);
        delete PxPreferences::instance();
        QVERIFY(writeBytes(m_expectedFile, bytes));
        {
            // QSettings parses a group when it is first asked for.
            const QSettings damaged(m_expectedFile, QSettings::IniFormat);
            // Confirms that the row really is damaged in QSettings' eyes; otherwise the save below
            // would be an ordinary one and prove nothing.
            damaged.allKeys();
            QCOMPARE(damaged.status(), QSettings::FormatError);
        }

        LogLines log;
        // The file is read, found unusable and logged as such, so the instance holds defaults
        // apart from this one value. Both kinds are looked for in the new file.
        prefs()->ignoreListPreferences->MinFileSize = 7;
        QString error;
        QVERIFY2(prefs()->save(&error), qPrintable(error));
        QVERIFY(!log.taken().filter("cannot be read as settings").isEmpty());
        QSettings written(m_expectedFile, QSettings::IniFormat);
        QCOMPARE(written.value("Common/MinFileSize").toString(), QString("7"));
        QCOMPARE(written.value("Similar_images/SimilarityValue").toString(), QString("55"));
        // As above, the status means something only after all groups were parsed.
        written.allKeys();
        QCOMPARE(written.status(), QSettings::NoError);
        QVERIFY(!rawFile().contains("junk"));
        QCOMPARE(settingsFolderEntries(), QStringList({ "preferences.cfg" }));
    }

    // A FIFO at the path: no open that waits for a writer or a reader, the defaults in use, the FIFO left.
    void fifoAtThePathIsLeftAlone()
    {
        wipe();
        QVERIFY(makeFifo(m_expectedFile));
        LogLines log;
        // Both start with values the test does not expect, so a function that did not run to its
        // end cannot pass for a success.
        qulonglong maximum = 0;
        bool saved = true;
        const bool ended = endsWithoutAWriter(
            [&] {
                // The whole life of an instance runs inside: reading at the start, saving, and the
                // write at its end. Each would open the path, and an ordinary open of a FIFO waits
                // for the other side.
                PxPreferences *preferences = PxPreferences::instance();
                maximum = preferences->ignoreListPreferences->MaxFileSize;
                preferences->ignoreListPreferences->MaxFileSize = 9;
                saved = preferences->save();
                delete preferences;
            },
            { m_expectedFile });
        QVERIFY(ended);
        QCOMPARE(maximum, 100000ULL);
        QVERIFY(!saved);
        // The kind is still not a regular file, so the save did not put a file in the FIFO's place
        // either.
        QCOMPARE(FileStatus::of(m_expectedFile).kind, FileStatus::Other);
        QVERIFY(!log.taken().filter("is no regular file").isEmpty());
        QVERIFY(QFile::remove(m_expectedFile));
    }

    // Three instances saving at once, each its own values, while the file is read: every read finds one save's
    // values whole (the trash folder and the ignored folders of one instance), never a mix, and no save leaves
    // anything behind.
    void concurrentSavesNeverMix()
    {
        // A complete file exists before the children start, so the reader below does not mistake a
        // file not yet made for a damaged one.
        QVERIFY(prefs()->save());
        constexpr int instances = 3;
        constexpr int savesEach = 40;
        QList<pid_t> children;
        for (int k = 0; k < instances; ++k) {
            // The fork copies the singleton, which gives each child an instance of its own in a
            // process of its own, all with the same file.
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            // The child leaves through _exit(), which runs no destructors; otherwise it would
            // remove the temporary folder that the parent and the other children still use.
            if (child == 0) {
                const QString own = QString("/instance%1").arg(k);
                prefs()->ignoreListPreferences->TrashFolder = own;
                // Both values carry the instance's name, which is how a mix of two saves is
                // recognised on reading.
                prefs()->ignoreListPreferences->IgnorePathFile = { own + "/a", own + "/b" };
                for (int n = 0; n < savesEach; ++n) {
                    if (!prefs()->save())
                        ::_exit(1);
                }
                ::_exit(0);
            }
            children << child;
        }
        QHash<pid_t, int> ended; // child -> its wait status
        // With WNOHANG it looks for ended children without waiting, and with 0 it waits for them.
        // Children already recorded are passed over, as a process can be waited for only once.
        const auto reap = [&children, &ended](int flags) {
            for (pid_t child : std::as_const(children)) {
                int status = 0;
                if (!ended.contains(child) && ::waitpid(child, &status, flags) == child)
                    ended.insert(child, status);
            }
            return ended.size() == children.size();
        };
        int reads = 0;
        QString mixed;
        for (bool done = false; !done && mixed.isEmpty();) {
            // Asked before the read, so one more read follows after the last child has ended, and
            // there is at least one in any case.
            done = reap(WNOHANG);
            QSettings file(m_expectedFile, QSettings::IniFormat);
            const QString trash = file.value("Common/TrashFolder").toString();
            const QStringList ignored = file.value("Common/IgnorePathFile").toStringList();
            ++reads;
            // "/instance1" must come with "/instance1/a" and "/instance1/b". The values from
            // before the children started have no such name and are let through; a parse error
            // would mean a file caught half written.
            if (file.status() != QSettings::NoError
                || (trash.startsWith("/instance") && ignored != QStringList { trash + "/a", trash + "/b" }))
                mixed = QString("status %1, trash %2, ignored %3").arg(file.status()).arg(trash, ignored.join(", "));
        }
        // The loop may have stopped early at a mix, so the children still running are waited for
        // before any check can leave the function.
        reap(0);
        for (int status : std::as_const(ended))
            QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, "a save failed");
        QVERIFY2(mixed.isEmpty(), qPrintable(mixed));
        QVERIFY(reads > 0);
        QCOMPARE(settingsFolderEntries(), QStringList({ "preferences.cfg" }));
        QCOMPARE(QDir(QFileInfo(m_expectedFile).path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
    }

    // Saves killed at any point leave scratch folders behind, in the runtime folder and, without one, beside the
    // file. The next save removes every one of them, and nothing else: not another program's files, not the
    // user's own files named like the settings, not another user's folder, not a file or a folder named like
    // ours that a save does not make, not the folder of a save that is still running (another instance's, held
    // here).
    void killedSavesLeaveNothing()
    {
        const QString runtime = m_home.filePath("runtime");
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString settingsFolder = QFileInfo(m_expectedFile).path();
        QVERIFY(prefs()->save());
        // The part that scratch names in both folders begin with; six letters or digits follow it
        // in the names a save makes.
        const QString marked = ".preferences.cfg.lokvista-scratch-";
        // Near misses of that name, and one exact match, "FiLe42", that is a file where a save
        // would make a folder.
        const QStringList files { "notes.txt", ".preferences.cfg.backup", ".preferences.cfg.Notes1",
            ".preferences.cfg.abcdef", marked + "FiLe42", marked + "Ab12Cd.lock" };
        // The first has an underscore that a save's name does not have. The second is a proper
        // name and is protected only by the lock taken on it below.
        const QStringList folders { marked + "Ab_2Cd", marked + "HeLd42" };
        QList<int> holders;
        // The locks last as long as these descriptors stay open, so they are held through all the
        // saves and released when the test ends by whatever way.
        const auto release = qScopeGuard([&holders] {
            for (int fd : std::as_const(holders))
                ::close(fd);
        });
        QHash<QString, QByteArray> planted; // files and their bytes; a folder's bytes are empty
        const auto unplant = qScopeGuard([&planted] {
            // Runs on a failed check as well, so the planted entries do not disturb the tests that
            // list the settings folder.
            for (auto it = planted.cbegin(); it != planted.cend(); ++it) {
                if (QFileInfo(it.key()).isDir())
                    QDir(it.key()).removeRecursively();
                else
                    QFile::remove(it.key());
            }
        });
        for (const QString &folder : { runtime, settingsFolder }) {
            for (const QString &name : files) {
                const QString path = folder + "/" + name;
                QVERIFY(writeBytes(path, name.toUtf8()));
                planted.insert(path, name.toUtf8());
            }
            for (const QString &name : folders) {
                QVERIFY(QDir().mkpath(folder + "/" + name));
                QVERIFY(writeBytes(folder + "/" + name + "/.holder", ""));
                planted.insert(folder + "/" + name, QByteArray());
            }
            // A flock lock belongs to this one opening of the file. The later save opens the file
            // anew and finds it locked, although it runs in the same process. Children killed
            // below share the descriptor, but the lock stays while the parent has it open.
            const int fd = ::open(QFile::encodeName(folder + "/" + marked + "HeLd42/.holder").constData(), O_RDONLY);
            QVERIFY(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0);
            holders << fd;
            // Another user's folder, named as ours.
            if (::geteuid() == 0) {
                // Only root can give a folder away, so this case is left out for other users. The
                // name is a proper one and nobody holds a lock in it, so the owner alone must keep
                // it from being removed.
                const QString path = folder + "/" + marked + "Nb0dY1";
                QVERIFY(QDir().mkpath(path));
                QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
                planted.insert(path, QByteArray());
            }
        }
        const auto leftovers = [&] {
            QStringList left;
            for (const QString &folder : { runtime, settingsFolder }) {
                for (const QString &name :
                    QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
                    // Whatever was neither planted nor is the settings file counts as left over,
                    // in both folders.
                    const QString path = folder + "/" + name;
                    if (!planted.contains(path) && path != m_expectedFile)
                        left << path;
                }
            }
            return left;
        };

        // Each child is a copy of this process that saves until it is killed after a few saves, at whatever
        // point of the next one it has reached; every other one has no runtime folder and composes beside the
        // file.
        constexpr int kills = 120;
        for (int i = 0; i < kills; ++i) {
            // The child sends one byte through the pipe after each save, which tells the parent
            // how far it has come without any timing.
            int saves[2];
            QCOMPARE(::pipe2(saves, O_CLOEXEC), 0);
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                ::setenv("XDG_RUNTIME_DIR", i % 2 ? QFile::encodeName(runtime).constData() : "", 1);
                for (int n = 0;; ++n) {
                    // The list runs through 1 to 8 folders, so successive saves differ in content
                    // and length.
                    prefs()->ignoreListPreferences->IgnorePathFile = ignoredFolders(n % 8 + 1);
                    prefs()->save();
                    if (::write(saves[1], "s", 1) != 1)
                        ::_exit(1);
                }
            }
            ::close(saves[1]);
            char done;
            int count = 0;
            // Waits for 1 to 4 finished saves, depending on i. The parent has closed its writing
            // end, so a child that ends early makes read() return 0 instead of blocking for ever.
            while (count < i % 4 + 1 && ::read(saves[0], &done, 1) == 1)
                ++count;
            ::kill(child, SIGKILL);
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            ::close(saves[0]);
            // Too few bytes would mean that the child gave up by itself; together with the signal
            // check this shows that each one was killed while it was still saving.
            QCOMPARE(count, i % 4 + 1);
            QVERIFY(WIFSIGNALED(status));
        }
        // Taken for the message only: how many leftovers the kills produce depends on where they
        // struck.
        const QStringList afterKills = leftovers();
        // Half the children composed beside the file and half in the runtime folder. This one
        // save, with a runtime folder, has to clean up both places.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        const auto restore = qScopeGuard([this] { qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime)); });
        QString error;
        QVERIFY2(prefs()->save(&error), qPrintable(error));
        const QStringList left = leftovers();
        QVERIFY2(left.isEmpty(),
            qPrintable(QString("%1 files left after %2 killed saves, %3 after the next save: %4")
                           .arg(afterKills.size())
                           .arg(kills)
                           .arg(left.size())
                           .arg(left.join(", "))));
        // Clearing up must not reach the planted entries: files are compared byte for byte,
        // folders only for being there.
        for (auto it = planted.cbegin(); it != planted.cend(); ++it) {
            QVERIFY2(QFileInfo::exists(it.key()), qPrintable(it.key()));
            if (!QFileInfo(it.key()).isDir())
                QCOMPARE(readBytes(it.key()), it.value());
        }
        // After all the kills the settings file is still one that can be read, with the list in
        // it.
        QVERIFY(QSettings(m_expectedFile, QSettings::IniFormat).contains("Common/IgnorePathFile"));
    }
};

QTEST_GUILESS_MAIN(tst_PxPreferences)
#include "tst_PxPreferences.moc"
