/*
 * Checks that a rename onto a taken name fails and leaves both items as they were, with kernel
 * support and with each fallback. Each row builds a source and a target folder, opens both, and
 * renames by descriptor and name in a thread of its own. For rows without support, that thread
 * first installs a seccomp filter that makes the kernel refuse the flag. The main thread then
 * judges the result and the files on disk.
 */
#include "Fd.h"
#include "RenameNoReplace.h"
#include "TestTree.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cerrno>
#include <cstddef>
#include <thread>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

// The rename by which a move and the trash put an item where another may stand: whatever holds the name stays,
// on a volume with RENAME_NOREPLACE and, through each caller's own way, on one without it.
class tst_RenameNoReplace : public QObject
{
    Q_OBJECT

private:
    // The calling thread's renameat2 with flags fails with EINVAL from now on, as on a volume that refuses
    // RENAME_NOREPLACE; a plain rename still works. Only this thread (and none it starts) is filtered.
    static bool refuseNoReplace()
    {
#if defined(__x86_64__)
        // The flags are the fifth argument of renameat2, index 4 of an array of 64-bit values. A
        // filter loads 32 bits at a time, and on little-endian x86-64 the low half comes first, so
        // no further offset is needed.
        constexpr unsigned flagsLow = offsetof(seccomp_data, args) + 4 * sizeof(quint64);
        // Jump counts are relative to the next instruction. A foreign architecture is allowed at
        // once, since its call numbers mean other calls. A call other than renameat2 skips three
        // instructions to the last ALLOW. Flags of 0 skip one to the same place, and any other
        // flags fall into the EINVAL return. Adding an instruction means counting these jumps
        // again.
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 3),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, flagsLow),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EINVAL & SECCOMP_RET_DATA)),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog program { static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter };
        // The order matters: without privileges, the kernel accepts a filter only from a thread
        // that has first given up gaining new ones. The 0 for the filter's flags leaves the
        // process's other threads unfiltered.
        return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
            && ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
#else
        // The filter is written for x86-64 alone. Elsewhere false makes the rows without the flag
        // skip instead of fail.
        return false;
#endif
    }

    TestTree tree;

private slots:
    void neverReplaces_data()
    {
        QTest::addColumn<bool>("volumeHasIt");
        QTest::addColumn<int>("fallback");
        QTest::addColumn<bool>("folder"); // what moves: a folder holding a file, else a file
        QTest::addColumn<QString>("standing"); // what holds the new name: "", "file", "link", "folder", "empty"
        QTest::addColumn<int>("expected");

        const int refuse = int(RenameFallback::Refuse);
        const int hardLink = int(RenameFallback::HardLink);
        const int reserved = int(RenameFallback::ReservedName);
        QTest::newRow("file to a free name") << true << hardLink << false << "" << 0;
        QTest::newRow("file onto a file") << true << hardLink << false << "file" << EEXIST;
        QTest::newRow("file onto a link") << true << reserved << false << "link" << EEXIST;
        // A plain rename lets a folder replace an empty one without an error, so this row catches
        // a lost flag that a folder with files would not reveal in the same way.
        QTest::newRow("folder onto an empty folder") << true << refuse << true << "empty" << EEXIST;
        QTest::newRow("folder onto a folder with files") << true << refuse << true << "folder" << EEXIST;
        // The name is free, yet Refuse must not fall back on a plain rename: something could take
        // the name between a check and the rename.
        QTest::newRow("without: refused") << false << refuse << false << "" << noSafeRename;
        // Making a hard link fails with EEXIST if the name is taken, so it gives the same promise
        // for files without the flag.
        QTest::newRow("without: file by a hard link") << false << hardLink << false << "" << 0;
        QTest::newRow("without: hard link onto a file") << false << hardLink << false << "file" << EEXIST;
        // Linux makes no hard links to folders, so this fallback has no way left and must report
        // that instead of replacing.
        QTest::newRow("without: no hard link of a folder") << false << hardLink << true << "" << noSafeRename;
        QTest::newRow("without: reserved name free") << false << reserved << true << "" << 0;
        QTest::newRow("without: reserved name taken") << false << reserved << false << "file" << EEXIST;
        QTest::newRow("without: reserved name, a folder") << false << reserved << true << "folder" << EEXIST;
    }

    void neverReplaces()
    {
        QFETCH(bool, volumeHasIt);
        QFETCH(int, fallback);
        QFETCH(bool, folder);
        QFETCH(QString, standing);
        QFETCH(int, expected);

        // Gives each row its own folder, such as "file_onto_a_link", because the tree is not
        // cleared between rows.
        const QString case_ = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        const QString from = tree.path(case_ + QStringLiteral("/from"));
        const QString to = tree.path(case_ + QStringLiteral("/to"));
        writeFile(folder ? from + QStringLiteral("/inside") : from, "moved");
        QDir().mkpath(to);
        const QString target = to + QStringLiteral("/name");
        if (standing == QLatin1String("file"))
            writeFile(target, "standing");
        else if (standing == QLatin1String("folder"))
            writeFile(target + QStringLiteral("/inside"), "standing");
        else if (standing == QLatin1String("empty"))
            QDir().mkpath(target);
        else if (standing == QLatin1String("link"))
            QVERIFY(QFile::link(QStringLiteral("/nowhere"), target));

        // Opened before the thread starts. Threads of a process share descriptors, so the filtered
        // thread can use them.
        const Fd fromFolder(::open(QFile::encodeName(tree.path(case_)).constData(), O_RDONLY | O_DIRECTORY));
        const Fd toFolder(::open(QFile::encodeName(to).constData(), O_RDONLY | O_DIRECTORY));
        QVERIFY(fromFolder.isOpen() && toFolder.isOpen());
        // Starts as 1, not 0, so that a rename that never ran does not look like a success.
        int result = 1;
        bool filtered = true;
        // A seccomp filter cannot be taken off again, so it must end with a thread of its own. On
        // the main thread it would reach into later rows. The join makes both results ready to
        // read.
        std::thread([&] {
            if (!volumeHasIt)
                filtered = refuseNoReplace();
            if (filtered)
                result = renameNoReplace(
                    fromFolder.get(), "from", toFolder.get(), "name", static_cast<RenameFallback>(fallback));
        }).join();
        if (!filtered)
            QSKIP("no seccomp filter can be set here to stand in for a volume without RENAME_NOREPLACE");

        QCOMPARE(result, expected);
        // Empty for a file, so the same expression names the moved content whether a file or a
        // folder with "inside" was moved.
        const QString movedFile = folder ? QStringLiteral("/inside") : QString();
        if (expected == 0) {
            QVERIFY(!QFileInfo::exists(from));
            QCOMPARE(readFile(target + movedFile), QByteArray("moved"));
            return;
        }
        // Nothing moved and nothing was replaced.
        QCOMPARE(readFile(from + movedFile), QByteArray("moved"));
        if (standing == QLatin1String("file") || standing == QLatin1String("folder"))
            QCOMPARE(readFile(standing == QLatin1String("file") ? target : target + QStringLiteral("/inside")),
                QByteArray("standing"));
        else if (standing == QLatin1String("link"))
            QCOMPARE(QFileInfo(target).symLinkTarget(), QStringLiteral("/nowhere"));
        else if (standing == QLatin1String("empty"))
            QVERIFY(QDir(target).isEmpty());
        else
            QVERIFY(!QFileInfo::exists(target) && !QFileInfo(target).isSymLink());
    }
};

QTEST_GUILESS_MAIN(tst_RenameNoReplace)
#include "tst_RenameNoReplace.moc"
