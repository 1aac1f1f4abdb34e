// The project's reader: the file streamed a chunk at a time, each group judged as its end is read, every entry
// looked at beneath "/" without following a link, and the folders it was found in recorded for the removal.
#include "TOpenSaveThread.h"

#include "Beneath.h"
#include "GroupEntry.h"
#include "IMemoryInfo.h"
#include "ProjectEntryText.h"
#include "ProjectRules.h"
#include "RegularFile.h"
#include "SharedConstants.h"
#include "SharedHelpers.h"
#include "TLogger.h"
#include "store/TFileData.h"

#include <QDebug>
#include <QFileInfo>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>

namespace
{

// A project names everything a scan found: even a very large one stays far below this.
constexpr qint64 maxProjectBytes = 1LL << 30;

} // namespace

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
    placedPaths = {};
    opened.clear();
    openedKeys.clear();
    openedRecord = std::make_shared<WalkRecord>();
    top = Fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    const FileStatus slash = FileStatus::ofDescriptor(top.get());
    if (slash.kind == FileStatus::Folder)
        openedRecord->roots.append({ QStringLiteral("/"), slash.device, slash.inode });
    QString reason;
    const ReadOutcome outcome = readStream(file, total, &reason);
    file.close();
    if (outcome == ReadOutcome::Read) {
        // The record first: no removal of these groups may run without it. Opening only adds: the keys read take
        // their place in the store, every other key stays as it was.
        publishRecord();
        TFileData::instance()->applyOpened(std::move(opened), openedKeys);
    }
    usedKeys = {};
    placedPaths = {};
    opened.clear();
    openedKeys = {};
    openedRecord.reset();
    top.reset();
    // What the reading made and let go of stays in this thread's heap, which the results window does not use.
    returnFreedMemory();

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
// Where the streamed reading of one project stands: the bytes fed so far and the element being read.
struct TOpenSaveThread::ReadState {
    QXmlStreamReader reader;
    std::vector<char> buffer;
    qint64 total = 0; // the file's size when opened, for the progress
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
    std::optional<QString> itemBytes; // the Item's percent-encoded bytes, where it has them: they stand for its text
    QStringList texts;
    QStringList selected;
    QStringList emptyGroupKeys; // "GroupItem" elements one level deeper: judged once their parent ends
    int lastPermille = -1;
};

namespace
{
constexpr qint64 chunkBytes = 64 * 1024;
} // namespace

TOpenSaveThread::ReadOutcome TOpenSaveThread::readStream(const RegularFile &file, qint64 total, QString *reason)
{
    // The file is fed to the reader a chunk at a time and each group is judged as soon as its end is read,
    // so memory holds one chunk and one group besides what is kept; time is linear in the file. A token
    // the reader cannot finish within a bounded number of bytes is refused: it would hold the bytes, and
    // the reader checks each attribute against every earlier one of its element.
    ReadState state;
    state.buffer.resize(chunkBytes);
    state.total = total;
    while (true) {
        if (cancelRequested.load(std::memory_order_relaxed))
            return ReadOutcome::Cancelled;
        const QXmlStreamReader::TokenType token = state.reader.readNext();
        if (token == QXmlStreamReader::Invalid) {
            if (const std::optional<ReadOutcome> end = feedChunk(state, file, reason))
                return *end;
            continue;
        }
        state.sinceToken = 0;
        switch (token) {
        case QXmlStreamReader::DTD:
            *reason = QStringLiteral("document type declaration");
            return ReadOutcome::Refused;
        case QXmlStreamReader::EntityReference:
            *reason = QStringLiteral("entity reference");
            return ReadOutcome::Refused;
        case QXmlStreamReader::StartElement:
            if (const std::optional<ReadOutcome> end = startElement(state, reason))
                return *end;
            break;
        case QXmlStreamReader::Characters:
            if (state.inItem)
                state.text += state.reader.text();
            break;
        case QXmlStreamReader::EndElement:
            if (!endElement(state))
                return ReadOutcome::Cancelled;
            break;
        case QXmlStreamReader::EndDocument:
            return ReadOutcome::Read;
        default:
            break;
        }
    }
}

