// Removals of one user started together on one tree, as two windows of the program (or twenty) start them: each
// a process of its own that judges and removes the groups of the whole tree by a selection rule of its own.
// Prints the time until the last one ended, and checks the tree they leave: no content may be left without a
// copy, and when every removal follows one rule, every selected file must be gone (to the trash once).
//
//   bench_overlap [--removals N] [--rules alternate|newest|oldest] [--method trash|forgood]
//                 [--folders F] [--files P] [--folder-groups G] [--runs R] [--dir DIR]
//                 [--env E] [--odd-env E] [--start-held] [--other-user-holds MODE] [--odd-user UID] [--own-trees]
//   bench_overlap --project-swaps [--folders F] [--files P] [--runs R] [--dir DIR]
//
// The tree: F folders (a multiple of 4) of P files, each content in 4 copies in 4 folders, each folder an hour
// older than the one before; beside them G duplicate folders of 3 files in 4 copies, aged the same way. Each
// removal is the delete worker with every group of the tree, the record a walk of it makes, and the selection its
// rule makes (GroupItemAutoSelector, as the results window's rules): "alternate" gives the removals "select
// newest" and "select oldest" in turn. The removals start when all of them are ready.
//
// Every removal on the machine must take the one removal lock whatever its environment says, and whoever runs
// it. --env E starts every
// removal in environment E, --odd-env E the second, fourth, ... (the others as --env says): "usual" (the
// scratch folder's own, below), "no-runtime" (no XDG_RUNTIME_DIR, as from su, sudo -u, ssh or cron),
// "other-runtime" (another private runtime folder), "open-runtime" (a runtime folder that is not private),
// "folder-at-lock" and "symlink-at-lock" (a private runtime folder where a folder, or a link, stands at the name a
// lock file there would have), "no-file-locks" (every file lock fails with ENOLCK, as on some network volumes).
// --start-held: this process takes the lock before the removals start and lets go once each of them said it
// waits (or ended): each prints "waiting" when it waits, and "held by: ..." with what it is told holds the lock.
// --other-user-holds MODE (root only): a process of another user (nobody) holds the lock's name as the removals
// start, as a removal does ("answering"), listening without answering ("silent"), bound without listening
// ("unlistening") or with its queue full ("full"), and lets go once each removal said what holds it; each must
// wait, remove nothing meanwhile, and then go on. --odd-user UID (root only): the second, fourth, ... removal runs
// as that user (its own home and data folders, no runtime folder), on a tree every user may change; the scratch
// folder must then be one that user can reach (--dir below a folder every user can pass, as /tmp).
// --own-trees: each removal works on a tree of its own instead of one shared tree.
//
// --project-swaps: a project of F x P pairs (a kept copy and a selected one) is opened as the program opens one
// and removed for good, while another thread keeps renaming the copies' folders away and putting an empty folder
// in their place for 20 microseconds; it counts the files reported removed that still stand.
//
// DIR (default: a new folder under the temporary folder) holds the tree, the trash (as HOME) and the runtime
// folder of the removals. Exit status 1 when a check fails.

#include "FolderSwaps.h"
#include "GroupRules.h"
#include "OtherUsersLock.h"
#include "matching/GroupItemAutoSelector.h"
#include "project/TOpenSaveThread.h"
#include "removal/RemovalLock.h"
#include "removal/TImageDeleteWorker.h"
#include "store/TFileData.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utime.h>

namespace
{
struct Shape {
    int folders = 8;
    int files = 400;
    int folderGroups = 8;
    int contents() const { return folders * files / 4; }
};

QString copyPath(const QString &root, const Shape &shape, int content, int copy)
{
    const int folder = (content + copy * (shape.folders / 4)) % shape.folders;
    return QStringLiteral("%1/f%2/c%3.dat").arg(root).arg(folder).arg(content);
}

QString folderCopy(const QString &root, int group, int copy)
{
    return QStringLiteral("%1/g%2-%3").arg(root).arg(group).arg(copy);
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "bench_overlap: cannot write %s\n", qPrintable(path));
        std::exit(2);
    }
}

