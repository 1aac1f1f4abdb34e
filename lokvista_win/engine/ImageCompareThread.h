#pragma once

#include "FailureTally.h"
#include "ImageData.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <utility>
#include <vector>

// Third stage of a scan: finds similar images among the heads of the duplicate image groups and the images
// without duplicates, confirms the groups by feature points and writes them, with their selection, into
// TFileData. The thread only sequences the steps; the work runs as blocking maps on the global pool.
class ImageCompareThread : public QThread
{
    Q_OBJECT
public:
    ImageCompareThread() = default;

    // GUI thread, before start().
    void setConfig(const QJsonObject &config);

    void loadImages(QList<ImageData> &images);
    // All pairs, then groups of pairwise similar images; empties images.
    void hashCompare(QList<ImageData> &images, QList<QList<ImageData>> &groups);
    void hashCompareRow(int i);
    // 0 to 1; hashes by their Hamming distance, histograms by 1 - Bhattacharyya.
    double similarityScore(const cv::Mat &a, const cv::Mat &b, double threshold) const;

    // Drops the group members whose feature points do not match the group's first image.
    void orbFeatureMatch(QList<QList<ImageData>> &groups);
    void orbCompareRow(QList<ImageData> &group);
    static double orbScore(const cv::Mat &reference, const cv::Mat &other, FailureTally *failures = nullptr);
    void buildSimilarGroups(QList<ImageData> &group);
    // The merged entries of a group holding a duplicate group's head: the duplicate group's entries as
    // stored, then the similar entry of every path not among them yet. The key is the head's group key.
    static std::pair<QString, QStringList> mergeIntoDuplicateGroup(const QStringList &headKeys,
        const QStringList &paths, const QMap<QString, QStringList> &duplicateGroups, const QList<int> &percents);
    void selectInGroup(const QString &key, const QStringList &entries);

    // Groups of pairwise similar images from the similar pairs (i, j) of count images, grown breadth-first
    // from the lowest free index; groups of one are left out.
    static QList<QList<int>> groupIndices(int count, const std::vector<std::pair<int, int>> &pairs);

    // Written by the controller before start(); read only by the run afterwards.
    bool usePHash = false;
    QStringList uniqueImages;
    QMap<QString, QStringList> imageGroups;
    std::atomic_bool stopRequested { false };
    QElapsedTimer timer;
    float similarityThreshold = 0.0f;
    float featuresThreshold = 0.0f;
    bool selectedSimilar = false;
    qint32 selectionHint = 0;
    qint32 algorithmHint = 0;
    QMap<QString, int> mapPriority;
    bool isAddFeatures = true;
    bool isImageType = true;
    bool isImageSize = true;
    qint32 imageMinSize = 4;
    std::atomic<int> foundCount { 0 };
    std::atomic<qint64> foundSize { 0 };

    // Seconds of each step of the last run, from the run's start (loading, comparing, feature points,
    // writing), for the benchmark.
    double loadSeconds = 0;
    double compareSeconds = 0;
    double orbSeconds = 0;
    double writeSeconds = 0;

    // Failures of the current pass, logged once with their count when the pass ends.
    mutable FailureTally failures;

signals:
    void finished(int count, qlonglong size);
    void progressChanged(int progressType, int progress);

protected:
    void run() override;

private:
    // Working state of one comparing pass, shared by the row tasks.
    ImageData *m_rows = nullptr;
    int m_rowCount = 0;
    QMutex m_pairMutex;
    std::vector<std::pair<int, int>> m_pairs;
    std::atomic<int> m_rowsDone { 0 };
    std::atomic<int> m_orbDone { 0 };
    int m_orbTotal = 0;
};
