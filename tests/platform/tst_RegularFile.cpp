/*
 * Exercises opening, reading, creating and listing files on real file system items: regular files,
 * FIFOs, sockets, folders and links. Each test builds its items in the shared tree, runs the class
 * under test on them, then compares the result with the errno and the status it reports. Opens
 * that could wait on a FIFO run through a helper that tells whether they ended. Paths longer than
 * the kernel takes in one call, and file names that are not valid UTF-8, have tests of their own.
 */
#include "DeepPaths.h"
#include "ErrnoText.h"
#include "Fifo.h"
#include "FolderEntries.h"
#include "RegularFile.h"
#include "TestTree.h"

#include <QMap>
#include <QScopeGuard>
#include <QTest>

#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Safe access to users' files: only regular files are opened, and nothing ever blocks on a FIFO.
class tst_RegularFile : public QObject
{
    Q_OBJECT

private:
    TestTree tree;

    // A socket file at path; false where one cannot be made.
    static bool makeSocket(const QString &path)
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // The comparison is >= so that at least one zero of the cleared address stays behind the
        // name as its end. With a sun_path of 108 bytes, as on Linux, a name of 107 bytes still
        // fits.
        if (fd < 0 || size_t(name.size()) >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        // Binding is what creates the socket file. It stays in the folder after the descriptor is
        // closed, so no listener is needed.
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        ::close(fd);
        return bound;
    }

private slots:
    // Qt Test calls this before each data row, not just once per test function, so rows can reuse
    // names such as "item" and "target.bin".
    void init() { tree.clear(); }