void age(const QString &path, int hours)
{
    const time_t when = time_t(1700000000) - time_t(hours) * 3600;
    const utimbuf times { when, when };
    ::utime(QFile::encodeName(path).constData(), &times);
}

// Every user may change the tree: the removals of two users work on it alike.
void openToEveryone(const QString &root)
{
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    const auto everyone
        = [](const QString &path, bool folder) { ::chmod(QFile::encodeName(path).constData(), folder ? 0777 : 0666); };
    everyone(root, true);
    while (it.hasNext()) {
        const QString path = it.next();
        everyone(path, it.fileInfo().isDir());
    }
}

void makeTree(const QString &root, const Shape &shape)
{
    QDir(root).removeRecursively();
    for (int f = 0; f < shape.folders; ++f)
        QDir().mkpath(QStringLiteral("%1/f%2").arg(root).arg(f));
    for (int c = 0; c < shape.contents(); ++c) {
        for (int copy = 0; copy < 4; ++copy)
            write(copyPath(root, shape, c, copy), QByteArray::number(c).repeated(40));
    }
    for (int g = 0; g < shape.folderGroups; ++g) {
        for (int copy = 0; copy < 4; ++copy) {
            const QString folder = folderCopy(root, g, copy);
            QDir().mkpath(folder);
            for (int i = 0; i < 3; ++i)
                write(QStringLiteral("%1/part%2.txt").arg(folder).arg(i), QByteArray::number(g * 3 + i).repeated(9));
        }
    }
    // Folder f, and a folder group's copy f, an hour older than the one before.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString top = path.mid(root.size() + 1).section(QLatin1Char('/'), 0, 0);
        age(path, top.startsWith(QLatin1Char('f')) ? top.mid(1).toInt() : top.section(QLatin1Char('-'), 1).toInt());
    }
}

std::shared_ptr<const WalkRecord> recordOf(const QString &root)
{
    auto record = std::make_shared<WalkRecord>();
    struct stat st;
    ::stat(QFile::encodeName(root).constData(), &st);
    record->roots.append({ root, quint64(st.st_dev), quint64(st.st_ino) });
    record->addWalked(QFile::encodeName(root) + '/', { quint64(st.st_dev), quint64(st.st_ino) });
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QByteArray folder = QFile::encodeName(it.next());
        ::stat(folder.constData(), &st);
        record->addWalked(folder + '/', { quint64(st.st_dev), quint64(st.st_ino) });
    }
    return record;
}

const char *holderKindName(LockHolder::Kind kind)
{
    switch (kind) {
    case LockHolder::Kind::Answers:
        return "a removal";
    case LockHolder::Kind::Silent:
        return "not a removal (it does not answer)";
    case LockHolder::Kind::NotListening:
        return "not a removal (it does not listen)";
    case LockHolder::Kind::QueueFull:
        return "not a removal (its queue is full)";
    case LockHolder::Kind::Unknown:
        break;
    }
    return "not known";
}

