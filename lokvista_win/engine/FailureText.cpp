/*
 * Turns the cause of a failure into words for the user or the log, and into a number for callers.
 * Removal refusals come from one static table: the lookup by reason yields a row, whose sentence
 * is translated or left in English and then filled with the caller's values, while its code and
 * value count are read from the same row. Errno values and the writers' own codes take a separate
 * path, a switch over translated phrases. Where a failed write gave no errno, the folder's present
 * state is examined to find one, and that result can go through the same switch. Apart from the
 * constant table nothing is shared between calls.
 */
#include "FailureText.h"

#include "ErrnoText.h"
#include "WholeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace
{
// One row ties a refusal to its number, its words and its count of values, so a new RemovalReason
// needs a row here. Without one it is treated as None: no text for the user, OtherFailure as its
// code, and no place in removalReasons().
struct Sentence {
    // The lookup key. It should stand in one row only, since the search stops at the first match.
    RemovalReason reason;
    // Several reasons may share a code, so the way back from code to reason is not unique:
    // KeptCopyGone and KeptCopyOtherUser both give NoKeptCopy.
    RemovalCode::Code code;
    // The untranslated literal. QT_TRANSLATE_NOOP only marks it for the translation tools, so the
    // context "FailureText" there must equal the one passed to translate(), and a changed wording
    // needs its catalogue entries renewed.
    const char *text;
    // Kept by hand and not checked against the text: it must equal the number of place markers,
    // such as 4 for FolderCountsDiffer with %1 to %4. Filling the sentence does not consult it.
    int values;
};

// One table for the code and both languages: the English sentence is the catalogues' source text.
const Sentence sentences[] = {
    { RemovalReason::None, RemovalCode::OtherFailure, "", 0 },
    { RemovalReason::NotAFile, RemovalCode::NotAFile, QT_TRANSLATE_NOOP("FailureText", "The item is not a file."), 0 },
    { RemovalReason::NotAFolder, RemovalCode::NotAFolder,
        QT_TRANSLATE_NOOP("FailureText", "The item is not a directory."), 0 },
    { RemovalReason::KeptCopyGone, RemovalCode::NoKeptCopy,
        QT_TRANSLATE_NOOP("FailureText", "No copy of it would be left: the copy that is kept is gone."), 0 },
    { RemovalReason::KeptCopyIsLink, RemovalCode::NoKeptCopy,
        QT_TRANSLATE_NOOP("FailureText", "No copy of it would be left: the copy that is kept is a link now."), 0 },
    { RemovalReason::KeptCopyNotFolder, RemovalCode::NoKeptCopy,
        QT_TRANSLATE_NOOP("FailureText", "No copy of it would be left: the copy that is kept is no longer a folder."),
        0 },
    { RemovalReason::KeptCopyNotFile, RemovalCode::NoKeptCopy,
        QT_TRANSLATE_NOOP("FailureText", "No copy of it would be left: the copy that is kept is no longer a file."),
        0 },
    { RemovalReason::KeptCopyOtherSize, RemovalCode::NoKeptCopy,
        QT_TRANSLATE_NOOP("FailureText",
            "No copy of it would be left: the copy that is kept no longer has the size of the one to be removed."),
        0 },
    { RemovalReason::KeptCopyOtherUser, RemovalCode::NoKeptCopy,
        QT_TRANSLATE_NOOP("FailureText", "The copy that is kept belongs to another user (user id %1)."), 1 },
    { RemovalReason::KeptFolderMoved, RemovalCode::KeptNotReached,
        QT_TRANSLATE_NOOP("FailureText",
            "No copy of it is sure to be left: the folder of the copy that is kept was removed, moved or replaced "
            "since it was found."),
        0 },
    { RemovalReason::KeptThroughLink, RemovalCode::KeptNotReached,
        QT_TRANSLATE_NOOP("FailureText",
            "No copy of it is sure to be left: the path of the copy that is kept now passes through a link."),
        0 },
    { RemovalReason::KeptUnreachable, RemovalCode::KeptNotReached,
        QT_TRANSLATE_NOOP("FailureText",
            "No copy of it is sure to be left: the copy that is kept cannot be reached where it was found."),
        0 },
    { RemovalReason::SameItemAsKept, RemovalCode::SameAsKept,
        QT_TRANSLATE_NOOP("FailureText",
            "It is the very item that is kept, under another name (a hard link, or another path to it)."),
        0 },
    { RemovalReason::Cancelled, RemovalCode::NotVerified,
        QT_TRANSLATE_NOOP("FailureText", "The removal was cancelled before the file was checked."), 0 },
    { RemovalReason::KeptGone, RemovalCode::NotVerified,
        QT_TRANSLATE_NOOP("FailureText", "The copy that is kept is gone."), 0 },
    { RemovalReason::NoExactCopy, RemovalCode::NotVerified,
        QT_TRANSLATE_NOOP("FailureText", "No copy that is kept holds the same bytes."), 0 },
    { RemovalReason::Unreadable, RemovalCode::NotVerified,
        QT_TRANSLATE_NOOP("FailureText", "The file or the copy that is kept cannot be read."), 0 },
    { RemovalReason::ContentChanged, RemovalCode::NotVerified,
        QT_TRANSLATE_NOOP("FailureText", "The file no longer matches the copy that is kept."), 0 },
    { RemovalReason::ContentDiffers, RemovalCode::NotVerified,
        QT_TRANSLATE_NOOP("FailureText", "The file's bytes differ from those of the copy that is kept."), 0 },
    { RemovalReason::FolderFileDiffers, RemovalCode::NotVerified,
        QT_TRANSLATE_NOOP("FailureText", "A file of the folder no longer matches the folder that is kept."), 0 },
    { RemovalReason::ItemChanged, RemovalCode::NotVerified,
        QT_TRANSLATE_NOOP("FailureText", "Another item took its name after it was checked."), 0 },
    { RemovalReason::StateNotKnown, RemovalCode::StateNotKnown,
        QT_TRANSLATE_NOOP(
            "FailureText", "Whether it is still the item that was checked cannot be told, so it was left alone."),
        0 },
    { RemovalReason::FolderEntryUnreadable, RemovalCode::NotVerified,
        QT_TRANSLATE_NOOP("FailureText", "The folder changed since it was matched: its entry %1 cannot be read."), 1 },
    { RemovalReason::FolderHoldsSubfolder, RemovalCode::NotVerified,
        QT_TRANSLATE_NOOP("FailureText", "The folder changed since it was matched: it holds a subfolder, %1."), 1 },
    { RemovalReason::FolderHoldsLink, RemovalCode::NotVerified,
        QT_TRANSLATE_NOOP("FailureText", "The folder changed since it was matched: it holds a symbolic link, %1."), 1 },
    { RemovalReason::FolderHoldsOther, RemovalCode::NotVerified,
        QT_TRANSLATE_NOOP(
            "FailureText", "The folder changed since it was matched: it holds an entry that is not a file, %1."),
        1 },
    { RemovalReason::FolderHoldsHidden, RemovalCode::NotVerified,
        QT_TRANSLATE_NOOP("FailureText", "The folder changed since it was matched: it holds a hidden file, %1."), 1 },
    { RemovalReason::FolderCountsDiffer, RemovalCode::NotVerified,
        QT_TRANSLATE_NOOP("FailureText",
            "The folder changed since it was matched: it holds %1 files of %2 bytes, the group entry %3 files of %4 "
            "bytes."),
        4 },
    { RemovalReason::ThroughLink, RemovalCode::ThroughLink,
        QT_TRANSLATE_NOOP(
            "FailureText", "Its path now passes through a link, which could lead outside the scanned folders."),
        0 },
    { RemovalReason::FolderMoved, RemovalCode::FolderMoved,
        QT_TRANSLATE_NOOP(
            "FailureText", "Its folder was removed, moved or replaced since it was found, so it was left alone."),
        0 },
    { RemovalReason::OutsideScan, RemovalCode::OutsideScan,
        QT_TRANSLATE_NOOP("FailureText", "It lies outside the scanned folders."), 0 },
    { RemovalReason::NotPlainPath, RemovalCode::OtherFailure,
        QT_TRANSLATE_NOOP("FailureText", "Its path is not a plain absolute path (it holds \".\" or \"..\")."), 0 },
    { RemovalReason::NotInGroup, RemovalCode::OtherFailure,
        QT_TRANSLATE_NOOP("FailureText", "The entry is no longer in its group."), 0 },
    { RemovalReason::UnknownMethod, RemovalCode::OtherFailure,
        QT_TRANSLATE_NOOP("FailureText", "The removal method %1 is unknown."), 1 },
    { RemovalReason::NoTargetFolder, RemovalCode::MoveFailed,
        QT_TRANSLATE_NOOP("FailureText", "No target folder is set."), 0 },
    { RemovalReason::TargetInsideFolder, RemovalCode::MoveFailed,
        QT_TRANSLATE_NOOP("FailureText", "The target folder lies inside the folder."), 0 },
    { RemovalReason::TargetNotMade, RemovalCode::MoveFailed,
        QT_TRANSLATE_NOOP("FailureText", "The target folder cannot be created."), 0 },
    { RemovalReason::NoFreeName, RemovalCode::MoveFailed,
        QT_TRANSLATE_NOOP("FailureText", "No free name is left in the target folder."), 0 },
    { RemovalReason::NoSafeMove, RemovalCode::MoveFailed,
        QT_TRANSLATE_NOOP("FailureText",
            "The volume can move it there only in a way that could replace an item of the target folder, so it was "
            "not moved."),
        0 },
    { RemovalReason::FolderToOtherVolume, RemovalCode::MoveFailed,
        QT_TRANSLATE_NOOP("FailureText", "A folder is not moved to another volume: only files are copied there."), 0 },
    { RemovalReason::ChangedWhileCopied, RemovalCode::MoveFailed,
        QT_TRANSLATE_NOOP("FailureText", "The file changed while it was copied."), 0 },
    { RemovalReason::CopyIncomplete, RemovalCode::MoveFailed,
        QT_TRANSLATE_NOOP("FailureText", "The copy came out incomplete."), 0 },
    { RemovalReason::SourceStays, RemovalCode::MoveFailed,
        QT_TRANSLATE_NOOP("FailureText", "The file was copied but cannot be removed from its folder."), 0 },
    { RemovalReason::Failed, RemovalCode::OtherFailure, QT_TRANSLATE_NOOP("FailureText", "The removal failed."), 0 },
    { RemovalReason::LockNotTaken, RemovalCode::LockNotTaken,
        QT_TRANSLATE_NOOP("FailureText", "Nothing was removed: the removal lock %1 cannot be taken."), 1 },
};

// The reference points into the static table, so it stays valid for the whole run of the program.
const Sentence &sentenceOf(RemovalReason reason)
{
    for (const Sentence &sentence : sentences) {
        if (sentence.reason == reason)
            return sentence;
    }
    // The None row must stay first in the table, because a reason without a row is answered with
    // it.
    return sentences[0];
}

// One pass over the sentence: a value that holds "%1" (a file's name may) is never filled in again.
QString filled(const QString &text, const QStringList &values)
{
    // The number of values handed in decides, not the row's own count. With an empty list a
    // sentence that has markers comes back with "%1" still in it.
    switch (values.size()) {
    case 0:
        return text;
    case 1:
        return text.arg(values.at(0));
    case 2:
        // The overload that takes the values together replaces the markers in one scan. With
        // chained arg() calls, a first value holding "%2" would have the second value put inside
        // it.
        return text.arg(values.at(0), values.at(1));
    case 3:
        return text.arg(values.at(0), values.at(1), values.at(2));
    default:
        // Reached with four values or more; those after the fourth are ignored. For
        // FolderCountsDiffer the values 12, 3400, 13, 3500 give "it holds 12 files of 3400 bytes,
        // the group entry 13 files of 3500 bytes."
        return text.arg(values.at(0), values.at(1), values.at(2), values.at(3));
    }
}
} // namespace

