#pragma once

#include "ImagingModule.h"
#include "SimilarStageRelay.h"
#include "matching/DuplicateFileFinder.h"
#include "matching/SizeFiling.h"
#include "project/TOpenSaveThread.h"
#include "scan/TFileScanner.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

class QTimer;

// The scan controller: owns the stages of a scan, runs them one after another, has the walk's results filed
// by size for the matcher, turns the stages' reports into one percentage and tells the shell through its signals.
// Lives on the GUI thread, where every slot and public operation runs; created once, never deleted.
class TControlUI : public QObject
{
    Q_OBJECT
public:
    enum ThreadStatus { Starting = 1, Paused = 0, Stoped = 2, Completed = 3 };
    Q_ENUM(ThreadStatus)
    // The stage running now, counted from 1; the progress stages the bar is made of are ProgressStage
    // (SharedConstants.h), counted from 0.
    enum CurrentStatus { ScaningFile = 1, DuplicateFile = 2, DuplicateFolder = 3, SimilarFile = 4 };
    Q_ENUM(CurrentStatus)

    struct StageProgress {
        double weight = 0; // share of the bar
        double value = 0; // last reported percentage
        bool enabled = false;
    };

    // Wall time of each stage of the last scan, in seconds (for the benchmark and the figures).
    struct StageTimes {
        double walk = 0;
        double match = 0;
        double folders = 0;
        double similar = 0;
    };

    static TControlUI *instance();

    // Folders of which none lies inside another; not while threadStatus is Starting.
    void startScan(const QStringList &folders);
    // Stops the running stage and blocks until it has returned.
    bool stop();
    // Starts writing the results to a project file; projectPath becomes path only once the file is saved.
    void saveProject(const QString &path);

    int currentStage() const { return currentStatus; }
    // The last percentage a ProgressStage reported in this scan, for the benchmark.
    double stageValue(int stage) const
    {
        const auto it = stageProgress.find(stage);
        return it == stageProgress.end() ? 0.0 : it->second.value;
    }
    int scannedFileCount() const { return walkedFiles; }
    // What the walk of the last scan left out because its name is not valid UTF-8; zero until its walk has ended.
    TFileScanner::NamesLeftOut namesLeftOut() const { return leftOut; }
    StageTimes stageTimes() const { return times; }

    // Project reader and writer; the shell calls openProject on it directly.
    TOpenSaveThread openSaveThread;
    ThreadStatus threadStatus = Stoped;
    // The project of the results on show; empty when they were neither saved nor opened.
    QString projectPath;
    // What the last open of a project left out of its groups, by cause; empty after any other end of an open.
    ProjectLeftOut projectLeftOut;

signals:
    void onUpdateTimer(QString time);
    void filesScaningChange(int fileCount);
    void processChange(double value);
    void onDuplicateItemFound(int number, qint64 totalSize);
    void onAllComplate();
    void onOpenProjectComplated(int flag, int files, qlonglong size, qlonglong scanFiles, QString scanTime);
    void onSaveProjectComplated(int flag);
    void onOpenProjectProcess(double cur, double total);
    // The similar-image stage of this scan could not run: the picture module is not to be had.
    void similarUnavailable(QString error);

public slots:
    void updateTimer();
    void openProjectComplated(int flag, int files, qlonglong size);
    void saveComplated(int flag);
    void openProjectProcess(double cur, double total);
    void updateScanning(int scannedCount);
    void processFile(qlonglong size, QString path, int driveType);
    // One batch of the walk: each file filed as processFile files it, in order.
    void processFiles(FoundFiles files, int driveType);
    void scanComplated();
    void duplicateProcess(int progressType, double value);
    void duplicateComplated();
    void duplicateFindItem(int number, qlonglong totalSize);
    void similarProcess(int progressType, int value);
    void similarComplaged(int count, qlonglong size);
    void imagingReady(bool ok);
    // The walk found its first picture: the picture module starts loading.
    void imageFound();

private:
    TControlUI();

    void computeWeights();
    void updateProgress(int stage, double value);
    void finish();
    QString elapsedText() const;
    void startSimilar();
    // The similar-image stage of a scan whose walk found no picture, without the picture module.
    void similarWithoutImages();

    TFileScanner fileScanner;
    DuplicateFileFinder duplicateMatcher;
    // Made at the first similar-image stage, from the picture module; reports through the relay.
    SimilarStageRelay similarRelay;
    std::unique_ptr<ISimilarStage> similarStage;
    QJsonObject similarConfig;
    QMap<QString, int> similarPriority;
    bool similarPriorityGiven = false;
    // The stage is to start once the module has loaded.
    bool similarWaiting = false;
    // The walk of this scan has found a picture.
    bool imageSeen = false;
    // The walk's files as they arrive, filed by size; a size seen twice goes to the matcher to key ahead while
    // the walk goes on.
    SizeFiling sizeFiling { [this](const FilePath &file, qint64 size) { duplicateMatcher.prefetch(file, size); } };
    bool similarWanted = false; // of this scan: pictures alone in their size are kept for it
    int walkedFiles = 0;
    TFileScanner::NamesLeftOut leftOut;
    CurrentStatus currentStatus = static_cast<CurrentStatus>(0);
    int resultCount = 0;
    qint64 resultSize = 0;
    QElapsedTimer elapsedTimer;
    QTimer *tickTimer = nullptr;
    int elapsedSeconds = 0;
    std::map<int, StageProgress> stageProgress;
    StageTimes times;
    qint64 similarStarted = 0; // nanoseconds of elapsedTimer when the similar-image stage started
};
