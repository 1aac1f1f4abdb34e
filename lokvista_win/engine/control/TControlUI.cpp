// The scan controller, on the GUI thread. The signals of one scan, in order:
//   startScan -> TFileScanner (own thread): filesFound per batch -> processFiles -> SizeFiling (each file filed
//       by size; a size seen twice is handed to the matcher to key ahead), progressUpdated after each batch ->
//       filesScaningChange, scanFinished -> scanComplated, which hands the size groups to the matcher.
//   DuplicateFileFinder (own thread and the pool): progressUpdated -> duplicateProcess -> processChange,
//       onFindItem -> onDuplicateItemFound, scanFinished -> duplicateComplated, which starts the
//       similar-image stage when it is enabled.
//   The similar-image stage (the picture module, loaded in the background from the walk's firstImageFound
//       on; own thread and the pool), through SimilarStageRelay: progressReported -> similarProcess ->
//       processChange, finishedReported -> similarComplaged. Without the module: similarUnavailable, and the
//       scan ends. A walk that found no picture ends the stage as an empty run would, without the module.
//   After the last enabled stage (or a stop): onAllComplate, once, with what the walk left out for its names
//       (namesLeftOut) there to be told. The one-second timer sends onUpdateTimer while the scan runs. Project
//   opening and saving report through TOpenSaveThread's three signals.
// Every connection is queued: the stages emit from their own threads, the slots run here.
#include "TControlUI.h"

#include "ConfigKeys.h"
#include "HandOver.h"
#include "IMemoryInfo.h"
#include "SharedConstants.h"
#include "TLogger.h"
#include "module/ImagingLoader.h"
#include "settings/PxPreferences.h"
#include "store/TFileData.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace
{
QString compactJson(const QJsonObject &block)
{
    return QString::fromUtf8(QJsonDocument(block).toJson(QJsonDocument::Compact));
}

static_assert(ProgressFileMatching == 0 && ProgressFolderMatching == 1 && ProgressImageLoading == 2
        && ProgressImageComparing == 3 && ProgressFeatureMatching == 4 && progressStageCount == 5,
    "the stages signal their progress type as these numbers");

// Base shares of the progress stages after file matching, indexed by ProgressStage; file matching gets its
// own weight from the file count.
const double stageShares[progressStageCount] = { 0.0, 0.05, 0.6, 0.15, 0.15 };

// A stage clears its flag when its thread begins, which may be just after a stop that follows start():
// the flag is raised again until the thread has returned, so such a stop is never lost.
void stopAndWait(HandOverThread &stage, std::atomic_bool &flag)
{
    do {
        flag = true;
    } while (!stage.join(QDeadlineTimer(20)));
}

void stopAndWait(ISimilarStage &stage)
{
    do {
        stage.requestStop();
    } while (!stage.wait(20));
}
} // namespace

TControlUI *TControlUI::instance()
{
    static TControlUI *const controller = new TControlUI;
    return controller;
}

TControlUI::TControlUI()
    : tickTimer(new QTimer(this))
{
    limitThreadHeaps();
    tickTimer->setInterval(1000);
    connect(tickTimer, &QTimer::timeout, this, &TControlUI::updateTimer);
    // A stage's end: its slot runs once what the stage's thread wrote is this thread's.
    handBack::connectEnd(
        &openSaveThread, &TOpenSaveThread::openProjectComplated, this, &TControlUI::openProjectComplated);
    handBack::connectEnd(&openSaveThread, &TOpenSaveThread::saveComplated, this, &TControlUI::saveComplated);
    connect(
        &openSaveThread, SIGNAL(openProjectProcess(double, double)), this, SLOT(openProjectProcess(double, double)));
    // One queued connection each from the same thread: a batch's files are filed before its count is shown,
    // and every batch before scanFinished.
    connect(&fileScanner, &TFileScanner::progressUpdated, this, &TControlUI::updateScanning, Qt::QueuedConnection);
    handBack::connectEnd(
        &fileScanner, &TFileScanner::scanFinished, this, &TControlUI::scanComplated, Qt::QueuedConnection);
    connect(&fileScanner, &TFileScanner::filesFound, this, &TControlUI::processFiles, Qt::QueuedConnection);
    connect(&fileScanner, &TFileScanner::firstImageFound, this, &TControlUI::imageFound, Qt::QueuedConnection);
    connect(&duplicateMatcher, &DuplicateFileFinder::progressUpdated, this, &TControlUI::duplicateProcess);
    handBack::connectEnd(&duplicateMatcher, &DuplicateFileFinder::scanFinished, this, &TControlUI::duplicateComplated);
    connect(&duplicateMatcher, &DuplicateFileFinder::onFindItem, this, &TControlUI::duplicateFindItem);
    connect(&similarRelay, &SimilarStageRelay::progressReported, this, &TControlUI::similarProcess);
    handBack::connectEnd(&similarRelay, &SimilarStageRelay::finishedReported, this, &TControlUI::similarComplaged);
    connect(&ImagingLoader::instance(), &ImagingLoader::ready, this, &TControlUI::imagingReady);
}

