// Saving the preferences: the text composed by QSettings in a scratch copy, checked there, and put in place by
// our own writer; the scratch copies that killed saves left; the reason a failed save gives.
//
// A save reads the file as it is, then composes the new text in a scratch copy ".lokvista-preferences.XXXXXX"
// in the user's private runtime folder (memory on most systems), so that only our own writer writes on the
// settings' volume; where no copy can be made or written there, beside the file. The copy holds a lock for the
// whole composition, so the clean-up at the start of every save (this program's, or another instance's) tells
// a live copy from one a killed save left. A failure is told in the system's words where a call gave an error
// number; where QSettings failed, which gives none, the copy is written on with as many bytes to learn it;
// failing that, the state of the settings' folder says why (SaveFailure). Runs on the GUI thread.
#include "PxPreferences.h"

#include "CheckedSave.h"
#include "FileLock.h"
#include "PxPreferences_p.h"
#include "RegularFile.h"
#include "TLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const QByteArray scratchPrefix = QByteArrayLiteral(".lokvista-preferences.");
// mkostemp's letters, the six that end a scratch copy's name and QSettings' temporary beside it.
constexpr int randomLength = 6;
// A clean-up in another process may take a fresh copy before it is locked; the composition starts again then.
constexpr int compositionAttempts = 8;

// Read back from the INI file: numbers and booleans come back as text, an empty list as no value.
bool sameValue(const QVariant &back, const QVariant &meant)
{
    if (meant.metaType().id() == QMetaType::QStringList)
        return back.toStringList() == meant.toStringList();
    if (meant.metaType().flags().testFlag(QMetaType::IsEnumeration))
        return back.isValid() && back.toInt() == meant.toInt();
    return back == meant || (back.metaType().id() == QMetaType::QString && back.toString() == meant.toString());
}

// Whether the INI file at path holds every key meant with its value, and in "map" no other key.
QString mismatchIn(const QString &path, const QHash<QString, QVariant> &meant, const QStringList &mapKeys)
{
    QSettings back(path, QSettings::IniFormat);
    back.allKeys();
    if (back.status() != QSettings::NoError)
        return QStringLiteral("the written file cannot be read back");
    for (auto it = meant.cbegin(); it != meant.cend(); ++it) {
        if (!back.contains(it.key()) || !sameValue(back.value(it.key()), it.value()))
            return QStringLiteral("the written file lacks %1 (the volume may be full)").arg(it.key());
    }
    back.beginGroup(PxPreferencesFile::mapGroup);
    QStringList written = back.childKeys();
    back.endGroup();
    written.sort();
    QStringList wanted = mapKeys;
    wanted.sort();
    return written == wanted ? QString() : QStringLiteral("the written file holds other priority folders");
}

// QSettings parses a group only when it is first asked for: every key is asked for.
bool parsesAsSettings(const QString &path)
{
    const QSettings settings(path, QSettings::IniFormat);
    settings.allKeys();
    return settings.status() == QSettings::NoError;
}

// The user's private runtime folder; empty where there is none this user alone may write. Never a folder other
// users can read, such as /dev/shm: the settings name the user's folders.
QString privateRuntimeFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat info = {};
    if (!runtime.startsWith('/') || ::stat(runtime.constData(), &info) != 0 || !S_ISDIR(info.st_mode)
        || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0 || ::access(runtime.constData(), W_OK) != 0)
        return QString();
    return QFile::decodeName(runtime);
}

// About the size of the INI text QSettings writes for the values meant over previous: each line holds a key and
// its value's text, an enum value in a wrapper of its type's name.
qint64 textSize(const QByteArray &previous, const QHash<QString, QVariant> &meant)
{
    qint64 size = previous.size();
    for (auto it = meant.cbegin(); it != meant.cend(); ++it)
        size += it.key().size() + it.value().toStringList().join(QStringLiteral(", ")).toUtf8().size()
            + it.value().toString().toUtf8().size() + 64;
    return size;
}

