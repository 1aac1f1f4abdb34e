#pragma once

#include "SettingValues.h"

#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSettings;

using PxPriorityMap = QMap<QString, qint32>;

// Duplicate-file settings; INI group "Duplicate_files", priority folders in the top-level group "map".
class PxSelectionPreferences : public QObject
{
    Q_OBJECT
public:
    enum PxScanMethod {
        scanContent = SettingValue::ScanContent,
        scanName = SettingValue::ScanName,
        scanAllContent = SettingValue::ScanAllContent,
    };
    Q_ENUM(PxScanMethod)

    // Typed here for the stored file (it names these types); numbered in SettingValues.h.
    enum PxSelectionHint {
        selectNewest = SettingValue::SelectNewest,
        selectOldest = SettingValue::SelectOldest,
        autoSelect = SettingValue::AutoSelect,
        selectPriority = SettingValue::SelectPriority,
        selectHighResolution = SettingValue::SelectHighResolution,
        selectLowResolution = SettingValue::SelectLowResolution,
        selectHighQuality = SettingValue::SelectHighQuality,
        selectLowQuality = SettingValue::SelectLowQuality,
        NoSelected = SettingValue::NoSelection,
    };
    Q_ENUM(PxSelectionHint)

    enum PxAlgorithmsHint {
        rbSmart = SettingValue::AlgorithmSmart,
        rbHistogram = SettingValue::AlgorithmHistogram,
        rbPhash = SettingValue::AlgorithmPhash,
    };
    Q_ENUM(PxAlgorithmsHint)

    // Property order is the key order of the file.
    Q_PROPERTY(PxScanMethod scanMethod MEMBER scanMethod)
    Q_PROPERTY(PxSelectionHint selectDuplicate MEMBER selectDuplicate)
    Q_PROPERTY(PxPriorityMap mapPriority MEMBER mapPriority)
    Q_PROPERTY(bool scanDupDirectory MEMBER scanDupDirectory)

public:
    explicit PxSelectionPreferences(QObject *parent = nullptr);
    ~PxSelectionPreferences() override;
    // Copies every field. Each field is also a property (saved by name): a new one gets both, and the
    // preferences test fails for a property that a copy misses.
    PxSelectionPreferences &operator=(const PxSelectionPreferences &other);

    // 0 when the folder is not in the map.
    int priorityOf(const QString &folder) const;
    bool isPriorityUsed(int priority) const;
    // One more than the largest priority (counted from 0); 0 when the largest is already INT_MAX.
    int nextPriority() const;

    QJsonObject toJson() const;

    PxScanMethod scanMethod = scanContent;
    PxSelectionHint selectDuplicate = autoSelect;
    PxPriorityMap mapPriority;
    bool scanDupDirectory = false;
};

// Similar-image settings; INI group "Similar_images".
class PxGenernalPreferences : public QObject
{
    Q_OBJECT
public:
    enum PxScanPriority {
        scanSpeed = 0,
        scanResult = 1,
        scanCustom = 2,
    };
    Q_ENUM(PxScanPriority)

    // The two thresholds are floats but read and written as whole percents.
    Q_PROPERTY(bool hasSimilar MEMBER hasSimilar)
    Q_PROPERTY(int SimilarityValue READ similarityValueProperty WRITE setSimilarityValueProperty)
    Q_PROPERTY(int FeaturesValue READ featuresValueProperty WRITE setFeaturesValueProperty)
    Q_PROPERTY(bool selectedSimilar MEMBER selectedSimilar)
    Q_PROPERTY(PxScanPriority scanPriority MEMBER scanPriority)
    Q_PROPERTY(PxSelectionPreferences::PxSelectionHint selectionHint MEMBER selectionHint)
    Q_PROPERTY(PxSelectionPreferences::PxAlgorithmsHint algorithmHint MEMBER algorithmHint)
    Q_PROPERTY(bool isAddFeatures MEMBER isAddFeatures)
    Q_PROPERTY(bool isImageType MEMBER isImageType)
    Q_PROPERTY(bool isImageSize MEMBER isImageSize)
    Q_PROPERTY(int imageMinSize MEMBER imageMinSize)

public:
    explicit PxGenernalPreferences(QObject *parent = nullptr);
    PxGenernalPreferences(const PxGenernalPreferences &other);
    ~PxGenernalPreferences() override;
    // Copies every field: the one list of them besides the properties.
    PxGenernalPreferences &operator=(const PxGenernalPreferences &other);

    int similarityValueProperty() const { return static_cast<int>(SimilarityValue); }
    void setSimilarityValueProperty(int value) { SimilarityValue = static_cast<float>(value); }
    int featuresValueProperty() const { return static_cast<int>(FeaturesValue); }
    void setFeaturesValueProperty(int value) { FeaturesValue = static_cast<float>(value); }

    QJsonObject toJson() const;

    bool hasSimilar = true;
    float SimilarityValue = 55;
    float FeaturesValue = 50;
    bool selectedSimilar = false;
    PxScanPriority scanPriority = scanResult;
    PxSelectionPreferences::PxSelectionHint selectionHint = PxSelectionPreferences::autoSelect;
    PxSelectionPreferences::PxAlgorithmsHint algorithmHint = PxSelectionPreferences::rbSmart;
    bool isAddFeatures = true;
    bool isImageType = true;
    bool isImageSize = true;
    int imageMinSize = 4;
};

