#include "PxPreferences.h"

#include "CheckedSave.h"
#include "ConfigKeys.h"
#include "RegularFile.h"
#include "SharedConstants.h"
#include "SharedHelpers.h"
#include "TLogger.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QMetaProperty>
#include <QMutex>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QVector>

#include <algorithm>
#include <cerrno>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const QString mapGroup = QStringLiteral("map");
const QString mapPriorityName = QStringLiteral("mapPriority");

bool isListProperty(const QString &name)
{
    return name == QLatin1String("IgnorePathFile") || name == QLatin1String("IgnoreFileType")
        || name == QLatin1String("OnlyFileType");
}

QJsonArray toJsonArray(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

// No preferences file comes near this, whatever the lists hold.
constexpr qint64 maxSettingsBytes = 64LL * 1024 * 1024;

// Read back from the INI file: numbers and booleans come back as text, an empty list as no value.
bool sameValue(const QVariant &back, const QVariant &meant)
{
    if (meant.metaType().id() == QMetaType::QStringList)
        return back.toStringList() == meant.toStringList();
    if (meant.metaType().flags().testFlag(QMetaType::IsEnumeration))
        return back.isValid() && back.toInt() == meant.toInt();
    return back == meant || (back.metaType().id() == QMetaType::QString && back.toString() == meant.toString());
}

// Whether the INI file at path holds every key meant with its value, and in "map" no other key.
QString mismatchIn(const QString &path, const QHash<QString, QVariant> &meant, const QStringList &mapKeys)
{
    QSettings back(path, QSettings::IniFormat);
    back.allKeys();
    if (back.status() != QSettings::NoError)
        return QStringLiteral("the written file cannot be read back");
    for (auto it = meant.cbegin(); it != meant.cend(); ++it) {
        if (!back.contains(it.key()) || !sameValue(back.value(it.key()), it.value()))
            return QStringLiteral("the written file lacks %1 (the volume may be full)").arg(it.key());
    }
    back.beginGroup(mapGroup);
    QStringList written = back.childKeys();
    back.endGroup();
    written.sort();
    QStringList wanted = mapKeys;
    wanted.sort();
    return written == wanted ? QString() : QStringLiteral("the written file holds other priority folders");
}
} // namespace

// ---- PxSelectionPreferences

PxSelectionPreferences::PxSelectionPreferences(QObject *parent)
    : QObject(parent)
{
}

PxSelectionPreferences::~PxSelectionPreferences() = default;

PxSelectionPreferences &PxSelectionPreferences::operator=(const PxSelectionPreferences &other)
{
    if (this == &other)
        return *this;
    scanMethod = other.scanMethod;
    selectDuplicate = other.selectDuplicate;
    mapPriority = other.mapPriority;
    scanDupDirectory = other.scanDupDirectory;
    return *this;
}

int PxSelectionPreferences::priorityOf(const QString &folder) const
{
    return mapPriority.value(folder, 0);
}

bool PxSelectionPreferences::isPriorityUsed(int priority) const
{
    return std::any_of(mapPriority.cbegin(), mapPriority.cend(), [priority](qint32 p) { return p == priority; });
}

int PxSelectionPreferences::nextPriority() const
{
    qint32 largest = 0;
    for (qint32 priority : mapPriority)
        largest = std::max(largest, priority);
    // No larger priority exists; the settings page treats 0 as "none left".
    if (largest == std::numeric_limits<qint32>::max()) {
        splog_d(QStringLiteral("[PxPreferences]: no priority above %1 left").arg(largest));
        return 0;
    }
    return largest + 1;
}

QJsonObject PxSelectionPreferences::toJson() const
{
    QJsonObject priorities;
    for (auto it = mapPriority.cbegin(); it != mapPriority.cend(); ++it)
        priorities.insert(it.key(), it.value());
    QJsonObject block;
    block.insert(ConfigKey::Duplicate::scanMethod, int(scanMethod));
    block.insert(ConfigKey::Duplicate::duplicateSelectHint, int(selectDuplicate));
    block.insert(ConfigKey::Duplicate::scanDupDirectory, scanDupDirectory);
    block.insert(ConfigKey::Duplicate::mapPriority, priorities);
    return block;
}

