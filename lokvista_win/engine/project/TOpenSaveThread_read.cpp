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
#include <QStringConverter>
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
    leftOut = {};
    // Groups of an earlier scan or project that the store still holds keep what vouched for them, and their
    // folders stand first: an entry of this project found in another folder at one of their paths is left out
    // as it is read, as one found in another folder than this open found there before.
    openedRecord = std::make_shared<WalkRecord>();
    earlierRecord = TFileData::instance()->walkRecord();
    if (earlierRecord) {
        for (const WalkRecord::Root &root : earlierRecord->roots) {
            if (root.path != QLatin1String("/")) // the one "/" is this record's own
                openedRecord->roots.append(root);
        }
        openedRecord->addFoldersOf(*earlierRecord);
    }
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
        if (!leftOut.isEmpty()) {
            splog_d(QStringLiteral("[TOpenSaveThread]: %1 entries left out of file=%2: %3")
                        .arg(leftOut.total())
                        .arg(openPath, leftOut.english().join(QStringLiteral("; "))));
        }
    } else {
        leftOut = {};
    }
    usedKeys = {};
    placedPaths = {};
    opened.clear();
    openedKeys = {};
    openedRecord.reset();
    earlierRecord.reset();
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
    qint64 offset = 0; // bytes fed to the reader
    // The bytes fed from the end of the last token on, from pendingAt (those before it are let go at the next
    // feed), and the reader's character offset there: where the next token ends in bytes is counted from them.
    QByteArray pending;
    qsizetype pendingAt = 0;
    qint64 tokenEnd = 0; // in the file's bytes
    qint64 tokenEndCharacter = 0;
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
    SavedEntries entries;
    QStringList emptyGroupKeys; // "GroupItem" elements one level deeper: judged once their parent ends
    int lastPermille = -1;
};

namespace
{
constexpr qint64 chunkBytes = 64 * 1024;
// What the reader may need to see past a token's end before it returns the token (a character or two).
constexpr qint64 lookAheadBytes = 16;
constexpr char utf8Mark[] = "\xEF\xBB\xBF";
} // namespace

