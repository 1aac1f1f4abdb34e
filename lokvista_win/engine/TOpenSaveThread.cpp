#include "TOpenSaveThread.h"

#include "CheckedSave.h"
#include "GroupEntry.h"
#include "GroupRules.h"
#include "ProjectRules.h"
#include "RegularFile.h"
#include "SharedConstants.h"
#include "SharedHelpers.h"
#include "TFileData.h"
#include "TLogger.h"
#include "TsanAnnotations.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <exception>
#include <utility>

namespace
{

// A project names everything a scan found: even a very large one stays far below this.
constexpr qint64 maxProjectBytes = 1LL << 30;

struct OpenedItem {
    QString text; // as stored, with any similar-image suffix
    QString path;
    QString identity; // the canonical path: one file has one, however its entry is spelled
    bool isDir = false;
    qint64 size = 0;
    bool selected = false;
};

} // namespace

bool TOpenSaveThread::isAcceptablePath(const QString &path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || path.contains(QChar(0)))
        return false;
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

void TOpenSaveThread::reportOpened(int falg, int files, qint64 size)
{
    tsan::release(this); // what the job wrote is read on the controller's thread, after the queued signal
    emit openProjectComplated(falg, files, size);
}

void TOpenSaveThread::reportSaved(int falg)
{
    tsan::release(this);
    emit saveComplated(falg);
}

bool TOpenSaveThread::openProject(QString filepath)
{
    splog_d(QStringLiteral("Begin open project"));
    // start() on a thread still running does nothing; a job that has reported is about to end.
    wait();
    tsan::acquire(this);
    openMode = true;
    saveMode = false;
    openPath = filepath;
    openedFiles = 0;
    openedSize = 0;
    cancelRequested = false;
    // A FIFO or device named like a project would block the reader or never end: only a regular file opens.
    if (!RegularFile(filepath).isOpen()) {
        splog_d(QStringLiteral("Failed to openProject! file=%1").arg(filepath));
        return false;
    }
    start(QThread::InheritPriority);
    return true;
}

bool TOpenSaveThread::saveProject(QString filepath, qlonglong count, QString time)
{
    wait();
    tsan::acquire(this);
    saveMode = true;
    openMode = false;
    savePath = filepath;
    fileCount = count;
    scanTime = time;
    start(QThread::InheritPriority);
    return true;
}

void TOpenSaveThread::run()
{
    try {
        if (openMode) {
            splog_d(QStringLiteral("run()"));
            openDocument();
        } else if (saveMode) {
            saveDocument();
        }
    } catch (const std::exception &e) {
        splog_d(QStringLiteral("[TOpenSaveThread]: std::exception: [%1].").arg(QString::fromUtf8(e.what())));
        if (openMode)
            reportOpened(0, 0, 0);
        else
            reportSaved(0);
    } catch (...) {
        splog_d(QStringLiteral("[TOpenSaveThread]: Unknown exception."));
        if (openMode)
            reportOpened(0, 0, 0);
        else
            reportSaved(0);
    }
}

void TOpenSaveThread::saveDocument()
{
    // QSaveFile writes beside the target and renames only after every byte is on disk (checked before the
    // commit), so a failed save leaves the previous project as it was.
    QSaveFile file(savePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qDebug() << "Failed to WriteOnly.";
        splog_d(QStringLiteral("Failed to WriteOnly! file=%1").arg(savePath));
        reportSaved(0);
        return;
    }
    QXmlStreamWriter writer(&file);
    writer.setAutoFormatting(true);
    writer.writeStartDocument(QStringLiteral("1.0"));
    writer.writeStartElement(projectRootName);
    writer.writeAttribute(QStringLiteral("fileCount"), QString::number(fileCount));
    writer.writeAttribute(QStringLiteral("scanTime"), scanTime);
    writer.writeAttribute(QStringLiteral("version"), appVersion);
    writeGroups(writer);
    writer.writeEndElement();
    writer.writeEndDocument();

    QString error = file.errorString();
    if (writer.hasError())
        file.cancelWriting();
    if (writer.hasError() || !commitChecked(file, &error)) {
        qDebug() << "Failed to write project." << error;
        splog_d(QStringLiteral("Failed to write project! file=%1, error=%2").arg(savePath, error));
        reportSaved(0);
        return;
    }
    reportSaved(1);
}