// ---- PxGenernalPreferences

PxGenernalPreferences::PxGenernalPreferences(QObject *parent)
    : QObject(parent)
{
}

PxGenernalPreferences::PxGenernalPreferences(const PxGenernalPreferences &other)
    : QObject(nullptr)
{
    *this = other;
}

PxGenernalPreferences::~PxGenernalPreferences() = default;

PxGenernalPreferences &PxGenernalPreferences::operator=(const PxGenernalPreferences &other)
{
    if (this == &other)
        return *this;
    hasSimilar = other.hasSimilar;
    SimilarityValue = other.SimilarityValue;
    FeaturesValue = other.FeaturesValue;
    selectedSimilar = other.selectedSimilar;
    scanPriority = other.scanPriority;
    selectionHint = other.selectionHint;
    algorithmHint = other.algorithmHint;
    isAddFeatures = other.isAddFeatures;
    isImageType = other.isImageType;
    isImageSize = other.isImageSize;
    imageMinSize = other.imageMinSize;
    return *this;
}

QJsonObject PxGenernalPreferences::toJson() const
{
    QJsonObject block;
    block.insert(ConfigKey::Similar::hasSimilar, hasSimilar);
    block.insert(ConfigKey::Similar::similarityValue, double(SimilarityValue));
    block.insert(ConfigKey::Similar::featuresValue, double(FeaturesValue));
    block.insert(ConfigKey::Similar::selectedSimilar, selectedSimilar);
    block.insert(ConfigKey::Similar::scanPriority, int(scanPriority));
    block.insert(ConfigKey::Similar::selectionHint, int(selectionHint));
    block.insert(ConfigKey::Similar::algorithmHint, int(algorithmHint));
    block.insert(ConfigKey::Similar::isAddFeatures, isAddFeatures);
    block.insert(ConfigKey::Similar::isImageType, isImageType);
    block.insert(ConfigKey::Similar::isImageSize, isImageSize);
    block.insert(ConfigKey::Similar::imageMinSize, imageMinSize);
    return block;
}

// ---- PxIgnoreListPreferences

PxIgnoreListPreferences::PxIgnoreListPreferences(QObject *parent)
    : QObject(parent)
{
    reset();
}

PxIgnoreListPreferences::~PxIgnoreListPreferences() = default;

PxIgnoreListPreferences &PxIgnoreListPreferences::operator=(const PxIgnoreListPreferences &other)
{
    if (this == &other)
        return *this;
    ThreadCount = other.ThreadCount;
    RemovealMethod = other.RemovealMethod;
    MaxFileSize = other.MaxFileSize;
    MinFileSize = other.MinFileSize;
    TrashFolder = other.TrashFolder;
    IgnorePathFile = other.IgnorePathFile;
    IgnoreFileType = other.IgnoreFileType;
    OnlyFileType = other.OnlyFileType;
    HideSystemFile = other.HideSystemFile;
    ScanFileType = other.ScanFileType;
    return *this;
}

void PxIgnoreListPreferences::reset()
{
    HideSystemFile = true;
    ScanFileType = 0;
    RemovealMethod = moveToTrash;
    MinFileSize = 0;
    MaxFileSize = 100000;
    ThreadCount = std::max(QThread::idealThreadCount(), 2);
}

void PxIgnoreListPreferences::appendIgnorePaths(const QStringList &paths)
{
    IgnorePathFile.append(paths);
}

QJsonObject PxIgnoreListPreferences::toJson() const
{
    QJsonObject block;
    block.insert(ConfigKey::Common::maxFileSize, qint64(MaxFileSize));
    block.insert(ConfigKey::Common::minFileSize, qint64(MinFileSize));
    block.insert(ConfigKey::Common::ignoreSystemHidden, HideSystemFile);
    block.insert(ConfigKey::Common::scanFileType, ScanFileType);
    block.insert(ConfigKey::Common::threadCount, ThreadCount);
    block.insert(ConfigKey::Common::trashFolder, TrashFolder);
    block.insert(ConfigKey::Common::openFolder, OpenFolder);
    block.insert(ConfigKey::Common::saveFolder, SaveFolder);
    block.insert(ConfigKey::Common::ignorePathFile, toJsonArray(IgnorePathFile));
    block.insert(ConfigKey::Common::ignoreFileType, toJsonArray(IgnoreFileType));
    block.insert(ConfigKey::Common::onlyFileType, toJsonArray(OnlyFileType));
    return block;
}

