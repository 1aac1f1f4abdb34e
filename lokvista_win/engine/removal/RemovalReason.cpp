/*
 * Turns a refusal code and its values into one sentence, in English or in the user's language.
 * Both wordings start from the same table row, found by sentenceOf: its text is used as it stands
 * or first looked up in the installed catalogues, and filled then puts the values in. The list of
 * reasons and the value counts come from that table too, so a new code needs a row here besides
 * its enum entry. The table is constant and nothing is kept between calls.
 */
#include "RemovalReason.h"

#include <QCoreApplication>

#include <iterator>

namespace
{
struct Sentence {
    RemovalReason reason;
    // Serves as the lookup key too, so a reworded sentence shows in English until the catalogues
    // carry the new wording.
    const char *text;
    // How many placeholders text has, kept in step by hand: the sentence of FolderCountsDiffer
    // runs from %1 to %4, so its row says 4. Filling goes by the values it is given and never
    // reads this.
    int values;
};

// One table for both languages: the English sentence is the catalogues' source text.
const Sentence sentences[] = {
    { RemovalReason::None, "", 0 },
    { RemovalReason::KeptCopyGone,
        QT_TRANSLATE_NOOP("RemovalReason", "No copy of it would be left: the copy that is kept is gone."), 0 },
    { RemovalReason::KeptCopyIsLink,
        QT_TRANSLATE_NOOP("RemovalReason", "No copy of it would be left: the copy that is kept is a link now."), 0 },
    { RemovalReason::KeptCopyNotFolder,
        QT_TRANSLATE_NOOP("RemovalReason", "No copy of it would be left: the copy that is kept is no longer a folder."),
        0 },
    { RemovalReason::KeptCopyNotFile,
        QT_TRANSLATE_NOOP("RemovalReason", "No copy of it would be left: the copy that is kept is no longer a file."),
        0 },
    { RemovalReason::KeptCopySameItem,
        QT_TRANSLATE_NOOP("RemovalReason",
            "No copy of it would be left: the copy that is kept is the same file as one to be removed."),
        0 },
    { RemovalReason::KeptCopyOtherSize,
        QT_TRANSLATE_NOOP("RemovalReason",
            "No copy of it would be left: the copy that is kept no longer has the size of the one to be removed."),
        0 },
    { RemovalReason::Cancelled,
        QT_TRANSLATE_NOOP("RemovalReason", "The removal was cancelled before the file was checked."), 0 },
    { RemovalReason::KeptGone, QT_TRANSLATE_NOOP("RemovalReason", "The copy that is kept is gone."), 0 },
    { RemovalReason::NoExactCopy, QT_TRANSLATE_NOOP("RemovalReason", "No copy that is kept holds the same bytes."), 0 },
    { RemovalReason::Unreadable,
        QT_TRANSLATE_NOOP("RemovalReason", "The file or the copy that is kept cannot be read."), 0 },
    { RemovalReason::ContentChanged,
        QT_TRANSLATE_NOOP("RemovalReason", "The file no longer matches the copy that is kept."), 0 },
    { RemovalReason::FolderFileDiffers,
        QT_TRANSLATE_NOOP("RemovalReason", "A file of the folder no longer matches the folder that is kept."), 0 },
    { RemovalReason::ItemChanged,
        QT_TRANSLATE_NOOP("RemovalReason", "Another item took its name after it was checked."), 0 },
    { RemovalReason::FolderEntryUnreadable,
        QT_TRANSLATE_NOOP("RemovalReason", "The folder changed since it was matched: its entry %1 cannot be read."),
        1 },
    { RemovalReason::FolderHoldsSubfolder,
        QT_TRANSLATE_NOOP("RemovalReason", "The folder changed since it was matched: it holds a subfolder, %1."), 1 },
    { RemovalReason::FolderHoldsLink,
        QT_TRANSLATE_NOOP("RemovalReason", "The folder changed since it was matched: it holds a symbolic link, %1."),
        1 },
    { RemovalReason::FolderHoldsOther,
        QT_TRANSLATE_NOOP(
            "RemovalReason", "The folder changed since it was matched: it holds an entry that is not a file, %1."),
        1 },
    { RemovalReason::FolderHoldsHidden,
        QT_TRANSLATE_NOOP("RemovalReason", "The folder changed since it was matched: it holds a hidden file, %1."), 1 },
    { RemovalReason::FolderCountsDiffer,
        QT_TRANSLATE_NOOP("RemovalReason",
            "The folder changed since it was matched: it holds %1 files of %2 bytes, the group entry %3 files of %4 "
            "bytes."),
        4 },
    { RemovalReason::ThroughLink,
        QT_TRANSLATE_NOOP(
            "RemovalReason", "Its path now passes through a link, which could lead outside the scanned folders."),
        0 },
    { RemovalReason::FolderMoved,
        QT_TRANSLATE_NOOP(
            "RemovalReason", "Its folder was removed, moved or replaced since it was found, so it was left alone."),
        0 },
    { RemovalReason::OutsideScan, QT_TRANSLATE_NOOP("RemovalReason", "It lies outside the scanned folders."), 0 },
    { RemovalReason::NotPlainPath,
        QT_TRANSLATE_NOOP("RemovalReason", "Its path is not a plain absolute path (it holds \".\" or \"..\")."), 0 },
    { RemovalReason::NotInGroup, QT_TRANSLATE_NOOP("RemovalReason", "The entry is no longer in its group."), 0 },
    { RemovalReason::UnknownMethod, QT_TRANSLATE_NOOP("RemovalReason", "The removal method %1 is unknown."), 1 },
    { RemovalReason::NoTargetFolder, QT_TRANSLATE_NOOP("RemovalReason", "No target folder is set."), 0 },
    { RemovalReason::TargetInsideFolder,
        QT_TRANSLATE_NOOP("RemovalReason", "The target folder lies inside the folder."), 0 },
    { RemovalReason::TargetNotMade, QT_TRANSLATE_NOOP("RemovalReason", "The target folder cannot be created."), 0 },
    { RemovalReason::NoFreeName, QT_TRANSLATE_NOOP("RemovalReason", "No free name is left in the target folder."), 0 },
    { RemovalReason::ChangedWhileCopied, QT_TRANSLATE_NOOP("RemovalReason", "The file changed while it was copied."),
        0 },
    { RemovalReason::CopyIncomplete, QT_TRANSLATE_NOOP("RemovalReason", "The copy came out incomplete."), 0 },
    { RemovalReason::SourceStays,
        QT_TRANSLATE_NOOP("RemovalReason", "The file was copied but cannot be removed from its folder."), 0 },
    { RemovalReason::Failed, QT_TRANSLATE_NOOP("RemovalReason", "The removal failed."), 0 },
};

const Sentence &sentenceOf(RemovalReason reason)
{
    for (const Sentence &sentence : sentences) {
        if (sentence.reason == reason)
            return sentence;
    }
    // A reason without a row is treated as None, which gives an empty sentence and a count of 0;
    // this holds only while the None row stays first in the table.
    return sentences[0];
}

// One pass over the sentence: a value that holds "%1" (a file's name may) is never filled in again.
QString filled(const QString &text, const QStringList &values)
{
    // The number of values given picks the overload, not the sentence. With none the text comes
    // back untouched, so a sentence that has %1 then shows it literally.
    switch (values.size()) {
    case 0:
        return text;
    case 1:
        return text.arg(values.at(0));
    case 2:
        return text.arg(values.at(0), values.at(1));
    case 3:
        return text.arg(values.at(0), values.at(1), values.at(2));
    // Four or more; values past the fourth are ignored. With 3, 2048, 2 and 1024 the
    // FolderCountsDiffer sentence ends "it holds 3 files of 2048 bytes, the group entry 2 files of
    // 1024 bytes."
    default:
        return text.arg(values.at(0), values.at(1), values.at(2), values.at(3));
    }
}
} // namespace

QString removalReason::english(RemovalReason reason, const QStringList &values)
{
    return filled(QString::fromUtf8(sentenceOf(reason).text), values);
}

QString removalReason::translated(RemovalReason reason, const QStringList &values)
{
    const Sentence &sentence = sentenceOf(reason);
    // Tests the row that was found, not the argument, so a reason without a row also returns an
    // empty string and the empty text is never looked up.
    if (sentence.reason == RemovalReason::None)
        return {};
    // The context must be the one the table's QT_TRANSLATE_NOOP entries name, or translate finds
    // nothing and returns the English text. Values go in after the lookup, since the catalogues
    // hold the sentence with its placeholders; these are numbered, so a translation may reorder
    // them.
    return filled(QCoreApplication::translate("RemovalReason", sentence.text), values);
}

QList<RemovalReason> removalReason::all()
{
    QList<RemovalReason> reasons;
    for (const Sentence &sentence : sentences) {
        // None has no sentence to show; the other reasons come in the table's order.
        if (sentence.reason != RemovalReason::None)
            reasons.append(sentence.reason);
    }
    return reasons;
}

int removalReason::valueCount(RemovalReason reason)
{
    return sentenceOf(reason).values;
}
