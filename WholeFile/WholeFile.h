#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

// A file written whole or not at all, the one rule of every writer that replaces a user's file (the program's
// settings and projects, the foundation library's downloads and settings store): the bytes go to a temporary
// beside the target, reach the disk, and only then take the target's name by rename. Plain C++ and POSIX, so
// that the program and the libraries link the same code.
//
// A temporary is named ".<target's name>.<mark>-" and six letters, the mark being the writer's own word, so that
// no name a user gives a file of theirs ("<name>.backup", "<name>.Notes1") is ever taken for one. While it is
// written it is held under an exclusive flock: the clean-up that runs before every write removes only a marked
// temporary nobody holds, which a writer that was killed left. Where the volume keeps no locks, temporaries are
// written unlocked and no clean-up removes anything.
namespace wholefile
{
// Not errnos: why a target is refused before anything is made, for every user, root included.
// A file its mode lets nobody write, or that this user may not write: a file made read-only by its owner or an
// administrator is a choice to respect.
constexpr int readOnlyTarget = 0x10000;
// A link to a file of another user, where a writer follows links (Links::FollowOwn): that user's file is not this
// one's to replace, and a program run as root never writes into it by a name another user chose.
constexpr int foreignLinkTarget = 0x10001;
// A link to something other than a regular file (a folder, a FIFO, a device), where a writer follows links.
constexpr int notRegularLinkTarget = 0x10002;
// Something other than a regular file stands at the target (a folder, a FIFO, a device).
constexpr int notRegularTarget = 0x10003;
// Not a refusal: fewer bytes reached the disk than were written, and the system named no error.
constexpr int writtenShort = 0x10004;

// The one text of a failure (an errno or one of the codes above) in English, for logs and the libraries' error
// records: the C library's description of an errno, whatever the locale, and "Unknown error code: N" for a code
// it has none for. It lives here because this is the lowest code the program and the foundation library share,
// and the writers' own codes are named here; the program reads it through its system layer (errnoText in
// platform/ErrnoText.h).
std::string describe(int error);

// How a writer treats a link that stands at its target.
enum class Links {
    // Refused (ELOOP): the file goes to the name itself, and a link planted there is nobody's choice to honour.
    Refuse,
    // Followed, as the user who keeps the file elsewhere means it: to a regular file this user owns, replaced in
    // its own folder, or through a dangling link to where its target is then made by this user; the link stays
    // and names the new file. A link to another user's file (foreignLinkTarget) or to anything but a regular
    // file (notRegularLinkTarget) is refused.
    FollowOwn,
};

// The part of every temporary of the file name in folder that comes before its six letters:
// ".<name>.<mark>-", with name cut where a character starts and tagged with a hash of the whole where the
// folder's limit on a name needs it, so the next write of the same target still finds what a killed one left.
std::string temporaryPrefix(const std::string &folder, const std::string &name, std::string_view mark);
// Whether entry is prefix followed by exactly six letters or digits: a name a writer made, nothing else.
bool isTemporaryName(std::string_view entry, std::string_view prefix);

// 0 when fd is now held exclusively, else the errno: EWOULDBLOCK while another open file holds it.
int tryLock(int fd);
// Whether error says that the volume keeps no locks at all (NFS without its lock service, some FUSE file
// systems): a writer goes on unlocked there, and a clean-up leaves the file alone.
bool locksUnavailable(int error);

// 0 when target may be replaced by a writer that treats links as given (it is missing, or a file this user may
// write that has a write bit), one of the refusals above, or the errno of a failed look.
int checkTarget(const std::string &target, Links links);

// A temporary being written. It owns its descriptor, which holds its lock: dropped before commit puts it in
// place, it is discarded. Move-only.
class Temporary
{
public:
    Temporary() = default;
    Temporary(Temporary &&other) noexcept;
    Temporary &operator=(Temporary &&other) noexcept;
    Temporary(const Temporary &) = delete;
    Temporary &operator=(const Temporary &) = delete;
    ~Temporary();

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; } // open for writing while isOpen()
    const std::string &path() const { return m_path; }
    // Where commit puts it: the target, or the file a link there names.
    const std::string &target() const { return m_target; }

private:
    friend int create(const std::string &, Links, std::string_view, mode_t, Temporary *, std::vector<std::string> *);
    friend int commit(Temporary &);
    friend void discard(Temporary &);

    int m_fd = -1;
    std::string m_path;
    std::string m_target;
};

// Makes the temporary of target: the target is checked (checkTarget, links as given), the leftovers of its
// earlier writers removed (their names added to removed, when given), and a new file made beside the file it
// will replace, exclusive and never through a link, and locked. A file it will replace lends it its owner and
// group where this process may give them (root writing a user's file leaves it the user's) and its permissions
// without set-id bits; a new file gets newMode less the umask. 0, a refusal or the errno.
int create(const std::string &target, Links links, std::string_view mark, mode_t newMode, Temporary *made,
    std::vector<std::string> *removed = nullptr);
// Every byte of data to fd, through EINTR and short writes: 0 or the errno.
int writeAll(int fd, const char *data, size_t length);
// Puts the written temporary in place and closes it: flushed to the disk, its target checked again, renamed
// over it, and the folder's entry flushed too. 0 or the errno; readOnlyTarget when the target became read-only
// meanwhile. A temporary that could not be put in place is discarded.
int commit(Temporary &temporary);
// Removes the temporary while it is still locked, so no clean-up meets it half gone, and closes it; whatever
// took its name meanwhile stays.
void discard(Temporary &temporary);

// What writers that were killed left in folder under prefix (temporaryPrefix): each marked entry of the kind the
// writer makes that nobody holds (removeIfAbandoned, removeFolderIfAbandoned). The names removed.
enum class Kind { File, Folder };
std::vector<std::string> removeLeftovers(const std::string &folder, const std::string &prefix, Kind kind = Kind::File);
// Removes the entry of the open folder when it is a regular file of this user that nobody holds locked:
// locked first, and only the very file that was locked. True when it was removed.
bool removeIfAbandoned(int folder, const char *entry);

// A private folder (mode 0700) for work that is more than one file, held through a file inside it
// (holderName) that nobody else writes: a leftover like a temporary, by the same rule.
struct WorkFolder {
    int holder = -1; // open and locked for as long as the folder is in use
    std::string path;
};
constexpr char holderName[] = ".holder";
// A new folder in parent named prefix and six letters. 0 or the errno.
int createFolder(const std::string &parent, const std::string &prefix, WorkFolder *made);
// Removes the folder with the files in it, while it is still held, and lets go of it.
void removeFolder(WorkFolder &folder);
// Removes the entry of the open folder when it is a folder of this user holding only files, whose holder
// nobody holds, or an empty one left before its holder was made. True when it was removed.
bool removeFolderIfAbandoned(int parent, const char *entry);
} // namespace wholefile