// ---- PxPreferences

PxPreferences *PxPreferences::m_instance = nullptr;

PxPreferences *PxPreferences::instance()
{
    static QMutex mutex;
    QMutexLocker locker(&mutex);
    if (!m_instance)
        m_instance = new PxPreferences();
    return m_instance;
}

PxPreferences::PxPreferences()
    : generalPreferences(new PxGenernalPreferences())
    , ignoreListPreferences(new PxIgnoreListPreferences())
    , selectionPreferences(new PxSelectionPreferences())
{
    locateSettingsFile();
    load();
}

PxPreferences::~PxPreferences()
{
    save();
    qDebug("~PxPreferences()");
    delete generalPreferences;
    delete ignoreListPreferences;
    delete selectionPreferences;
    if (m_instance == this)
        m_instance = nullptr;
}

void PxPreferences::locateSettingsFile()
{
    const QString folder
        = QStringLiteral("%1/%2/%3/")
              .arg(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), appBrand, appDisplayName);
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    settingsFile = folder + QStringLiteral("preferences.cfg");

    // Never blocks: a FIFO without a reader refuses a non-blocking open at once, one with a reader is seen by
    // fstat. Anything but a regular file is left as it is, and the program runs on the defaults.
    const int fd = ::open(QFile::encodeName(settingsFile).constData(),
        O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    const int error = fd >= 0 ? 0 : errno;
    struct stat st;
    const bool regular = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (fd >= 0)
        ::close(fd);
    if (regular)
        return;
    // ENXIO: a FIFO nobody reads, or a socket; EISDIR: a folder.
    if (fd >= 0 || error == ENXIO || error == EISDIR) {
        m_refused = true;
        splog_d(QStringLiteral("[PxPreferences]: %1 is no regular file (a FIFO, a device, a socket or a folder): it is "
                               "left as it is, and the defaults are used")
                    .arg(settingsFile));
        return;
    }
    QString fallback = settingsFile;
    if (findFallbackFolder(fallback, appDisplayName)) {
        settingsFile = fallback + QStringLiteral("/preferences.cfg");
        splog_d(QStringLiteral("[PxPreferences]: settings moved to %1").arg(settingsFile));
    } else {
        splog_d(QStringLiteral("[PxPreferences]: cannot create %1, running on defaults").arg(settingsFile));
    }
}

void PxPreferences::registerTypes()
{
    // Enum values are stored with their type name; reading them back needs the names registered.
    qRegisterMetaType<QVector<QString>>("QVector<QString>");
    qRegisterMetaType<PxPriorityMap>("QMap<QString, qint32>");
    qRegisterMetaType<PxSelectionPreferences::PxScanMethod>("PxSelectionPreferences::PxScanMethod");
    qRegisterMetaType<PxSelectionPreferences::PxSelectionHint>("PxSelectionPreferences::PxSelectionHint");
    qRegisterMetaType<PxSelectionPreferences::PxAlgorithmsHint>("PxSelectionPreferences::PxAlgorithmsHint");
    qRegisterMetaType<PxGenernalPreferences::PxScanPriority>("PxGenernalPreferences::PxScanPriority");
    qRegisterMetaType<PxIgnoreListPreferences::PxRemovalMethod>("PxIgnoreListPreferences::PxRemovalMethod");
}

bool PxPreferences::save(QString *error)
{
    SaveFailure failure;
    const bool saved = writeChecked(failure);
    if (!saved) {
        const QString detail = failure.code != 0 ? errnoText(failure.code) : failure.detail;
        splog_d(QStringLiteral("[PxPreferences]: writing %1 failed: %2").arg(settingsFile, detail));
    }
    if (error) {
        if (saved)
            error->clear();
        else if (failure.code != 0)
            *error = writeErrorText(failure.code);
        else
            *error = failure.notRegular ? tr("it is not a regular file") : tr("the file was not written completely");
    }
    return saved;
}