bool isRandomLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The files of one composition: the scratch copy itself (the stem), its ".check" after the rename, and beside
// it QSettings' ".lock" and the temporary it writes before its rename (the stem, a dot, six letters).
enum class Member { None, Copy, Companion };
Member memberOf(const QByteArray &name, QByteArray *stem)
{
    const int stemLength = scratchPrefix.size() + randomLength;
    if (name.size() < stemLength || !name.startsWith(scratchPrefix)
        || !std::all_of(name.cbegin() + scratchPrefix.size(), name.cbegin() + stemLength, isRandomLetter))
        return Member::None;
    *stem = name.left(stemLength);
    const QByteArray rest = name.mid(stemLength);
    if (rest.isEmpty() || rest == ".check")
        return Member::Copy;
    if (rest == ".lock"
        || (rest.size() == 1 + randomLength && rest.startsWith('.')
            && std::all_of(rest.cbegin() + 1, rest.cend(), isRandomLetter)))
        return Member::Companion;
    return Member::None;
}

bool exists(int folder, const QByteArray &name)
{
    struct stat st;
    return ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// What saves that were killed left in folder: a scratch copy (or its ".check") that no living process holds
// goes; its companions go once their copy has gone. A live composition (another instance's) holds its copy
// and keeps everything; other users' files and other names are never touched.
void removeAbandonedScratch(const QString &folder)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return;
    QList<QByteArray> copies;
    QList<QPair<QByteArray, QByteArray>> companions; // name, stem
    while (const dirent *entry = ::readdir(dir)) {
        QByteArray stem;
        const QByteArray name(entry->d_name);
        switch (memberOf(name, &stem)) {
        case Member::Copy:
            copies.append(name);
            break;
        case Member::Companion:
            companions.append({ name, stem });
            break;
        case Member::None:
            break;
        }
    }
    const int fd = ::dirfd(dir);
    for (const QByteArray &name : std::as_const(copies))
        removeIfAbandoned(fd, name.constData());
    for (const auto &[name, stem] : std::as_const(companions)) {
        if (!exists(fd, stem) && !exists(fd, stem + ".check"))
            removeIfAbandoned(fd, name.constData());
    }
    ::closedir(dir);
}

// One composition's scratch copy, locked from its making to its removal. QSettings replaces the file under its
// name with one it wrote, and the lock moves on to that one; the rename to ".check" keeps the file, and so
// the lock. Removed with its companions when it goes.
class ScratchCopy
{
public:
    ScratchCopy() = default;
    ScratchCopy(const ScratchCopy &) = delete;
    ScratchCopy &operator=(const ScratchCopy &) = delete;
    ~ScratchCopy() { remove(); }

    // A new copy in folder holding bytes. False with error() set, or taken().
    bool make(const QString &folder, const QByteArray &bytes)
    {
        if (!m_file.createTemporary(folder, QFile::decodeName(scratchPrefix)))
            return fail(m_file.error());
        m_stem = m_file.path();
        m_path = m_stem;
        if (!lock(m_file))
            return false;
        return m_file.writeAll(bytes) || fail(m_file.error());
    }

    // After QSettings wrote: the lock is taken up on the file that now has the name, unless it is still ours.
    bool followReplacement()
    {
        const FileStatus named = FileStatus::of(m_path);
        if (named.kind == FileStatus::Missing)
            return named.error == ENOENT ? take() : fail(named.error);
        if (named.isSameItem(m_file.status()))
            return true; // written in place
        RegularFile written(m_path, RegularFile::RefuseLinks);
        if (!written.isOpen())
            return written.error() == ENOENT ? take() : fail(written.error());
        if (!lock(written))
            return false;
        m_file = std::move(written);
        return true;
    }

    bool renameForCheck()
    {
        const QString checked = m_stem + QStringLiteral(".check");
        if (::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(checked).constData()) != 0)
            return fail(errno);
        m_path = checked;
        return true;
    }

    // After a write by QSettings failed, which keeps its error number to itself: as many bytes written to the
    // copy, whose failure has one. 0 when they are written.
    int probe(qint64 bytes)
    {
        const QByteArray filler(qBound<qint64>(0, bytes, PxPreferencesFile::maxSettingsBytes), '\n');
        return m_file.writeAll(filler) && m_file.sync() ? 0 : m_file.error();
    }

    bool read(QByteArray &out) const
    {
        return m_file.readAll(out, PxPreferencesFile::maxSettingsBytes) || fail(m_file.error());
    }

    const QString &path() const { return m_path; }
    int error() const { return m_error; }
    // A clean-up elsewhere took the copy for a leftover before it was locked.
    bool taken() const { return m_taken; }