// The phrases are looked up at each call, so they follow the translator installed at that moment.
// They start in lower case and have no full stop, unlike the removal sentences, which stand alone.
QString failureText::forUser(int code)
{
    switch (code) {
    // Zero is also what folderStateError returns when the folder explains nothing, so its result
    // can be passed on here unchanged.
    case 0:
        return QCoreApplication::translate("FailureText", "the system gave no reason for the failure");
    case ENOSPC:
        return QCoreApplication::translate("FailureText", "there is no space left on the volume");
    case EDQUOT:
        return QCoreApplication::translate("FailureText", "the disk quota is used up");
    case EFBIG:
        return QCoreApplication::translate("FailureText", "the file is larger than the system allows");
    case EACCES:
    case EPERM:
        return QCoreApplication::translate("FailureText", "permission was denied");
    case EROFS:
        return QCoreApplication::translate("FailureText", "the volume is read-only");
    case EIO:
        return QCoreApplication::translate("FailureText", "the disk reported a read or write error");
    // ETXTBSY concerns the file of a program that is running, which for the user is a file in use
    // as well.
    case EBUSY:
    case ETXTBSY:
        return QCoreApplication::translate("FailureText", "the file is in use");
    case ENAMETOOLONG:
        return QCoreApplication::translate("FailureText", "the name is too long");
    case EXDEV:
        // Only the trash fails so: a move to another volume copies a file, and refuses a folder on its own.
        return QCoreApplication::translate("FailureText", "the trash cannot take files from this volume");
    // The writers' codes share the int with errno values. As case labels they must be compile-time
    // constants and differ from every errno listed above.
    case wholefile::readOnlyTarget:
        return QCoreApplication::translate("FailureText", "the file is read-only");
    case wholefile::foreignLinkTarget:
        return QCoreApplication::translate("FailureText", "it is a link to a file of another user");
    case wholefile::notRegularLinkTarget:
        return QCoreApplication::translate("FailureText", "it is a link to something other than a regular file");
    case wholefile::notRegularTarget:
        return QCoreApplication::translate("FailureText", "it is not a regular file");
    case wholefile::writtenShort:
        return QCoreApplication::translate("FailureText", "the file was not written completely");
    default:
        // An errno without a phrase of its own ends here, as would a writer's code added without a
        // case.
        return errnoText(code);
    }
}