void TControlUI::startScan(const QStringList &folders)
{
    elapsedTimer.start();
    sizeFiling.clear();
    walkedFiles = 0;
    leftOut = {};
    tickTimer->start();
    elapsedSeconds = 0;
    // The label restarts with the scan, not at its first tick: a scan under a second would leave the last one.
    emit onUpdateTimer(QTime::fromMSecsSinceStartOfDay(0).toString(QStringLiteral("hh:mm:ss")));
    resultCount = 0;
    resultSize = 0;
    times = StageTimes {};
    currentStatus = ScaningFile;
    threadStatus = Starting;

    PxPreferences *preferences = PxPreferences::instance();
    const QJsonObject common = preferences->ignoreListPreferences->toJson();
    const QJsonObject duplicate = preferences->selectionPreferences->toJson();
    const QJsonObject similar = preferences->generalPreferences->toJson();
    splog_d(QStringLiteral("[TControlUI]: Common configuration information: [%1].").arg(compactJson(common)));
    splog_d(QStringLiteral("[TControlUI]: Duplication configuration information: [%1].").arg(compactJson(duplicate)));
    splog_d(QStringLiteral("[TControlUI]: Similar configuration information: [%1].").arg(compactJson(similar)));

    fileScanner.setConfig(common);
    duplicateMatcher.cancelPrefetch();
    duplicateMatcher.setConfig(duplicate);
    similarConfig = similar;
    // The similar block carries no priority map; the stage keeps the last one it was given.
    if (preferences->selectionPreferences->selectDuplicate == PxSelectionPreferences::selectPriority) {
        similarPriority = preferences->selectionPreferences->mapPriority;
        similarPriorityGiven = true;
    }
    // The picture module loads from the walk's first picture on, while the files are walked and matched; a
    // scan without a picture never pays for it.
    imageSeen = false;
    similarWanted = preferences->generalPreferences->hasSimilar;
    fileScanner.reportImages = similarWanted;
    duplicateMatcher.setCollectImages(similarWanted);

    splog_d(QStringLiteral("[TControlUI]: Start Scan: [%1]...").arg(folders.join(QLatin1Char(';'))));
    // Until the walk has ended nothing of this scan is vouched for: an empty record refuses every removal.
    TFileData::instance()->setWalkRecord(std::make_shared<const WalkRecord>());
    fileScanner.roots = folders;
    fileScanner.start(QThread::InheritPriority);
}

bool TControlUI::stop()
{
    threadStatus = Stoped;
    tickTimer->stop();
    // A project being opened is given up too: quitting must not wait for a large file to be read.
    openSaveThread.cancelOpen();
    switch (currentStatus) {
    case ScaningFile:
        stopAndWait(fileScanner, fileScanner.stopRequested);
        duplicateMatcher.cancelPrefetch();
        break;
    case DuplicateFile:
        duplicateMatcher.requestStop();
        duplicateMatcher.join();
        break;
    case SimilarFile:
        if (similarWaiting) {
            // Nothing runs yet: the stage ends as a stopped one would, by its queued report.
            similarWaiting = false;
            QMetaObject::invokeMethod(
                this, [this] { similarComplaged(0, 0); }, Qt::QueuedConnection);
        } else if (similarStage) {
            stopAndWait(*similarStage);
        }
        break;
    default:
        break;
    }
    return true;
}

void TControlUI::updateTimer()
{
    if (threadStatus != Starting)
        return;
    ++elapsedSeconds;
    emit onUpdateTimer(QTime::fromMSecsSinceStartOfDay(elapsedSeconds * 1000).toString(QStringLiteral("hh:mm:ss")));
}

void TControlUI::updateScanning(int scannedCount)
{
    // The walk counts each chosen folder from 0; the window shows the files of all of them, the count the
    // project records. Every batch before this report has arrived (same sender, queued).
    Q_UNUSED(scannedCount);
    emit filesScaningChange(walkedFiles);
}

void TControlUI::processFile(qlonglong size, QString path, int driveType)
{
    Q_UNUSED(driveType);
    sizeFiling.add(FileChunk::ofPath(path, size), threadStatus == Starting);
    walkedFiles = int(sizeFiling.count());
}

void TControlUI::processFiles(FoundFiles files, int driveType)
{
    Q_UNUSED(driveType);
    // After a stop the walk's last batches are still filed, but nothing more is keyed ahead.
    sizeFiling.add(files, threadStatus == Starting);
    walkedFiles = int(sizeFiling.count());
}

