#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <sys/mount.h>

// A real volume of a few KiB where the test may mount one (root, or the right to mount): a tmpfs at a folder
// of the test, unmounted when the object goes. Tests that need it skip without it.
class SmallVolume
{
public:
    // flags: MS_RDONLY for a read-only volume; options as mount(8) takes them ("size=64k").
    SmallVolume(const QString &folder, const char *options = "size=64k", unsigned long flags = 0)
        : m_folder(folder)
    {
        QDir().mkpath(folder);
        m_mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", flags, options) == 0;
    }
    ~SmallVolume()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    SmallVolume(const SmallVolume &) = delete;
    SmallVolume &operator=(const SmallVolume &) = delete;

    bool isMounted() const { return m_mounted; }
    static const char *whyNot()
    {
        return "no tmpfs can be mounted here: mounting needs the right to mount (CAP_SYS_ADMIN)";
    }

    // Fills the volume with a file named filler, then gives back leftBytes of it; false when it cannot.
    bool fill(qint64 leftBytes = 0) const
    {
        QFile filler(m_folder + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(512, 'f');
        while (filler.write(block) == block.size()) { }
        return leftBytes == 0 || filler.resize(filler.size() - leftBytes);
    }

private:
    QString m_folder;
    bool m_mounted = false;
};
