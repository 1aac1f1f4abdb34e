#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Files at paths of PATH_MAX (4,096) bytes or more, which no call by path reaches (ENAMETOOLONG): their folders are
// made, their files written and read, and the whole tree removed one name at a time through descriptors. Each name is
// at most 255 bytes, as a file system's are. The base folder must exist and have a short path.
namespace deeppaths
{
// The descriptor of the folder path (absolute, any length) names, opened one name at a time, or -1; made on the way
// when make is set. The caller closes it.
inline int openFolder(const QByteArray &path, bool make = false)
{
    int at = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (const QByteArray &name : path.split('/')) {
        if (name.isEmpty() || at < 0)
            continue;
        if (make && ::mkdirat(at, name.constData(), 0755) != 0 && errno != EEXIST) {
            ::close(at);
            return -1;
        }
        const int next = ::openat(at, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(at);
        at = next;
    }
    return at;
}

// A folder part for base such that base + '/' + part + '/' + fileName is exactly totalBytes long: names of at most
// 200 bytes (letter, then digits of its place, then fill).
inline QString folderPart(const QString &base, int totalBytes, const QString &fileName)
{
    int rest = totalBytes - int(QFile::encodeName(base).size()) - 2 - int(QFile::encodeName(fileName).size());
    QStringList names;
    while (rest > 0) {
        int length = rest <= 200 ? rest : 200;
        if (rest - length == 1) // no room for a slash and a name after it
            --length;
        QString name = QString::number(names.size()).rightJustified(3, QLatin1Char('0')).prepend(QLatin1Char('d'));
        name = name.left(length);
        name += QString(length - name.size(), QLatin1Char('x'));
        names.append(name);
        rest -= length + (rest > length ? 1 : 0);
    }
    return names.join(QLatin1Char('/'));
}

// Writes bytes to the file at path (absolute, any length), making its folders; false when it cannot.
inline bool write(const QString &path, const QByteArray &bytes)
{
    const QByteArray native = QFile::encodeName(path);
    const qsizetype slash = native.lastIndexOf('/');
    const int folder = openFolder(native.left(slash), true);
    if (folder < 0)
        return false;
    const int fd = ::openat(folder, native.constData() + slash + 1, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ::close(folder);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
    return ::close(fd) == 0 && written;
}

// The bytes of the file at path (any length); empty where none can be read.
inline QByteArray read(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const qsizetype slash = native.lastIndexOf('/');
    const int folder = openFolder(native.left(slash));
    if (folder < 0)
        return {};
    const int fd = ::openat(folder, native.constData() + slash + 1, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    ::close(folder);
    QByteArray bytes;
    char buffer[4096];
    ssize_t got = 0;
    while (fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, qsizetype(got));
    if (fd >= 0)
        ::close(fd);
    return bytes;
}

// Whether anything stands at path (any length), a link as itself.
inline bool exists(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const qsizetype slash = native.lastIndexOf('/');
    const int folder = openFolder(native.left(slash));
    if (folder < 0)
        return false;
    struct stat st;
    const bool found = ::fstatat(folder, native.constData() + slash + 1, &st, AT_SYMLINK_NOFOLLOW) == 0;
    ::close(folder);
    return found;
}

// Removes everything inside the folder open as fd, however deep; the folder itself stays.
inline void emptyFolder(int fd)
{
    DIR *listing = ::fdopendir(::dup(fd));
    if (!listing)
        return;
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.append(QByteArray(entry->d_name));
    }
    ::closedir(listing);
    for (const QByteArray &name : names) {
        struct stat st;
        if (::fstatat(fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
            const int child = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) {
                ::fchmod(child, 0755);
                emptyFolder(child);
                ::close(child);
            }
            ::unlinkat(fd, name.constData(), AT_REMOVEDIR);
        } else {
            ::unlinkat(fd, name.constData(), 0);
        }
    }
}

// Removes the folder at path (short) with everything below it.
inline void removeTree(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    emptyFolder(fd);
    ::close(fd);
    ::rmdir(native.constData());
}
} // namespace deeppaths
