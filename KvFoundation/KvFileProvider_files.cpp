// IKvFileProvider: operations on files and folders. Links are never followed: a link is sized 0 and is
// removed, moved and copied as the link. A move renames straight to its destination; across file systems
// it copies beside the destination, checks every write, renames the copy in and only then removes the
// source, so an error leaves the source where it was and no half copy behind.
#include "KvFileProvider_p.h"
#include "LINUX/KvPosixFile.h"

#include <Mirtavel/IKvFileProvider.h>
#include <Mirtavel/IKvLogConfig.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace Mirtavel
{
// A link whose target is gone still exists here, because its name is taken. An lstat that fails
// for another reason, such as a parent folder that may not be searched, also reads as absent.
bool KvPathExists(const std::string &path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

namespace
{
    enum class DirOperation { Move = 0, Copy = 1, Delete = 2 };

    // A link to a folder gives false, which makes callers handle it as a single entry instead of
    // descending into it.
    bool isRealDirectory(const std::string &path)
    {
        struct stat st;
        return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    // An empty parent becomes the current folder, so a name joined to it stays relative.
    std::string parentOf(const std::string &path)
    {
        const std::string parent = IKvFileProvider::RemoveLastPathComponent(path);
        return parent.empty() ? "." : parent;
    }

    // rename(2), optionally refusing to replace what stands at target.
    int renameEntry(const std::string &source, const std::string &target, bool replace)
    {
        if (!replace) {
            // The kernel checks and renames in one step here, so nothing can appear at target in
            // between.
            if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
                return 0;
            // Only these two errors mean that the flag or the call is unsupported. Others, EEXIST
            // and EXDEV among them, are real answers that the callers act on.
            if (errno != EINVAL && errno != ENOSYS)
                return errno;
            // File systems without RENAME_NOREPLACE: the check and the rename are then two steps.
            if (KvPathExists(target))
                return EEXIST;
        }
        return ::rename(source.c_str(), target.c_str()) == 0 ? 0 : errno;
    }

    // Returns 0 or the error number. A path that is already gone is not an error for remove_all.
    int removeTree(const std::string &path)
    {
        std::error_code error;
        fs::remove_all(path, error); // removes links as links
        return error.value();
    }

    // Returns 0 or an errno value. A failure can leave a partial target behind, which
    // copyIntoPlace() clears away. The st passed in is the caller's lstat of source, and supplies
    // both the mode and the expected size.
    int copyFileContents(const std::string &source, const std::string &target, const struct stat &st)
    {
        // O_NOFOLLOW makes the open fail if a link has taken the place of the file since the
        // caller's lstat.
        KvPosixFile in(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!in.valid())
            return errno;
        // O_EXCL insists on a new name, so an existing file is never overwritten here.
        KvPosixFile out(
            ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 07777));
        if (!out.valid())
            return errno;
        std::vector<char> buffer(1 << 20);
        // Compared at the end with the size lstat reported, so a file that changed length
        // meanwhile fails: 10 bytes expected and 8 read gives EIO.
        uint64_t copied = 0;
        for (;;) {
            size_t got = 0;
            if (const int error = KvReadFully(in.fd(), buffer.data(), buffer.size(), &got))
                return error;
            if (got == 0)
                break;
            if (const int error = KvWriteFully(out.fd(), buffer.data(), got))
                return error;
            copied += got;
        }
        // The copy must hold every byte and be on disk before a move may remove the source.
        if (copied != uint64_t(st.st_size))
            return EIO;
        if (::fsync(out.fd()) != 0)
            return errno;
        // Some file systems report a failed write only at close, so its result decides whether the
        // copy counts.
        return out.close();
    }

    // Copies one entry (a file, a link as a link, or a folder with everything below it) to a new target.
    int copyEntry(const std::string &source, const std::string &target)
    {
        struct stat st;
        if (::lstat(source.c_str(), &st) != 0)
            return errno;
        if (S_ISLNK(st.st_mode)) {
            // Some file systems, /proc among them, report a link size of 0, hence the minimum of
            // 4096: a size of 5 gives 4096 bytes, a size of 4999 gives 5000.
            std::vector<char> link(size_t(st.st_size) + 1 > 4096 ? size_t(st.st_size) + 1 : 4096);
            const ssize_t length = ::readlink(source.c_str(), link.data(), link.size());
            if (length < 0)
                return errno;
            // readlink does not end the text with a zero byte, so the string is built from the
            // returned length.
            return ::symlink(std::string(link.data(), size_t(length)).c_str(), target.c_str()) == 0 ? 0 : errno;
        }
        if (S_ISREG(st.st_mode))
            return copyFileContents(source, target, st);
        // Pipes, sockets and devices are refused, and one of them inside a folder makes the whole
        // copy fail.
        if (!S_ISDIR(st.st_mode))
            return ENOTSUP;
        // The owner gets full access while the folder is being filled, since one with mode 0555
        // would accept no entries. It is made as 0755, less the umask, and the chmod after the
        // loop asks for 0555.
        if (::mkdir(target.c_str(), (st.st_mode & 07777) | S_IRWXU) != 0)
            return errno;
        std::error_code error;
        // increment(error) is used because ++ would throw. An iteration error ends the loop and is
        // returned after it.
        for (fs::directory_iterator it(source, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (const int failed = copyEntry(source + kvSeparator + name, target + kvSeparator + name))
                return failed;
        }
        if (error)
            return error.value();
        ::chmod(target.c_str(), st.st_mode & 07777);
        return 0;
    }

    // Copies under a hidden temporary name beside target, then renames the finished copy in.
    int copyIntoPlace(const std::string &source, const std::string &target, bool replace)
    {
        // Working in the target's own folder keeps the last rename within one file system. Copying
        // /a/x.txt to /b/y.txt fills /b/.x.txt.<random>.part first, so a reader of /b/y.txt does
        // not see a half written file.
        const std::string temporary = IKvFileProvider::AppendPathComponent(parentOf(target),
            "." + IKvFileProvider::LastPathComponent(source) + "." + IKvFileProvider::CreateRandomString(8) + ".part");
        int error = copyEntry(source, temporary);
        if (error == 0)
            error = renameEntry(temporary, target, replace);
        // The result of the cleanup is ignored, so the caller gets the error that caused it.
        if (error != 0)
            removeTree(temporary);
        return error;
    }

    // Only EXDEV, a rename across file systems, leads to the copy; other errors are final. The
    // source is removed once the copy stands under its final name, and an error from that removal
    // is returned although the copy is complete.
    int moveEntry(const std::string &source, const std::string &target, bool replace)
    {
        const int error = renameEntry(source, target, replace);
        if (error != EXDEV)
            return error;
        if (const int copyError = copyIntoPlace(source, target, replace))
            return copyError;
        return removeTree(source);
    }

    // Runs one of the three operations and turns its error number into a record. For a move or
    // copy, destination is the folder that receives source under its own name, and an entry
    // already there is not replaced. Delete ignores destination, so callers pass an empty string.
    std::shared_ptr<const IKvError> PerformDirOperation(
        const std::string &source, const std::string &destination, DirOperation operation)
    {
        if (operation != DirOperation::Delete && destination.empty())
            return KV_ERROR(-1, "Error", "Directory destination is not specified.");
        if (!KvPathExists(source))
            return KV_ERROR(
                -1, "Error", "Failed to create shell item source(%s), hr(%s)", source.c_str(), std::strerror(ENOENT));
        int error = 0;
        if (operation == DirOperation::Delete) {
            error = removeTree(source);
        } else {
            // The outcome is not read here: if the folder could not be made, the move or copy into
            // it fails and reports an error.
            std::error_code made;
            fs::create_directories(destination, made);
            const std::string target
                = IKvFileProvider::AppendPathComponent(destination, IKvFileProvider::LastPathComponent(source));
            error = operation == DirOperation::Move ? moveEntry(source, target, false)
                                                    : copyIntoPlace(source, target, false);
        }
        if (error != 0)
            return KV_ERROR(-1, "Error", "Failed to perform dir operation. hr(%s)\n src: %s\n dest: %s",
                std::strerror(error), source.c_str(), destination.c_str());
        return KV_SUCCEED();
    }

    // Device and inode together identify an entry, so two spellings of one path match, and so do
    // two hard links to one file. If either path cannot be examined the answer is false.
    bool samePlace(const std::string &a, const std::string &b)
    {
        struct stat first, second;
        return ::lstat(a.c_str(), &first) == 0 && ::lstat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev
            && first.st_ino == second.st_ino;
    }

    // Whether folder is the real folder source or lies anywhere below it, links resolved; folder need not
    // exist yet.
    bool insideOf(const std::string &folder, const std::string &source)
    {
        // Only a real folder can contain anything; a link is moved or copied as a link and cannot
        // recurse into itself.
        if (!isRealDirectory(source))
            return false;
        std::error_code error;
        const fs::path root = fs::canonical(source, error);
        if (error)
            return false;
        // weakly_canonical resolves the part of the path that exists and tidies the rest, which
        // allows for a destination yet to be created.
        const fs::path inner = fs::weakly_canonical(fs::absolute(folder, error), error);
        if (error)
            return false;
        // Compares whole components instead of text: /a/bc begins with the characters of /a/b but
        // is not inside it, while /a/b/c is. The folder itself also counts as inside.
        auto at = inner.begin();
        for (auto part = root.begin(); part != root.end(); ++part, ++at)
            if (at == inner.end() || *at != *part)
                return false;
        return true;
    }

    // MoveDir and CopyDir: source ends up as destinationFolder/<its name>.
    std::shared_ptr<const IKvError> intoFolder(const std::string &source, const std::string &destinationFolder,
        bool overwrite, DirOperation operation, const char *function)
    {
        // A copy into itself would copy its own copy until the path grows too long, and replacing a target
        // inside the source would delete part of what is being moved.
        if (!destinationFolder.empty() && insideOf(destinationFolder, source))
            return IKvError::MallocError(__FILE__, __LINE__, function, -1, "Error",
                "The destination(%s) lies inside the folder(%s) itself.", destinationFolder.c_str(), source.c_str());
        // With source /x/pics and destinationFolder /y the target is /y/pics.
        const std::string target
            = IKvFileProvider::AppendPathComponent(destinationFolder, IKvFileProvider::LastPathComponent(source));
        if (KvPathExists(target)) {
            // Overwriting the source with itself would delete it before the move or copy could begin.
            if (!overwrite || samePlace(source, target))
                return IKvError::MallocError(
                    __FILE__, __LINE__, function, -1, "Error", "The destination(%s) exists.", target.c_str());
            // The old target has to go first, because PerformDirOperation() does not replace and
            // would report that it exists.
            auto removed = PerformDirOperation(target, std::string(), DirOperation::Delete);
            if (!removed->Succeed())
                return removed;
        }
        return PerformDirOperation(source, destinationFolder, operation);
    }

    QString absoluteOf(const std::string &path)
    {
        // An absolute path: a name beginning with "-" can then never pass for an option.
        return QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    }
} // namespace

bool IKvFileProvider::PathFileExist(const std::string &path)
{
    return KvPathExists(path);
}

bool IKvFileProvider::IsDirectory(const std::string &path)
{
    return isRealDirectory(path);
}

// A link to a regular file gives false, since lstat looks at the link itself.
bool IKvFileProvider::IsRegularFile(const std::string &path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Finds out by creating and writing a real file, so a read-only mount or a full disk also gives
// false, which permission bits would not show.
bool IKvFileProvider::IsDirectoryWritable(const std::string &path)
{
    if (!isRealDirectory(path))
        return false;
    // mkostemp replaces the six X characters in this string, which then holds the real name for
    // the unlink below.
    std::string probe = AppendPathComponent(path, "TSTXXXXXX");
    KvPosixFile file(::mkostemp(probe.data(), O_CLOEXEC));
    if (!file.valid())
        return false;
    static const char bytes[] = "test";
    int error = KvWriteFully(file.fd(), bytes, sizeof bytes);
    // Both results are kept and judged after the unlink, so a failed write does not leave the
    // probe file behind.
    const int closeError = file.close();
    ::unlink(probe.c_str());
    return error == 0 && closeError == 0;
}

// Throws fs::filesystem_error for a missing path, and also when a folder below it cannot be read,
// so callers must be ready to catch. A folder's size is the sum of the regular files beneath it:
// files of 100 and 50 bytes plus a link give 150.
uint64_t IKvFileProvider::GetPathFileSize(const std::string &path)
{
    const fs::file_status status = fs::symlink_status(path);
    if (!fs::exists(status))
        throw fs::filesystem_error("GetPathFileSize", path, std::make_error_code(std::errc::no_such_file_or_directory));
    if (fs::is_regular_file(status))
        return fs::file_size(path);
    if (!fs::is_directory(status))
        return 0; // links and special files have no size of their own here
    // A list of folders instead of recursion: depth costs no stack.
    uint64_t total = 0;
    std::vector<fs::path> folders { fs::path(path) };
    while (!folders.empty()) {
        // Taken out of the list before the loop, because push_back may move the list's storage and
        // a reference into it would dangle.
        const fs::path folder = std::move(folders.back());
        folders.pop_back();
        IKvLogConfig::Info("CalcDirectorySize");
        for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
            const fs::file_status entryStatus = entry.symlink_status();
            if (fs::is_directory(entryStatus))
                folders.push_back(entry.path());
            else if (fs::is_regular_file(entryStatus))
                total += entry.file_size();
        }
    }
    return total;
}

// Gives the same sum of file lengths, not the blocks allocated, so a sparse file counts at its
// full length.
uint64_t IKvFileProvider::GetPathFileDiskSize(const std::string &path)
{
    return GetPathFileSize(path);
}

// An existing file is emptied and rewritten in place. Size 0 is allowed with null data and makes
// an empty file; a negative size, or null data with a positive size, is refused before the file is
// touched.
bool IKvFileProvider::NewFile(const std::string &path, const unsigned char *data, int size, bool textMode)
{
    if (size < 0 || (size > 0 && !data))
        return false;
    std::string bytes(reinterpret_cast<const char *>(data), size_t(size));
    // Text mode puts a carriage return before each line feed, so the three bytes of "a\nb" are
    // written as four.
    if (textMode) {
        std::string crlf;
        // Allows for one line feed in 16 bytes; more of them only make the string grow.
        crlf.reserve(bytes.size() + bytes.size() / 16);
        for (char c : bytes) {
            if (c == '\n')
                crlf += '\r';
            crlf += c;
        }
        bytes.swap(crlf);
    }
    KvPosixFile file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file.valid())
        return false;
    const int error = KvWriteFully(file.fd(), bytes.data(), bytes.size());
    // close() stands first so that it runs even when the write has failed.
    return file.close() == 0 && error == 0;
}

// Missing parents are created too, but a path that already exists is an error, even if it is a
// folder.
std::shared_ptr<const IKvError> IKvFileProvider::CreateDir(const std::string &path)
{
    if (KvPathExists(path))
        return KV_ERROR(-1, "Error", "The path(%s) already exists.", path.c_str());
    std::error_code error;
    const bool created = fs::create_directories(path, error);
    if (error)
        return KV_ERROR(-1, "Error", "Failed to create path(%s) with error %d.", path.c_str(), error.value());
    // No error and nothing created means the folder was already there, for example made by another
    // process after the check above.
    if (!created)
        return KV_ERROR(-1, "Error", "The path(%s) already exists.", path.c_str());
    return KV_SUCCEED();
}

// Removes a link itself and not what it points to; a folder is refused.
std::shared_ptr<const IKvError> IKvFileProvider::RemoveFile(const std::string &path)
{
    if (::unlink(path.c_str()) != 0)
        return KV_ERRNO_ERROR(errno);
    return KV_SUCCEED();
}

// Works on an empty folder only; DeleteDirectoryRecursively() removes one with contents.
std::shared_ptr<const IKvError> IKvFileProvider::RemoveDir(const std::string &path)
{
    if (::rmdir(path.c_str()) != 0)
        return KV_ERRNO_ERROR(errno);
    return KV_SUCCEED();
}

// A link to a folder goes to RemoveFile(), because rmdir refuses links.
std::shared_ptr<const IKvError> IKvFileProvider::RemovePathFile(const std::string &path)
{
    return isRealDirectory(path) ? RemoveDir(path) : RemoveFile(path);
}

std::shared_ptr<const IKvError> IKvFileProvider::DeleteDirectoryRecursively(const std::string &path)
{
    return PerformDirOperation(path, std::string(), DirOperation::Delete);
}

// The destination is the full new path, not a folder to move into.
std::shared_ptr<const IKvError> IKvFileProvider::MvFile(
    const std::string &source, const std::string &destination, bool overwrite)
{
    if (!overwrite && KvPathExists(destination))
        return KV_ERROR(-1, "Error", "The destination(%s) exists.", destination.c_str());
    if (!KvPathExists(source))
        return KV_ERRNO_ERROR(ENOENT);
    // rename(2) does nothing, successfully, when both names are links of one file: both would stay.
    if (samePlace(source, destination))
        return KV_ERROR(-1, "Error", "The source(%s) and the destination(%s) are the same file.", source.c_str(),
            destination.c_str());
    const int error = moveEntry(source, destination, overwrite);
    // The destination may have appeared after the check at the top; this gives the caller the same
    // message in that case.
    if (error == EEXIST && !overwrite)
        return KV_ERROR(-1, "Error", "The destination(%s) exists.", destination.c_str());
    if (error != 0)
        return KV_ERRNO_ERROR(error);
    return KV_SUCCEED();
}

// Passes its own name, so that records made in intoFolder() name the public method.
std::shared_ptr<const IKvError> IKvFileProvider::MoveDir(
    const std::string &source, const std::string &destinationFolder, bool overwrite)
{
    return intoFolder(source, destinationFolder, overwrite, DirOperation::Move, __func__);
}

// The meaning of destination depends on source: a folder /a/d moved to /b becomes /b/d, while for
// a file /b/f must be given in full.
std::shared_ptr<const IKvError> IKvFileProvider::MovePathFile(
    const std::string &source, const std::string &destination, bool overwrite)
{
    return isRealDirectory(source) ? MoveDir(source, destination, overwrite) : MvFile(source, destination, overwrite);
}

// With overwrite set, an existing destination is replaced only by the final rename, so a failed
// copy leaves it as it was. Copying a file onto itself then succeeds without doing anything; with
// overwrite off it is reported as EEXIST.
std::shared_ptr<const IKvError> IKvFileProvider::CpFile(
    const std::string &source, const std::string &destination, bool overwrite)
{
    if (!overwrite && KvPathExists(destination))
        return KV_ERRNO_ERROR(EEXIST);
    if (samePlace(source, destination))
        return KV_SUCCEED();
    if (const int error = copyIntoPlace(source, destination, overwrite))
        return KV_ERRNO_ERROR(error);
    return KV_SUCCEED();
}

std::shared_ptr<const IKvError> IKvFileProvider::CopyDir(
    const std::string &source, const std::string &destinationFolder, bool overwrite)
{
    return intoFolder(source, destinationFolder, overwrite, DirOperation::Copy, __func__);
}

// Follows the same rule as MovePathFile(): a receiving folder for a folder, a full path for
// anything else.
std::shared_ptr<const IKvError> IKvFileProvider::CopyPathFile(
    const std::string &source, const std::string &destination, bool overwrite)
{
    return isRealDirectory(source) ? CopyDir(source, destination, overwrite) : CpFile(source, destination, overwrite);
}

// Success is a null pointer here, not a success record, so callers must test the pointer before
// calling Succeed().
std::shared_ptr<const IKvError> IKvFileProvider::OpenFile(const std::string &path, std::string application)
{
    const QString file = absoluteOf(path);
    bool started;
    // A named application takes precedence. QDesktopServices needs a running QGuiApplication, and
    // the cast gives null both for a console application object and when there is none.
    if (!application.empty())
        started = QProcess::startDetached(QString::fromStdString(application), { file });
    else if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        started = QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    else
        started = QProcess::startDetached(QStringLiteral("xdg-open"), { file }); // no GUI: the desktop's opener
    if (!started)
        return KV_ERROR(-1, "Error", "Failed to open file, command returned:%d ", -1);
    return nullptr;
}

// Each argument reaches the program as it is, without a shell, so spaces need no quoting. The
// program runs detached and is not waited for.
std::shared_ptr<const IKvError> IKvFileProvider::OpenApplication(
    const std::string &path, std::vector<std::string> arguments)
{
    QStringList list;
    for (const std::string &argument : arguments)
        list << QString::fromStdString(argument);
    QProcess::startDetached(QString::fromStdString(path), list);
    return nullptr;
}
} // namespace Mirtavel