std::optional<TOpenSaveThread::ReadOutcome> TOpenSaveThread::feedChunk(
    ReadState &state, const RegularFile &file, QString *reason)
{
    const auto refuse = [reason](const QString &why) {
        *reason = why;
        return ReadOutcome::Refused;
    };
    if (state.reader.error() != QXmlStreamReader::PrematureEndOfDocumentError || state.allFed)
        return refuse(state.reader.errorString());
    if (!state.rootSeen && state.offset >= rootWindowBytes)
        return refuse(QStringLiteral("no root element within the first %1 bytes").arg(rootWindowBytes));
    if (state.sinceToken > maxTokenBytes)
        return refuse(QStringLiteral("a token longer than %1 bytes").arg(maxTokenBytes));
    const qint64 got = file.readAt(state.buffer.data(), chunkBytes, state.offset);
    if (got < 0)
        return refuse(file.errorText());
    if (got == 0 || state.offset + got > maxProjectBytes) {
        state.allFed = true;
        if (got == 0)
            return std::nullopt;
        return refuse(QStringLiteral("the file grew past %1 bytes").arg(maxProjectBytes));
    }
    state.reader.addData(QByteArray(state.buffer.data(), int(got)));
    state.offset += got;
    state.sinceToken += got;
    const int permille = state.total > 0 ? int(std::min<qint64>(1000, state.offset * 1000 / state.total)) : 1000;
    if (permille != state.lastPermille) {
        state.lastPermille = permille;
        emit openProjectProcess(double(permille), 1000.0);
    }
    return std::nullopt;
}

std::optional<TOpenSaveThread::ReadOutcome> TOpenSaveThread::startElement(ReadState &state, QString *reason)
{
    if (++state.depth > maxElementDepth) {
        *reason = QStringLiteral("elements nested deeper than %1").arg(maxElementDepth);
        return ReadOutcome::Refused;
    }
    const QStringView name = state.reader.name();
    if (state.depth == 1) {
        state.rootSeen = true;
        qDebug() << "Root element name:" << name;
        if (name != projectRootName)
            return ReadOutcome::NotAProject;
        const QXmlStreamAttributes attributes = state.reader.attributes();
        fileCount = attributes.hasAttribute(QStringLiteral("fileCount"))
            ? attributes.value(QStringLiteral("fileCount")).toInt(nullptr, 10)
            : 0;
        scanTime = attributes.hasAttribute(QStringLiteral("scanTime"))
            ? attributes.value(QStringLiteral("scanTime")).toString()
            : QStringLiteral("00:00:00");
    } else if (state.groupsDepth == 0) {
        if (!state.groupsDone && name == QLatin1String("groups"))
            state.groupsDepth = state.depth;
    } else if (name == QLatin1String("GroupItem")) {
        const QString groupKey = state.reader.attributes().value(QStringLiteral("key")).toString();
        if (state.depth == state.groupsDepth + 1) {
            state.inGroup = true;
            state.key = groupKey;
            state.texts.clear();
            state.selected.clear();
        } else {
            state.emptyGroupKeys.append(groupKey);
        }
    } else if (state.inGroup && state.depth == state.groupsDepth + 2 && name == QLatin1String("Item")) {
        state.inItem = true;
        state.text.clear();
        const QXmlStreamAttributes attributes = state.reader.attributes();
        state.itemSelected = attributes.hasAttribute(QStringLiteral("selected"))
            ? attributes.value(QStringLiteral("selected")).toString()
            : QStringLiteral("0");
        const QLatin1String bytes(ProjectEntryText::bytesAttribute);
        state.itemBytes
            = attributes.hasAttribute(bytes) ? std::optional(attributes.value(bytes).toString()) : std::nullopt;
    }
    return std::nullopt;
}

