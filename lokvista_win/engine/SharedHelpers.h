#pragma once

#include "Md5Key.h"

#include <QList>
#include <QString>
#include <QStringList>

// Size text: "%1 B" up to 1024 bytes, then KB / MB / GB cut (never rounded) to two decimals.
QString formatFileSize(qint64 bytes);
double truncateTo2Decimals(double value);
// File count of a group: "999", "1.6K", "1.2M".
QString formatCount(int n);

// Runs a program with its arguments (split at blanks, no shell, no quoting) and returns its standard
// output on one simplified line; empty when it cannot start. Waits at most 30 s.
QString runCommand(const QString &commandLine);

// Appends path and each of its ancestors up to the root, for an existing folder only.
void collectParentFolders(QString path, QStringList &out);
// Finds or creates folderName on another fixed volume than path's, never on one that may be taken away
// (IDriveProbe::isRemovable); replaces path on success.
bool findFallbackFolder(QString &path, const QString &folderName);
// Count and total size of the plain, visible files directly inside folder, at any depth (reached as itemFactsOf
// reaches one). Reads the disk.
void folderEntryStats(const QString &folder, qint64 *totalSize, int *count);
// The same of the folder open at descriptor (which stays the caller's; a path descriptor will do): that very folder,
// whatever its path names by now.
void folderEntryStats(int descriptor, qint64 *totalSize, int *count);
// What a path names, looked at by path as QFileInfo looks (a link is followed): whether anything stands there and
// what, its size and its modification time. A path of PATH_MAX (4,096) bytes or more, which QFileInfo calls
// missing though a walk reaches it, is looked at from its folder, opened from the top in steps without a link on the
// way (a link in its place is not followed, and counts as missing). Reads the disk: never on the GUI thread.
struct ItemFacts {
    enum Kind { Missing, File, Folder, Other };
    Kind kind = Missing;
    qint64 size = 0;
    qint64 modifiedMs = 0; // milliseconds since the epoch; 0 where it is missing
    bool exists() const { return kind != Missing; }
};
ItemFacts itemFactsOf(const QString &path);
// Nanoseconds since the epoch as milliseconds, rounded down as a time's are, before 1970 too.
qint64 millisecondsOf(qint64 nanoseconds);
// The user's private runtime folder ($XDG_RUNTIME_DIR: a folder of this user's alone, mode 0700, writable); empty
// where there is none. Never a folder other users can read, such as /dev/shm.
QString privateRuntimeFolder();

// One row per interface language of the program.
struct LanguageInfo {
    int code; // the program's: 1 English, 2 French, 3 Portuguese, 4 Italian, 5 German, 6 Spanish, 7 Japanese
    const char *appTranslation; // the program's translation file
    const char *qtTranslation; // Qt's own
    const char *suffix; // of the localized background pictures; empty for English
    const char *webFolder; // behind the web site's root; null for English
    int libraryCode; // the foundation library's KvLanguageCode
    const char *nativeName; // UTF-8, the language's own name: the language menu's text, never translated
};
const QList<LanguageInfo> &languageTable();
// The row of a code; English for any code not in the table.
const LanguageInfo &languageInfo(int code);
// The code of the language whose own name is name (case-sensitive); 0 when none is.
int languageCodeOfName(const QString &name);

// Loads the program's and Qt's translation of a language into the language globals and sets the
// localized background names. Language codes: 1 English ... 7 Japanese; any other code is English.
void switchLanguage(int code);
// url with the language folder of the stored "Language" inserted behind the site root.
QString localizedUrl(const QString &url);
