#pragma once

#include <QLatin1String>

// Constant key names of the three JSON settings blocks the preferences hand to the scan stages; any thread.
// Spelled once here, so a writer (Px*Preferences::toJson) and its reader (each stage's setConfig) cannot drift
// apart. Some differ from the names in "preferences.cfg" and stay so: "IgnoreSystemHidden" is the stored
// "HideSystemFile", "duplicateSelectHint" the stored "selectDuplicate".
namespace ConfigKey
{
// PxIgnoreListPreferences -> TFileScanner.
namespace Common
{
    inline constexpr QLatin1String maxFileSize { "MaxFileSize" };
    inline constexpr QLatin1String minFileSize { "MinFileSize" };
    inline constexpr QLatin1String ignoreSystemHidden { "IgnoreSystemHidden" };
    inline constexpr QLatin1String scanFileType { "ScanFileType" };
    inline constexpr QLatin1String threadCount { "ThreadCount" };
    inline constexpr QLatin1String trashFolder { "TrashFolder" };
    inline constexpr QLatin1String openFolder { "OpenFolder" };
    inline constexpr QLatin1String saveFolder { "SaveFolder" };
    inline constexpr QLatin1String ignorePathFile { "IgnorePathFile" };
    inline constexpr QLatin1String ignoreFileType { "IgnoreFileType" };
    inline constexpr QLatin1String onlyFileType { "OnlyFileType" };
} // namespace Common

// PxSelectionPreferences -> DuplicateFileFinder.
namespace Duplicate
{
    inline constexpr QLatin1String scanMethod { "scanMethod" };
    inline constexpr QLatin1String duplicateSelectHint { "duplicateSelectHint" };
    inline constexpr QLatin1String scanDupDirectory { "scanDupDirectory" };
    inline constexpr QLatin1String mapPriority { "mapPriority" };
} // namespace Duplicate

// PxGenernalPreferences -> ImageCompareThread.
namespace Similar
{
    inline constexpr QLatin1String hasSimilar { "hasSimilar" };
    inline constexpr QLatin1String similarityValue { "SimilarityValue" };
    inline constexpr QLatin1String featuresValue { "FeaturesValue" };
    inline constexpr QLatin1String selectedSimilar { "selectedSimilar" };
    inline constexpr QLatin1String scanPriority { "scanPriority" };
    inline constexpr QLatin1String selectionHint { "selectionHint" };
    inline constexpr QLatin1String algorithmHint { "algorithmHint" };
    inline constexpr QLatin1String isAddFeatures { "isAddFeatures" };
    inline constexpr QLatin1String isImageType { "isImageType" };
    inline constexpr QLatin1String isImageSize { "isImageSize" };
    inline constexpr QLatin1String imageMinSize { "imageMinSize" };
} // namespace Similar
} // namespace ConfigKey