// One removal: every group of the tree, selected by rule, removed once go exists.
int runChild(
    const QString &root, const Shape &shape, const QString &rule, int method, const QString &ready, const QString &go)
{
    const auto selectBy
        = rule == QLatin1String("newest") ? GroupItemAutoSelector::SelectNewest : GroupItemAutoSelector::SelectOldest;
    QHash<QString, QStringList> files;
    QHash<QString, QList<DirGroupEntry>> dirGroups;
    QHash<QString, QStringList> selected;
    for (int c = 0; c < shape.contents(); ++c) {
        QStringList group;
        for (int copy = 0; copy < 4; ++copy)
            group << copyPath(root, shape, c, copy);
        files.insert(QStringLiteral("C%1").arg(c), group);
        selected.insert(QStringLiteral("C%1").arg(c), GroupItemAutoSelector::autoSelect(group, selectBy));
    }
    for (int g = 0; g < shape.folderGroups; ++g) {
        QStringList paths;
        QList<DirGroupEntry> entries;
        for (int copy = 0; copy < 4; ++copy) {
            paths << folderCopy(root, g, copy);
            qint64 total = 0;
            for (int i = 0; i < 3; ++i)
                total += QFileInfo(QStringLiteral("%1/part%2.txt").arg(paths.last()).arg(i)).size();
            entries.append(DirGroupEntry { paths.last(), 3, total });
        }
        dirGroups.insert(QStringLiteral("G%1").arg(g), entries);
        selected.insert(QStringLiteral("G%1").arg(g), GroupItemAutoSelector::autoSelect(paths, selectBy));
    }
    TImageDeleteWorker worker(files, dirGroups, selected, method, QString());
    worker.setWalkRecord(recordOf(root));
    bool waited = false;
    QObject::connect(&worker, &TImageDeleteWorker::waitingForOther, [&waited](bool waiting) {
        if (!waiting)
            return;
        waited = true;
        std::printf("waiting\n");
        std::fflush(stdout);
    });
    QObject::connect(&worker, &TImageDeleteWorker::lockHeldBy, [](const LockHolder &holder) {
        std::printf("held by: %s, user id %lld, process %lld\n", holderKindName(holder.kind),
            static_cast<long long>(holder.uid), static_cast<long long>(holder.pid));
        std::fflush(stdout);
    });
    write(ready, "ready");
    while (!QFileInfo::exists(go))
        QThread::usleep(200);
    worker.doDelete();
    QHash<int, int> codes;
    for (const DeleteResult &failure : worker.failures())
        ++codes[failure.errorCode];
    QStringList refusals;
    for (auto it = codes.cbegin(); it != codes.cend(); ++it)
        refusals << QStringLiteral("%1x%2").arg(it.value()).arg(it.key());
    std::printf("%s removed %d, refused %lld (codes %s)%s\n", qPrintable(rule), worker.removedCount(),
        static_cast<long long>(worker.failures().size()), qPrintable(refusals.join(QLatin1Char(' '))),
        waited ? ", waited" : "");
    if (worker.lockOutcome() == TImageDeleteWorker::LockOutcome::Refused)
        std::printf("lock refused: %s\n", qPrintable(worker.lockRefusal().message));
    return 0;
}

// What the removals left: contents without a copy, and with one rule, selected files still there.
struct Left {
    int lostContents = 0;
    int lostFolders = 0;
    int selectedLeft = 0;
    int trashed = 0;
};

