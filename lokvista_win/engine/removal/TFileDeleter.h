#pragma once

#include "GroupRules.h"
#include "SettingValues.h"

#include <QString>

#include <vector>

struct FolderEntry;

// Outcome of one removal. A path that no longer exists counts as removed.
struct DeleteResult {
    QString path;
    bool success = false;
    // 0 none, 2 not a file, 3 not a folder, 6 move into the target folder failed, 9 other; from the delete
    // worker also 10, no real copy of the group would stay in place, and 11, the item no longer holds the
    // bytes of the copy that is kept (message says which and why); 12, its path passes through a link now, so
    // the removal could reach an item outside the folders scanned.
    qint32 errorCode = 0;
    // Empty on success. A failure's sentence ("Deletion failed.") followed by the system's reason when there is
    // one (the trash library's text, the errno text of unlink or rename), or the guard's reason.
    QString message;
    // The errno the system refused with (EROFS, EACCES, ENOSPC, EIO, EBUSY, ...; from the trash also EXDEV: no
    // trash takes items from that volume), for a reason a window can give in the user's language; 0 when the
    // failure has none (a refusal of the deleter's or the guard's own checks).
    qint32 systemError = 0;
};

// Removes one file or folder by a PxRemovalMethod: 0 to the trash, 1 for good, 2 into targetFolder.
// Stateless; any thread, several at once. It knows nothing of groups: entries of a group are removed through
// TImageDeleteWorker, which first makes sure a copy stays.
class TFileDeleter
{
public:
    enum Method {
        MoveToTrash = SettingValue::MoveToTrash,
        RemovePermanently = SettingValue::RemovePermanently,
        MoveToFolder = SettingValue::MoveToFolder
    };
    enum ErrorCode {
        NoError = 0,
        NotAFile = 2,
        NotAFolder = 3,
        MoveFailed = 6,
        OtherFailure = 9,
        NoKeptCopy = 10,
        NotVerified = 11,
        ThroughLink = 12
    };

    // A folder is removed only while it holds nothing but visible plain files; with expectedFolder its
    // file count and total size must also still be those of the group entry.
    static DeleteResult deleteFile(
        const QString &path, int method, const QString &targetFolder, const DirGroupEntry *expectedFolder = nullptr);
    static DeleteResult deleteRegularFile(const QString &path, int method, const QString &targetFolder);
    static DeleteResult deleteFolder(
        const QString &path, int method, const QString &targetFolder, const DirGroupEntry *expectedFolder = nullptr);

    // Each false gives the system's reason in *why and its errno, or 0, in *systemError (either may be null).
    // To the freedesktop trash (files and folders).
    static bool moveToRecycleBin(const QString &path, QString *why = nullptr, int *systemError = nullptr);
    static bool removePermanently(const QString &path, QString *why = nullptr, int *systemError = nullptr);
    // Never replaces an item of the same name in targetFolder: the moved one takes "name (n).ext".
    static bool moveToFolder(
        const QString &path, const QString &targetFolder, QString *why = nullptr, int *systemError = nullptr);

    // True when the folder may be removed as a matched duplicate folder; otherwise *reason says why, and
    // *systemError (may be null) gives the errno when the folder could not be listed.
    static bool folderStillMatches(
        const QString &path, const DirGroupEntry *expected, QString *reason, int *systemError = nullptr);
    // The same judgement over the entries of a listing already made: only visible plain files, and with
    // expected their count and total size.
    static bool entriesStillMatch(
        const std::vector<FolderEntry> &entries, const DirGroupEntry *expected, QString *reason);

    // True when path, below the walked root (a real path, as TFileScanner::walkedRoot gives it), now passes
    // through a link: a folder on its way below root, or the item itself. The root's own way may hold links.
    // Each name below root is looked up without following a link, so no swap of a folder on the way can
    // mislead the answer; a path that is gone is no link, and any other doubt counts as one.
    static bool passesThroughLink(const QString &root, const QString &path);

    // The errno text; "Unknown error code: %1" when the system has none. lowWordOnly reads only the low 16
    // bits of code, for a status word that carries its errno there beside flags in the high bits; errno values
    // all fit in those bits, so for a plain errno it changes nothing. None of this program's calls passes one.
    static QString systemErrorText(int code, bool lowWordOnly = false);
};