void TOpenSaveThread::writeGroups(QXmlStreamWriter &writer)
{
    // One copy under one lock: the groups and their selection as they stood together.
    const GroupTables tables = TFileData::instance()->snapshot();
    const QHash<QString, QStringList> folders = GroupRules::folderPaths(tables.dirGroups);
    writer.writeStartElement(QStringLiteral("groups"));
    const auto writeGroup = [&](const QString &key, const QStringList &entries) {
        writer.writeStartElement(QStringLiteral("GroupItem"));
        writer.writeAttribute(QStringLiteral("GroupType"), QStringLiteral("0"));
        writer.writeAttribute(QStringLiteral("GroupFlag"), QStringLiteral("0"));
        writer.writeAttribute(QStringLiteral("key"), key);
        const QStringList selected = tables.selection.value(key);
        for (const QString &entry : entries) {
            writer.writeStartElement(QStringLiteral("Item"));
            // A file really named like a similar-image entry is itself, not the file its stripped name points at.
            const bool isSelected = selected.contains(GroupEntry::resolve(entry));
            writer.writeAttribute(QStringLiteral("selected"), isSelected ? QStringLiteral("1") : QStringLiteral("0"));
            writer.writeCharacters(entry);
            writer.writeEndElement();
        }
        writer.writeEndElement();
    };
    for (auto it = tables.fileGroups.cbegin(); it != tables.fileGroups.cend(); ++it)
        writeGroup(it.key(), it.value());
    for (auto it = tables.dirGroups.cbegin(); it != tables.dirGroups.cend(); ++it)
        writeGroup(it.key(), folders.value(it.key()));
    writer.writeEndElement();
}

bool TOpenSaveThread::openDocument()
{
    RegularFile file(openPath);
    const qint64 total = file.isOpen() ? file.size() : -1;
    if (!file.isOpen() || total < 0 || total > maxProjectBytes) {
        qDebug() << "Failed to open XML file." << file.errorText();
        splog_d(QStringLiteral("Failed to open project file! file=%1").arg(openPath));
        reportOpened(0, 0, 0);
        return false;
    }
    splog_d(QStringLiteral("file.open success."));

    usedKeys.clear();
    placedPaths.clear();
    opened = GroupTables {};
    openedKeys.clear();
    QString reason;
    const ReadOutcome outcome = readStream(file, total, &reason);
    file.close();
    if (outcome == ReadOutcome::Read) {
        // Opening only adds: the keys read take their place in the store, every other key stays as it was.
        TFileData::instance()->replaceGroups(opened, openedKeys);
    }
    usedKeys.clear();
    placedPaths.clear();
    opened = GroupTables {};
    openedKeys.clear();

    switch (outcome) {
    case ReadOutcome::Read:
        reportOpened(1, int(openedFiles), openedSize);
        return true;
    case ReadOutcome::Cancelled:
        // Whoever cancelled has given up on the project: no report, the store untouched.
        splog_d(QStringLiteral("[TOpenSaveThread]: opening cancelled. file=%1").arg(openPath));
        return false;
    case ReadOutcome::NotAProject:
        qDebug() << "Failed to open Project.";
        splog_d(QStringLiteral("Failed to open Project! file=%1").arg(openPath));
        break;
    case ReadOutcome::Refused:
        qDebug() << "Failed to parse XML content." << reason;
        splog_d(QStringLiteral("Failed to parse XML content! file=%1, reason=%2").arg(openPath, reason));
        break;
    }
    openedFiles = 0;
    openedSize = 0;
    reportOpened(0, 0, 0);
    return false;
}

