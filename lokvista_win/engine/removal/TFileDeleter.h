#pragma once

#include "FailureText.h"
#include "GroupRules.h"
#include "SettingValues.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class FolderEntries;
class ItemPlace;
class RegularFile;
struct RemovalRun;
struct FileStatus;
struct FolderEntry;

// What one item's removal returns: success, or the failure with its reason for the log and for the user; a plain
// value. An item that is gone from the very folder it was found in counts as removed.
struct DeleteResult {
    QString path;
    bool success = false;
    // RemovalCode: that of reason (failureText::codeOf), or of the failed move; 0 on success.
    qint32 errorCode = 0;
    // Empty on success. A failure's sentence ("Deletion failed.") followed by the system's reason when there is
    // one (the errno text of unlink or rename, the trash's words), or the refusal's English sentence: the log's.
    QString message;
    // The errno the system refused with (EROFS, EACCES, ENOSPC, EIO, EBUSY, ...; from the trash also EXDEV: no
    // trash takes items from that volume), for a reason a window can give in the user's language; 0 when the
    // failure has none (a refusal of the deleter's or the guard's own checks).
    qint32 systemError = 0;
    // Such a refusal's own cause and the values its sentence names, for the same sentence in the user's language.
    RemovalReason reason = RemovalReason::None;
    QStringList values;

    // The item is gone: removed, or found gone from the very folder it was found in.
    static DeleteResult removed(const QString &path)
    {
        DeleteResult result;
        result.path = path;
        result.success = true;
        return result;
    }
    // A refusal without an errno: its English sentence is the message.
    static DeleteResult refusal(const QString &path, RemovalReason reason, const QStringList &values = {})
    {
        DeleteResult result;
        result.path = path;
        result.errorCode = failureText::codeOf(reason);
        result.message = failureText::english(reason, values);
        result.reason = reason;
        result.values = values;
        return result;
    }
};

// Removes one file or folder and returns a DeleteResult; thread-safe (stateless: any thread, several at once).
//
// The method is a PxRemovalMethod: 0 to the trash, 1 for good, 2 into targetFolder. Every method acts through the
// descriptor of the item's folder (ItemPlace), on the item that was checked, and only while its name still names
// that item: unlinkat, renameat2, or the trash's rename out of that folder. It knows nothing of groups: entries of
// a group are removed through TImageDeleteWorker, which first makes sure a copy stays and hands its check in.
class TFileDeleter
{
public:
    enum Method {
        MoveToTrash = SettingValue::MoveToTrash,
        RemovePermanently = SettingValue::RemovePermanently,
        MoveToFolder = SettingValue::MoveToFolder
    };
    // A check the caller makes right before the item goes, through what the removal opened; a Refusal that
    // refuses nothing lets it go.
    using FileCheck = std::function<Refusal(const RegularFile &file)>;
    using FolderCheck = std::function<Refusal(int folder, const FolderEntries &listing)>;

    // By path alone, with no record of where the item was found: its folder is opened beneath "/", so no part of
    // the path may be a link. A folder is removed only while it holds nothing but visible plain files; with
    // expectedFolder its file count and total size must also still be those of the group entry.
    static DeleteResult deleteFile(
        const QString &path, int method, const QString &targetFolder, const DirGroupEntry *expectedFolder = nullptr);
    static DeleteResult deleteRegularFile(const QString &path, int method, const QString &targetFolder);
    static DeleteResult deleteFolder(
        const QString &path, int method, const QString &targetFolder, const DirGroupEntry *expectedFolder = nullptr);

    // One file at place, in run (which names the method and the target folder): checked with check (may be
    // empty), then removed while it is still the file checked.
    static DeleteResult removeFile(const ItemPlace &place, const RemovalRun &run, const FileCheck &check = {});
    // One folder at place, in run: listed from its own descriptor, judged as deleteFolder says and with check (may
    // be empty); then only the files that were listed go with it.
    static DeleteResult removeFolder(const ItemPlace &place, const RemovalRun &run, const DirGroupEntry *expectedFolder,
        const FolderCheck &check = {});

    // The judgement over a folder's listing: only visible plain files, and with expected their count and total
    // size. RemovalReason::None when it still matches; values receives what the refusal's sentence names.
    static RemovalReason entriesStillMatch(
        const std::vector<FolderEntry> &entries, const DirGroupEntry *expected, QStringList *values);

    // The errno text; "Unknown error code: %1" when the system has none. lowWordOnly reads only the low 16
    // bits of code, for a status word that carries its errno there beside flags in the high bits; errno values
    // all fit in those bits, so for a plain errno it changes nothing. None of this program's calls passes one.
    static QString systemErrorText(int code, bool lowWordOnly = false);
};