Left check(const QString &root, const QString &trash, const Shape &shape, const QString &rules)
{
    Left left;
    for (int c = 0; c < shape.contents(); ++c) {
        int standing = 0;
        for (int copy = 0; copy < 4; ++copy)
            standing += QFileInfo::exists(copyPath(root, shape, c, copy)) ? 1 : 0;
        left.lostContents += standing == 0 ? 1 : 0;
        // One rule keeps one copy of each content: every other one was selected.
        if (rules != QLatin1String("alternate"))
            left.selectedLeft += std::max(standing - 1, 0);
    }
    for (int g = 0; g < shape.folderGroups; ++g) {
        int standing = 0;
        for (int copy = 0; copy < 4; ++copy)
            standing += QDir(folderCopy(root, g, copy)).entryList(QDir::Files).size() == 3 ? 1 : 0;
        left.lostFolders += standing == 0 ? 1 : 0;
        if (rules != QLatin1String("alternate"))
            left.selectedLeft += std::max(standing - 1, 0);
    }
    left.trashed = int(QDir(trash + "/files").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
    return left;
}

// How the removals are started: the environment of each, who runs them, and who holds the lock as they start.
struct Start {
    QString env = QStringLiteral("usual");
    QString oddEnv; // empty: as env
    bool held = false;
    QString otherUserHolds; // empty: nobody else holds the name
    qint64 oddUser = -1; // the user the odd removals run as; -1: this process's
    bool ownTrees = false;
};

// How another user's process holds the name, and what a removal is told of it.
struct HolderMode {
    const char *name;
    lockfixtures::OtherUsersLock::Mode mode;
    LockHolder::Kind told;
};
const HolderMode holderModes[] = {
    { "answering", lockfixtures::OtherUsersLock::Answering, LockHolder::Kind::Answers },
    { "silent", lockfixtures::OtherUsersLock::Silent, LockHolder::Kind::Silent },
    { "unlistening", lockfixtures::OtherUsersLock::NotListening, LockHolder::Kind::NotListening },
    { "full", lockfixtures::OtherUsersLock::QueueFull, LockHolder::Kind::QueueFull },
};

const HolderMode *holderMode(const QString &name)
{
    for (const HolderMode &mode : holderModes) {
        if (name == QLatin1String(mode.name))
            return &mode;
    }
    return nullptr;
}

// A removal's home, data and settings folders when it runs as uid: its own, below the scratch folder.
void asUser(QProcessEnvironment &environment, const QString &dir, qint64 uid)
{
    const QString own = QStringLiteral("%1/user-%2").arg(dir).arg(uid);
    for (const char *name : { "home", "data", "config" }) {
        const QString folder = own + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(folder);
        (void)::chown(QFile::encodeName(folder).constData(), uid_t(uid), gid_t(uid));
    }
    (void)::chown(QFile::encodeName(own).constData(), uid_t(uid), gid_t(uid));
    environment.insert("HOME", own + "/home");
    environment.insert("XDG_DATA_HOME", own + "/data");
    environment.insert("XDG_CONFIG_HOME", own + "/config");
    environment.remove("XDG_RUNTIME_DIR");
}

const QStringList environments { "usual", "no-runtime", "other-runtime", "open-runtime", "folder-at-lock",
    "symlink-at-lock", "no-file-locks" };

// The name a lock file of the runtime folder would have: what stands there must change nothing.
const QString lockFileName = QStringLiteral("lokvista-removal.lock");

// A removal's environment: the scratch folder's (inherited) as changed by name.
QProcessEnvironment environmentOf(const QString &name, const QString &dir)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const auto runtime = [&](const QString &folder, QFile::Permissions permissions) {
        const QString path = dir + QLatin1Char('/') + folder;
        QDir().mkpath(path);
        QFile::setPermissions(path, permissions);
        environment.insert("XDG_RUNTIME_DIR", path);
        return path;
    };
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    if (name == QLatin1String("no-runtime")) {
        environment.remove("XDG_RUNTIME_DIR");
    } else if (name == QLatin1String("other-runtime")) {
        runtime("runtime-other", owner);
    } else if (name == QLatin1String("open-runtime")) {
        runtime("runtime-open",
            owner | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther | QFile::ReadGroup | QFile::WriteGroup
                | QFile::ExeGroup);
    } else if (name == QLatin1String("folder-at-lock")) {
        QDir().mkpath(runtime("runtime-folder", owner) + QLatin1Char('/') + lockFileName);
    } else if (name == QLatin1String("symlink-at-lock")) {
        const QString link = runtime("runtime-link", owner) + QLatin1Char('/') + lockFileName;
        QFile::remove(link);
        QFile::link(dir + "/runtime/" + lockFileName, link);
    }
    return environment;
}

// Between fork and exec: from then on every file lock of the process fails with ENOLCK (flock, and fcntl's record
// locks), as a network volume without a lock service answers; every other call goes through.
void withoutFileLocks()
{
    static const sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, lockfixtures::nativeArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_flock, 7, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fcntl, 0, 7),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_SETLK, 4, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_SETLKW, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_OFD_SETLK, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_OFD_SETLKW, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOLCK & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    static const sock_fprog program { sizeof code / sizeof code[0], const_cast<sock_filter *>(code) };
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        ::_exit(3);
}

