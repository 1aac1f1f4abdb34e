#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// Program-wide constants, built before main() and never changed: thread-safe to read without a lock.

extern const QString appVersion;
extern const QString appBrand;
extern const QString appDisplayName;
extern const QString appProductId;
extern const QString appProductPageUrl;
extern const QString appSupportUrl;
extern const QString appFaqUrl;
extern const QString appUserGuideUrl;

enum FileCategory : int {
    CategoryImage = 1,
    CategoryDocument = 2,
    CategoryAudio = 3,
    CategoryVideo = 5,
    CategoryFolder = 6,
    CategoryOther = 7,
    // Filter values of the results window's category buttons, never an entry's category: 8 is the hidden
    // "Similar image" button, which no row matches; 9 shows every category.
    CategorySimilarImage = 8,
    CategoryAll = 9,
};

// The progress type each stage sends with its percentage (DuplicateFileFinder::progressUpdated,
// ImageCompareThread::progressChanged); the controller weighs them into one bar. Not the controller's
// CurrentStatus, which counts from 1.
enum ProgressStage : int {
    ProgressFileMatching = 0,
    ProgressFolderMatching = 1,
    ProgressImageLoading = 2,
    ProgressImageComparing = 3,
    ProgressFeatureMatching = 4,
};
constexpr int progressStageCount = 5;

// Lower-case suffixes without the dot, keyed by category (1, 2, 3, 5; there is no 4).
extern const QHash<int, QStringList> fileTypeTable;
extern const QStringList otherImageSuffixes;
extern const QSet<QString> rawSuffixes;
extern const QSet<QString> heifSuffixes;

extern const QString projectRootName;

extern const QString featureDeletedExcept;
extern const QString featureDeletedFailed;
extern const QString featureIncompleteScan;

// Category of a suffix (no dot), case-insensitive; 7 when no list holds it. "ra" is in the image and the
// audio list: the lists are searched in key order, so it is an image.
int fileCategoryOfSuffix(QString suffix);
bool isImageFile(const QString &path);
