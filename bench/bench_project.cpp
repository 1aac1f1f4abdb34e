// Opens generated project files of 1, 10 and 100 MB through TOpenSaveThread, as the program does, and prints
// for each size the median time and the peak memory, against reading the same file once in chunks (the
// floor: no open can take less), and with the time a bare stream reader takes only to tokenise it. Memory is the peak
// above the resident size before the open, less what the store keeps afterwards (the store's own), as a multiple of the
// file's size. Then the longest wait for a cancelled open of the largest file to end, as quitting waits for it.
//
//   bench_project [--sizes 1,10,100] [--runs R] [--real N] [--dir DIR]
//
// A project holds groups of two entries. The first N pairs (default 5,000) are real files in DIR, so those
// groups are kept with their selection; the rest name files that do not exist, so each entry still costs
// the look at the disk a stale project costs. Figures are medians of R runs (default 3), floor and open
// alternating.

#include "RegularFile.h"
#include "project/TOpenSaveThread.h"
#include "store/TFileData.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <malloc.h>

namespace
{
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// The peak from here on is measured from the resident size now.
void resetPeak()
{
    ::malloc_trim(0);
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// A project of about megabytes MB: pairs of real files first, then pairs of missing ones.
QString makeProject(const QString &dir, int megabytes, const QStringList &realFiles)
{
    const QString path = QStringLiteral("%1/project-%2MB.dupproj").arg(dir).arg(megabytes);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "bench_project: cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    const qint64 target = qint64(megabytes) * 1000 * 1000;
    QByteArray block = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuorixLokvista fileCount=\"0\" "
                       "scanTime=\"00:00:00\" version=\"4.0.0\">\n    <groups>\n";
    qint64 written = 0;
    for (qint64 group = 0; written + block.size() < target; ++group) {
        QByteArray first;
        QByteArray second;
        if (group * 2 + 1 < realFiles.size()) {
            first = realFiles.at(int(group * 2)).toUtf8();
            second = realFiles.at(int(group * 2 + 1)).toUtf8();
        } else {
            const QByteArray stem
                = "/nonexistent/bench/folder-" + QByteArray::number(group / 100) + "/file-" + QByteArray::number(group);
            first = stem + ".jpg";
            second = stem + " copy.jpg";
        }
        block += "        <GroupItem GroupType=\"0\" GroupFlag=\"0\" key=\"K" + QByteArray::number(group)
            + "\">\n            <Item selected=\"0\">" + first + "</Item>\n            <Item selected=\"1\">" + second
            + "</Item>\n        </GroupItem>\n";
        if (block.size() > (1 << 20)) {
            written += file.write(block);
            block.clear();
        }
    }
    block += "    </groups>\n</QuorixLokvista>\n";
    file.write(block);
    file.close();
    return path;
}

// Seconds to read the file once, in the chunks the reader takes.
double readOnce(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    RegularFile file(path);
    std::vector<char> buffer(64 * 1024);
    qint64 offset = 0;
    quint64 sum = 0;
    for (qint64 got; (got = file.readAt(buffer.data(), qint64(buffer.size()), offset)) > 0; offset += got)
        sum += quint8(buffer[0]);
    if (sum == 1)
        std::fprintf(stderr, " ");
    return timer.nsecsElapsed() / 1e9;
}

// Seconds to read the file once and only tokenise it with a bare stream reader: the parsing share of an open.
double parseOnce(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    RegularFile file(path);
    std::vector<char> buffer(64 * 1024);
    QXmlStreamReader reader;
    qint64 offset = 0;
    qint64 tokens = 0;
    while (true) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndDocument)
            break;
        if (token != QXmlStreamReader::Invalid) {
            ++tokens;
            continue;
        }
        const qint64 got = file.readAt(buffer.data(), qint64(buffer.size()), offset);
        if (reader.error() != QXmlStreamReader::PrematureEndOfDocumentError || got <= 0)
            break;
        reader.addData(QByteArray(buffer.data(), int(got)));
        offset += got;
    }
    if (tokens == 1)
        std::fprintf(stderr, " ");
    return timer.nsecsElapsed() / 1e9;
}