private:
    bool fail(int error) const
    {
        m_error = error;
        return false;
    }
    bool take()
    {
        m_taken = true;
        return false;
    }

    // Locks file, which has the copy's name now; where the volume keeps no locks, it goes on unlocked.
    bool lock(RegularFile &file)
    {
        const int error = FileLock::tryExclusive(file.descriptor());
        // EWOULDBLOCK: a clean-up holds it and is removing it.
        if (error == EWOULDBLOCK)
            return take();
        if (error != 0 && !FileLock::unavailable(error))
            return fail(error);
        // Removed before it was locked: the name is gone, or someone else's now.
        struct stat held;
        if (::fstat(file.descriptor(), &held) != 0)
            return fail(errno);
        return (held.st_nlink > 0 && FileStatus::of(m_path).isSameItem(file.status())) || take();
    }

    void remove()
    {
        if (m_stem.isEmpty())
            return;
        // Unlinked while still locked, so that no clean-up meets a copy half gone; a copy that was taken is
        // the taker's to remove, with what bears its name.
        if (!m_taken) {
            const QString folder = QFileInfo(m_stem).absolutePath();
            if (m_file.isOpen() && FileStatus::of(m_path).isSameItem(m_file.status()))
                ::unlink(QFile::encodeName(m_path).constData());
            const QByteArray stem = QFile::encodeName(QFileInfo(m_stem).fileName());
            DIR *dir = ::opendir(QFile::encodeName(folder).constData());
            while (const dirent *entry = dir ? ::readdir(dir) : nullptr) {
                QByteArray own;
                if (memberOf(entry->d_name, &own) != Member::None && own == stem)
                    ::unlinkat(::dirfd(dir), entry->d_name, 0);
            }
            if (dir)
                ::closedir(dir);
        }
        m_file.close();
        m_stem.clear();
    }

    RegularFile m_file;
    QString m_stem; // the name it was made under
    QString m_path; // its name now: the stem, or the stem and ".check"
    mutable int m_error = 0;
    bool m_taken = false;
};
} // namespace

bool PxPreferences::save(QString *error)
{
    SaveFailure failure;
    const bool saved = writeChecked(failure);
    if (!saved) {
        const QString detail = failure.code != 0 ? errnoText(failure.code) : failure.detail;
        splog_d(QStringLiteral("[PxPreferences]: writing %1 failed: %2").arg(settingsFile, detail));
    }
    if (!error)
        return saved;
    if (saved)
        error->clear();
    else if (failure.notRegular)
        *error = tr("it is not a regular file");
    else if (failure.readOnly)
        *error = tr("the file is read-only");
    else if (failure.code == 0 && failure.writtenShort)
        *error = tr("the file was not written completely");
    else
        *error = writeErrorText(failure.code);
    return saved;
}

bool PxPreferences::writeChecked(SaveFailure &failure)
{
    // Any failure leaves the file as it was.
    if (m_refused) {
        failure.notRegular = true;
        failure.detail = QStringLiteral("it is no regular file");
        return false;
    }
    registerTypes();
    const QByteArray path = QFile::encodeName(settingsFile);
    if (::access(path.constData(), W_OK) != 0 && errno != ENOENT) {
        failure.code = errno;
        // Not the folder's fault, nor the volume's: a file its user (or an administrator) made read-only.
        const FileStatus file = FileStatus::of(settingsFile);
        if ((failure.code == EACCES || failure.code == EPERM) && file.kind != FileStatus::Missing) {
            failure.readOnly = true;
            failure.code = 0;
            failure.detail = QStringLiteral("the file is read-only");
        }
        return false;
    }
    QByteArray previous;
    if (QFileInfo::exists(settingsFile)) {
        const RegularFile old(settingsFile);
        if (!old.isOpen() || !old.readAll(previous, PxPreferencesFile::maxSettingsBytes)) {
            failure.notRegular = old.isNotRegular();
            failure.code = failure.notRegular ? 0 : old.error();
            failure.detail = old.errorText();
            return false;
        }
    }
    QByteArray bytes;
    bool written = composeSettings(previous, bytes, failure);
    if (written && !writeFileChecked(settingsFile, bytes, CheckedSave::privateMode, &failure.code)) {
        failure.writtenShort = failure.code == 0;
        failure.detail = QStringLiteral("the file on disk is not as long as what was written");
        written = false;
    }
    // A step that failed without an error number (QSettings gives a status only) is explained by the state
    // of the folder: a full volume reads as no space, not as a file cut short. A save needs room for the
    // scratch copy, QSettings' temporary and ours.
    if (!written && failure.code == 0 && !failure.notRegular && !failure.readOnly)
        failure.code = folderStateError(
            QFileInfo(settingsFile).absolutePath(), 3 * (std::max(previous.size(), bytes.size()) + 4096));
    return written;
}

