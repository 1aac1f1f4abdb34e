#pragma once

#include "store/WalkRecord.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <memory>

#include <sys/stat.h>

// What a walk of roots publishes when it ends, for groups a test makes without a scan: each root by its real path,
// device and inode, and every folder below it that is no link, under its path.
inline std::shared_ptr<const WalkRecord> walkRecordOf(const QStringList &roots)
{
    auto record = std::make_shared<WalkRecord>();
    const auto add = [&record](const QString &folder) {
        struct stat st {
        };
        const QByteArray path = QFile::encodeName(folder);
        if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode))
            record->addWalked(path.endsWith('/') ? path : path + '/', { quint64(st.st_dev), quint64(st.st_ino) });
        return st;
    };
    for (const QString &root : roots) {
        const QString real = QFileInfo(root).canonicalFilePath();
        const struct stat st = add(real);
        record->roots.append({ real, quint64(st.st_dev), quint64(st.st_ino) });
        QDirIterator it(
            real, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext())
            add(it.next());
    }
    return record;
}