void TControlUI::scanComplated()
{
    TFileData::instance()->setWalkRecord(fileScanner.walkRecord());
    leftOut = fileScanner.namesLeftOut();
    times.walk = elapsedTimer.nsecsElapsed() / 1e9;
    computeWeights();
    if (threadStatus == Stoped) {
        splog_d(QStringLiteral("[TControlUI]: The user clicks Stop during the scanning process. This task takes:[%1] "
                               "seconds.")
                    .arg(elapsedText()));
        duplicateMatcher.cancelPrefetch();
        sizeFiling.clear();
        finish();
        return;
    }
    splog_d(QStringLiteral("[TControlUI]: Scan is complete, start matching duplicate files. Total number of files: "
                           "[%1]. This task takes:[%2] seconds.")
                .arg(walkedFiles)
                .arg(elapsedText()));
    duplicateMatcher.flushPrefetch();
    // Handed over, not copied: the controller keeps nothing of the walk's files.
    SizeFiling::Filed filed = sizeFiling.take(similarWanted);
    duplicateMatcher.setData(std::move(filed.files), std::move(filed.runs));
    duplicateMatcher.start(QThread::InheritPriority);
    currentStatus = DuplicateFile;
}

void TControlUI::duplicateProcess(int progressType, double value)
{
    updateProgress(progressType, value);
}

void TControlUI::duplicateComplated()
{
    times.match = duplicateMatcher.matchSeconds;
    times.folders = duplicateMatcher.folderSeconds;
    if (threadStatus == Stoped) {
        splog_d(QStringLiteral("[TControlUI]: The user clicks Stop during the matching process. This task takes: [%1] "
                               "seconds.")
                    .arg(elapsedText()));
        finish();
        return;
    }
    if (PxPreferences::instance()->generalPreferences->hasSimilar) {
        const QMap<QString, QStringList> imageGroups = TFileData::instance()->imageGroups();
        splog_d(QStringLiteral("[TControlUI]: Matching duplicate files ends, and the process of matching similar "
                               "images begins. Duplicate Group: [%1]; Unique Image: [%2]. This task takes: [%3] "
                               "seconds.")
                    .arg(imageGroups.size())
                    .arg(duplicateMatcher.uniqueImages.size())
                    .arg(elapsedText()));
        similarStarted = elapsedTimer.nsecsElapsed();
        currentStatus = SimilarFile;
        if (!imageSeen) {
            similarWithoutImages();
            return;
        }
        similarWaiting = true;
        if (ImagingLoader::instance().loaded())
            startSimilar();
        else
            ImagingLoader::instance().loadInBackground();
        return;
    }
    finish();
}

void TControlUI::duplicateFindItem(int number, qlonglong totalSize)
{
    resultCount = number;
    resultSize = totalSize;
    emit onDuplicateItemFound(number, totalSize);
}

void TControlUI::similarProcess(int progressType, int value)
{
    updateProgress(progressType, double(value));
}

void TControlUI::imagingReady(bool ok)
{
    Q_UNUSED(ok);
    if (similarWaiting)
        startSimilar();
}

void TControlUI::imageFound()
{
    imageSeen = true;
    if (threadStatus == Starting && PxPreferences::instance()->generalPreferences->hasSimilar)
        ImagingLoader::instance().loadInBackground();
}

void TControlUI::similarWithoutImages()
{
    // As the stage reports an empty run: each of its passes complete, then its end, queued as its own is.
    updateProgress(ProgressImageLoading, 100);
    updateProgress(ProgressImageComparing, 100);
    if (similarConfig.value(ConfigKey::Similar::isAddFeatures).toBool(false))
        updateProgress(ProgressFeatureMatching, 100);
    QMetaObject::invokeMethod(
        this, [this] { similarComplaged(0, 0); }, Qt::QueuedConnection);
}

void TControlUI::startSimilar()
{
    similarWaiting = false;
    ImagingModule *module = ImagingLoader::instance().loaded();
    if (!module) {
        const QString error = ImagingLoader::instance().errorString();
        splog_d(QStringLiteral("[TControlUI]: Similar images cannot be matched: [%1].").arg(error));
        emit similarUnavailable(error);
        QMetaObject::invokeMethod(
            this, [this] { similarComplaged(0, 0); }, Qt::QueuedConnection);
        return;
    }
    if (!similarStage)
        similarStage = module->createSimilarStage(&similarRelay);
    similarStage->setConfig(similarConfig);
    if (similarPriorityGiven)
        similarStage->setPriority(similarPriority);
    similarStage->start(duplicateMatcher.uniqueImages, TFileData::instance()->imageGroups());
}

