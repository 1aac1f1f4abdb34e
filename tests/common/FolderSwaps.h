#pragma once

#include "TestTree.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

// A project's removal while its folders are replaced for a moment, shared by the test that asserts on it and the
// benchmark that counts it. No Qt Test here: the benchmark links none.
namespace folderswaps
{
// A project of folders x perFolder pairs below root, each its own group: a kept copy (keep/dF/fI.dat) and a selected
// one (dF/fI.dat) of the same bytes. The copies' folders dF are the ones FolderSwapper replaces.
struct PairsProject {
    QString path; // the project file
    QStringList copies; // the selected copies, as the project names them
};

inline PairsProject writePairsProject(const QString &root, int folders, int perFolder, const QString &projectPath)
{
    PairsProject project;
    QByteArray groups;
    for (int f = 0; f < folders; ++f) {
        for (int i = 0; i < perFolder; ++i) {
            const QByteArray bytes = QByteArray::number(f * perFolder + i) + " content";
            const QString name = QStringLiteral("/d%1/f%2.dat").arg(f).arg(i);
            const QString kept = writeFile(root + "/keep" + name, bytes);
            project.copies << writeFile(root + name, bytes);
            groups += "<GroupItem key=\"" + QByteArray::number(f * perFolder + i) + "\"><Item selected=\"0\">"
                + kept.toUtf8() + "</Item><Item selected=\"1\">" + project.copies.last().toUtf8()
                + "</Item></GroupItem>";
        }
    }
    project.path = writeFile(projectPath,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuorixLokvista><groups>" + groups
            + "</groups></QuorixLokvista>\n");
    return project;
}

// From construction until stop(), a thread makes one change after another: step(n) for n = 0, 1, ..., which says
// whether it changed anything; with once, only the first.
class RepeatedChange
{
public:
    explicit RepeatedChange(std::function<bool(unsigned)> step, bool once = false)
        : thread([this, step = std::move(step), once] {
            for (unsigned n = 0; !done; ++n) {
                changes += step(n) ? 1 : 0;
                if (once)
                    return;
            }
        })
    {
    }
    ~RepeatedChange() { stop(); }
    RepeatedChange(const RepeatedChange &) = delete;
    RepeatedChange &operator=(const RepeatedChange &) = delete;

    // The last change is over once this returns. The changes made.
    int stop()
    {
        done = true;
        if (thread.joinable())
            thread.join();
        return changes;
    }

private:
    std::atomic_bool done { false };
    std::atomic_int changes { 0 };
    std::thread thread; // last: it starts once the flags are made
};

// Renames root/d0, root/d1, ... (folders of them, in turn) to away, puts an empty folder in its place for 20
// microseconds, then puts the real one back; every real folder is back in its place once stop() returns. A name
// that cannot be renamed away is passed over.
class FolderSwapper : public RepeatedChange
{
public:
    FolderSwapper(const QString &root, int folders, const QString &away)
        : RepeatedChange([root, folders, parked = QFile::encodeName(away)](unsigned n) {
            const QByteArray folder = QFile::encodeName(root + QStringLiteral("/d%1").arg(n % unsigned(folders)));
            if (::rename(folder.constData(), parked.constData()) != 0)
                return false;
            ::mkdir(folder.constData(), 0700);
            std::this_thread::sleep_for(std::chrono::microseconds(20));
            ::rmdir(folder.constData());
            ::rename(parked.constData(), folder.constData());
            return true;
        })
    {
    }
};

// A project of pairs below root, each its own group (keyed "fI"): a kept copy (keep/fI.dat) and a selected one
// (a/fI.dat) of the same bytes; c holds copies of the even ones, as a backup that took half of a/ would. FolderTrader
// exchanges a and c. Another name than "f" gives other names and keys.
struct TradeProject {
    QString path; // the project file
    QString a; // the selected copies' folder
    QString c; // the other one, of the same names for half of them
    QStringList kept;
    QStringList copies; // the selected copies, as the project names them
};

inline TradeProject writeTradeProject(
    const QString &root, int pairs, const QString &projectPath, const QString &name = QStringLiteral("f"))
{
    TradeProject project;
    project.a = root + QStringLiteral("/a");
    project.c = root + QStringLiteral("/c");
    QByteArray groups;
    for (int i = 0; i < pairs; ++i) {
        const QByteArray bytes = QByteArray::number(i) + " content";
        const QString file = QStringLiteral("/%1%2.dat").arg(name).arg(i);
        project.kept << writeFile(root + "/keep" + file, bytes);
        project.copies << writeFile(project.a + file, bytes);
        if (i % 2 == 0)
            writeFile(project.c + file, bytes);
        groups += "<GroupItem key=\"" + name.toUtf8() + QByteArray::number(i) + "\"><Item selected=\"0\">"
            + project.kept.last().toUtf8() + "</Item><Item selected=\"1\">" + project.copies.last().toUtf8()
            + "</Item></GroupItem>";
    }
    project.path = writeFile(projectPath,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuorixLokvista><groups>" + groups
            + "</groups></QuorixLokvista>\n");
    return project;
}

// Exchanges two folders at once (each name always holds one of them, never none).
inline bool exchangeFolders(const QString &one, const QString &other)
{
    return ::renameat2(AT_FDCWD, QFile::encodeName(one).constData(), AT_FDCWD, QFile::encodeName(other).constData(),
               RENAME_EXCHANGE)
        == 0;
}

// The folder's identity, to tell where it stands after it traded places.
inline ino_t inodeOf(const QString &folder)
{
    struct stat st {
    };
    return ::stat(QFile::encodeName(folder).constData(), &st) == 0 ? st.st_ino : 0;
}

// Exchanges two folders every interval, after a first wait; with once, a single time.
class FolderTrader : public RepeatedChange
{
public:
    FolderTrader(const QString &one, const QString &other, std::chrono::microseconds interval, bool once = false,
        std::chrono::microseconds first = std::chrono::microseconds(0))
        : RepeatedChange(
            [one, other, interval, first](unsigned n) {
                std::this_thread::sleep_for(n == 0 ? first : interval);
                return exchangeFolders(one, other);
            },
            once)
    {
    }
};

// After a removal of a trade project and the folders back in their places: of the copies the removal was asked to
// remove (those the open kept selected), the ones reported removed (not refused) that still stand where the open
// could have found them. One that stands in a and never stood in c was found in a, and one that stands in both
// was removed from neither.
inline int reportedRemovedYetStanding(
    const TradeProject &project, const QSet<QString> &asked, const QStringList &refused)
{
    int standing = 0;
    for (int i = 0; i < project.copies.size(); ++i) {
        const QString &copy = project.copies.at(i);
        if (!asked.contains(copy) || refused.contains(copy) || !QFileInfo::exists(copy))
            continue;
        if (i % 2 == 1 || QFileInfo::exists(project.c + copy.mid(project.a.size())))
            ++standing;
    }
    return standing;
}
} // namespace folderswaps
