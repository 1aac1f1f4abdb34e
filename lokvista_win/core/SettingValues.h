#pragma once

// Constants: the numbers "preferences.cfg" stores for the scan method, selection, comparison and removal settings.
// The preferences' own enums take their values from here, so the matcher, the picture module and the deleter read
// the settings without the preferences' classes.
namespace SettingValue
{
// What makes two files of one size duplicates: their content, their name, or every byte even of large files.
enum ScanMethod : int {
    ScanContent = 0,
    ScanName = 1,
    ScanAllContent = 2,
};

// Which entries of a group a scan selects for removal.
enum SelectionHint : int {
    SelectNewest = 0,
    SelectOldest = 1,
    AutoSelect = 2,
    SelectPriority = 3,
    SelectHighResolution = 4,
    SelectLowResolution = 5,
    SelectHighQuality = 6,
    SelectLowQuality = 7,
    NoSelection = 8,
};

// How similar images are compared.
enum AlgorithmHint : int {
    AlgorithmSmart = 0,
    AlgorithmHistogram = 1,
    AlgorithmPhash = 2,
};

// How the copies a user selected are removed.
enum RemovalMethod : int {
    MoveToTrash = 0,
    RemovePermanently = 1,
    MoveToFolder = 2,
};
} // namespace SettingValue