bool PxPreferences::writeChecked(SaveFailure &failure)
{
    // The text is composed by QSettings in a scratch copy and checked there (composeSettings); then our own
    // writer puts it in place, so a failure on the settings' volume is known by the system's own reason. Any
    // failure leaves the file as it was.
    registerTypes();
    QByteArray previous;
    if (QFileInfo::exists(settingsFile)) {
        const RegularFile old(settingsFile);
        if (!old.isOpen() || !old.readAll(previous, maxSettingsBytes)) {
            failure.notRegular = old.isNotRegular();
            failure.code = failure.notRegular ? 0 : old.error();
            failure.detail = old.errorText();
            return false;
        }
    }
    QByteArray bytes;
    if (!composeSettings(previous, bytes, failure))
        return false;
    if (!writeFileChecked(settingsFile, bytes, &failure.code)) {
        failure.detail = QStringLiteral("the file on disk is not as long as what was written");
        return false;
    }
    return true;
}

namespace
{
// Where the settings are composed before they are written: the user's private runtime folder (memory on
// most systems), so that only our own writer writes on the settings' volume; else beside the file. Never a
// folder other users can read, such as /dev/shm: the file names the user's folders.
QString scratchFolder(const QString &settingsFolder)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat info = {};
    if (!runtime.startsWith('/') || ::stat(runtime.constData(), &info) != 0 || !S_ISDIR(info.st_mode)
        || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0 || ::access(runtime.constData(), W_OK) != 0)
        return settingsFolder;
    return QFile::decodeName(runtime);
}

// A scratch file holding bytes; its path, or an empty one with *error set.
QString scratchCopy(const QString &folder, const QByteArray &bytes, int *error)
{
    RegularFile scratch;
    if (!scratch.createTemporary(folder, QStringLiteral(".lokvista-preferences."))) {
        *error = scratch.error();
        return QString();
    }
    if (!scratch.writeAll(bytes) || !scratch.close()) {
        *error = scratch.error();
        QFile::remove(scratch.path());
        return QString();
    }
    return scratch.path();
}

// QSettings parses a group only when it is first asked for: every key is asked for.
bool parsesAsSettings(const QString &path)
{
    const QSettings settings(path, QSettings::IniFormat);
    settings.allKeys();
    return settings.status() == QSettings::NoError;
}
} // namespace

bool PxPreferences::composeSettings(const QByteArray &previous, QByteArray &bytes, SaveFailure &failure)
{
    const QString folder = scratchFolder(QFileInfo(settingsFile).absolutePath());
    // Keys of other programs' versions stay, as when QSettings writes the file itself; a file that does not
    // parse would make QSettings refuse every save, so it is replaced by the values in use.
    QString written = scratchCopy(folder, previous, &failure.code);
    if (!written.isEmpty() && !previous.isEmpty() && !parsesAsSettings(written)) {
        splog_d(QStringLiteral("[PxPreferences]: %1 cannot be read as settings: it is replaced by the settings in use")
                    .arg(settingsFile));
        QFile::remove(written);
        written = scratchCopy(folder, QByteArray(), &failure.code);
    }
    if (written.isEmpty()) {
        failure.detail = QStringLiteral("no scratch copy can be made in %1").arg(folder);
        return false;
    }
    // Read back under a name no QSettings has seen: under the one it wrote, its cache answers for the disk.
    const QString checked = written + QStringLiteral(".check");
    const auto removeScratch = qScopeGuard([&] {
        QFile::remove(written);
        QFile::remove(checked);
    });
    QHash<QString, QVariant> meant;
    QStringList mapKeys;
    {
        QSettings settings(written, QSettings::IniFormat);
        saveObject(settings, QStringLiteral("Common"), ignoreListPreferences, &meant, &mapKeys);
        saveObject(settings, QStringLiteral("Duplicate_files"), selectionPreferences, &meant, &mapKeys);
        saveObject(settings, QStringLiteral("Similar_images"), generalPreferences, &meant, &mapKeys);
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            failure.detail = QStringLiteral("QSettings could not write its copy in %1 (status %2)")
                                 .arg(folder)
                                 .arg(int(settings.status()));
            return false;
        }
    }
    if (!QFile::rename(written, checked)) {
        failure.detail = QStringLiteral("the copy in %1 cannot be renamed").arg(folder);
        return false;
    }
    failure.detail = mismatchIn(checked, meant, mapKeys);
    if (!failure.detail.isEmpty())
        return false;
    const RegularFile result(checked);
    if (!result.isOpen() || !result.readAll(bytes, maxSettingsBytes)) {
        failure.code = result.error();
        failure.detail = QStringLiteral("the copy cannot be read");
        return false;
    }
    return true;
}

