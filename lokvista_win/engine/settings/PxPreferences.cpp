/*
 * Holds the program's three preference objects and carries their values between memory, an INI
 * file and JSON blocks. Creating the shared PxPreferences builds the objects, settles the path of
 * the file and then loads it; destroying it saves before the objects go. saveObject and loadObject
 * walk Qt's properties, so a property's name is its key in the file; the priority map alone takes
 * a path of its own, into a separate group and turned round. toJson() and the assignment operators
 * list their fields by hand, so a new property does not reach them by itself.
 */
#include "PxPreferences.h"

#include "CheckedSave.h"
#include "ConfigKeys.h"
#include "ErrnoText.h"
#include "PxPreferences_p.h"
#include "SharedConstants.h"
#include "SharedHelpers.h"
#include "TLogger.h"
#include "WholeFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QMetaProperty>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QVector>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using PxPreferencesFile::mapGroup;

namespace
{
// saveObject and loadObject compare property names with this one to pull the map out of the
// ordinary key and value path.
const QString mapPriorityName = QStringLiteral("mapPriority");

// These properties go through toStringList() both ways, because QSettings hands a list of one
// entry back from an INI file as a plain string.
bool isListProperty(const QString &name)
{
    return name == QLatin1String("IgnorePathFile") || name == QLatin1String("IgnoreFileType")
        || name == QLatin1String("OnlyFileType");
}

QJsonArray toJsonArray(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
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

// The folder must equal the stored key exactly, letter case included. value() adds nothing for a
// missing folder, and its 0 looks the same as a stored priority of 0.
int PxSelectionPreferences::priorityOf(const QString &folder) const
{
    return mapPriority.value(folder, 0);
}

// The map is keyed by folder, so finding a priority means going through the values.
bool PxSelectionPreferences::isPriorityUsed(int priority) const
{
    return std::any_of(mapPriority.cbegin(), mapPriority.cend(), [priority](qint32 p) { return p == priority; });
}

int PxSelectionPreferences::nextPriority() const
{
    // Starting from 0 keeps negative priorities out of the count: an empty map or one holding just
    // -5 gives 1, while priorities 2 and 7 give 8.
    qint32 largest = 0;
    for (qint32 priority : mapPriority)
        largest = std::max(largest, priority);
    // No larger priority exists; the settings page treats 0 as "none left".
    if (largest == std::numeric_limits<qint32>::max()) {
        // Adding one to this value would overflow a signed integer, which is undefined in C++, so
        // the method leaves before the sum.
        splog_d(QStringLiteral("[PxPreferences]: no priority above %1 left").arg(largest));
        return 0;
    }
    return largest + 1;
}

QJsonObject PxSelectionPreferences::toJson() const
{
    QJsonObject priorities;
    // The folder is the key here, so two folders of equal priority both stay; in the settings file
    // the number is the key and just one of them would.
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

// QObject cannot be copied, so the base starts afresh without a parent and whoever makes the copy
// owns it. The fields get their defaults first and are then assigned.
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
    // The thresholds go out as the floats they are, not through the whole-number properties: 55.5
    // is 55.5 here but 55 in the settings file.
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
    // Sets ThreadCount from the machine, so a new object does not stay at the 2 of the field's
    // initializer.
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
    // idealThreadCount() gives 1 on a single core or when the count cannot be found, so the result
    // is at least 2: 8 cores give 8, 1 core gives 2.
    ThreadCount = std::max(QThread::idealThreadCount(), 2);
}

void PxIgnoreListPreferences::appendIgnorePaths(const QStringList &paths)
{
    IgnorePathFile.append(paths);
}

QJsonObject PxIgnoreListPreferences::toJson() const
{
    QJsonObject block;
    // QJsonValue has no constructor for unsigned 64-bit numbers; without the cast the call would
    // be ambiguous.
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
    static std::mutex mutex;
    // The lock covers the creation, constructor and loading included. std::mutex is not recursive,
    // so nothing the constructor runs may call instance(). Use of the returned object is not
    // covered.
    const std::lock_guard<std::mutex> locker(mutex);
    if (!m_instance)
        m_instance = new PxPreferences();
    return m_instance;
}

PxPreferences::PxPreferences()
    : generalPreferences(new PxGenernalPreferences())
    , ignoreListPreferences(new PxIgnoreListPreferences())
    , selectionPreferences(new PxSelectionPreferences())
{
    // Must come before load(), which reads settingsFile and m_refused. The three objects already
    // exist by then, holding the defaults that loading overwrites.
    locateSettingsFile();
    load();
}

PxPreferences::~PxPreferences()
{
    // The values to be written live in the three objects, so this has to run before they are
    // deleted. No error pointer is passed: a failure cannot be reported to a caller here.
    save();
    qDebug("~PxPreferences()");
    // The three were created without a QObject parent, so nothing else deletes them.
    delete generalPreferences;
    delete ignoreListPreferences;
    delete selectionPreferences;
    if (m_instance == this)
        m_instance = nullptr;
}

void PxPreferences::locateSettingsFile()
{
    // The three-argument arg() fills the places in one pass, so a "%2" inside the folder's own
    // name is not taken for a place to fill.
    const QString folder
        = QStringLiteral("%1/%2/%3/")
              .arg(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), appBrand, appDisplayName);
    // The result of mkpath is not looked at: if the folder is still missing, the open below fails
    // too and the fallback is tried.
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    settingsFile = folder + QStringLiteral("preferences.cfg");

    // The system calls need the name as the file system's bytes; the variable keeps them alive for
    // both stat and open.
    const QByteArray path = QFile::encodeName(settingsFile);
    struct stat st;
    // stat follows links, so a link to a regular file counts as regular. A link that leads nowhere
    // fails here and is met again by the open below.
    if (::stat(path.constData(), &st) == 0) {
        // Anything but a regular file (a FIFO, a device, a socket, a folder) is never opened: it is left as it
        // is, and the program runs on the defaults.
        if (!S_ISREG(st.st_mode)) {
            // load() returns at once when this is set, so the objects keep the defaults they were
            // built with.
            m_refused = true;
            splog_d(QStringLiteral("[PxPreferences]: %1 is no regular file (a FIFO, a device, a socket or a folder): "
                                   "it is left as it is, and the defaults are used")
                        .arg(settingsFile));
        } else if (const int refused = wholefile::checkTarget(path.toStdString(), CheckedSave::links)) {
            // The user's own choice, or an administrator's: the file is read and used, and no save replaces it.
            splog_d(QStringLiteral("[PxPreferences]: %1 is not for saves (%2): its settings are used, and saves leave "
                                   "it as it is")
                        .arg(settingsFile, errnoText(refused)));
        }
        return;
    }
    // Only a file that is not there and cannot be made sends the settings to another disk. Made new, the file
    // is private to its user (it names their folders); O_EXCL opens nothing that took the name meanwhile.
    const int fd
        = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    // EEXIST means the name is taken after all, by something made since the stat or by a link that
    // leads nowhere; the path is then kept and no other disk is tried.
    if (fd >= 0 || errno == EEXIST) {
        // The open served only to prove the file can be made. It stays behind empty, and loading
        // it finds no keys.
        if (fd >= 0)
            ::close(fd);
        return;
    }
    // Goes in as the path that failed and comes back as a folder without a closing slash. Working
    // on a copy keeps settingsFile intact for the log when no folder is found.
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
    // Registered under the written-out template name, not the alias.
    qRegisterMetaType<PxPriorityMap>("QMap<QString, qint32>");
    qRegisterMetaType<PxSelectionPreferences::PxScanMethod>("PxSelectionPreferences::PxScanMethod");
    qRegisterMetaType<PxSelectionPreferences::PxSelectionHint>("PxSelectionPreferences::PxSelectionHint");
    qRegisterMetaType<PxSelectionPreferences::PxAlgorithmsHint>("PxSelectionPreferences::PxAlgorithmsHint");
    qRegisterMetaType<PxGenernalPreferences::PxScanPriority>("PxGenernalPreferences::PxScanPriority");
    qRegisterMetaType<PxIgnoreListPreferences::PxRemovalMethod>("PxIgnoreListPreferences::PxRemovalMethod");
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

// Copies into the existing object, so pointers to generalPreferences stay valid. Nothing is
// written to disk here.
void PxPreferences::setSimilarPreferences(const PxGenernalPreferences &other)
{
    *generalPreferences = other;
}

void PxPreferences::saveObject(QSettings &settings, const QString &group, const QObject *object,
    QHash<QString, QVariant> *meant, QStringList *mapKeys)
{
    // Works inside an open group: settings.group() gives the prefix, so ThreadCount in "Common" is
    // noted in meant as "Common/ThreadCount".
    const auto store = [&](const QString &key, const QVariant &value) {
        settings.setValue(key, value);
        if (meant)
            meant->insert(settings.group() + QLatin1Char('/') + key, value);
    };
    // The count includes inherited properties, so QObject's own objectName is stored as well.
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
            // Set aside until the group is closed: QSettings nests groups, and written now the map
            // would land inside this object's group instead of at the top level.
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
    // The old entries are already removed at this point, so a map that was emptied does not return
    // with the next load.
    if (map.isEmpty())
        return;
    settings.beginGroup(mapGroup);
    // QMap runs in folder order: with /a and /b both at 3, key "3" is written twice and ends as
    // /b, in the file and in meant alike.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        store(QString::number(it.value()), it.key());
        // Equal priorities share one key, which must be listed once.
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
            // There is no contains() check as for the other properties: a missing key makes the
            // list empty instead of leaving it as it was.
            property.write(object, settings.value(name).toStringList());
        } else if (name == mapPriorityName) {
            continue;
        } else if (settings.contains(name)) {
            QVariant value = settings.value(name);
            // Just plain int properties are checked here; enums, bools and the 64-bit sizes are
            // left to property.write() to convert.
            if (property.metaType().id() == QMetaType::Int) {
                // A hand-edited text that is no number keeps the default: read as 0, a similarity
                // threshold would make every picture similar to every other.
                bool ok = false;
                // "70" becomes 70 and is written; "abc" fails, and a SimilarityValue of 55 stays
                // 55.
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

    // Must match the group name load() passes for the selection object, the one object with a
    // priority map.
    if (group != QLatin1String("Duplicate_files"))
        return;
    PxPriorityMap map;
    settings.beginGroup(mapGroup);
    const QStringList keys = settings.childKeys();
    // Turns the stored pairs round again: key "3" with value /b becomes /b at 3. A key that is no
    // number reads as 0, and a folder named under two keys keeps the one read last.
    for (const QString &key : keys)
        map.insert(settings.value(key).toString(), key.toInt());
    settings.endGroup();
    // The object is known here only as a QObject, so the map is set by property name. It replaces
    // the whole map, with an empty one when the group has no keys.
    object->setProperty("mapPriority", QVariant::fromValue(map));
}
