#pragma once

#include "WholeFile.h"

#include <QByteArray>
#include <QString>

// Where QSettings composes the settings file's next text: a private folder of one save's own
// (".<file>.lokvista-scratch-XXXXXX", mode 0700), held through a file inside it that QSettings never touches,
// so that whatever QSettings makes beside its file (its lock, its temporary, the file it renames over the
// copy) is the folder's, and goes with it. A save killed at any point leaves a folder nobody holds, which the
// next save's clean-up (removeAbandoned) removes whole, by the rule of every file written whole; another
// instance's live folder is held, and stays. Runs on the thread that saves.
class SettingsScratch
{
public:
    // The word in every scratch folder's name that tells it from a user's.
    static constexpr char mark[] = "lokvista-scratch";

    SettingsScratch() = default;
    SettingsScratch(const SettingsScratch &) = delete;
    SettingsScratch &operator=(const SettingsScratch &) = delete;
    ~SettingsScratch();

    // Removes what saves of the file named fileName that were killed left in folder.
    static void removeAbandoned(const QString &folder, const QString &fileName);

    // A new folder in folder, for the file named fileName, with a copy holding bytes. False with error() set.
    bool make(const QString &folder, const QString &fileName, const QByteArray &bytes);
    // The copy, for QSettings to write.
    const QString &path() const { return m_path; }
    // Gives the copy a name no QSettings has seen, so that reading it back asks the disk, not QSettings' cache.
    bool renameForCheck();
    // After a write by QSettings failed, which keeps its error number to itself: as many bytes written to a
    // file of the folder, whose failure has one. 0 when they are written.
    int probe(qint64 bytes);
    bool read(QByteArray &out);
    int error() const { return m_error; }

private:
    bool fail(int error);
    // A file of the folder, by its name.
    QString inFolder(const QString &name) const;

    wholefile::WorkFolder m_folder;
    QString m_path;
    int m_error = 0;
};