struct Open {
    double seconds = 0;
    double peakAboveStoreMiB = 0;
    int files = 0;
};

Open openOnce(const QString &path)
{
    TFileData::instance()->clear();
    resetPeak();
    const qint64 before = statusKiB("VmRSS:");
    TOpenSaveThread thread;
    int files = -1;
    QObject::connect(
        &thread, &TOpenSaveThread::openProjectComplated, &thread, [&files](int, int n, qint64) { files = n; },
        Qt::DirectConnection);
    QElapsedTimer timer;
    timer.start();
    if (!thread.openProject(path) || !thread.join()) {
        std::fprintf(stderr, "bench_project: %s did not open\n", qPrintable(path));
        std::exit(1);
    }
    Open result;
    result.seconds = timer.nsecsElapsed() / 1e9;
    const qint64 peak = statusKiB("VmHWM:");
    ::malloc_trim(0);
    const qint64 store = statusKiB("VmRSS:") - before;
    result.peakAboveStoreMiB = (peak - before - std::max<qint64>(0, store)) / 1024.0;
    result.files = files;
    TFileData::instance()->clear();
    return result;
}

// Milliseconds from a cancel, at several points of an open, to the end of its thread: the longest.
double longestCancelWaitMs(const QString &path)
{
    double longest = 0;
    for (int delayMs : { 50, 200, 800 }) {
        TFileData::instance()->clear();
        TOpenSaveThread thread;
        thread.openProject(path);
        QThread::msleep(delayMs);
        QElapsedTimer timer;
        timer.start();
        thread.cancelOpen();
        thread.join();
        longest = std::max(longest, timer.nsecsElapsed() / 1e6);
    }
    TFileData::instance()->clear();
    return longest;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes { 1, 10, 100 };
    int runs = 3;
    int real = 5000;
    QString dir;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--sizes")) {
            sizes.clear();
            for (const QString &size : args.at(i + 1).split(QLatin1Char(',')))
                sizes << size.toInt();
        } else if (args.at(i) == QLatin1String("--runs")) {
            runs = std::max(1, args.at(i + 1).toInt());
        } else if (args.at(i) == QLatin1String("--real")) {
            real = std::max(0, args.at(i + 1).toInt());
        } else if (args.at(i) == QLatin1String("--dir")) {
            dir = args.at(i + 1);
        }
    }
    QTemporaryDir temporary;
    if (dir.isEmpty())
        dir = temporary.path();
    QDir().mkpath(dir + QStringLiteral("/files"));
    QStringList realFiles;
    for (int i = 0; i < real; ++i) {
        const QString path = QStringLiteral("%1/files/f%2-%3.bin").arg(dir).arg(i / 2).arg(i % 2);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray::number(i / 2).repeated(20));
        realFiles << path;
    }

    std::printf("%8s %10s %10s %8s %10s %14s %10s %8s\n", "size MB", "open s", "read s", "ratio", "parse s",
        "peak MiB*", "x size", "files");
    QString largest;
    for (int megabytes : sizes) {
        const QString path = makeProject(dir, megabytes, realFiles);
        largest = path;
        const double fileMiB = QFileInfo(path).size() / 1048576.0;
        std::vector<double> opens;
        std::vector<double> reads;
        std::vector<double> parses;
        std::vector<double> peaks;
        int files = 0;
        for (int run = 0; run < runs; ++run) {
            reads.push_back(readOnce(path));
            parses.push_back(parseOnce(path));
            const Open open = openOnce(path);
            opens.push_back(open.seconds);
            peaks.push_back(open.peakAboveStoreMiB);
            files = open.files;
        }
        const double open = median(opens);
        const double read = median(reads);
        const double peak = median(peaks);
        std::printf("%8d %10.3f %10.3f %8.1f %10.3f %14.1f %10.2f %8d\n", megabytes, open, read, open / read,
            median(parses), peak, peak / fileMiB, files);
    }
    std::printf("* peak resident memory during the open above the size before it, less the store's own\n");
    if (!largest.isEmpty())
        std::printf("longest wait for a cancelled open to end: %.1f ms\n", longestCancelWaitMs(largest));
    return 0;
}
