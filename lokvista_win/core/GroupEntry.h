#pragma once

#include <QLatin1String>
#include <QString>

// Reads and makes a group's entries; pure text functions, any thread (only resolve() reads the disk).
// An entry is a plain path, or a similar-image entry, the path followed by similarSuffix, an underscore and the
// percent ("/p/a.jpg_simlar_87"), so one file can stand in several groups; every reader and writer comes here.
namespace GroupEntry
{
// Spelled as project files have always stored it.
inline constexpr QLatin1String similarSuffix { "_simlar" };

struct Parsed {
    QString path; // the path the entry names: the entry itself, or the entry without its similar-image suffix
    int percent = 100; // the similarity of a similar-image entry; 100 for a plain one
    bool similar = false; // the entry has the similar-image form
};

// What the text of the entry says; no disk. Only the last suffix counts, and only when one or more ASCII
// digits end the entry behind it: "/p/x_simlar_5.jpg_simlar_87" names "/p/x_simlar_5.jpg", while
// "/p/a.jpg_simlar_" and "/p/a_simlar_87.jpg" are plain. A percent too large for an int reads as 0.
Parsed parse(const QString &entry);

// The similar-image entry of path at percent: what parse reads back as path and percent.
QString make(const QString &path, int percent);

// entry stands for path: it is path itself, or one of path's similar-image forms. No disk.
bool isEntryOf(const QString &entry, const QString &path);

// The one disk check: the real path of the item the entry stands for. An entry of the similar-image form
// that exists under its own name (a file really named "x.jpg_simlar_5", or a link so named) is an item of its
// own and stays itself, so it never stands for another file. Plain entries come back without a disk access.
// Reads the disk (lstat): pool and worker threads only, never the GUI thread.
QString resolve(const QString &entry);
} // namespace GroupEntry