QString failureText::english(RemovalReason reason, const QStringList &values)
{
    return filled(QString::fromUtf8(sentenceOf(reason).text), values);
}

QString failureText::forUser(RemovalReason reason, const QStringList &values)
{
    const Sentence &sentence = sentenceOf(reason);
    // The row's reason is tested, not the argument, so a reason that has no row and fell back to
    // None also gives an empty string.
    if (sentence.reason == RemovalReason::None)
        return {};
    // Translation comes before filling: the catalogue is searched by the text with its markers,
    // and a translation may put %1 to %4 in another order.
    return filled(QCoreApplication::translate("FailureText", sentence.text), values);
}

// OtherFailure is the answer for None and for real refusals such as NotInGroup, so the code alone
// does not tell whether an item was refused.
RemovalCode::Code failureText::codeOf(RemovalReason reason)
{
    return sentenceOf(reason).code;
}

QList<RemovalReason> failureText::removalReasons()
{
    QList<RemovalReason> reasons;
    // The reasons come out in the table's order, and the table is the only source: the enum itself
    // cannot be walked.
    for (const Sentence &sentence : sentences) {
        if (sentence.reason != RemovalReason::None)
            reasons.append(sentence.reason);
    }
    return reasons;
}

int failureText::valueCount(RemovalReason reason)
{
    return sentenceOf(reason).values;
}