TOpenSaveThread::ReadOutcome TOpenSaveThread::readStream(const RegularFile &file, qint64 total, QString *reason)
{
    // The file is fed to the reader a chunk at a time and each group is judged as soon as its end is read,
    // so memory holds one chunk and one group besides what is kept; time is linear in the file. A token
    // longer than maxTokenBytes is refused, and the reader is never fed much more of one: it would hold the
    // bytes, and it checks each attribute against every earlier one of its element.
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
        if (const std::optional<ReadOutcome> end = tokenRead(state, token, reason))
            return *end;
        switch (token) {
        case QXmlStreamReader::StartDocument: {
            // Token lengths are counted in UTF-8, the one encoding a project is written in.
            const QStringView declared = state.reader.documentEncoding();
            if (!declared.isEmpty()
                && QStringConverter::encodingForName(declared.toLatin1().constData()) != QStringConverter::Utf8) {
                *reason = QStringLiteral("text in %1, not UTF-8").arg(declared);
                return ReadOutcome::Refused;
            }
            break;
        }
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
    // Every byte fed since the last token ended belongs to the token under way, or to the reader's look past it.
    const qint64 room = state.tokenEnd + maxTokenBytes + lookAheadBytes - state.offset;
    if (room <= 0)
        return refuse(QStringLiteral("a token longer than %1 bytes").arg(maxTokenBytes));
    const qint64 got = file.readAt(state.buffer.data(), std::min(chunkBytes, room), state.offset);
    if (got < 0)
        return refuse(file.errorText());
    if (got == 0 || state.offset + got > maxProjectBytes) {
        state.allFed = true;
        if (got == 0)
            return std::nullopt;
        return refuse(QStringLiteral("the file grew past %1 bytes").arg(maxProjectBytes));
    }
    const QByteArray chunk(state.buffer.data(), qsizetype(got));
    if (state.offset == 0) {
        // As the reader decodes the first bytes: a mark of UTF-16 or UTF-32 there would make every count below wrong.
        const std::optional<QStringConverter::Encoding> encoding
            = QStringConverter::encodingForData(chunk, char16_t('<'));
        if (encoding && *encoding != QStringConverter::Utf8)
            return refuse(QStringLiteral("text that is not UTF-8"));
    }
    state.reader.addData(chunk);
    state.pending.remove(0, state.pendingAt);
    state.pendingAt = 0;
    state.pending.append(chunk);
    if (state.offset == 0 && chunk.startsWith(utf8Mark)) {
        // The mark decodes to no character: the first token begins after it.
        state.pendingAt = 3;
        state.tokenEnd = 3;
    }
    state.offset += got;
    const int permille = state.total > 0 ? int(std::min<qint64>(1000, state.offset * 1000 / state.total)) : 1000;
    if (permille != state.lastPermille) {
        state.lastPermille = permille;
        emit openProjectProcess(double(permille), 1000.0);
    }
    return std::nullopt;
}

std::optional<TOpenSaveThread::ReadOutcome> TOpenSaveThread::tokenRead(
    ReadState &state, QXmlStreamReader::TokenType token, QString *reason)
{
    // The reader tells where it stands in characters (UTF-16 units of the decoded text), the cap is in bytes: the
    // token's bytes are walked to its end. In UTF-8 each character begins with a byte that is no continuation
    // byte, and one of four bytes is two units. The reader stands past some tokens when it gives them: past the
    // '<' that ends a text, and in the root's first characters when the file has no declaration. Those belong
    // to the next token.
    const bool declared = token != QXmlStreamReader::StartDocument || !state.reader.documentVersion().isEmpty();
    const qint64 characters = declared ? state.reader.characterOffset() - state.tokenEndCharacter : 0;
    const char *bytes = state.pending.constData();
    qsizetype at = state.pendingAt;
    qint64 units = 0;
    for (; at < state.pending.size(); ++at) {
        const uchar byte = uchar(bytes[at]);
        if ((byte & 0xC0) == 0x80)
            continue; // of the character before
        if (units >= characters)
            break;
        units += byte >= 0xF0 ? 2 : 1;
    }
    if (token == QXmlStreamReader::Characters && at > state.pendingAt && bytes[at - 1] == '<') {
        --at;
        --units;
    }
    const qint64 length = at - state.pendingAt;
    state.pendingAt = at;
    state.tokenEnd += length;
    state.tokenEndCharacter += units;
    if (length > maxTokenBytes) {
        *reason = QStringLiteral("a token longer than %1 bytes").arg(maxTokenBytes);
        return ReadOutcome::Refused;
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
            state.entries = {};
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
            readGroup(emptyKey, {});
        state.emptyGroupKeys.clear();
    };
    if (state.inItem && state.depth == state.groupsDepth + 2) {
        state.inItem = false;
        bool decoded = true;
        if (state.itemBytes) {
            // Bytes that name no file the scan could have found leave the entry out; the rest of the project
            // stands. It keeps its place in the group, as one no longer there does: a copy left unselected that
            // went still counts as gone when the selection is judged.
            const std::optional<QString> entry = ProjectEntryText::fromPercentEncoded(*state.itemBytes);
            decoded = entry.has_value();
            if (!decoded)
                splog_d(QStringLiteral("[TOpenSaveThread]: entry dropped, its bytes do not decode: %1")
                            .arg(state.itemBytes->left(200)));
            state.entries.texts.append(entry.value_or(QString()));
        } else {
            state.entries.texts.append(state.text);
        }
        state.entries.selected.append(state.itemSelected);
        state.entries.decoded.append(decoded);
    } else if (state.depth == state.groupsDepth + 1 && state.groupsDepth > 0) {
        if (state.inGroup) {
            state.inGroup = false;
            readGroup(state.key, state.entries);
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
    QByteArray name; // the entry's name in its folder
    // The entry's own path (bytes), where it was found; empty where the way led through a link.
    QByteArray path;
    // The folder it was looked for in, also where it is missing there: its path (bytes, with a closing '/') and
    // identity; empty where the way led through a link.
    QByteArray folder;
    WalkRecord::Identity folderIdentity;
};

void (*TOpenSaveThread::testAfterEntryLook)(const QString &path) = nullptr;

TOpenSaveThread::EntryLook TOpenSaveThread::lookAt(const QString &path, Fd *folder) const
{
    EntryLook look;
    if (top.isOpen()) {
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

// The look itself; with kind Link and no identity where a link stands on the way or in the entry's place. Only a
// plain path is looked at, by the rule the removal opens it by.
TOpenSaveThread::EntryLook TOpenSaveThread::lookBeneathTop(const QString &path, Fd *folder) const
{
    EntryLook look;
    const QByteArray native = QFile::encodeName(path);
    Fd opened = beneath::openFolderOf(native, O_PATH, top.get());
    if (!opened.isOpen()) {
        // ELOOP, ENOTDIR: a link (or a file) on the way; anything else leaves nothing usable.
        if (errno == ELOOP || errno == ENOTDIR)
            look.entry.kind = FileStatus::Link;
        return look;
    }
    const FileStatus where = FileStatus::ofDescriptor(opened.get());
    if (where.kind != FileStatus::Folder)
        return look;
    const qsizetype nameAt = native.lastIndexOf('/') + 1;
    look.folder = native.first(nameAt);
    look.folderIdentity = { where.device, where.inode };
    look.name = native.sliced(nameAt);
    look.entry = FileStatus::at(opened.get(), look.name.constData());
    if (look.entry.kind == FileStatus::Missing || look.entry.kind == FileStatus::Link)
        return look;
    look.identity = ProjectRules::identityOf(where.device, where.inode, look.name);
    look.path = native;
    if (folder)
        *folder = std::move(opened);
    return look;
}

bool TOpenSaveThread::isReadable(const SavedEntries &entries, int index, const QString &path)
{
    if (!entries.decoded.at(index)) {
        leftOut.add(ProjectLeftOut::Undecodable);
        return false;
    }
    // What the removal would refuse for its spelling alone is not admitted either: it is left out and told.
    if (!beneath::isPlainPath(QFile::encodeName(path))) {
        splog_d(QStringLiteral("[TOpenSaveThread]: entry dropped, its path is not plain: %1").arg(path.left(200)));
        leftOut.add(ProjectLeftOut::NotPlainPath);
        return false;
    }
    return true;
}

void TOpenSaveThread::readGroup(const QString &key, const SavedEntries &entries)
{
    // A folder group is judged by its last existing item, as it was saved.
    bool folderGroup = false;
    for (qsizetype i = entries.texts.size() - 1; i >= 0; --i) {
        if (!entries.decoded.at(i))
            continue;
        const EntryLook look = lookAt(GroupEntry::resolve(entries.texts.at(i)));
        if (!look.identity.isEmpty()) {
            folderGroup = look.entry.kind == FileStatus::Folder;
            break;
        }
    }
    if (folderGroup)
        readFolderGroup(entries);
    else
        readFileGroup(key, entries);
}

void TOpenSaveThread::readFileGroup(const QString &key, const SavedEntries &entries)
{
    const QStringList &texts = entries.texts;
    // A second group under a key would be appended to the first, and both selections kept together.
    if (usedKeys.contains(key)) {
        splog_d(QStringLiteral("[TOpenSaveThread]: group key used twice, later group skipped: %1").arg(key));
        leftOut.add(ProjectLeftOut::RepeatedKey, texts.size());
        return;
    }
    usedKeys.insert(key);

    QList<ProjectRules::FileEntryFacts> facts;
    for (int i = 0; i < texts.size(); ++i) {
        // Each entry asks the disk: a group of many entries must not hold up a cancel.
        if (cancelRequested.load(std::memory_order_relaxed))
            return;
        ProjectRules::FileEntryFacts entry;
        entry.text = texts.at(i);
        entry.path = GroupEntry::resolve(entry.text);
        entry.selected = entries.selected.at(i) == QLatin1String("1");
        if (isReadable(entries, i, entry.path)) {
            const EntryLook look = lookAt(entry.path);
            if (recordFolder(look.folder, look.folderIdentity)) {
                entry.identity = look.identity;
                entry.isDir = look.entry.kind == FileStatus::Folder;
                entry.size = entry.identity.isEmpty() || entry.isDir ? 0 : look.entry.size;
            }
        }
        facts.append(entry);
    }

    const ProjectRules::FileGroupOutcome group = ProjectRules::judgeFileGroup(facts, placedPaths);
    if (group.similarFormRefused) {
        splog_d(QStringLiteral("[TOpenSaveThread]: group %1 refused: a similar-image entry beside a file that is no "
                               "picture")
                    .arg(key));
        leftOut.add(ProjectLeftOut::SimilarBesideOther,
            std::count_if(facts.cbegin(), facts.cend(),
                [](const ProjectRules::FileEntryFacts &entry) { return !entry.identity.isEmpty(); }));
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
    openedFiles += group.entries.size();
    openedSize += group.size;
    opened.setFileGroup(key, group.entries);
    if (!group.selection.isEmpty())
        opened.setSelection(key, group.selection);
    openedKeys.append(key);
}

void TOpenSaveThread::readFolderGroup(const SavedEntries &entries)
{
    const QStringList &folders = entries.texts;
    QList<ProjectRules::FolderFacts> facts;
    QSet<QString> measured;
    for (int i = 0; i < folders.size(); ++i) {
        if (cancelRequested.load(std::memory_order_relaxed))
            return;
        ProjectRules::FolderFacts folder;
        folder.path = folders.at(i);
        folder.selected = entries.selected.at(i) == QLatin1String("1");
        Fd parent;
        const EntryLook look = isReadable(entries, i, folder.path) ? lookAt(folder.path, &parent) : EntryLook();
        if (recordFolder(look.folder, look.folderIdentity)) {
            folder.identity = look.identity;
            folder.isDir = look.entry.kind == FileStatus::Folder;
        }
        // A folder the rules turn away unmeasured: listing it would cost the disk and change nothing.
        const bool joins = !folder.identity.isEmpty() && folder.isDir && !placedPaths.contains(folder.identity);
        if (joins && !measured.contains(folder.identity)) {
            measured.insert(folder.identity);
            // Measured through a descriptor opened beneath the one it was looked at in: what is measured is the
            // folder recorded at its path.
            const Fd itself = beneath::open(parent.get(), look.name.constData(), O_PATH | O_DIRECTORY);
            const FileStatus status = FileStatus::ofDescriptor(itself.get());
            if (itself.isOpen() && status.kind == FileStatus::Folder) {
                if (look.path.isEmpty() || recordFolder(look.path + '/', { status.device, status.inode }))
                    folderEntryStats(itself.get(), &folder.totalSize, &folder.fileCount);
                else
                    folder.identity.clear();
            }
        }
        facts.append(folder);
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
        opened.addDirGroup(key, group.folders);
        if (!group.selection.isEmpty())
            opened.setSelection(key, group.selection);
        openedKeys.append(key);
    }
}

bool TOpenSaveThread::recordFolder(const QByteArray &folder, const WalkRecord::Identity &identity)
{
    if (folder.isEmpty() || openedRecord->addSeen(folder, identity) != WalkRecord::Seen::Other)
        return true;
    leftOut.add(ProjectLeftOut::FolderChanged);
    return false;
}

void TOpenSaveThread::publishRecord()
{
    TFileData *store = TFileData::instance();
    const std::shared_ptr<const WalkRecord> now = store->walkRecord();
    if (now == earlierRecord) {
        store->setWalkRecord(std::move(openedRecord));
        return;
    }
    // The store was given another record while the file was read: what vouches for its groups stands first.
    auto record = std::make_shared<WalkRecord>(now ? *now : WalkRecord());
    const auto isTop = [](const WalkRecord::Root &root) { return root.path == QLatin1String("/"); };
    if (std::none_of(record->roots.cbegin(), record->roots.cend(), isTop)) {
        for (const WalkRecord::Root &root : std::as_const(openedRecord->roots)) {
            if (isTop(root))
                record->roots.append(root);
        }
    }
    record->addFoldersOf(*openedRecord);
    store->setWalkRecord(std::move(record));
}