void PxPreferences::load()
{
    // A path that is no regular file is never opened by QSettings: a FIFO would block the start.
    if (m_refused)
        return;
    registerTypes();
    QSettings settings(settingsFile, QSettings::IniFormat);
    loadObject(settings, QStringLiteral("Common"), ignoreListPreferences);
    loadObject(settings, QStringLiteral("Duplicate_files"), selectionPreferences);
    loadObject(settings, QStringLiteral("Similar_images"), generalPreferences);
}

void PxPreferences::setSimilarPreferences(const PxGenernalPreferences &other)
{
    *generalPreferences = other;
}

void PxPreferences::saveObject(QSettings &settings, const QString &group, const QObject *object,
    QHash<QString, QVariant> *meant, QStringList *mapKeys)
{
    const auto store = [&](const QString &key, const QVariant &value) {
        settings.setValue(key, value);
        if (meant)
            meant->insert(settings.group() + QLatin1Char('/') + key, value);
    };
    const QMetaObject *meta = object->metaObject();
    bool hasMap = false;
    PxPriorityMap map;
    settings.beginGroup(group);
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QString name = QString::fromLatin1(property.name());
        const QVariant value = property.read(object);
        if (isListProperty(name)) {
            store(name, value.toStringList());
        } else if (name == mapPriorityName) {
            hasMap = true;
            map = value.value<PxPriorityMap>();
        } else if (value.isValid()) {
            store(name, value);
        }
    }
    settings.endGroup();

    if (!hasMap)
        return;
    // Priority -> folder, as stored files have it; equal priorities leave the later folder.
    settings.remove(mapGroup);
    if (map.isEmpty())
        return;
    settings.beginGroup(mapGroup);
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        store(QString::number(it.value()), it.key());
        if (mapKeys && !mapKeys->contains(QString::number(it.value())))
            mapKeys->append(QString::number(it.value()));
    }
    settings.endGroup();
}

void PxPreferences::loadObject(QSettings &settings, const QString &group, QObject *object)
{
    const QMetaObject *meta = object->metaObject();
    settings.beginGroup(group);
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QString name = QString::fromLatin1(property.name());
        if (isListProperty(name)) {
            property.write(object, settings.value(name).toStringList());
        } else if (name == mapPriorityName) {
            continue;
        } else if (settings.contains(name)) {
            QVariant value = settings.value(name);
            if (property.metaType().id() == QMetaType::Int) {
                // A hand-edited text that is no number keeps the default: read as 0, a similarity
                // threshold would make every picture similar to every other.
                bool ok = false;
                value = value.toInt(&ok);
                if (!ok) {
                    splog_d(QStringLiteral("[PxPreferences]: %1/%2 is not a whole number, the default is kept.")
                                .arg(group, name));
                    continue;
                }
            }
            property.write(object, value);
        }
    }
    settings.endGroup();

    if (group != QLatin1String("Duplicate_files"))
        return;
    PxPriorityMap map;
    settings.beginGroup(mapGroup);
    const QStringList keys = settings.childKeys();
    for (const QString &key : keys)
        map.insert(settings.value(key).toString(), key.toInt());
    settings.endGroup();
    object->setProperty("mapPriority", QVariant::fromValue(map));
}