TOpenSaveThread::ReadOutcome TOpenSaveThread::readStream(const RegularFile &file, qint64 total, QString *reason)
{
    // The file is fed to the reader a chunk at a time and each group is judged as soon as its end is read,
    // so memory holds one chunk and one group besides what is kept; time is linear in the file. A token
    // the reader cannot finish within a bounded number of bytes is refused: it would hold the bytes, and
    // the reader checks each attribute against every earlier one of its element.
    constexpr qint64 chunkBytes = 64 * 1024;
    QXmlStreamReader reader;
    std::vector<char> buffer(chunkBytes);
    qint64 offset = 0;
    qint64 sinceToken = 0;
    bool allFed = false;
    bool rootSeen = false;
    int depth = 0;
    int groupsDepth = 0; // of the first "groups" element while inside it, else 0
    bool groupsDone = false;
    bool inGroup = false; // a "GroupItem" just inside "groups", whose items are read
    bool inItem = false;
    QString key;
    QString text;
    QString itemSelected;
    QStringList texts;
    QStringList selected;
    QStringList emptyGroupKeys; // "GroupItem" elements one level deeper: judged once their parent ends
    int lastPermille = -1;
    const auto refuse = [reason](const QString &why) {
        *reason = why;
        return ReadOutcome::Refused;
    };

    while (true) {
        if (cancelRequested.load(std::memory_order_relaxed))
            return ReadOutcome::Cancelled;
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::Invalid) {
            if (reader.error() != QXmlStreamReader::PrematureEndOfDocumentError || allFed)
                return refuse(reader.errorString());
            if (!rootSeen && offset >= rootWindowBytes)
                return refuse(QStringLiteral("no root element within the first %1 bytes").arg(rootWindowBytes));
            if (sinceToken > maxTokenBytes)
                return refuse(QStringLiteral("a token longer than %1 bytes").arg(maxTokenBytes));
            const qint64 got = file.readAt(buffer.data(), chunkBytes, offset);
            if (got < 0)
                return refuse(file.errorText());
            if (got == 0 || offset + got > maxProjectBytes) {
                allFed = true;
                if (got == 0)
                    continue;
                return refuse(QStringLiteral("the file grew past %1 bytes").arg(maxProjectBytes));
            }
            reader.addData(QByteArray(buffer.data(), int(got)));
            offset += got;
            sinceToken += got;
            const int permille = total > 0 ? int(std::min<qint64>(1000, offset * 1000 / total)) : 1000;
            if (permille != lastPermille) {
                lastPermille = permille;
                emit openProjectProcess(double(permille), 1000.0);
            }
            continue;
        }
        sinceToken = 0;
        switch (token) {
        case QXmlStreamReader::DTD:
            return refuse(QStringLiteral("document type declaration"));
        case QXmlStreamReader::EntityReference:
            return refuse(QStringLiteral("entity reference"));
        case QXmlStreamReader::StartElement: {
            if (++depth > maxElementDepth)
                return refuse(QStringLiteral("elements nested deeper than %1").arg(maxElementDepth));
            const QStringView name = reader.name();
            if (depth == 1) {
                rootSeen = true;
                qDebug() << "Root element name:" << name;
                if (name != projectRootName)
                    return ReadOutcome::NotAProject;
                const QXmlStreamAttributes attributes = reader.attributes();
                fileCount = attributes.hasAttribute(QStringLiteral("fileCount"))
                    ? attributes.value(QStringLiteral("fileCount")).toInt(nullptr, 10)
                    : 0;
                scanTime = attributes.hasAttribute(QStringLiteral("scanTime"))
                    ? attributes.value(QStringLiteral("scanTime")).toString()
                    : QStringLiteral("00:00:00");
            } else if (groupsDepth == 0) {
                if (!groupsDone && name == QLatin1String("groups"))
                    groupsDepth = depth;
            } else if (name == QLatin1String("GroupItem")) {
                const QString groupKey = reader.attributes().value(QStringLiteral("key")).toString();
                if (depth == groupsDepth + 1) {
                    inGroup = true;
                    key = groupKey;
                    texts.clear();
                    selected.clear();
                } else {
                    emptyGroupKeys.append(groupKey);
                }
            } else if (inGroup && depth == groupsDepth + 2 && name == QLatin1String("Item")) {
                inItem = true;
                text.clear();
                const QXmlStreamAttributes attributes = reader.attributes();
                itemSelected = attributes.hasAttribute(QStringLiteral("selected"))
                    ? attributes.value(QStringLiteral("selected")).toString()
                    : QStringLiteral("0");
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (inItem)
                text += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            if (inItem && depth == groupsDepth + 2) {
                inItem = false;
                texts.append(text);
                selected.append(itemSelected);
            } else if (depth == groupsDepth + 1 && groupsDepth > 0) {
                if (inGroup) {
                    inGroup = false;
                    readGroup(key, texts, selected);
                    if (cancelRequested.load(std::memory_order_relaxed))
                        return ReadOutcome::Cancelled;
                }
                for (const QString &emptyKey : std::as_const(emptyGroupKeys))
                    readGroup(emptyKey, {}, {});
                emptyGroupKeys.clear();
            } else if (depth == groupsDepth && groupsDepth > 0) {
                groupsDepth = 0;
                groupsDone = true;
                for (const QString &emptyKey : std::as_const(emptyGroupKeys))
                    readGroup(emptyKey, {}, {});
                emptyGroupKeys.clear();
            }
            --depth;
            break;
        case QXmlStreamReader::EndDocument:
            return ReadOutcome::Read;
        default:
            break;
        }
    }
}

void TOpenSaveThread::readGroup(const QString &key, const QStringList &texts, const QStringList &selected)
{
    // A folder group is judged by its last existing item, as it was saved.
    bool folderGroup = false;
    for (int i = texts.size() - 1; i >= 0; --i) {
        const QString path = GroupEntry::resolve(texts.at(i));
        const QFileInfo info(path);
        if (isAcceptablePath(path) && info.exists()) {
            folderGroup = info.isDir();
            break;
        }
    }
    if (folderGroup)
        readFolderGroup(texts, selected);
    else
        readFileGroup(key, texts, selected);
}

void TOpenSaveThread::readFileGroup(const QString &key, const QStringList &texts, const QStringList &selected)
{
    // A second group under a key would be appended to the first, and both selections kept together.
    if (usedKeys.contains(key)) {
        splog_d(QStringLiteral("[TOpenSaveThread]: group key used twice, later group skipped: %1").arg(key));
        return;
    }
    usedKeys.insert(key);

    QList<OpenedItem> items;
    QSet<QString> seen;
    // An entry left unselected when saving was a kept copy; if one goes, the selection may cover the rest.
    bool keptDropped = false;
    for (int i = 0; i < texts.size(); ++i) {
        // Each entry asks the disk: a group of many entries must not hold up a cancel.
        if (cancelRequested.load(std::memory_order_relaxed))
            return;
        OpenedItem item;
        item.text = texts.at(i);
        item.path = GroupEntry::resolve(item.text);
        item.selected = selected.at(i) == QLatin1String("1");
        // A path standing twice would let one file be both the kept copy and a selected one.
        bool usable = isAcceptablePath(item.path);
        if (usable) {
            // Links and doubled slashes give one file several spellings; a removal of any takes the file.
            const QFileInfo info(item.path);
            item.identity = info.canonicalFilePath();
            usable = !item.identity.isEmpty() && !info.isDir() && !seen.contains(item.identity)
                && !placedPaths.contains(item.identity);
            item.size = usable ? info.size() : 0;
        }
        if (!usable) {
            keptDropped = keptDropped || !item.selected;
            continue;
        }
        seen.insert(item.identity);
        items.append(item);
    }

    // A plain entry whose size differs from the other copies' changed since saving and is no copy any more.
    QList<qint64> plainSizes;
    for (const OpenedItem &item : std::as_const(items)) {
        if (item.text == item.path)
            plainSizes.append(item.size);
    }
    const QList<bool> plainKept = ProjectRules::plainEntriesKept(plainSizes);
    if (plainKept.count(false) > 0) {
        QList<OpenedItem> kept;
        int plainIndex = 0;
        for (const OpenedItem &item : std::as_const(items)) {
            if (item.text == item.path && !plainKept.at(plainIndex++)) {
                keptDropped = keptDropped || !item.selected;
                continue;
            }
            kept.append(item);
        }
        items = kept;
    }

    if (items.size() < 2) {
        if (items.size() == 1) {
            opened.selection.insert(key, QStringList());
            openedKeys.append(key);
        }
        return;
    }

    QStringList list;
    QStringList plainEntries;
    QStringList selectedPaths;
    for (const OpenedItem &item : std::as_const(items)) {
        list.append(item.text);
        if (item.text == item.path)
            plainEntries.append(item.text);
        if (item.selected)
            selectedPaths.append(item.path);
    }
    // A selection that would remove the content altogether comes back empty: the user chooses again.
    const bool restoreSelection = ProjectRules::restoresFileSelection(list, plainEntries, selectedPaths, keptDropped);
    if (!restoreSelection && !selectedPaths.isEmpty())
        splog_d(QStringLiteral("[TOpenSaveThread]: selection of group %1 not restored: it takes every copy").arg(key));

    for (const OpenedItem &item : std::as_const(items)) {
        placedPaths.insert(item.identity);
        openedFiles += 1;
        openedSize += item.size;
    }
    opened.fileGroups.insert(key, list);
    if (restoreSelection && !selectedPaths.isEmpty())
        opened.selection.insert(key, GroupRules::eachPathOnce(selectedPaths));
    openedKeys.append(key);
}

void TOpenSaveThread::readFolderGroup(const QStringList &folders, const QStringList &selected)
{
    // Folders are regrouped by what they hold now: only folders with the same count and size of files can
    // still be copies of each other, so each such bucket is a group of its own.
    QList<std::pair<std::pair<int, qint64>, QList<DirGroupEntry>>> buckets;
    QSet<QString> seen;
    QStringList selectedFolders;
    QHash<QString, QString> identities; // folder path -> canonical path
    for (int i = 0; i < folders.size(); ++i) {
        if (cancelRequested.load(std::memory_order_relaxed))
            return;
        const QString &path = folders.at(i);
        if (selected.at(i) == QLatin1String("1"))
            selectedFolders.append(path);
        if (!isAcceptablePath(path))
            continue;
        const QFileInfo info(path);
        const QString identity = info.canonicalFilePath();
        if (identity.isEmpty() || !info.isDir() || seen.contains(identity) || placedPaths.contains(identity))
            continue;
        seen.insert(identity);
        identities.insert(path, identity);
        qint64 size = 0;
        int count = 0;
        folderEntryStats(path, &size, &count);
        // Without files of its own a folder matches any other such folder, whatever lies below it.
        if (count == 0)
            continue;
        const std::pair<int, qint64> measure(count, size);
        auto it = std::find_if(buckets.begin(), buckets.end(), [&](const auto &b) { return b.first == measure; });
        if (it == buckets.end()) {
            buckets.append({ measure, {} });
            it = buckets.end() - 1;
        }
        it->second.append(DirGroupEntry { path, count, size });
    }

    for (const auto &bucket : std::as_const(buckets)) {
        if (bucket.second.size() < 2)
            continue;
        const QString key = md5HexUpper(bucket.second.first().path);
        if (usedKeys.contains(key))
            continue;
        usedKeys.insert(key);
        // A bucket whose folders are all selected would be removed whole: it comes back unselected.
        QStringList paths;
        for (const DirGroupEntry &entry : bucket.second)
            paths.append(entry.path);
        const bool restoreSelection = ProjectRules::restoresFolderSelection(paths, selectedFolders);
        if (!restoreSelection)
            splog_d(
                QStringLiteral("[TOpenSaveThread]: selection of group %1 not restored: it takes every copy").arg(key));
        QStringList chosen;
        for (const DirGroupEntry &entry : bucket.second) {
            placedPaths.insert(identities.value(entry.path));
            openedFiles += entry.fileCount;
            openedSize += entry.totalSize;
            if (restoreSelection && selectedFolders.contains(entry.path))
                chosen.append(entry.path);
        }
        opened.dirGroups.insert(key, bucket.second);
        if (!chosen.isEmpty())
            opened.selection.insert(key, chosen);
        openedKeys.append(key);
    }
}
