// The result store's compact tables: paths held once, groups as runs of references with a selected bit each.
#include "GroupStore.h"

#include "FolderEntries.h"
#include "GroupEntry.h"

#include <algorithm>

quint32 GroupStore::TextPaths::add(const QString &path)
{
    const quint32 index = quint32(folderOf.size());
    const QByteArray bytes = path.toUtf8();
    // Only a text that survives the round trip through UTF-8 may be split into bytes; any other
    // goes to odd. It still adds an end, equal to the one before, so that indices stay aligned and
    // the next path finds its name's begin.
    if (decodeFileName(bytes) != path) {
        folderOf.push_back(oddFolder);
        ends.push_back(quint32(names.size()));
        odd.insert(index, path);
        return index;
    }
    // "/a/b.jpg" gives folder "/a/" and name "b.jpg". Without a slash the index is -1, so the
    // folder is empty and the name is the whole text.
    const qsizetype slash = bytes.lastIndexOf('/');
    const QByteArray folder = bytes.left(slash + 1);
    auto it = folderIds.constFind(folder);
    if (it == folderIds.cend()) {
        it = folderIds.insert(folder, quint32(folders.size()));
        folders.append(folder);
    }
    folderOf.push_back(*it);
    names.append(bytes.constData() + slash + 1, size_t(bytes.size() - slash - 1));
    ends.push_back(quint32(names.size()));
    return index;
}

QString GroupStore::TextPaths::path(quint32 index) const
{
    if (folderOf[index] == oddFolder)
        return odd.value(index);
    const quint32 begin = index == 0 ? 0 : ends[index - 1];
    return decodeFileName(folders.at(folderOf[index]), QByteArrayView(names.data() + begin, ends[index] - begin));
}

void GroupStore::TextPaths::clear()
{
    *this = TextPaths {};
}

// The chunks are added in the walk's own order, so its numbers only shift by base: after 100 known
// files, the new walk's file 5 is path 105. Only the pointers are taken; the names' bytes stay
// shared.
quint32 GroupStore::addWalkNames(const WalkNames &names)
{
    const quint32 base = walk.total;
    for (const FileNamesPointer &files : names.names)
        walk.add(files);
    return base;
}

void GroupStore::addFound(FoundGroups &&found, quint32 base)
{
    for (const FoundGroups::Group &group : found.groups) {
        const QString &key = group.key;
        int slot = slotOfKey.value(key, -1);
        if (slot < 0)
            slot = makeSlot(key);
        // Taken only after makeSlot, which may grow groups_ and move its elements.
        Group &g = groups_[size_t(slot)];
        const quint32 before = g.count;
        Entry *run = reserveRun(g, before + group.count);
        // Drops the key's earlier selection before the new entries are written, so that their own
        // selected bits are not wiped with it.
        if (group.hasSelection)
            clearSelectionOf(slot, true);
        for (quint32 i = 0; i < group.count; ++i) {
            const quint32 at = group.first + i;
            run[before + i] = Entry { base + found.files[at], found.selected[at] ? selectedBit : 0 };
        }
        // Raised only now: reserveRun copies count old entries when it moves the run, and the
        // selection taken over below has to see the new entries too.
        g.count = before + group.count;
        // The key has a group now: a loose selection is either taken over or replaced by the group's own.
        const auto loose = looseSelection.find(key);
        if (loose != looseSelection.end()) {
            if (!group.hasSelection)
                setSelectionOf(slot, *loose);
            looseSelection.erase(loose);
        }
    }
    found.clear();
}

// Walk numbers and text indices both start again at 0 here, so no entry may outlive the tables its
// reference points into.
void GroupStore::clear()
{
    walk = WalkNames {};
    textPaths.clear();
    entries_ = {};
    wasted = 0;
    groups_ = {};
    freeSlots = {};
    slotOfKey.clear();
    extraSelection.clear();
    looseSelection.clear();
    dirs.clear();
}

