#pragma once

#include "FileNames.h"
#include "GroupRules.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// The groups the matcher found, moved into the store and never copied; owned by one thread at a time.
// Each is a key and a run of walk numbers (WalkNames), in the group's order, with a selected flag for each.
struct FoundGroups {
    struct Group {
        QString key; // md5HexUpper of the group's first path, made once, when the group is made
        quint32 first = 0; // in files
        quint32 count = 0;
        bool hasSelection = false; // the group has a selection entry (an empty one too)
    };
    std::vector<Group> groups;
    std::vector<quint32> files;
    std::vector<bool> selected; // of each of files

    bool empty() const { return groups.empty(); }
    void clear()
    {
        groups.clear();
        files.clear();
        selected.clear();
    }
};

// The result store's tables, held compactly; no lock: TFileData locks the program's, a project's reader owns its own.
// Every edit that follows a rule over groups (drop a group below two, never select every copy, a selection only
// while its group stands, ...) goes through the text form: tables() gives the keys concerned as GroupTables, the
// rule works on that, takeKey() takes it back. So GroupRules, in core/, stays the one home of the rules, shared with
// the removal and the project's reader and writer, which only see the text form.
//
// Compactly: each path once (a walked file by its walk number, whose name the walk's names hold; any other path as
// text, its folder's bytes once), a file group its key and a run of references to its paths with a selected bit
// each. Texts of paths are made only when a caller asks.
//
// Paths given as text are shared within a group (an entry that names a path the group already holds reuses its
// reference) but not between groups, and are never given back: a replaced or dropped group leaves its texts
// behind until clear().
//
// Where a selection lives: a key with a file group keeps it as the selected bits of the group's entries (the bit
// alike on every entry of one path), in the group's order, then in extraSelection the paths it holds that no
// entry names; a key without one keeps it whole in looseSelection. Invariant, kept by every writer: a key has its
// group's selection or a loose one, never both, so what a save writes of a key is one selection. A key that gains a
// group takes its loose selection over, unless what it gains brings a selection of its own, which replaces it;
// a key that loses its group keeps its selection as a loose one.
class GroupStore
{
public:
    // The walk's names join the paths the store knows; the walk's file n is then path base + n, base returned.
    quint32 addWalkNames(const WalkNames &names);
    // Groups of the walk whose names were added at base; a key that already has a group gets the files appended.
    // A found group with a selection replaces the key's (a loose one too); one without keeps it, or takes the
    // loose one over, as setFileGroup does.
    void addFound(FoundGroups &&found, quint32 base);

    void clear();
    bool hasGroups() const { return !slotOfKey.isEmpty() || !dirs.isEmpty(); }
    qsizetype fileGroupCount() const { return slotOfKey.size(); }
    qsizetype fileEntryCount() const;
    // Every key with a file group, in the store's order, then every key with only a folder group.
    QStringList keys() const;
    // Every key with a selection entry (an empty one too).
    QStringList selectionKeys() const;
    // The tables as text: all of them, or only the keys given (each once).
    GroupTables tables() const;
    GroupTables tables(const QStringList &keys) const;
    // The key's file group, folder group and selection become those of state (absent where state has none).
    void takeKey(const QString &key, const GroupTables &state);

    bool hasFileGroup(const QString &key) const { return slotOf(key) >= 0; }
    QStringList entries(const QString &key) const;
    int entryCount(const QString &key) const;
    QString firstEntry(const QString &key) const;
    // Replaces the key's file group (its selection stays what it was); an empty list removes it.
    void setFileGroup(const QString &key, const QStringList &entries);
    void appendFileGroup(const QString &key, const QStringList &entries);

    const QHash<QString, QList<DirGroupEntry>> &dirGroups() const { return dirs; }
    // An existing key gets the folders appended; a new key is inserted.
    void addDirGroup(const QString &key, const QList<DirGroupEntry> &entries);
    // Keeps only the folder groups whose key is in keep.
    void retainDirGroups(const QHash<QString, QStringList> &keep);

    bool hasSelection(const QString &key) const;
    QStringList selection(const QString &key) const;
    int selectedCount(const QString &key) const;
    bool isSelected(const QString &key, const QString &path) const;
    // The key's selection becomes paths, as given.
    void setSelection(const QString &key, const QStringList &paths);
    bool removeSelection(const QString &key);

private:
    // One entry of a file group: the path it names, and whether it is that path's similar-image form and at what
    // percent; the selected bit says whether its path is selected.
    struct Entry {
        quint32 ref;
        quint32 bits; // selectedBit, similarBit, percent << percentShift
    };
    static constexpr quint32 selectedBit = 1;
    static constexpr quint32 similarBit = 2;
    static constexpr int percentShift = 2;
    static constexpr quint32 maxPercent = (quint32(1) << (32 - percentShift)) - 1;
    // Paths given as text have this bit in their reference; walk numbers do not.
    static constexpr quint32 textRef = quint32(1) << 31;

    struct Group {
        QString key; // shared with every list of keys handed out
        quint32 first = 0; // in entries
        quint32 count = 0;
        quint32 capacity = 0; // entries the run may grow to in place
        bool selection = false; // has a selection entry
        bool extras = false; // extraSelection holds selected paths no entry names
        bool used = false;
    };

    // Paths given as text: each folder's bytes once, the name after it; a text UTF-8 cannot carry back as it came
    // (a lone surrogate) is held whole.
    struct TextPaths {
        QList<QByteArray> folders;
        QHash<QByteArray, quint32> folderIds;
        std::vector<quint32> folderOf; // per path; oddFolder: the whole text is odd[path index]
        std::string names;
        std::vector<quint32> ends;
        QHash<quint32, QString> odd;
        static constexpr quint32 oddFolder = 0xffffffffu;

        quint32 add(const QString &path);
        QString path(quint32 index) const;
        void clear();
    };

    int slotOf(const QString &key) const;
    int makeSlot(const QString &key);
    void freeSlot(int slot);
    QString keyOfSlot(int slot) const;
    QString refText(quint32 ref) const;
    QString entryText(const Entry &entry) const;
    const Entry *begin(const Group &group) const { return entries_.data() + group.first; }
    // The group's run, able to hold count entries; moved to the end when it cannot grow in place.
    Entry *reserveRun(Group &group, quint32 count);
    // Entries of texts, known paths reused: equal paths share one reference.
    std::vector<Entry> entriesOf(const QStringList &texts, QHash<QString, quint32> &known);
    QHash<QString, quint32> knownPaths(const Group &group) const;
    void writeGroup(int slot, const std::vector<Entry> &run);
    QStringList selectionOf(int slot) const;
    void setSelectionOf(int slot, const QStringList &paths);
    void releaseSlotSelection(int slot);
    // No bit set, no path beside; present: the key has a selection entry (an empty one).
    void clearSelectionOf(int slot, bool present);
    void compactIfWasteful();

    WalkNames walk;
    TextPaths textPaths;
    std::vector<Entry> entries_;
    quint64 wasted = 0; // entries of runs no group uses any more
    std::vector<Group> groups_;
    std::vector<int> freeSlots;
    QHash<QString, int> slotOfKey;
    QHash<int, QStringList> extraSelection; // selected paths of a slot's group that no entry of it names
    QHash<QString, QStringList> looseSelection; // selections of keys without a file group
    QHash<QString, QList<DirGroupEntry>> dirs;
};
