// The move into a target folder: a rename out of the checked item's folder descriptor on one volume, a copy from
// the checked file's own descriptor across volumes; never replacing what the target holds.
#include "TFileDeleter_p.h"

#include "Fd.h"
#include "ItemPlace.h"
#include "RegularFile.h"
#include "RenameNoReplace.h"
#include "TLogger.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using deleter::Failure;

bool refuse(Failure *why, RemovalReason reason, int systemError = 0)
{
    why->reason = reason;
    why->systemError = systemError;
    return false;
}

// The n-th free-name candidate: "name (n).ext" for files, "name (n)" for folders and names without a suffix.
QByteArray numberedName(const QByteArray &name, int n, bool isFolder)
{
    if (n == 0)
        return name;
    const QByteArray number = " (" + QByteArray::number(n) + ')';
    const qsizetype dot = isFolder ? -1 : name.lastIndexOf('.');
    if (dot <= 0)
        return name + number;
    return name.left(dot) + number + name.mid(dot);
}

// The one look at the checked item's name before an act: Act while it still names that item; Gone when nothing
// does any more; Refused (why set) when another item took it, or when the look failed otherwise.
enum class Look { Act, Gone, Refused };
Look lookAgain(const ItemPlace &place, const FileStatus &checked, Failure *why)
{
    const FileStatus now = place.entry();
    switch (now.against(checked)) {
    case FileStatus::Same:
        return Look::Act;
    case FileStatus::Gone:
        return Look::Gone;
    case FileStatus::Replaced:
        refuse(why, RemovalReason::ItemChanged);
        return Look::Refused;
    case FileStatus::NotKnown:
        break;
    }
    refuse(why, RemovalReason::StateNotKnown, now.error);
    return Look::Refused;
}

// The copy made in target under name goes again, while the name still names it.
void dropCopy(int target, const QByteArray &name, const FileStatus &copy)
{
    if (FileStatus::at(target, name.constData()).against(copy) == FileStatus::Same)
        ::unlinkat(target, name.constData(), 0);
}

// Every byte of the checked file into out, then its mode and times, synced to disk. 0 or an errno; a file that
// changed while it was copied, or a copy that came out short, sets *reason instead.
int copyContents(const RegularFile &in, RegularFile &out, RemovalReason *reason)
{
    const FileStatus before = in.status();
    qint64 copied = 0;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const qint64 got = in.readAt(buffer.data(), qint64(buffer.size()), copied);
        if (got < 0)
            return in.error();
        if (got == 0)
            break;
        if (!out.writeAll(buffer.data(), got))
            return out.error();
        copied += got;
    }
    const FileStatus after = in.status();
    if (copied != before.size || after.size != before.size || after.modifiedNs != before.modifiedNs) {
        *reason = RemovalReason::ChangedWhileCopied;
        return 0;
    }
    struct stat st;
    if (::fstat(in.descriptor(), &st) == 0) {
        ::fchmod(out.descriptor(), st.st_mode & 07777);
        const timespec times[2] = { st.st_atim, st.st_mtim };
        ::futimens(out.descriptor(), times);
    }
    if (!out.sync())
        return out.error();
    const FileStatus written = out.status();
    if (written.kind == FileStatus::Missing || written.size != copied)
        *reason = RemovalReason::CopyIncomplete;
    return 0;
}

// The copy is written under the first free name of target, made there exclusively, so it never takes an item's
// place; then the source goes from its folder while it is still the file that was copied. On any failure the copy
// goes and the source stays.
bool copyAcrossVolumes(
    const ItemPlace &place, const FileStatus &checked, const RegularFile &source, int target, Failure *why)
{
    const QByteArray name(place.name());
    RegularFile out;
    QByteArray destination;
    for (int n = 0; n < 10000; ++n) {
        destination = numberedName(name, n, false);
        if (out.createAt(target, destination.constData()) || out.error() != EEXIST)
            break;
    }
    if (!out.isOpen())
        return out.error() == EEXIST ? refuse(why, RemovalReason::NoFreeName)
                                     : refuse(why, RemovalReason::None, out.error());
    const FileStatus copy = out.status();
    RemovalReason reason = RemovalReason::None;
    int err = copyContents(source, out, &reason);
    if (!out.close() && err == 0)
        err = out.error();
    if (err != 0 || reason != RemovalReason::None) {
        dropCopy(target, destination, copy);
        return refuse(why, reason, err);
    }
    switch (lookAgain(place, checked, why)) {
    case Look::Act:
        break;
    case Look::Gone:
        return true; // gone meanwhile: the copy stands for it
    case Look::Refused:
        dropCopy(target, destination, copy);
        return false;
    }
    if (::unlinkat(place.folder(), place.name(), 0) == 0 || errno == ENOENT)
        return true;
    // Two copies would be worse than a failed move: the copy goes again.
    err = errno;
    dropCopy(target, destination, copy);
    return refuse(why, RemovalReason::SourceStays, err);
}