// The checks run from existence through kind and permission to space, and the first that fails
// gives the answer. For "/data/new/sub" with only "/data" present, the loop climbs two steps and
// "/data" is judged. The state is read after the failure, so it may have changed in between.
int failureText::folderStateError(const QString &folder, qint64 neededBytes)
{
    // Where the folder is still to be made, its nearest existing parent decides.
    QString existing = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    struct stat st;
    // stat follows links, so a link to a folder is judged by the folder it leads to. The path was
    // made absolute and clean beforehand, so each step up drops one real name and the climb ends
    // at "/".
    while (::stat(QFile::encodeName(existing).constData(), &st) != 0) {
        // errno is saved at once, before a later call can overwrite it.
        const int error = errno;
        // Only a missing name leads upwards. Other errors are the answer themselves: a path below
        // a regular file gives ENOTDIR here. The test for "/" ends the loop, as the parent of "/"
        // is "/" again.
        if (error != ENOENT || existing == QLatin1String("/"))
            return error;
        existing = QFileInfo(existing).path();
    }
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    const QByteArray name = QFile::encodeName(existing);
    // Making an entry in a folder needs the right to write to it and the right to search it, hence
    // both flags.
    if (::access(name.constData(), W_OK | X_OK) != 0)
        return errno;
    struct statvfs volume;
    // A volume that cannot be queried explains nothing, so no cause is claimed.
    if (::statvfs(name.constData(), &volume) != 0)
        return 0;
    // The blocks kept for the administrator are free to root alone.
    const unsigned long long blocks = ::geteuid() == 0 ? volume.f_bfree : volume.f_bavail;
    // statvfs counts these blocks in units of f_frsize, not f_bsize: 1000 blocks of 4096 bytes are
    // 4,096,000 bytes.
    const unsigned long long freeBytes = blocks * volume.f_frsize;
    // A negative size is raised to 0 first, since the cast would turn -1 into a huge number and
    // report a full volume. Exactly enough space passes. Some file systems have no fixed number of
    // files and report f_files as 0; there, f_favail says nothing and is not looked at.
    if (freeBytes < static_cast<unsigned long long>(qMax<qint64>(neededBytes, 0))
        || (volume.f_files > 0 && volume.f_favail == 0))
        return ENOSPC;
    return 0;
}
