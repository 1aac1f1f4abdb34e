#pragma once

#include "GroupRules.h"
#include "ProjectLeftOut.h"
#include "ProjectRules.h"
#include "store/GroupStore.h"
#include "store/WalkRecord.h"

#include "Fd.h"
#include "HandOver.h"
#include "HandOverThread.h"
#include <QByteArray>
#include <QSet>
#include <QString>
#include <QXmlStreamReader>

#include <atomic>
#include <memory>
#include <optional>

class RegularFile;
class QXmlStreamWriter;

// Reads and writes project files ("*.dupproj", XML) on a thread of its own. One object lives in the scan
// controller and is reused: a call sets the mode and the path and starts the thread; run() does one job.
class TOpenSaveThread : public HandOverThread
{
    Q_OBJECT
public:
    TOpenSaveThread() = default;

    // GUI thread, never while the thread runs. true means the read has started; opening only adds to
    // the store, so the caller clears it first.
    Q_INVOKABLE bool openProject(QString filepath);
    Q_INVOKABLE bool saveProject(QString filepath, qlonglong count, QString time);
    // Any thread. An open stops within a file or a chunk and reports nothing; the store stays as it was.
    void cancelOpen() { cancelRequested = true; }
    // After a save reported 0: the reason, a sentence in the user's language ("there is no space left on the
    // volume"), also where the system gave no error number; empty after a save that worked.
    // Read once the thread has ended.
    QString saveError() const;

    bool openMode = false;
    bool saveMode = false;
    QString savePath;
    QString openPath; // read by the controller after a successful open
    qint64 fileCount = 0; // save: files of the scan; open: the value read
    QString scanTime; // save: "hh:mm:ss" written; open: the text read
    qint64 openedFiles = 0;
    qint64 openedSize = 0;
    // open: what it left out of its groups, by cause (read by the controller after a successful open).
    ProjectLeftOut leftOut;

    // The format nests root / groups / GroupItem / Item; anything deeper is not a project file.
    static constexpr int maxElementDepth = 4;

    // A file whose root element has not begun within its first bytes is no project, however large.
    static constexpr qint64 rootWindowBytes = 64 * 1024;
    // No element, text or other token of a project comes near this many bytes of the file; a longer one is refused.
    static constexpr qint64 maxTokenBytes = 64 * 1024;

    // Called, in a test build only, on the reader's thread right after an entry of a project was looked at (with
    // its path, any similar-image suffix taken off): a test changes the tree there, between the look and the
    // record of the folder it was found in.
    static void (*testAfterEntryLook)(const QString &path);

signals:
    void openProjectComplated(int falg, int files, qint64 size);
    void saveComplated(int falg);
    void openProjectProcess(double cur, double total);

protected:
    void run() override;

private:
    void reportOpened(int falg, int files, qint64 size);
    void reportSaved(int falg);
    void saveDocument();
    void writeGroups(QXmlStreamWriter &writer);
    enum class ReadOutcome { Read, Refused, NotAProject, Cancelled };
    bool openDocument();
    ReadOutcome readStream(const RegularFile &file, qint64 total, QString *reason);
    struct ReadState;
    // Each returns an outcome only when the reading ends there.
    std::optional<ReadOutcome> feedChunk(ReadState &state, const RegularFile &file, QString *reason);
    std::optional<ReadOutcome> startElement(ReadState &state, QString *reason);
    // false: cancelled while a group was judged.
    bool endElement(ReadState &state);
    // Where the token just read ends in the file's bytes; a refusal where it was longer than maxTokenBytes.
    std::optional<ReadOutcome> tokenRead(ReadState &state, QXmlStreamReader::TokenType token, QString *reason);
    // A group's entries as the file holds them: each one's text, its "selected" value, and whether its bytes
    // decoded (one that did not has an empty text).
    struct SavedEntries {
        QStringList texts;
        QStringList selected;
        QList<bool> decoded;
    };
    void readGroup(const QString &key, const SavedEntries &entries);
    void readFileGroup(const QString &key, const SavedEntries &entries);
    void readFolderGroup(const SavedEntries &entries);
    // Whether an entry is looked at at all: false, counting it as left out, where its bytes did not decode or its
    // path is not plain.
    bool isReadable(const SavedEntries &entries, int index, const QString &path);
    struct EntryLook;
    // The one look at an entry that judges it and records its folder. folder, when given, receives the descriptor
    // of the folder it was looked at in.
    EntryLook lookAt(const QString &path, Fd *folder = nullptr) const;
    EntryLook lookBeneathTop(const QString &path, Fd *folder) const;
    // The folder an entry was found in, into the record the removal checks this open's groups against: false,
    // counting the entry as left out, where the record holds another folder at that path (the entry was found in
    // the wrong one). An empty folder (a look that went through a link) records nothing.
    bool recordFolder(const QByteArray &folder, const WalkRecord::Identity &identity);
    void publishRecord();

    std::atomic_bool cancelRequested { false }; // cleared when an open starts
    // What the last save failed of: the file (errorNumber, 0 where no errno was given), the XML writer's own
    // refusal of a text, or anything else that ended it. Written once by the save's thread before its end,
    // read by the window after it.
    enum class SaveFailure { None, File, Writer, Unforeseen };
    struct SaveOutcome {
        SaveFailure failure = SaveFailure::None;
        int errorNumber = 0;
        QString logText; // the failure in English, for the log
    };
    void failSave(const SaveOutcome &outcome);
    Carried<SaveOutcome> m_saveOutcome;

    // One open: the keys and canonical paths already given to a group. A file or key stands in one group
    // only, so two groups can never together select every copy of a file.
    QSet<QString> usedKeys;
    ProjectRules::PlacedPaths placedPaths;
    // What one open read, held as the store holds it: handed to the store at once when the whole file is read, with
    // the record of the folders its entries were found in ("/" its one root), as a scan's walk hands over the folders
    // it listed.
    GroupStore opened;
    QStringList openedKeys;
    std::shared_ptr<WalkRecord> openedRecord;
    // The record of the groups the store held when the open began, whose folders openedRecord holds first.
    std::shared_ptr<const WalkRecord> earlierRecord;
    Fd top; // "/" as a path descriptor, every entry's folder opened beneath it; open while a project is read
};
