#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>

// Writes bytes to path, making its folders first, and returns the file's absolute path. A fixture that cannot
// be made ends the test program: a test on half a fixture would prove nothing.
inline QString writeFile(const QString &path, const QByteArray &bytes = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture %s", qPrintable(path));
    return QFileInfo(path).absoluteFilePath();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The folder ($XDG_RUNTIME_DIR, mode 0700) becomes the program's private runtime folder, where the settings compose
// their scratch files. The removal lock is no file: the sandbox's name for it comes from the test environment.
inline void ownRuntimeFolder(const QString &folder)
{
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
}

// A temporary folder of fixture files, removed with the object.
class TestTree
{
public:
    bool isValid() const { return m_dir.isValid(); }
    QString root() const { return QFileInfo(m_dir.path()).absoluteFilePath(); }
    // The absolute path of name below the root.
    QString path(const QString &name) const { return root() + QLatin1Char('/') + name; }
    QStringList paths(const QStringList &names) const
    {
        QStringList out;
        for (const QString &name : names)
            out << path(name);
        return out;
    }
    QString write(const QString &name, const QByteArray &bytes = {}) const { return writeFile(path(name), bytes); }
    // HOME and the XDG data, configuration, cache and runtime folders below the root, so settings, logs and the
    // trash of the test never reach the user's. Call it before anything reads them (GLib reads them only once).
    void becomeHome() const
    {
        for (const char *name : { "home", "config", "data", "cache" })
            QDir().mkpath(path(QLatin1String(name)));
        qputenv("HOME", QFile::encodeName(path("home")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(path("data")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(path("cache")));
        ownRuntimeFolder(path("runtime"));
    }
    // Everything below the root goes; the root stays.
    void clear() const
    {
        QDir(root()).removeRecursively();
        QDir().mkpath(root());
    }

private:
    QTemporaryDir m_dir;
};

// A table's groups, each sorted, in sorted order: comparable whatever the hash order.
inline QList<QStringList> sortedGroups(const QHash<QString, QStringList> &table)
{
    QList<QStringList> groups;
    for (QStringList group : table) {
        group.sort();
        groups.append(group);
    }
    std::sort(groups.begin(), groups.end());
    return groups;
}