bool TOpenSaveThread::endElement(ReadState &state)
{
    const auto readEmptyGroups = [&] {
        for (const QString &emptyKey : std::as_const(state.emptyGroupKeys))
            readGroup(emptyKey, {}, {});
        state.emptyGroupKeys.clear();
    };
    if (state.inItem && state.depth == state.groupsDepth + 2) {
        state.inItem = false;
        if (state.itemBytes) {
            // Bytes that name no file the scan could have found drop the entry, as one no longer there; the rest of
            // the project stands.
            const std::optional<QString> entry = ProjectEntryText::fromPercentEncoded(*state.itemBytes);
            if (!entry)
                splog_d(QStringLiteral("[TOpenSaveThread]: entry dropped, its bytes do not decode: %1")
                            .arg(state.itemBytes->left(200)));
            state.texts.append(entry.value_or(QString()));
        } else {
            state.texts.append(state.text);
        }
        state.selected.append(state.itemSelected);
    } else if (state.depth == state.groupsDepth + 1 && state.groupsDepth > 0) {
        if (state.inGroup) {
            state.inGroup = false;
            readGroup(state.key, state.texts, state.selected);
            if (cancelRequested.load(std::memory_order_relaxed))
                return false;
        }
        readEmptyGroups();
    } else if (state.depth == state.groupsDepth && state.groupsDepth > 0) {
        state.groupsDepth = 0;
        state.groupsDone = true;
        readEmptyGroups();
    }
    --state.depth;
    return true;
}

// One look at an entry of a project: the folder it lies in, opened beneath "/" without following a link, and the
// entry looked at beneath that folder's descriptor, a link as a link. The reader judges the entry and records its
// folder (the identity that descriptor gives) from this look alone, so a folder swapped for another in between is
// never vouched for. A path through a link is looked at again where the link leads (its real path), to tell two
// spellings of one file apart as before; its folder is recorded for no one, since a removal refuses such a path
// before it asks the record.
struct TOpenSaveThread::EntryLook {
    FileStatus entry; // Missing where nothing usable stands there (or the path was refused)
    QString identity; // ProjectRules::identityOf; empty where entry is Missing
    QByteArray name; // the entry's name in its folder; "" for "/" itself
    // The entry's own path (bytes, without doubled or closing slashes), and the folder it was found in: its path
    // (bytes, with a closing '/') and identity; both empty where the way led through a link, and for "/" itself.
    QByteArray path;
    QByteArray folder;
    WalkRecord::Identity folderIdentity;
};

void (*TOpenSaveThread::testAfterEntryLook)(const QString &path) = nullptr;

TOpenSaveThread::EntryLook TOpenSaveThread::lookAt(const QString &path, Fd *folder) const
{
    EntryLook look;
    if (isAcceptablePath(path) && top.isOpen()) {
        look = lookBeneathTop(path, folder);
        if (look.identity.isEmpty() && look.entry.kind == FileStatus::Link) {
            const QString real = QFileInfo(path).canonicalFilePath();
            if (!real.isEmpty() && real != path) {
                look = lookBeneathTop(real, folder);
                look.path.clear();
                look.folder.clear();
            }
        }
        if (look.identity.isEmpty())
            look.entry = FileStatus();
    }
#ifdef LV_TEST_HOOKS
    if (testAfterEntryLook)
        testAfterEntryLook(path);
#endif
    return look;
}

