#pragma once

#include "TestTree.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <thread>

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

// From construction until stop(), a thread renames root/d0, root/d1, ... (folders of them, in turn) to away, puts
// an empty folder in its place for 20 microseconds, then puts the real one back. A name that cannot be renamed
// away is passed over.
class FolderSwapper
{
public:
    FolderSwapper(const QString &root, int folders, const QString &away)
        : thread([this, root, folders, away] {
            const QByteArray parked = QFile::encodeName(away);
            for (unsigned n = 0; !done; ++n) {
                const QByteArray folder = QFile::encodeName(root + QStringLiteral("/d%1").arg(n % unsigned(folders)));
                if (::rename(folder.constData(), parked.constData()) != 0)
                    continue;
                ::mkdir(folder.constData(), 0700);
                std::this_thread::sleep_for(std::chrono::microseconds(20));
                ::rmdir(folder.constData());
                ::rename(parked.constData(), folder.constData());
                ++swaps;
            }
        })
    {
    }
    ~FolderSwapper() { stop(); }
    FolderSwapper(const FolderSwapper &) = delete;
    FolderSwapper &operator=(const FolderSwapper &) = delete;

    // Every real folder is back in its place once this returns. The swaps made.
    int stop()
    {
        done = true;
        if (thread.joinable())
            thread.join();
        return swaps;
    }

private:
    std::atomic_bool done { false };
    std::atomic_int swaps { 0 };
    std::thread thread; // last: it starts once the flags are made
};
} // namespace folderswaps