// Whether the open folder is the item given by its identity or lies below it, climbing ".." to the top: the
// kernel's own view, so a target reached through a link into the folder is seen as well as one below its path.
// A climb that fails tells nothing, and is taken as outside.
bool liesWithin(int folder, const FileStatus &item)
{
    FileStatus here = FileStatus::ofDescriptor(folder);
    Fd up;
    while (here.kind == FileStatus::Folder) {
        if (here.isSameItem(item))
            return true;
        Fd parent(::openat(up.isOpen() ? up.get() : folder, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        const FileStatus above = FileStatus::ofDescriptor(parent.get());
        if (!parent.isOpen() || above.isSameItem(here))
            return false; // the top, where ".." is the folder itself
        up = std::move(parent);
        here = above;
    }
    return false;
}

// The target folder, made when missing. The path that stands is the user's choice and is followed as given, links
// included; each missing folder is made with mkdirat in the one above it and opened there without following a
// link, so nothing planted meanwhile leads the move elsewhere, and a refusal carries the errno of the step that
// failed. A folder that moves is refused where the target is that folder or lies inside it, judged on the deepest
// folder that already stood, before anything is made in it; so a rename's EINVAL never means a folder into itself.
Fd openTarget(const QString &targetFolder, const FileStatus *movingFolder, Failure *why)
{
    const QByteArray target = QFile::encodeName(QDir::cleanPath(QDir(targetFolder).absolutePath()));
    const auto inside = [&](int folder) {
        if (movingFolder && liesWithin(folder, *movingFolder)) {
            refuse(why, RemovalReason::TargetInsideFolder);
            return true;
        }
        return false;
    };
    Fd whole(::open(target.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (whole.isOpen())
        return inside(whole.get()) ? Fd() : std::move(whole);
    if (errno != ENOENT) {
        refuse(why, RemovalReason::TargetNotMade, errno);
        return Fd();
    }
    // Some folder on the way is missing: from the top, one name at a time.
    Fd folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    bool making = false;
    for (const QByteArray &name : target.split('/')) {
        if (name.isEmpty())
            continue;
        if (!making) {
            Fd next(::openat(folder.get(), name.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (next.isOpen()) {
                folder = std::move(next);
                continue;
            }
            if (errno != ENOENT) {
                refuse(why, RemovalReason::TargetNotMade, errno);
                return Fd();
            }
            if (inside(folder.get()))
                return Fd();
            making = true;
        }
        // Made by another meanwhile is as good, as long as it is a folder and no link.
        if (::mkdirat(folder.get(), name.constData(), 0777) != 0 && errno != EEXIST) {
            refuse(why, RemovalReason::TargetNotMade, errno);
            return Fd();
        }
        Fd made(::openat(folder.get(), name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!made.isOpen()) {
            refuse(why, RemovalReason::TargetNotMade, errno);
            return Fd();
        }
        folder = std::move(made);
    }
    if (!making && inside(folder.get())) // every folder stood after all: it was made meanwhile
        return Fd();
    return folder;
}

bool sameFolder(int a, int b)
{
    struct stat first;
    struct stat second;
    return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}
} // namespace

bool deleter::moveChecked(const ItemPlace &place, const FileStatus &checked, const RegularFile *source,
    const QString &targetFolder, Failure *why)
{
    if (targetFolder.isEmpty())
        return refuse(why, RemovalReason::NoTargetFolder);
    const bool isFolder = source == nullptr;
    const Fd target = openTarget(targetFolder, isFolder ? &checked : nullptr, why);
    if (!target.isOpen())
        return false;
    if (sameFolder(place.folder(), target.get()))
        return true; // already in the target folder

    const QByteArray name(place.name());
    int err = EEXIST;
    for (int n = 0; n < 10000 && err == EEXIST; ++n) {
        switch (lookAgain(place, checked, why)) {
        case Look::Act:
            break;
        case Look::Gone:
            return true;
        case Look::Refused:
            return false;
        }
        // Without RENAME_NOREPLACE a file has a hard link's way; a folder has none.
        err = renameNoReplace(place.folder(), name.constData(), target.get(),
            numberedName(name, n, isFolder).constData(), isFolder ? RenameFallback::Refuse : RenameFallback::HardLink);
    }
    switch (err) {
    case 0:
        return true;
    case noSafeRename:
        return refuse(why, RemovalReason::NoSafeMove);
    case EXDEV:
        return source ? copyAcrossVolumes(place, checked, *source, target.get(), why)
                      : refuse(why, RemovalReason::FolderToOtherVolume);
    case EEXIST:
        return refuse(why, RemovalReason::NoFreeName);
    case ENOENT:
        if (lookAgain(place, checked, why) == Look::Gone)
            return true;
        break;
    default:
        break;
    }
    return why->refuses() ? false : refuse(why, RemovalReason::None, err);
}