int runRemovals(const QString &dir, const Shape &shape, int removals, const QString &rules, const QString &method,
    int runs, const Start &start)
{
    QStringList roots;
    for (int i = 0; i < (start.ownTrees ? removals : 1); ++i)
        roots << (start.ownTrees ? QStringLiteral("%1/tree%2").arg(dir).arg(i) : dir + "/tree");
    const QString trash = dir + "/data/Trash";
    const HolderMode *otherHolds = holderMode(start.otherUserHolds);
    int failed = 0;
    for (int run = 0; run < runs; ++run) {
        for (const QString &root : std::as_const(roots)) {
            makeTree(root, shape);
            if (start.oddUser >= 0)
                openToEveryone(root);
        }
        QDir(trash).removeRecursively();
        // Where the removals say they are ready and learn to go: open to every user's removal.
        const QString meeting = dir + "/signals";
        QDir().mkpath(meeting);
        ::chmod(QFile::encodeName(meeting).constData(), 01777);
        const QString go = meeting + "/go";
        QFile::remove(go);
        QList<std::shared_ptr<QProcess>> children;
        QStringList readies;
        std::unique_ptr<lockfixtures::OtherUsersLock> otherUser;
        if (otherHolds) {
            otherUser = std::make_unique<lockfixtures::OtherUsersLock>(otherHolds->mode);
            if (!otherUser->isValid()) {
                std::fprintf(stderr, "bench_overlap: no process of another user holds the lock's name\n");
                return 2;
            }
        }
        for (int i = 0; i < removals; ++i) {
            const QString rule = rules == QLatin1String("alternate") ? (i % 2 ? "oldest" : "newest") : rules;
            readies << QStringLiteral("%1/ready%2").arg(meeting).arg(i);
            QFile::remove(readies.last());
            auto child = std::make_shared<QProcess>();
            child->setProcessChannelMode(QProcess::MergedChannels);
            const QString env = i % 2 == 1 && !start.oddEnv.isEmpty() ? start.oddEnv : start.env;
            QProcessEnvironment environment = environmentOf(env, dir);
            const bool noFileLocks = env == QLatin1String("no-file-locks");
            const qint64 uid = i % 2 == 1 ? start.oddUser : -1;
            if (uid >= 0)
                asUser(environment, dir, uid);
            child->setProcessEnvironment(environment);
            if (noFileLocks || uid >= 0) {
                child->setChildProcessModifier([noFileLocks, uid] {
                    if (uid >= 0
                        && (::setgroups(0, nullptr) != 0 || ::setresgid(gid_t(uid), gid_t(uid), gid_t(uid)) != 0
                            || ::setresuid(uid_t(uid), uid_t(uid), uid_t(uid)) != 0))
                        ::_exit(4);
                    if (noFileLocks)
                        withoutFileLocks();
                });
            }
            const QString &root = roots.at(start.ownTrees ? i : 0);
            child->start(QCoreApplication::applicationFilePath(),
                { "--child", root, rule, method, readies.last(), go, QString::number(shape.folders),
                    QString::number(shape.files), QString::number(shape.folderGroups) });
            children << child;
        }
        for (const QString &ready : std::as_const(readies)) {
            while (!QFileInfo::exists(ready))
                QThread::usleep(500);
        }
        auto held = std::make_unique<RemovalLock>();
        if (start.held && held->tryTake() != RemovalLock::Held) {
            std::fprintf(stderr, "bench_overlap: the removal lock cannot be taken before the removals\n");
            return 2;
        }
        QElapsedTimer timer;
        timer.start();
        write(go, "go");
        QList<QByteArray> output(children.size());
        if (start.held || otherUser) {
            // Each removal waits for the holder, whatever its environment, and says what it is told holds the
            // lock (for another user's holder that is no removal, once that has lasted), or has ended.
            const QByteArray said = start.held
                ? QByteArray("waiting\n")
                : QByteArray("held by: ") + holderKindName(otherHolds->told) + ", user id 65534";
            QElapsedTimer patience;
            patience.start();
            for (int i = 0; i < children.size(); ++i) {
                while (!output[i].contains(said) && children[i]->state() != QProcess::NotRunning
                    && patience.elapsed() < 120000) {
                    children[i]->waitForReadyRead(100);
                    output[i] += children[i]->readAll();
                }
            }
            held.reset();
            otherUser.reset();
        }
        QStringList said;
        for (int i = 0; i < children.size(); ++i) {
            children[i]->waitForFinished(-1);
            output[i] += children[i]->readAll();
            said << QString::fromLocal8Bit(output[i]).trimmed().split(QLatin1Char('\n'));
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        Left left;
        for (const QString &root : std::as_const(roots)) {
            const Left tree = check(root, trash, shape, rules);
            left.lostContents += tree.lostContents;
            left.lostFolders += tree.lostFolders;
            left.selectedLeft += tree.selectedLeft;
            left.trashed = tree.trashed; // the one trash of every tree
        }
        const int trees = int(roots.size());
        const int selected
            = rules == QLatin1String("alternate") ? -1 : 3 * (shape.contents() + shape.folderGroups) * trees;
        const bool trashOnce
            = method != QLatin1String("trash") || selected < 0 || start.oddUser >= 0 || left.trashed == selected;
        const bool bad = left.lostContents + left.lostFolders > 0 || left.selectedLeft > 0 || !trashOnce;
        failed += bad ? 1 : 0;
        std::printf("run %d: %d removals (%s, %s) %.3f s; contents without a copy %d of %d, folder groups %d of %d; "
                    "selected left %d; in the trash %d%s\n",
            run + 1, removals, qPrintable(rules), qPrintable(method), seconds, left.lostContents,
            shape.contents() * trees, left.lostFolders, shape.folderGroups * trees, left.selectedLeft, left.trashed,
            bad ? "  FAILED" : "");
        for (const QString &line : std::as_const(said))
            std::printf("    %s\n", qPrintable(line));
        std::fflush(stdout);
    }
    std::printf("bench_overlap: %d of %d runs failed\n", failed, runs);
    return failed > 0 ? 1 : 0;
}
// A project's removal while its folders are replaced for a moment: nothing that stands may be reported removed.
int runProjectSwaps(const QString &dir, const Shape &shape, int runs)
{
    const QString root = dir + "/tree";
    const QString park = dir + "/away";
    int failed = 0;
    for (int run = 0; run < runs; ++run) {
        QDir(root).removeRecursively();
        const folderswaps::PairsProject pairs
            = folderswaps::writePairsProject(root, shape.folders, shape.files, dir + "/swaps.dupproj");
        const QStringList &copies = pairs.copies;
        TFileData::instance()->clear();
        TOpenSaveThread opening;
        if (!opening.openProject(pairs.path) || !opening.join())
            return 2;
        TImageDeleteWorker worker(TFileData::instance()->snapshot(), TFileDeleter::RemovePermanently, QString());
        worker.setWalkRecord(TFileData::instance()->walkRecord());
        folderswaps::FolderSwapper swapper(root, shape.folders, park);
        worker.doDelete();
        const int swaps = swapper.stop();
        QSet<QString> refused;
        for (const DeleteResult &failure : worker.failures())
            refused.insert(failure.path);
        int standing = 0;
        int gone = 0;
        for (const QString &copy : std::as_const(copies)) {
            const bool exists = QFileInfo::exists(copy);
            standing += exists && !refused.contains(copy) ? 1 : 0;
            gone += !exists ? 1 : 0;
        }
        failed += standing > 0 ? 1 : 0;
        std::printf("run %d: %lld files, %d folder swaps: removed %d, refused %lld; reported removed but standing "
                    "%d%s\n",
            run + 1, static_cast<long long>(copies.size()), swaps, gone, static_cast<long long>(refused.size()),
            standing, standing > 0 ? "  FAILED" : "");
        std::fflush(stdout);
    }
    std::printf("bench_overlap --project-swaps: %d of %d runs failed\n", failed, runs);
    return failed > 0 ? 1 : 0;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--child")) {
        Shape shape;
        shape.folders = args.value(6).toInt();
        shape.files = args.value(7).toInt();
        shape.folderGroups = args.value(8).toInt();
        const int method
            = args.value(3) == QLatin1String("trash") ? TFileDeleter::MoveToTrash : TFileDeleter::RemovePermanently;
        return runChild(args.value(1), shape, args.value(2), method, args.value(4), args.value(5));
    }
    Shape shape;
    int removals = 20;
    int runs = 1;
    QString rules = QStringLiteral("alternate");
    QString method = QStringLiteral("forgood");
    QString dir;
    bool projectSwaps = false;
    Start start;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        const QString value = args.value(i + 1);
        if (arg == QLatin1String("--removals"))
            removals = value.toInt(), ++i;
        else if (arg == QLatin1String("--rules"))
            rules = value, ++i;
        else if (arg == QLatin1String("--method"))
            method = value, ++i;
        else if (arg == QLatin1String("--folders"))
            shape.folders = value.toInt(), ++i;
        else if (arg == QLatin1String("--files"))
            shape.files = value.toInt(), ++i;
        else if (arg == QLatin1String("--folder-groups"))
            shape.folderGroups = value.toInt(), ++i;
        else if (arg == QLatin1String("--runs"))
            runs = value.toInt(), ++i;
        else if (arg == QLatin1String("--dir"))
            dir = value, ++i;
        else if (arg == QLatin1String("--project-swaps"))
            projectSwaps = true;
        else if (arg == QLatin1String("--env") && environments.contains(value))
            start.env = value, ++i;
        else if (arg == QLatin1String("--odd-env") && environments.contains(value))
            start.oddEnv = value, ++i;
        else if (arg == QLatin1String("--start-held"))
            start.held = true;
        else if (arg == QLatin1String("--other-user-holds") && holderMode(value))
            start.otherUserHolds = value, ++i;
        else if (arg == QLatin1String("--odd-user"))
            start.oddUser = value.toLongLong(), ++i;
        else if (arg == QLatin1String("--own-trees"))
            start.ownTrees = true;
        else {
            std::fprintf(stderr, "usage: see the head of bench/bench_overlap.cpp\n");
            return 2;
        }
    }
    const bool known = (rules == "alternate" || rules == "newest" || rules == "oldest")
        && (method == "trash" || method == "forgood");
    const bool otherUsers = !start.otherUserHolds.isEmpty() || start.oddUser >= 0;
    if (!known || removals < 1 || runs < 1 || shape.folders < 4 || shape.folders % 4 != 0 || shape.files < 1
        || (start.held && !start.otherUserHolds.isEmpty())) {
        std::fprintf(stderr, "usage: see the head of bench/bench_overlap.cpp\n");
        return 2;
    }
    if (otherUsers && ::geteuid() != 0) {
        std::fprintf(stderr,
            "bench_overlap: --other-user-holds and --odd-user need root, to run a process as another "
            "user\n");
        return 3;
    }
    QTemporaryDir scratch(dir.isEmpty() ? QDir::tempPath() + "/lokvista-bench-overlap-XXXXXX" : dir + "/bo-XXXXXX");
    if (!scratch.isValid())
        return 2;
    const QString base = QFileInfo(scratch.path()).canonicalFilePath();
    // Every removal's trash, settings and lock below the scratch folder; the children inherit them.
    for (const char *name : { "home", "data", "config", "runtime" })
        QDir(base).mkpath(QLatin1String(name));
    QFile::setPermissions(base + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (start.oddUser >= 0) {
        // The other user's removals reach the trees through it; everything of this process's own stays closed.
        ::chmod(QFile::encodeName(base).constData(), 0755);
        for (const char *name : { "home", "data", "config" })
            ::chmod(QFile::encodeName(base + QLatin1Char('/') + QLatin1String(name)).constData(), 0700);
    }
    qputenv("HOME", QFile::encodeName(base + "/home"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(base + "/data"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + "/config"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(base + "/runtime"));
    if (projectSwaps)
        return runProjectSwaps(base, shape, runs);
    return runRemovals(base, shape, removals, rules, method, runs, start);
}