// Adds up the groups' counts, since entries_ also holds abandoned runs and unused room at the end
// of runs. A path in two groups counts twice.
qsizetype GroupStore::fileEntryCount() const
{
    qsizetype count = 0;
    for (const Group &g : groups_)
        count += g.used ? g.count : 0;
    return count;
}

QStringList GroupStore::keys() const
{
    QStringList list;
    list.reserve(fileGroupCount() + dirs.size());
    for (size_t slot = 0; slot < groups_.size(); ++slot) {
        if (groups_[slot].used)
            list.append(keyOfSlot(int(slot)));
    }
    for (auto it = dirs.cbegin(); it != dirs.cend(); ++it) {
        // A key with both kinds of group was listed by its slot already; skipping it here keeps
        // each key single.
        if (slotOf(it.key()) < 0)
            list.append(it.key());
    }
    return list;
}

QStringList GroupStore::selectionKeys() const
{
    QStringList list;
    for (size_t slot = 0; slot < groups_.size(); ++slot) {
        if (groups_[slot].used && groups_[slot].selection)
            list.append(keyOfSlot(int(slot)));
    }
    // No key comes twice: a key with a group has no loose selection.
    for (auto it = looseSelection.cbegin(); it != looseSelection.cend(); ++it)
        list.append(it.key());
    return list;
}

GroupTables GroupStore::tables() const
{
    GroupTables tables;
    tables.fileGroups.reserve(fileGroupCount());
    for (size_t slot = 0; slot < groups_.size(); ++slot) {
        const Group &g = groups_[slot];
        if (!g.used)
            continue;
        const QString key = keyOfSlot(int(slot));
        QStringList list;
        list.reserve(g.count);
        for (quint32 i = 0; i < g.count; ++i)
            list.append(entryText(begin(g)[i]));
        tables.fileGroups.insert(key, list);
        if (g.selection)
            tables.selection.insert(key, selectionOf(int(slot)));
    }
    for (auto it = looseSelection.cbegin(); it != looseSelection.cend(); ++it)
        tables.selection.insert(it.key(), it.value());
    tables.dirGroups = dirs;
    return tables;
}

GroupTables GroupStore::tables(const QStringList &keys) const
{
    GroupTables tables;
    for (const QString &key : keys) {
        const int slot = slotOf(key);
        // A key with a slot has no loose selection, so looseSelection is asked only without one. A
        // key the store does not know adds nothing, which takeKey reads back as absent.
        if (slot >= 0) {
            tables.fileGroups.insert(key, entries(key));
            if (groups_[size_t(slot)].selection)
                tables.selection.insert(key, selectionOf(slot));
        } else if (const auto loose = looseSelection.constFind(key); loose != looseSelection.cend()) {
            tables.selection.insert(key, loose.value());
        }
        if (const auto dir = dirs.constFind(key); dir != dirs.cend())
            tables.dirGroups.insert(key, dir.value());
    }
    return tables;
}

// The file group goes first, because setSelection stores the paths according to the group the key
// has by then. A key missing from state.fileGroups gives an empty list, which removes the group
// and turns its selection loose; the last step then replaces or removes that one.
void GroupStore::takeKey(const QString &key, const GroupTables &state)
{
    setFileGroup(key, state.fileGroups.value(key));
    if (const auto dir = state.dirGroups.constFind(key); dir != state.dirGroups.cend())
        dirs.insert(key, dir.value());
    else
        dirs.remove(key);
    if (const auto selected = state.selection.constFind(key); selected != state.selection.cend())
        setSelection(key, selected.value());
    else
        removeSelection(key);
}

void GroupStore::addDirGroup(const QString &key, const QList<DirGroupEntry> &entries)
{
    // An empty list still creates the key, which then counts as a folder group in keys() and
    // hasGroups().
    dirs[key].append(entries);
}

void GroupStore::retainDirGroups(const QHash<QString, QStringList> &keep)
{
    for (auto it = dirs.begin(); it != dirs.end();) {
        if (keep.contains(it.key()))
            ++it;
        else
            it = dirs.erase(it);
    }
}