// The look itself; with kind Link and no identity where a link stands on the way or in the entry's place.
TOpenSaveThread::EntryLook TOpenSaveThread::lookBeneathTop(const QString &path, Fd *folder) const
{
    EntryLook look;
    // The path's names, without the empty ones of a doubled or closing slash: the folder's below "/", and the
    // entry's own.
    const QByteArray native = QFile::encodeName(path);
    QByteArray relative;
    relative.reserve(native.size());
    qsizetype nameAt = -1;
    qsizetype nameEnd = -1;
    for (qsizetype at = 0; at < native.size();) {
        if (native.at(at) == '/') {
            ++at;
            continue;
        }
        qsizetype end = native.indexOf('/', at);
        if (end < 0)
            end = native.size();
        if (nameAt >= 0) {
            if (!relative.isEmpty())
                relative += '/';
            relative.append(native.constData() + nameAt, nameEnd - nameAt);
        }
        nameAt = at;
        nameEnd = end;
        at = end;
    }
    Fd opened = beneath::open(top.get(), relative.constData(), O_PATH | O_DIRECTORY);
    if (!opened.isOpen()) {
        // ELOOP, ENOTDIR: a link (or a file) on the way; anything else leaves nothing usable.
        if (errno == ELOOP || errno == ENOTDIR)
            look.entry.kind = FileStatus::Link;
        return look;
    }
    const FileStatus where = FileStatus::ofDescriptor(opened.get());
    if (where.kind != FileStatus::Folder)
        return look;
    if (nameAt < 0) {
        look.entry = where; // "/" itself
        look.identity = ProjectRules::identityOf(where.device, where.inode, QByteArrayView());
    } else {
        look.name = native.sliced(nameAt, nameEnd - nameAt);
        look.entry = FileStatus::at(opened.get(), look.name.constData());
        if (look.entry.kind == FileStatus::Missing || look.entry.kind == FileStatus::Link)
            return look;
        // A closing slash names a folder: anything else there is not what the path names.
        if (native.endsWith('/') && look.entry.kind != FileStatus::Folder) {
            look.entry = FileStatus();
            return look;
        }
        look.identity = ProjectRules::identityOf(where.device, where.inode, look.name);
        look.folder.reserve(relative.size() + 2);
        look.folder.append('/').append(relative);
        if (!relative.isEmpty())
            look.folder.append('/');
        look.path = look.folder + look.name;
        look.folderIdentity = { where.device, where.inode };
    }
    if (folder)
        *folder = std::move(opened);
    return look;
}