void TControlUI::similarComplaged(int count, qlonglong size)
{
    times.similar = (elapsedTimer.nsecsElapsed() - similarStarted) / 1e9;
    if (threadStatus != Stoped) {
        threadStatus = Stoped;
        splog_d(QStringLiteral("[TControlUI]: The process of matching similar images ends normally."));
    } else {
        splog_d(QStringLiteral("[TControlUI]: User clicks to stop the matching similar images process."));
    }
    resultCount += count;
    resultSize += size;
    emit onDuplicateItemFound(resultCount, resultSize);
    finish();
}

void TControlUI::saveProject(const QString &path)
{
    const QString time = QTime::fromMSecsSinceStartOfDay(elapsedSeconds * 1000).toString(QStringLiteral("hh:mm:ss"));
    openSaveThread.saveProject(path, walkedFiles, time);
}

void TControlUI::saveComplated(int flag)
{
    threadStatus = Stoped;
    // Only a project that is really on disk lets the program close without asking.
    if (flag == 1)
        projectPath = openSaveThread.savePath;
    emit onSaveProjectComplated(flag);
}

void TControlUI::openProjectProcess(double cur, double total)
{
    emit onOpenProjectProcess(cur, total);
}

void TControlUI::openProjectComplated(int flag, int files, qlonglong size)
{
    threadStatus = Stoped;
    qlonglong scanFiles = 0;
    QString scanTime = QStringLiteral("00:00:00");
    projectLeftOut = {};
    if (flag == 1) {
        projectPath = openSaveThread.openPath;
        scanFiles = openSaveThread.fileCount;
        scanTime = openSaveThread.scanTime;
        projectLeftOut = openSaveThread.leftOut;
    }
    emit onOpenProjectComplated(flag, files, size, scanFiles, scanTime);
}

void TControlUI::computeWeights()
{
    const PxPreferences *preferences = PxPreferences::instance();
    const bool similar = preferences->generalPreferences->hasSimilar;
    bool enabled[progressStageCount] = {};
    enabled[ProgressFileMatching] = true;
    enabled[ProgressFolderMatching] = preferences->selectionPreferences->scanDupDirectory;
    enabled[ProgressImageLoading] = similar;
    enabled[ProgressImageComparing] = similar;
    enabled[ProgressFeatureMatching] = similar && preferences->generalPreferences->isAddFeatures;
    // 0.01 per thousand files, at most 0.15 from 15,000 files on.
    const double fileWeight = std::min(0.15, walkedFiles / 1000.0 * 0.01);
    double shares = 0;
    for (int stage = ProgressFolderMatching; stage < progressStageCount; ++stage) {
        if (enabled[stage])
            shares += stageShares[stage];
    }
    for (int stage = ProgressFileMatching; stage < progressStageCount; ++stage) {
        StageProgress &progress = stageProgress[stage];
        progress.enabled = enabled[stage];
        if (stage == ProgressFileMatching)
            progress.weight = fileWeight;
        else
            progress.weight = enabled[stage] && shares > 0 ? (1.0 - fileWeight) * stageShares[stage] / shares : 0.0;
        progress.value = 0;
    }
}

void TControlUI::updateProgress(int stage, double value)
{
    stageProgress[stage].value = value;
    double weights = 0;
    double sum = 0;
    for (const auto &[number, progress] : stageProgress) {
        if (!progress.enabled)
            continue;
        weights += progress.weight;
        sum += progress.weight * progress.value;
    }
    emit processChange(weights > 0 ? sum / weights : 0.0);
}

void TControlUI::finish()
{
    splog_d(QStringLiteral("[TControlUI]: All tasks are completed. This task takes:[%1] seconds.").arg(elapsedText()));
    // A result that misses folders or files for want of descriptors says so, once.
    if (const std::shared_ptr<DescriptorBudget::Shortfall> shortfall = fileScanner.shortfall()) {
        const int folders = shortfall->folders.exchange(0);
        const int files = shortfall->files.exchange(0);
        const int waits = shortfall->waits.exchange(0);
        if (waits > 0) {
            splog_d(QStringLiteral("[TControlUI]: %1 opens waited for a file descriptor (limit %2).")
                        .arg(waits)
                        .arg(DescriptorBudget::descriptorLimit()));
        }
        if (folders > 0 || files > 0) {
            splog_d(QStringLiteral("[TControlUI]: The result is not complete: %1 folders and %2 files could not be "
                                   "opened for want of file descriptors (limit %3).")
                        .arg(folders)
                        .arg(files)
                        .arg(DescriptorBudget::descriptorLimit()));
        }
    }
    if (leftOut.any()) {
        splog_d(QStringLiteral("[TControlUI]: Left out because their names are not valid UTF-8: %1 files and %2 "
                               "folders.")
                    .arg(leftOut.files)
                    .arg(leftOut.folders));
    }
    tickTimer->stop();
    threadStatus = Stoped;
    emit onAllComplate();
}

QString TControlUI::elapsedText() const
{
    return QString::number(elapsedTimer.elapsed() / 1000.0, 'f', 3);
}