QStringList GroupStore::entries(const QString &key) const
{
    const int slot = slotOf(key);
    if (slot < 0)
        return {};
    const Group &g = groups_[size_t(slot)];
    QStringList list;
    list.reserve(g.count);
    for (quint32 i = 0; i < g.count; ++i)
        list.append(entryText(begin(g)[i]));
    return list;
}

int GroupStore::entryCount(const QString &key) const
{
    const int slot = slotOf(key);
    return slot < 0 ? 0 : int(groups_[size_t(slot)].count);
}

QString GroupStore::firstEntry(const QString &key) const
{
    const int slot = slotOf(key);
    if (slot < 0 || groups_[size_t(slot)].count == 0)
        return QString();
    return entryText(*begin(groups_[size_t(slot)]));
}

// The selection is kept by taking it out as paths and setting it again, since its bits sit in the
// entries being overwritten. For a group A, B, C with B selected, the new list A, C leaves B
// selected, as a path no entry names.
void GroupStore::setFileGroup(const QString &key, const QStringList &list)
{
    int slot = slotOf(key);
    if (list.isEmpty()) {
        if (slot >= 0) {
            // Has to come before freeSlot, which wipes the slot's flags and its extraSelection.
            releaseSlotSelection(slot);
            freeSlot(slot);
        }
        return;
    }
    QStringList selected;
    bool hadSelection = false;
    QHash<QString, quint32> known;
    if (slot >= 0) {
        hadSelection = groups_[size_t(slot)].selection;
        if (hadSelection)
            selected = selectionOf(slot);
        // Read while the old run still stands: paths that stay keep their references, so rewriting
        // a group adds text only for paths new to it.
        known = knownPaths(groups_[size_t(slot)]);
    } else {
        slot = makeSlot(key);
        const auto loose = looseSelection.constFind(key);
        if (loose != looseSelection.cend()) {
            hadSelection = true;
            selected = loose.value();
            looseSelection.erase(loose);
        }
    }
    writeGroup(slot, entriesOf(list, known));
    // Resets the flags and the extra paths of the old group, so that a key without a selection
    // ends with none, not with an empty one.
    clearSelectionOf(slot, false);
    if (hadSelection)
        setSelectionOf(slot, selected);
    compactIfWasteful();
}

void GroupStore::appendFileGroup(const QString &key, const QStringList &list)
{
    // Rewrites the whole group through its text form. A group that outgrows its capacity gets a
    // new run: adding one file to a full run of 1000 takes 1001 new entries and wastes 1000, so
    // many files are better appended in one call.
    setFileGroup(key, entries(key) + list);
}

int GroupStore::slotOf(const QString &key) const
{
    return slotOfKey.value(key, -1);
}

// The key must not have a slot yet, or its old slot would stay in use with nothing leading to it.
// Freed slots are reused first, so slot order is not the order in which keys came.
int GroupStore::makeSlot(const QString &key)
{
    int slot = 0;
    if (freeSlots.empty()) {
        slot = int(groups_.size());
        groups_.emplace_back();
    } else {
        slot = freeSlots.back();
        freeSlots.pop_back();
    }
    Group &g = groups_[size_t(slot)];
    g = Group {};
    g.used = true;
    g.key = key;
    slotOfKey.insert(key, slot);
    return slot;
}

// The whole capacity becomes waste, not just the count, as no other group can use the run. The
// slot's number stays valid for makeSlot to hand out again.
void GroupStore::freeSlot(int slot)
{
    Group &g = groups_[size_t(slot)];
    slotOfKey.remove(g.key);
    extraSelection.remove(slot);
    wasted += g.capacity;
    g = Group {};
    freeSlots.push_back(slot);
}

QString GroupStore::keyOfSlot(int slot) const
{
    return groups_[size_t(slot)].key;
}

