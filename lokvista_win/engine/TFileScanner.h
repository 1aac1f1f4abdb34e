#pragma once

#include <QJsonObject>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <limits>

// First stage of a scan: walks the chosen folders with a pool of its own and reports every regular file
// that passes the size, suffix, ignore-list and hidden filters, one signal per file. Symbolic links are
// neither followed nor reported, every folder is listed once per scan (by device and inode), and a name
// that is not valid UTF-8 is skipped, since no QString could name that file again.
class TFileScanner : public QThread
{
    Q_OBJECT
public:
    TFileScanner();
    ~TFileScanner() override;

    // The common settings block: sizes in KB / MB, suffix and ignore lists, hidden filter.
    void setConfig(const QJsonObject &block);

    QStringList roots;
    qint64 minFileSize = 0;
    qint64 maxFileSize = std::numeric_limits<qint64>::max();
    QStringList ignorePaths;
    QStringList onlyFileTypes;
    QStringList ignoreFileTypes;
    bool skipHiddenSystem = true;
    int scanFileType = 0;
    std::atomic_bool stopRequested { false };
    std::atomic_int scannedCount { 0 };

signals:
    // key is the file size in bytes; emitted from the walk's worker threads.
    void fileFound(qlonglong key, QString filePath, int driveType);
    void progressUpdated(int scannedCount);
    void scanFinished();

protected:
    void run() override;

private:
    struct Folder;
    struct RootWalk;
    struct VisitedFolders;
    void walkRoot(const QString &root, VisitedFolders &visited);
    void worker(RootWalk &walk);
    void reportFound(RootWalk &walk);
    void processDir(RootWalk &walk, const Folder &folder);
};