void TOpenSaveThread::readGroup(const QString &key, const QStringList &texts, const QStringList &selected)
{
    // A folder group is judged by its last existing item, as it was saved.
    bool folderGroup = false;
    for (int i = texts.size() - 1; i >= 0; --i) {
        const EntryLook look = lookAt(GroupEntry::resolve(texts.at(i)));
        if (!look.identity.isEmpty()) {
            folderGroup = look.entry.kind == FileStatus::Folder;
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

    QList<ProjectRules::FileEntryFacts> facts;
    std::vector<std::pair<QByteArray, WalkRecord::Identity>> foundIn; // of each entry, as its look found it
    foundIn.reserve(size_t(texts.size()));
    for (int i = 0; i < texts.size(); ++i) {
        // Each entry asks the disk: a group of many entries must not hold up a cancel.
        if (cancelRequested.load(std::memory_order_relaxed))
            return;
        ProjectRules::FileEntryFacts entry;
        entry.text = texts.at(i);
        entry.path = GroupEntry::resolve(entry.text);
        entry.selected = selected.at(i) == QLatin1String("1");
        const EntryLook look = lookAt(entry.path);
        entry.identity = look.identity;
        entry.isDir = look.entry.kind == FileStatus::Folder;
        entry.size = entry.identity.isEmpty() || entry.isDir ? 0 : look.entry.size;
        facts.append(entry);
        foundIn.emplace_back(look.folder, look.folderIdentity);
    }

    const ProjectRules::FileGroupOutcome group = ProjectRules::judgeFileGroup(facts, placedPaths);
    if (group.similarFormRefused) {
        splog_d(QStringLiteral("[TOpenSaveThread]: group %1 refused: a similar-image entry beside a file that is no "
                               "picture")
                    .arg(key));
    }
    if (group.entries.size() < 2) {
        // One entry left still takes its key's place, as a group gone with nothing selected (applyRemoval); so
        // does a refused group.
        if (group.entries.size() == 1 || group.similarFormRefused) {
            opened.setSelection(key, QStringList());
            openedKeys.append(key);
        }
        return;
    }
    if (group.selectionRefused)
        splog_d(QStringLiteral("[TOpenSaveThread]: selection of group %1 not restored: it takes every copy").arg(key));
    for (const QString &identity : group.identities)
        placedPaths.insert(identity);
    for (int i : group.kept)
        recordFolder(foundIn[size_t(i)].first, foundIn[size_t(i)].second);
    openedFiles += group.entries.size();
    openedSize += group.size;
    opened.setFileGroup(key, group.entries);
    if (!group.selection.isEmpty())
        opened.setSelection(key, group.selection);
    openedKeys.append(key);
}

void TOpenSaveThread::readFolderGroup(const QStringList &folders, const QStringList &selected)
{
    QList<ProjectRules::FolderFacts> facts;
    QSet<QString> measured;
    // Of each folder, as its look found it: the folder it lies in, and itself as it was measured.
    struct FoundAt {
        QByteArray parent;
        WalkRecord::Identity parentIdentity;
        QByteArray own;
        WalkRecord::Identity ownIdentity;
    };
    std::vector<FoundAt> foundAt;
    foundAt.reserve(size_t(folders.size()));
    for (int i = 0; i < folders.size(); ++i) {
        if (cancelRequested.load(std::memory_order_relaxed))
            return;
        ProjectRules::FolderFacts folder;
        folder.path = folders.at(i);
        folder.selected = selected.at(i) == QLatin1String("1");
        Fd parent;
        const EntryLook look = lookAt(folder.path, &parent);
        folder.identity = look.identity;
        folder.isDir = look.entry.kind == FileStatus::Folder;
        FoundAt found { look.folder, look.folderIdentity, QByteArray(), {} };
        // A folder the rules turn away unmeasured: listing it would cost the disk and change nothing.
        const bool joins = !folder.identity.isEmpty() && folder.isDir && !placedPaths.contains(folder.identity);
        if (joins && !measured.contains(folder.identity)) {
            measured.insert(folder.identity);
            // Measured through a descriptor opened beneath the one it was looked at in: what is measured is the
            // folder recorded at its path.
            const Fd itself = beneath::open(parent.get(), look.name.constData(), O_PATH | O_DIRECTORY);
            const FileStatus status = FileStatus::ofDescriptor(itself.get());
            if (itself.isOpen() && status.kind == FileStatus::Folder) {
                folderEntryStats(itself.get(), &folder.totalSize, &folder.fileCount);
                if (!look.path.isEmpty()) {
                    found.own = look.path + '/';
                    found.ownIdentity = { status.device, status.inode };
                }
            }
        }
        facts.append(folder);
        foundAt.push_back(std::move(found));
    }

    for (const ProjectRules::FolderGroupOutcome &group : ProjectRules::judgeFolderGroup(facts, placedPaths)) {
        const QString key = md5HexUpper(group.folders.first().path);
        if (usedKeys.contains(key))
            continue;
        usedKeys.insert(key);
        if (group.selectionRefused)
            splog_d(
                QStringLiteral("[TOpenSaveThread]: selection of group %1 not restored: it takes every copy").arg(key));
        for (const QString &identity : group.identities)
            placedPaths.insert(identity);
        for (const DirGroupEntry &entry : group.folders) {
            openedFiles += entry.fileCount;
            openedSize += entry.totalSize;
        }
        for (int i : group.kept) {
            const FoundAt &found = foundAt[size_t(i)];
            recordFolder(found.own, found.ownIdentity);
            recordFolder(found.parent, found.parentIdentity);
        }
        opened.addDirGroup(key, group.folders);
        if (!group.selection.isEmpty())
            opened.setSelection(key, group.selection);
        openedKeys.append(key);
    }
}

void TOpenSaveThread::recordFolder(const QByteArray &folder, const WalkRecord::Identity &identity)
{
    if (!folder.isEmpty())
        openedRecord->addFolder(folder, identity);
}

void TOpenSaveThread::publishRecord()
{
    // Groups of an earlier scan or project that the store still holds keep what vouched for them.
    auto record = std::make_shared<WalkRecord>(*openedRecord);
    if (const std::shared_ptr<const WalkRecord> earlier = TFileData::instance()->walkRecord()) {
        for (const WalkRecord::Root &root : earlier->roots) {
            if (root.path != QLatin1String("/")) // the one "/" is this record's own
                record->roots.append(root);
        }
        for (const auto &[identity, folder] : earlier->folders)
            record->addFolder(folder, identity);
    }
    TFileData::instance()->setWalkRecord(std::move(record));
}