bool PxPreferences::composeSettings(const QByteArray &previous, QByteArray &bytes, SaveFailure &failure)
{
    const QString settingsFolder = QFileInfo(settingsFile).absolutePath();
    const QString runtime = privateRuntimeFolder();
    removeAbandonedScratch(settingsFolder);
    if (!runtime.isEmpty() && runtime != settingsFolder) {
        removeAbandonedScratch(runtime);
        SaveFailure there;
        if (composeIn(runtime, previous, bytes, there))
            return true;
        splog_d(QStringLiteral("[PxPreferences]: the settings cannot be composed in %1 (%2): they are composed "
                               "beside the file")
                    .arg(runtime, there.code != 0 ? errnoText(there.code) : there.detail));
    }
    return composeIn(settingsFolder, previous, bytes, failure);
}

bool PxPreferences::composeIn(
    const QString &folder, const QByteArray &previous, QByteArray &bytes, SaveFailure &failure)
{
    for (int attempt = 0; attempt < compositionAttempts; ++attempt) {
        // Keys of other programs' versions stay, as when QSettings writes the file itself; a file that does not
        // parse would make QSettings refuse every save, so it is replaced by the values in use. (A fresh copy
        // for it: QSettings' cache would answer for the first.)
        auto scratch = std::make_unique<ScratchCopy>();
        bool made = scratch->make(folder, previous);
        if (made && !previous.isEmpty() && !parsesAsSettings(scratch->path())) {
            splog_d(QStringLiteral("[PxPreferences]: %1 cannot be read as settings: it is replaced by the settings "
                                   "in use")
                        .arg(settingsFile));
            scratch = std::make_unique<ScratchCopy>();
            made = scratch->make(folder, QByteArray());
        }
        if (!made && scratch->taken())
            continue;
        if (!made) {
            failure.code = scratch->error();
            failure.detail = QStringLiteral("no scratch copy can be made in %1").arg(folder);
            return false;
        }
        QHash<QString, QVariant> meant;
        QStringList mapKeys;
        {
            QSettings settings(scratch->path(), QSettings::IniFormat);
            saveObject(settings, QStringLiteral("Common"), ignoreListPreferences, &meant, &mapKeys);
            saveObject(settings, QStringLiteral("Duplicate_files"), selectionPreferences, &meant, &mapKeys);
            saveObject(settings, QStringLiteral("Similar_images"), generalPreferences, &meant, &mapKeys);
            settings.sync();
            if (settings.status() != QSettings::NoError) {
                failure.code = scratch->probe(textSize(previous, meant));
                failure.detail = QStringLiteral("QSettings could not write its copy in %1 (status %2)")
                                     .arg(folder)
                                     .arg(int(settings.status()));
                return false;
            }
        }
        if (!scratch->followReplacement()) {
            if (scratch->taken())
                continue;
            failure.code = scratch->error();
            failure.detail = QStringLiteral("the copy in %1 cannot be locked").arg(folder);
            return false;
        }
        // Read back under a name no QSettings has seen: under the one it wrote, its cache answers for the disk.
        if (!scratch->renameForCheck()) {
            failure.code = scratch->error();
            failure.detail = QStringLiteral("the copy in %1 cannot be renamed").arg(folder);
            return false;
        }
        failure.detail = mismatchIn(scratch->path(), meant, mapKeys);
        if (!failure.detail.isEmpty()) {
            failure.writtenShort = true;
            return false;
        }
        if (!scratch->read(bytes)) {
            failure.code = scratch->error();
            failure.detail = QStringLiteral("the copy cannot be read");
            return false;
        }
        return true;
    }
    failure.code = EAGAIN;
    failure.detail = QStringLiteral("every scratch copy in %1 was taken by a clean-up").arg(folder);
    return false;
}
