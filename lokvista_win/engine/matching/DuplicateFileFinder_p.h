// Shared by the DuplicateFileFinder_*.cpp files only: the constants, buffers and records of one matching run.
#pragma once

#include "DuplicateFileFinder.h"
#include "GroupItemAutoSelector.h"
#include "RegularFile.h"
#include "Xxh3.h"
#include "store/GroupStore.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

namespace dff
{
constexpr qint64 wholeSampleLimit = 12288;
constexpr qint64 sampleBlock = 4096;
// Whole-content mode keys files up to this size with one read; larger files of a size group are first
// told apart by this many leading bytes, and only those that share them are read to the end.
constexpr qint64 prefixBytes = 65536;
// The block a reader reads and hashes at a time, into a buffer of each pool thread's own: large enough for the
// kernel's read-ahead to pay, small enough that eight threads' buffers stay out of a scan's figures.
constexpr qint64 readBlock = 64 * 1024;
static_assert(
    readBlock >= prefixBytes && readBlock >= 3 * sampleBlock, "a first block and the sampled blocks fit one read");
// A size group up to this many files keeps its files open between the first block and the rest.
constexpr int maxOpenPerGroup = 32;
// Size groups matched between two writes into the store (and two looks at a stop), whatever the number of threads:
// one core holds no more found groups at a time than eight do.
constexpr int sliceGroups = 1024;

extern const char logTag[];

// One buffer of readBlock bytes per pool thread, reused for every file that thread reads.
char *threadBuffer();
QByteArray keyText(XXH64_hash_t hash);
// The text key of a digest; empty for none.
QByteArray keyText(std::optional<XXH64_hash_t> digest);

// The numbers behind the sampled and whole-content keys (calculateFileHash, hashWholeFile) of a file opened for
// reading; none when the file is unreadable, empty or changed while read.
std::optional<XXH64_hash_t> sampledDigest(const RegularFile &file, qint64 expectedSize);
std::optional<XXH64_hash_t> wholeDigest(const RegularFile &file, const std::atomic_bool *stop);

// A file's key as a number: the 64-bit digest of its bytes, or the 128-bit MD5 of its name.
struct Key {
    quint64 high = 0;
    quint64 low = 0;
    friend bool operator==(const Key &a, const Key &b) { return a.high == b.high && a.low == b.low; }
    friend bool operator<(const Key &a, const Key &b) { return a.high != b.high ? a.high < b.high : a.low < b.low; }
};
Key digestKey(XXH64_hash_t digest);
Key nameKey(QByteArrayView name);
// The key's text as calculateFileHash, hashWholeFile or nameKey give it.
QByteArray keyText(const Key &key, int scanMethod);

struct StateDeleter {
    void operator()(XXH3_state_t *state) const { XXH3_freeState(state); }
};
using HashState = std::unique_ptr<XXH3_state_t, StateDeleter>;
HashState newState();

// Feeds bytes [from, size) to state, testing stop (may be null) between blocks. False on a stop, a read
// error or a file that ends early; a file whose size changed meanwhile fails too, so it never gets a key.
bool streamRest(const RegularFile &file, XXH3_state_t *state, qint64 from, qint64 size, const std::atomic_bool *stop);

// The file as opened is the one the walk saw (size and time); a path given as text always is.
bool asWalked(const FilePath &path, const RegularFile &file);

// The folder part of a path, without its trailing slash ("/" for a file at the root).
QString parentFolder(const QString &path);
} // namespace dff

// What reading one file of a size group gave.
struct DuplicateFileFinder::Read {
    bool keyed = false; // false: unreadable, empty or changed while read; the file drops out
    dff::Key key;
    GroupItemAutoSelector::ReadFile file; // size -1 when the file was not opened (name keys)
};

// One file of a size group that got a key: where it stands in the group and what reading it gave.
struct DuplicateFileFinder::Keyed {
    dff::Key key;
    int index;
    GroupItemAutoSelector::ReadFile file;
};

// One file of a size group of large files, as far as its first block was read: its hash state goes on from there.
struct DuplicateFileFinder::LargeFile {
    int index; // in the group
    OpenedFile file; // closed where the group is not kept open
    dff::HashState state;
    GroupItemAutoSelector::ReadFile read;
    XXH64_hash_t first; // the first block's digest
};

class DuplicateFileFinder::ReaderTurn
{
public:
    ReaderTurn(ReaderTurns *turns, const std::atomic_bool *stop)
        : m_turns(turns && turns->limited() ? turns : nullptr)
        , m_entered(!m_turns || m_turns->enter(stop))
    {
        if (!m_entered)
            m_turns = nullptr;
    }
    ReaderTurn(const ReaderTurn &) = delete;
    ReaderTurn &operator=(const ReaderTurn &) = delete;
    ~ReaderTurn()
    {
        if (m_turns)
            m_turns->leave();
    }
    explicit operator bool() const { return m_entered; }

private:
    ReaderTurns *m_turns;
    bool m_entered;
};

// One size run of a slice and what the pool found in it. A pool thread fills only its own item; the matcher
// thread hands a slice's groups into the store at once, so pool threads never wait on the store's lock.
struct DuplicateFileFinder::WorkItem {
    struct FolderFile {
        QString folder;
        QByteArray key;
        QString groupKey;
        qint64 size;
        qint64 matchedSize;
    };

    SizeRun run;
    FoundGroups groups; // by walk number, with their selection
    QStringList images;
    QList<FolderFile> folderFiles;
};
