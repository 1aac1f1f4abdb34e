#include "FolderEntries.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

QString decodeFileName(QByteArrayView bytes)
{
    // A fresh decoder per name: it keeps no state from one name to the next, and any thread may call this.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QString decodeFileName(QByteArrayView folder, QByteArrayView name)
{
    // Most paths are ASCII, which needs no decoder: each byte is its own unit.
    const auto isAscii = [](QByteArrayView bytes) {
        uchar any = 0;
        for (const char c : bytes)
            any |= uchar(c);
        return any < 0x80;
    };
    if (isAscii(folder) && isAscii(name)) {
        QString text;
        text.reserve(folder.size() + name.size());
        text.append(QLatin1StringView(folder.data(), folder.size()));
        text.append(QLatin1StringView(name.data(), name.size()));
        return text;
    }
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    // UTF-8 never takes fewer bytes than UTF-16 takes units: the string is cut to what the bytes gave.
    QString text(folder.size() + name.size(), Qt::Uninitialized);
    QChar *end = decoder.appendToBuffer(text.data(), folder);
    end = decoder.appendToBuffer(end, name);
    text.truncate(end - text.constData());
    return text;
}

namespace
{
FileStatus::Kind kindOfListing(unsigned char type)
{
    switch (type) {
    case DT_REG:
        return FileStatus::File;
    case DT_DIR:
        return FileStatus::Folder;
    case DT_LNK:
        return FileStatus::Link;
    case DT_UNKNOWN:
        return FileStatus::Missing; // not known from the listing: asked below
    default:
        return FileStatus::Other;
    }
}

} // namespace

FolderEntries::FolderEntries(const QString &folder, Detail detail, Links links)
{
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if (links == RefuseLinks)
        flags |= O_NOFOLLOW;
    list(::open(QFile::encodeName(folder).constData(), flags), detail);
}

FolderEntries::FolderEntries(int descriptor, Detail detail)
{
    // A description of its own: a duplicate would share the caller's position in the listing.
    list(::openat(descriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC), detail);
}

void FolderEntries::list(int fd, Detail detail)
{
    if (fd < 0) {
        m_error = errno;
        return;
    }
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        m_error = errno;
        ::close(fd);
        return;
    }
    m_dir = dir;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            m_error = errno;
            break;
        }
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        FolderEntry item;
        item.name = QByteArray(name);
        if (detail == WithStatus) {
            item.status = FileStatus::at(fd, name);
        } else {
            item.status.kind = kindOfListing(entry->d_type);
            if (item.status.kind == FileStatus::Missing)
                item.status = FileStatus::at(fd, name);
        }
        m_entries.push_back(std::move(item));
    }
    m_listed = m_error == 0;
}

FolderEntries::~FolderEntries()
{
    if (m_dir)
        ::closedir(static_cast<DIR *>(m_dir));
}

int FolderEntries::descriptor() const
{
    return m_dir ? ::dirfd(static_cast<DIR *>(m_dir)) : -1;
}