    void opensOnlyRegularFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("links");
        QTest::addColumn<bool>("opens");
        // Tells a refusal because of the item's type from a failure to find any item: the rows for
        // a dangling link and a vanished file expect false here, with ENOENT as the error.
        QTest::addColumn<bool>("notRegular");
        QTest::addColumn<int>("error");
        QTest::newRow("regular file") << "file" << int(RegularFile::FollowLinks) << true << false << 0;
        QTest::newRow("fifo") << "fifo" << int(RegularFile::FollowLinks) << false << true << EINVAL;
        // Linux itself fails to open a socket file with ENXIO, while the other refused kinds are
        // expected to give EINVAL. Both must count as not regular.
        QTest::newRow("socket") << "socket" << int(RegularFile::FollowLinks) << false << true << ENXIO;
        QTest::newRow("folder") << "folder" << int(RegularFile::FollowLinks) << false << true << EINVAL;
        QTest::newRow("link, followed") << "link" << int(RegularFile::FollowLinks) << true << false << 0;
        // A link that may not be followed is judged as an item itself, so it is not regular even
        // though its target is a regular file.
        QTest::newRow("link, refused") << "link" << int(RegularFile::RefuseLinks) << false << true << EINVAL;
        QTest::newRow("link to a fifo") << "fifo link" << int(RegularFile::FollowLinks) << false << true << EINVAL;
        QTest::newRow("dangling link") << "dangling" << int(RegularFile::FollowLinks) << false << false << ENOENT;
        QTest::newRow("vanished") << "gone" << int(RegularFile::FollowLinks) << false << false << ENOENT;
    }

    void opensOnlyRegularFiles()
    {
        QFETCH(QString, kind);
        QFETCH(int, links);
        QFETCH(bool, opens);
        QFETCH(bool, notRegular);
        QFETCH(int, error);
        const QString target = tree.write("target.bin", "twelve bytes");
        const QString path = tree.path("item");
        const QByteArray name = QFile::encodeName(path);
        // The kind "gone" has no branch, so nothing is made at the path. A socket that could be
        // made matches no later branch either and goes on to the checks.
        if (kind == "file")
            tree.write("item", "twelve bytes");
        else if (kind == "fifo")
            QVERIFY(makeFifo(path));
        else if (kind == "socket" && !makeSocket(path))
            QSKIP("no socket can be made here");
        else if (kind == "folder")
            QVERIFY(QDir().mkpath(path));
        else if (kind == "link")
            QCOMPARE(::symlink(QFile::encodeName(target).constData(), name.constData()), 0);
        else if (kind == "fifo link") {
            QVERIFY(makeFifo(tree.path("pipe")));
            // A relative link target is looked up from the link's own folder, so "pipe" is the
            // FIFO made beside it.
            QCOMPARE(::symlink("pipe", name.constData()), 0);
        } else if (kind == "dangling")
            QCOMPARE(::symlink("nowhere", name.constData()), 0);

        // By its path, and by its name relative to its folder's descriptor: the same rules either way.
        const int folder = ::open(QFile::encodeName(tree.root()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        // An O_PATH descriptor cannot be read from, but it serves as the starting folder of a
        // relative open, and that is all openAt needs here.
        QVERIFY(folder >= 0);
        for (const bool relative : { false, true }) {
            // Set afresh in both passes, so that a result of the open by path cannot pass for one
            // of the relative open.
            bool isOpen = false;
            bool isNotRegular = false;
            int err = 0;
            QByteArray bytes;
            // Opening a FIFO for reading normally waits for a writer. The helper gets both paths
            // where a FIFO may stand, and its false result is reported as a blocked open. The
            // results are captured by reference and compared only after it returns.
            const bool ended = endsWithoutAWriter(
                [&] {
                    RegularFile file;
                    isOpen = relative ? file.openAt(folder, "item", RegularFile::Links(links))
                                      : file.openForReading(path, RegularFile::Links(links));
                    if (isOpen)
                        file.readAll(bytes, 1024);
                    isNotRegular = file.isNotRegular();
                    err = file.error();
                },
                { path, tree.path("pipe") });
            QVERIFY2(ended, relative ? "the open relative to the folder blocked" : "the open blocked");
            QCOMPARE(isOpen, opens);
            QCOMPARE(isNotRegular, notRegular);
            QCOMPARE(err, error);
            // A refused open leaves the buffer empty. An opened link must give the bytes of its
            // target.
            QCOMPARE(bytes, opens ? QByteArray("twelve bytes") : QByteArray());
        }
        ::close(folder);
    }

    // A file the walk found at a path of PATH_MAX bytes or more is looked at and opened by that path too, from its
    // folder reached in steps; a link on the way is refused there as beneath refuses it.
    void deepPathsAreReached_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a file") << "file";
        QTest::newRow("a link on the way") << "link on the way";
        QTest::newRow("gone") << "gone";
    }

    void deepPathsAreReached()
    {
        QFETCH(QString, kind);
        const QString real = tree.path("real");
        // The length asked for, 5000, is above Linux's PATH_MAX of 4096, so a single system call
        // with the whole path would fail with ENAMETOOLONG.
        const QString part = deeppaths::folderPart(real, 5000, "item");
        // Both forms name the same file. Going through "via" only puts a link in front of the deep
        // part, so a refusal there comes from the link and not from a missing file.
        const QString path = (kind == "link on the way" ? tree.path("via") : real) + '/' + part + "/item";
        // Set before anything is written, because a failing check returns from the function at
        // once and the deep folders must still be removed.
        const auto removeDeep = qScopeGuard([&] { deeppaths::removeTree(real); });
        QVERIFY(deeppaths::write(real + '/' + part + "/item", "twelve bytes"));
        QCOMPARE(::symlink("real", QFile::encodeName(tree.path("via")).constData()), 0);
        // Only the last name is missing here; the whole chain of folders exists, so ENOENT has to
        // come from the final step.
        const QString looked = kind == "gone" ? real + '/' + part + "/other" : path;

        const FileStatus status = FileStatus::of(looked);
        RegularFile file;
        const bool opened = file.openForReading(looked);
        QByteArray bytes;
        if (opened)
            QVERIFY(file.readAll(bytes, 1024));
        if (kind == "file") {
            QCOMPARE(status.kind, FileStatus::File);
            QCOMPARE(status.size, 12);
            QVERIFY(opened);
            QCOMPARE(bytes, QByteArray("twelve bytes"));
            // Ties the open descriptor to the item looked at before, so that a file of equal size
            // and content elsewhere would not pass.
            QVERIFY(file.openedStatus().isSameItem(status));
        } else if (kind == "gone") {
            QVERIFY(status.isGone());
            QVERIFY(!opened);
            QCOMPARE(file.error(), ENOENT);
        } else {
            QCOMPARE(status.kind, FileStatus::Missing);
            // Either errno can come from meeting a link that may not be followed: ELOOP for the
            // link as such, ENOTDIR where the step asked for a folder.
            QVERIFY2(status.error == ELOOP || status.error == ENOTDIR, qPrintable(errnoText(status.error)));
            QVERIFY(!opened);
            QVERIFY2(file.error() == ELOOP || file.error() == ENOTDIR, qPrintable(file.errorText()));
        }
    }

    void readsAreBoundedAndWhole()
    {
        // The content is chunkBytes + 9 bytes long, so it cannot fit in one chunk, and the
        // distinct last four bytes show whether the end arrives in place.
        const QByteArray content = QByteArray(RegularFile::chunkBytes + 5, 'a') + "tail";
        const QString path = tree.write("big.bin", content);
        const RegularFile file(path);
        QVERIFY(file.isOpen());
        QCOMPARE(file.size(), qint64(content.size()));
        QByteArray all;
        // The limit is one byte below the size. The read must fail as a whole with EFBIG and leave
        // the buffer empty, not hand over a part.
        QVERIFY(!file.readAll(all, content.size() - 1));
        QCOMPARE(file.error(), EFBIG);
        QVERIFY(all.isEmpty());
        // The limit is inclusive: a file of exactly that size is read. The refusal before it has
        // not spoiled the open file for further reads.
        QVERIFY(file.readAll(all, content.size()));
        QCOMPARE(all, content);
        char tail[8] = {};
        // Eight bytes are asked for where four remain, so the count returned is 4. A short count
        // at the end of the file is no error.
        QCOMPARE(file.readAt(tail, 8, content.size() - 4), qint64(4));
        QCOMPARE(QByteArray(tail, 4), QByteArray("tail"));
        QCOMPARE(file.status().kind, FileStatus::File);
        QVERIFY(file.status().isSameItem(FileStatus::of(path)));
    }

    void createsOnlyNewFiles()
    {
        const QString existing = tree.write("there.txt", "keep");
        const QString victim = tree.write("victim.txt", "keep too");
        // The link leads to an existing file, so a create that followed it would overwrite "keep
        // too".
        QCOMPARE(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(tree.path("link")).constData()), 0);
        RegularFile file;
        QVERIFY(!file.createNew(existing));
        QCOMPARE(file.error(), EEXIST);
        // The name is taken by the link itself. Where the link leads must play no part, which the
        // unchanged victim shows.
        QVERIFY(!file.createNew(tree.path("link")));
        QCOMPARE(readFile(victim), QByteArray("keep too"));

        // The same object is used again after two failed creates, so a failure must leave it ready
        // for the next call.
        QVERIFY(file.createNew(tree.path("new.txt"), 0600));
        QVERIFY(file.writeAll(QByteArray("written")));
        QVERIFY(file.sync());
        QVERIFY(file.close());
        QCOMPARE(readFile(tree.path("new.txt")), QByteArray("written"));

        const int folder = ::open(QFile::encodeName(tree.root()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(folder >= 0);
        // Closes the folder on each way out, as a failing check returns early.
        const auto closeFolder = qScopeGuard([folder] { ::close(folder); });
        // In an open folder, by name: never over a file or through a link that holds the name.
        QVERIFY(!file.createAt(folder, "new.txt"));
        QCOMPARE(file.error(), EEXIST);
        QVERIFY(!file.createAt(folder, "link"));
        QCOMPARE(readFile(victim), QByteArray("keep too"));
        QVERIFY(file.createAt(folder, "part.bin", 0640));
        // Only a descriptor and a name were given, so path() is the bare name and cannot be used
        // as a path from elsewhere.
        QCOMPARE(file.path(), QString("part.bin"));
        QCOMPARE(FileStatus::of(tree.path("part.bin")).kind, FileStatus::File);
    }

    void foldersListEachKind()
    {
        tree.write("folder/plain.txt", "12345");
        tree.write("folder/.hidden", "h");
        QVERIFY(QDir().mkpath(tree.path("folder/sub")));
        QCOMPARE(::symlink("plain.txt", QFile::encodeName(tree.path("folder/link")).constData()), 0);
        QCOMPARE(::mkfifo(QFile::encodeName(tree.path("folder/pipe")).constData(), 0600), 0);
        QCOMPARE(::symlink("folder", QFile::encodeName(tree.path("folder-link")).constData()), 0);

        // The kind must be right in both modes. NamesOnly may leave out other details, but callers
        // can still tell a folder from a file or a link.
        for (const FolderEntries::Detail detail : { FolderEntries::NamesOnly, FolderEntries::WithStatus }) {
            const FolderEntries listing(tree.path("folder"), detail);
            QVERIFY(listing.isListed());
            // Whole maps are compared, so an entry too many, such as "." or "..", fails the test
            // as a missing one does. The order of the listing does not matter.
            QMap<QByteArray, FileStatus::Kind> kinds;
            for (const FolderEntry &entry : listing.entries())
                kinds.insert(entry.name, entry.status.kind);
            const QMap<QByteArray, FileStatus::Kind> expected { { "plain.txt", FileStatus::File },
                { ".hidden", FileStatus::File }, { "sub", FileStatus::Folder }, { "link", FileStatus::Link },
                { "pipe", FileStatus::Other } };
            QCOMPARE(kinds, expected);
        }
        const FolderEntries sized(tree.path("folder"));
        for (const FolderEntry &entry : sized.entries()) {
            // The loops above have already shown that "plain.txt" is listed, so this check cannot
            // be passed over for want of the entry.
            if (entry.name == "plain.txt")
                QCOMPARE(entry.status.size, qint64(5));
        }

        QVERIFY(FolderEntries(tree.path("folder-link")).isListed());
        // The same link to a folder is listed by default and refused only on request. The errno is
        // ENOTDIR, the same as for a plain file, so the error alone does not tell the two apart.
        const FolderEntries refused(tree.path("folder-link"), FolderEntries::NamesOnly, FolderEntries::RefuseLinks);
        QVERIFY(!refused.isListed());
        QCOMPARE(refused.error(), ENOTDIR);
        const FolderEntries file(tree.path("folder/plain.txt"));
        QVERIFY(!file.isListed());
        QCOMPARE(file.error(), ENOTDIR);
    }

    void namesComeBackToTheirBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Counted in QString's UTF-16 units, not bytes: "caf\xc3\xa9" is five bytes and four
        // units, and a byte-order mark is three bytes and one unit.
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("roundTrip");
        QTest::newRow("ascii") << QByteArray("name.txt") << 8 << true;
        QTest::newRow("accent") << QByteArray("caf\xc3\xa9") << 4 << true;
        // A decoder that took the mark for a sign of the encoding would drop it and give 4 units.
        // The name would then encode to other bytes and miss the file.
        QTest::newRow("leading byte-order mark") << QByteArray("\xef\xbb\xbfname") << 5 << true;
        QTest::newRow("two marks") << QByteArray("\xef\xbb\xbf\xef\xbb\xbfx") << 3 << true;
        QTest::newRow("mark inside") << QByteArray("a\xef\xbb\xbf") << 2 << true;
        // The stray byte still takes one unit, giving 4, but it cannot be encoded back to the same
        // byte, so such a name must not be used to reach the file.
        QTest::newRow("invalid UTF-8") << QByteArray("bad\xff") << 4 << false;
    }

    // Decodes each name whole, then in two parts cut at each position from 0 to its full length.
    // For "caf\xc3\xa9" the cut at 4 falls inside the accented letter, so decoding the parts
    // separately and joining the texts would fail there.
    void namesComeBackToTheirBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, length);
        QFETCH(bool, roundTrip);
        const QString name = decodeFileName(bytes);
        QCOMPARE(int(name.size()), length);
        QCOMPARE(QFile::encodeName(name) == bytes, roundTrip);
        // A folder and a name decoded in one go read as the joined bytes do, wherever they are cut.
        for (qsizetype cut = 0; cut <= bytes.size(); ++cut)
            QCOMPARE(decodeFileName(QByteArrayView(bytes).first(cut), QByteArrayView(bytes).sliced(cut)), name);
    }
};

QTEST_GUILESS_MAIN(tst_RegularFile)
#include "tst_RegularFile.moc"
