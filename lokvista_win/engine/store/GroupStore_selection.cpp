// The result store's selections: a selected bit on each entry of a selected path, in the group's order; paths no
// entry names kept beside; the selections of keys without a file group as text.
#include "GroupStore.h"

#include <QSet>

#include <algorithm>

namespace
{
// The distinct paths of a few entries, told apart without a table; a table once they are many.
class PathIndex
{
public:
    // Up to 16 pairs stay in two parallel lists; the seventeenth call moves them into the hash,
    // which alone is read from then on. Texts are not checked for repeats while the lists are in
    // use, so the caller passes each reference once.
    void add(quint32 ref, const QString &text)
    {
        if (table.isEmpty() && refs.size() < 16) {
            refs.push_back(ref);
            texts.append(text);
            return;
        }
        if (table.isEmpty()) {
            for (qsizetype i = 0; i < texts.size(); ++i)
                table.insert(texts.at(i), refs[size_t(i)]);
        }
        table.insert(text, ref);
    }
    // The reference of text, or -1.
    qint64 find(const QString &text) const
    {
        if (!table.isEmpty())
            return table.value(text, -1);
        // add() appends to both lists together, so a position in texts is also the position of its
        // reference in refs.
        const qsizetype at = texts.indexOf(text);
        return at < 0 ? -1 : qint64(refs[size_t(at)]);
    }

private:
    std::vector<quint32> refs;
    QStringList texts;
    QHash<QString, qint64> table;
};

// Each reference once, in the order met; a set only for long runs.
class SeenRefs
{
public:
    // count is an upper bound, the number of entries to be walked, not the number of distinct
    // references.
    explicit SeenRefs(quint32 count)
        : useSet(count > 16)
    {
    }
    bool insert(quint32 ref)
    {
        if (useSet) {
            // The set ignores a value it already holds, so an unchanged size means the reference
            // was met before.
            const qsizetype before = set.size();
            set.insert(ref);
            return set.size() != before;
        }
        if (std::find(few.cbegin(), few.cend(), ref) != few.cend())
            return false;
        few.push_back(ref);
        return true;
    }

private:
    bool useSet;
    std::vector<quint32> few;
    QSet<quint32> set;
};
} // namespace

bool GroupStore::hasSelection(const QString &key) const
{
    const int slot = slotOf(key);
    return slot >= 0 ? groups_[size_t(slot)].selection : looseSelection.contains(key);
}

QStringList GroupStore::selection(const QString &key) const
{
    const int slot = slotOf(key);
    return slot >= 0 ? selectionOf(slot) : looseSelection.value(key);
}

// Counts paths, not entries: selected entries with references 4, 4 and 7 plus one extra path give
// 2 + 1 = 3.
int GroupStore::selectedCount(const QString &key) const
{
    const int slot = slotOf(key);
    if (slot < 0)
        return int(looseSelection.value(key).size());
    const Group &g = groups_[size_t(slot)];
    SeenRefs seen(g.count);
    int count = 0;
    for (quint32 i = 0; i < g.count; ++i) {
        const Entry &entry = begin(g)[i];
        // The bit is tested first, so an unselected entry never uses up its reference in seen.
        if ((entry.bits & selectedBit) && seen.insert(entry.ref))
            ++count;
    }
    return count + (g.extras ? int(extraSelection.value(slot).size()) : 0);
}

bool GroupStore::isSelected(const QString &key, const QString &path) const
{
    const int slot = slotOf(key);
    if (slot < 0)
        return looseSelection.value(key).contains(path);
    const Group &g = groups_[size_t(slot)];
    // Extras are compared as text first; below, a text is made only for a selected reference, and
    // once for each.
    if (g.extras && extraSelection.value(slot).contains(path))
        return true;
    SeenRefs seen(g.count);
    for (quint32 i = 0; i < g.count; ++i) {
        const Entry &entry = begin(g)[i];
        if ((entry.bits & selectedBit) && seen.insert(entry.ref) && refText(entry.ref) == path)
            return true;
    }
    return false;
}

void GroupStore::setSelection(const QString &key, const QStringList &paths)
{
    const int slot = slotOf(key);
    if (slot < 0)
        looseSelection.insert(key, paths);
    else
        setSelectionOf(slot, paths);
}

bool GroupStore::removeSelection(const QString &key)
{
    const int slot = slotOf(key);
    if (slot < 0)
        return looseSelection.remove(key) > 0;
    // Read before the clear, which resets the flag.
    const bool had = groups_[size_t(slot)].selection;
    clearSelectionOf(slot, false);
    return had;
}

QStringList GroupStore::selectionOf(int slot) const
{
    const Group &g = groups_[size_t(slot)];
    QStringList list;
    SeenRefs seen(g.count);
    for (quint32 i = 0; i < g.count; ++i) {
        const Entry &entry = begin(g)[i];
        if ((entry.bits & selectedBit) && seen.insert(entry.ref))
            list.append(refText(entry.ref));
    }
    if (g.extras)
        list.append(extraSelection.value(slot));
    return list;
}

void GroupStore::setSelectionOf(int slot, const QStringList &paths)
{
    // The flag is set even for an empty list: a key can hold an empty selection, which
    // hasSelection() tells apart from none.
    clearSelectionOf(slot, true);
    if (paths.isEmpty())
        return;
    Group &g = groups_[size_t(slot)];
    // A raw pointer into entries_, good only while nothing resizes that container.
    Entry *run = entries_.data() + g.first;
    PathIndex index;
    SeenRefs seen(g.count);
    for (quint32 i = 0; i < g.count; ++i) {
        if (seen.insert(run[i].ref))
            index.add(run[i].ref, refText(run[i].ref));
    }
    // Paths become references first, then entries are marked. With entries 5, 9, 5 and the paths
    // of 5 and of an unknown x, both entries of 5 get the bit and x becomes an extra.
    QSet<quint32> chosen;
    QStringList extra;
    for (const QString &path : paths) {
        const qint64 ref = index.find(path);
        if (ref >= 0)
            chosen.insert(quint32(ref));
        else
            extra.append(path);
    }
    for (quint32 i = 0; i < g.count; ++i) {
        if (chosen.contains(run[i].ref))
            run[i].bits |= selectedBit;
    }
    if (!extra.isEmpty()) {
        extraSelection.insert(slot, extra);
        // Readers look in extraSelection only when this flag is set, so the two must change
        // together.
        g.extras = true;
    }
}

// Must run while the slot still has its entries and key, since the texts are made from them. The
// slot's own marks stay as they are.
void GroupStore::releaseSlotSelection(int slot)
{
    if (groups_[size_t(slot)].selection)
        looseSelection.insert(keyOfSlot(slot), selectionOf(slot));
}

// present becomes the group's selection flag as given; it is not worked out from the bits, which
// are all cleared either way.
void GroupStore::clearSelectionOf(int slot, bool present)
{
    Group &g = groups_[size_t(slot)];
    Entry *run = entries_.data() + g.first;
    for (quint32 i = 0; i < g.count; ++i)
        run[i].bits &= ~selectedBit;
    extraSelection.remove(slot);
    g.extras = false;
    g.selection = present;
}