QString GroupStore::refText(quint32 ref) const
{
    // The top bit picks the table: 0x80000005 is text path 5, and 5 is walk file 5. Walk numbers
    // therefore have to stay below 2^31.
    return (ref & textRef) ? textPaths.path(ref & ~textRef) : walk.path(ref);
}

QString GroupStore::entryText(const Entry &entry) const
{
    const QString path = refText(entry.ref);
    if (!(entry.bits & similarBit))
        return path;
    // An entry at 87 percent has bits 87 * 4 + 2 = 350, or 351 when selected; the shift gives 87
    // for both.
    return GroupEntry::make(path, int(entry.bits >> percentShift));
}

GroupStore::Entry *GroupStore::reserveRun(Group &group, quint32 count)
{
    if (count > group.capacity) {
        const quint32 first = quint32(entries_.size());
        // May move all of entries_, so pointers into it taken earlier are invalid, and both ends
        // of the copy are worked out afterwards. With 10 entries held, a full run of 3 asked for 5
        // moves to index 10, and 3 entries are wasted. The count stays for the caller to raise.
        entries_.resize(entries_.size() + count);
        std::copy_n(entries_.data() + group.first, group.count, entries_.data() + first);
        wasted += group.capacity;
        group.first = first;
        group.capacity = count;
    }
    return entries_.data() + group.first;
}

std::vector<GroupStore::Entry> GroupStore::entriesOf(const QStringList &list, QHash<QString, quint32> &known)
{
    std::vector<Entry> run;
    run.reserve(size_t(list.size()));
    for (const QString &text : list) {
        // Only an entry that make() spells again is held as a path and a percent; any other is a path of its own.
        const GroupEntry::Parsed parsed = GroupEntry::parse(text);
        const bool similar = parsed.similar && parsed.percent >= 0 && quint32(parsed.percent) <= maxPercent
            && GroupEntry::make(parsed.path, parsed.percent) == text;
        const QString &path = similar ? parsed.path : text;
        auto it = known.constFind(path);
        // A new path joins known at once, so a second entry for it in the same list, plain or with
        // a percent, gets the same reference.
        if (it == known.cend())
            it = known.insert(path, textRef | textPaths.add(path));
        run.push_back(Entry { *it, similar ? similarBit | (quint32(parsed.percent) << percentShift) : 0 });
    }
    return run;
}

QHash<QString, quint32> GroupStore::knownPaths(const Group &group) const
{
    QHash<QString, quint32> known;
    known.reserve(group.count);
    for (quint32 i = 0; i < group.count; ++i) {
        const quint32 ref = begin(group)[i].ref;
        // Keyed by the bare path, without the percent, because entriesOf looks paths up in that
        // form.
        known.insert(refText(ref), ref);
    }
    return known;
}

void GroupStore::writeGroup(int slot, const std::vector<Entry> &run)
{
    Group &g = groups_[size_t(slot)];
    // The old run is not kept: only what is written counts.
    g.count = 0;
    // With the count at 0 a move copies nothing; a run that fits is overwritten in place and keeps
    // its capacity.
    Entry *out = reserveRun(g, quint32(run.size()));
    std::copy(run.cbegin(), run.cend(), out);
    g.count = quint32(run.size());
}

void GroupStore::compactIfWasteful()
{
    // Compacting copies every live entry, so it waits for at least 4096 wasted entries that make
    // up half of the table: of 10000 entries, 4999 wasted are left alone and 5000 are not.
    if (wasted < 4096 || wasted * 2 < entries_.size())
        return;
    std::vector<Entry> kept;
    kept.reserve(entries_.size() - size_t(wasted));
    for (Group &g : groups_) {
        if (!g.used)
            continue;
        const quint32 first = quint32(kept.size());
        // Only count entries are carried over, so each group loses its spare room and its next
        // growth moves it. References and slots do not change; only first and capacity do.
        kept.insert(kept.end(), entries_.cbegin() + g.first, entries_.cbegin() + g.first + g.count);
        g.first = first;
        g.capacity = g.count;
    }
    entries_ = std::move(kept);
    wasted = 0;
}
