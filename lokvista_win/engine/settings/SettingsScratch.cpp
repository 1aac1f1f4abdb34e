// The scratch folder of one settings save: made, written, renamed in, read, removed whole; and the clean-up of
// the folders that killed saves left.
#include "SettingsScratch.h"

#include "PxPreferences_p.h"
#include "RegularFile.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <cstdio>

namespace
{
std::string nativeOf(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

std::string prefixFor(const QString &folder, const QString &fileName)
{
    return wholefile::temporaryPrefix(nativeOf(folder), nativeOf(fileName), SettingsScratch::mark);
}
} // namespace

SettingsScratch::~SettingsScratch()
{
    wholefile::removeFolder(m_folder);
}

void SettingsScratch::removeAbandoned(const QString &folder, const QString &fileName)
{
    wholefile::removeLeftovers(nativeOf(folder), prefixFor(folder, fileName), wholefile::Kind::Folder);
}

QString SettingsScratch::inFolder(const QString &name) const
{
    return QDir(QFile::decodeName(QByteArray::fromStdString(m_folder.path))).filePath(name);
}

bool SettingsScratch::fail(int error)
{
    m_error = error;
    return false;
}

bool SettingsScratch::make(const QString &folder, const QString &fileName, const QByteArray &bytes)
{
    if (const int error = wholefile::createFolder(nativeOf(folder), prefixFor(folder, fileName), &m_folder))
        return fail(error);
    // A short name of its own, whatever the file's: QSettings adds its lock's and its temporary's endings to it.
    m_path = inFolder(QStringLiteral("copy"));
    RegularFile copy;
    return (copy.createNew(m_path) && copy.writeAll(bytes) && copy.close()) || fail(copy.error());
}

bool SettingsScratch::renameForCheck()
{
    const QString checked = m_path + QStringLiteral(".check");
    if (std::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(checked).constData()) != 0)
        return fail(errno);
    m_path = checked;
    return true;
}

int SettingsScratch::probe(qint64 bytes)
{
    RegularFile probe;
    const QByteArray filler(qBound<qint64>(0, bytes, PxPreferencesFile::maxSettingsBytes), '\n');
    return probe.createNew(inFolder(QStringLiteral("probe"))) && probe.writeAll(filler) && probe.sync() && probe.close()
        ? 0
        : probe.error();
}

bool SettingsScratch::read(QByteArray &out)
{
    const RegularFile copy(m_path, RegularFile::RefuseLinks);
    return (copy.isOpen() && copy.readAll(out, PxPreferencesFile::maxSettingsBytes)) || fail(copy.error());
}
