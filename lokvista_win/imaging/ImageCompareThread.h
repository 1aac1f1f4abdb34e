#pragma once

#include "FailureTally.h"
#include "ImageData.h"

#include "HandOverThread.h"
#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <utility>
#include <vector>

// Third stage of a scan: finds similar images among the heads of the duplicate image groups and the images
// without duplicates, confirms the groups by feature points and writes them, with their selection, into
// TFileData. The thread only sequences the steps; the work runs as blocking maps on the global pool.
class ImageCompareThread : public HandOverThread
{
    Q_OBJECT
public:
    ImageCompareThread() = default;

    // GUI thread, before start().
    void setConfig(const QJsonObject &config);

    void loadImages(QList<ImageData> &images);
    // Similar pairs, then groups of pairwise similar images; empties images. The pairs and the groups are
    // those of a sequential all-pairs loop, however the rows were spread over the pool.
    void hashCompare(QList<ImageData> &images, QList<QList<ImageData>> &groups);
    // The similar later images of image i, into its own row of the pass's working state.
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
    // from the lowest free index; groups of one are left out. A raised stop flag ends the growing: only
    // the groups completed before it are returned.
    static QList<QList<int>> groupIndices(
        int count, const std::vector<std::pair<int, int>> &pairs, const std::atomic_bool *stop = nullptr);

    // Whether looking pairs up by equal chunks of their hashes pays off for this distance limit, or a
    // popcount sweep over all pairs is cheaper.
    static bool indexHelps(int limit, int count);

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
    // Whether a pair passes the cheap filters (never two heads, same suffix, near aspect ratios).
    bool comparable(int i, int j) const;
    void reportCompareRow();
    // The steps of hashCompare.
    void prepareRows(const QList<ImageData> &images);
    int fetchFeatures(const QList<ImageData> &images);
    void buildHashIndex(int count);
    std::vector<std::pair<int, int>> collectPairs(QList<ImageData> &images, int unusable);
    // The three kinds of row: through the hash index, a popcount sweep over all later images, histograms.
    void indexedRow(int i);
    void sweepRow(int i);
    void histogramRow(int i);

    // Working state of one comparing pass: every image's data fetched once into plain arrays, read by the
    // row tasks without a lock; each row task writes only its own row of m_found.
    struct Candidate {
        int j;
        int percent;
    };
    int m_rowCount = 0;
    std::vector<quint64> m_hashes;
    std::vector<cv::Mat> m_histograms;
    std::vector<char> m_valid;
    std::vector<char> m_heads;
    std::vector<int> m_suffixes;
    std::vector<double> m_ratios;
    std::vector<std::vector<Candidate>> m_found;
    // Hash index: a pair within distance d shares one of d + 1 chunks of its 64 bits exactly. Per chunk,
    // the images of each chunk value, ascending (m_bucketItems from m_bucketStart[value]).
    int m_limit = 0;
    bool m_indexed = false;
    std::vector<int> m_chunkShift;
    std::vector<int> m_chunkBits;
    std::vector<std::vector<int>> m_bucketStart;
    std::vector<std::vector<int>> m_bucketItems;
    std::atomic<int> m_shapeMismatches { 0 };
    std::atomic<int> m_compareFailures { 0 };
    std::atomic<int> m_rowsDone { 0 };
    std::atomic<int> m_orbDone { 0 };
    int m_orbTotal = 0;
};