// General scan settings; INI group "Common". "RemovealMethod" is the stored key and stays so.
class PxIgnoreListPreferences : public QObject
{
    Q_OBJECT
public:
    // Typed here for the stored file (it names this type); numbered in SettingValues.h.
    enum PxRemovalMethod {
        moveToTrash = SettingValue::MoveToTrash,
        removePermanently = SettingValue::RemovePermanently,
        moveToFolder = SettingValue::MoveToFolder,
    };
    Q_ENUM(PxRemovalMethod)

    Q_PROPERTY(int ThreadCount MEMBER ThreadCount)
    Q_PROPERTY(PxRemovalMethod RemovealMethod MEMBER RemovealMethod)
    Q_PROPERTY(qulonglong MaxFileSize MEMBER MaxFileSize)
    Q_PROPERTY(qulonglong MinFileSize MEMBER MinFileSize)
    Q_PROPERTY(QString TrashFolder MEMBER TrashFolder)
    Q_PROPERTY(QStringList IgnorePathFile MEMBER IgnorePathFile)
    Q_PROPERTY(QStringList IgnoreFileType MEMBER IgnoreFileType)
    Q_PROPERTY(QStringList OnlyFileType MEMBER OnlyFileType)
    Q_PROPERTY(bool HideSystemFile MEMBER HideSystemFile)
    Q_PROPERTY(int ScanFileType MEMBER ScanFileType)
    Q_PROPERTY(QString OpenFolder MEMBER OpenFolder)
    Q_PROPERTY(QString SaveFolder MEMBER SaveFolder)
    Q_PROPERTY(int deleteException MEMBER deleteException)

public:
    explicit PxIgnoreListPreferences(QObject *parent = nullptr);
    ~PxIgnoreListPreferences() override;
    // Copies everything but OpenFolder, SaveFolder and deleteException, which belong to the running program.
    PxIgnoreListPreferences &operator=(const PxIgnoreListPreferences &other);

    // Scan settings back to their defaults; folders, lists and deleteException stay.
    void reset();
    // Appends in order, duplicates included.
    void appendIgnorePaths(const QStringList &paths);

    QJsonObject toJson() const;

    int ThreadCount = 2;
    PxRemovalMethod RemovealMethod = moveToTrash;
    qulonglong MaxFileSize = 100000; // MB
    qulonglong MinFileSize = 0; // KB
    QString TrashFolder;
    QStringList IgnorePathFile;
    QStringList IgnoreFileType;
    QStringList OnlyFileType;
    bool HideSystemFile = true;
    int ScanFileType = 0;
    QString OpenFolder;
    QString SaveFolder;
    int deleteException = 0;
};

// The process-wide preferences, loaded from "preferences.cfg" on creation and written on save() and
// destruction. A read-only file is read and kept; only a file that is not there and cannot be made moves the
// settings to another fixed disk (findFallbackFolder). Read and changed on the GUI thread only; scan workers get the
// toJson() blocks.
class PxPreferences : public QObject
{
    Q_OBJECT
public:
    static PxPreferences *instance();
    // Clears the instance pointer, so the next instance() loads the file again.
    ~PxPreferences() override;

    // Writes "preferences.cfg" or leaves it byte for byte as it was: false then, logged, and *error (may be
    // null) says why in the user's language. A file that does not parse is replaced by the values in use; one
    // the user may not write is never replaced.
    bool save(QString *error = nullptr);
    void setSimilarPreferences(const PxGenernalPreferences &other);

    PxGenernalPreferences *generalPreferences = nullptr;
    PxIgnoreListPreferences *ignoreListPreferences = nullptr;
    PxSelectionPreferences *selectionPreferences = nullptr;
    QString settingsFile;

private:
    PxPreferences();
    void locateSettingsFile();
    void load();
    static void registerTypes();
    // Why a save failed: its cause, an errno or a writer's own code (wholefile), whose words the log and the user
    // read; 0 where nothing gave one. detail adds what the log says beside it.
    struct SaveFailure {
        int code = 0;
        QString detail;
    };
    bool writeChecked(SaveFailure &failure);
    // The INI text of the three objects over the keys of previous, composed by QSettings in a scratch copy and
    // read back there: in the user's private runtime folder, else (or when that fails) beside the file.
    bool composeSettings(const QByteArray &previous, QByteArray &bytes, SaveFailure &failure);
    bool composeIn(const QString &folder, const QByteArray &previous, QByteArray &bytes, SaveFailure &failure);
    // meant and mapKeys (may be null) gather what was written: "group/key" -> value, and the keys of "map".
    static void saveObject(QSettings &settings, const QString &group, const QObject *object,
        QHash<QString, QVariant> *meant = nullptr, QStringList *mapKeys = nullptr);
    static void loadObject(QSettings &settings, const QString &group, QObject *object);

    static PxPreferences *m_instance;
    // The path holds no regular file (a FIFO, say): never read, and every save fails.
    bool m_refused = false;
};
