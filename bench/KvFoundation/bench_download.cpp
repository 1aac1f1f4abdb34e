// bench_download [MB]: a download of 200 MB (or MB) from the local HTTP server into a file, through
// IKvHTTPDownload and through a bare QNetworkAccessManager + QFile loop, both on the application thread,
// interleaved, medians of 5. While each runs, a 10 ms timer on the application thread records the longest
// gap between its ticks: how long the GUI thread's loop went without a turn. Ours checks every write and
// the close and writes on a thread of its own; the bare loop writes on the loop's thread and checks
// nothing, so a disk under pressure stalls its loop for as long as one write takes.
//
// Last line: ratio=<ours/bare> max_gap_ms=<ours, the largest of the rounds>
#include "KvBench.h"
#include "LocalHttpServer.h"

#include <Mirtavel/IKvHTTPDownload.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace Mirtavel;

namespace
{
// The longest wait between two ticks of a 10 ms timer while it runs, in milliseconds.
class GapMeter
{
public:
    GapMeter()
    {
        m_timer.setInterval(10);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_longest = std::max(m_longest, m_clock.restart()); });
        m_clock.start();
        m_timer.start();
    }
    double longestMs() const { return double(std::max(m_longest, m_clock.elapsed())); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

struct Round {
    double seconds = 0;
    double gapMs = 0;
    bool ok = false;
};

Round ours(const LocalHttpServer &server, const QString &path)
{
    Round round;
    QEventLoop loop;
    GapMeter gaps;
    QElapsedTimer clock;
    clock.start();
    const auto download = IKvHTTPDownload::MallocHTTPDownload(server.url("/big").toStdString(), path.toStdString());
    download->Start(
        [&](std::shared_ptr<const IKvError> error) {
            round.ok = error && error->Succeed();
            loop.quit();
        },
        60);
    loop.exec();
    round.seconds = clock.nsecsElapsed() / 1e9;
    round.gapMs = gaps.longestMs();
    return round;
}

Round bare(const LocalHttpServer &server, const QString &path)
{
    Round round;
    QEventLoop loop;
    GapMeter gaps;
    QElapsedTimer clock;
    clock.start();
    QNetworkAccessManager manager;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(server.url("/big"))));
    QObject::connect(reply, &QNetworkReply::readyRead, [&] { file.write(reply->readAll()); });
    QObject::connect(reply, &QNetworkReply::finished, [&] {
        file.write(reply->readAll());
        file.close();
        round.ok = reply->error() == QNetworkReply::NoError;
        reply->deleteLater();
        loop.quit();
    });
    loop.exec();
    round.seconds = clock.nsecsElapsed() / 1e9;
    round.gapMs = gaps.longestMs();
    return round;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const qint64 megabytes = argc > 1 ? std::atoll(argv[1]) : 200;
    QTemporaryDir folder;
    LocalHttpServer server;
    if (!folder.isValid() || !server.isListening() || megabytes <= 0)
        return 1;
    LocalHttpServer::Response big;
    big.generatedSize = megabytes * 1000 * 1000;
    server.setRoute("/big", big);
    const QString oursPath = folder.filePath("ours");
    const QString barePath = folder.filePath("bare");

    std::vector<double> oursTimes, bareTimes, oursGaps, bareGaps;
    constexpr int rounds = 5;
    for (int i = 0; i < rounds; ++i) {
        // Alternate which goes first, so a noisy machine slows both sides alike.
        for (int side = 0; side < 2; ++side) {
            const bool mine = (side == 0) == (i % 2 == 0);
            const Round round = mine ? ours(server, oursPath) : bare(server, barePath);
            const QString path = mine ? oursPath : barePath;
            if (!round.ok || QFile(path).size() != big.generatedSize) {
                std::fprintf(stderr, "%s download failed\n", mine ? "our" : "the bare");
                return 1;
            }
            std::printf("round %d %-4s %.3f s, longest loop gap %.1f ms\n", i, mine ? "ours" : "bare", round.seconds,
                round.gapMs);
            QFile::remove(path);
            (mine ? oursTimes : bareTimes).push_back(round.seconds);
            (mine ? oursGaps : bareGaps).push_back(round.gapMs);
        }
    }
    const double oursMedian = KvBench::median(oursTimes);
    const double bareMedian = KvBench::median(bareTimes);
    const double oursGap = *std::max_element(oursGaps.begin(), oursGaps.end());
    std::printf("%lld MB, medians of %d interleaved rounds\n", static_cast<long long>(megabytes), rounds);
    std::printf("IKvHTTPDownload  %.3f s (%.0f MB/s), longest loop gap %.1f ms (median %.1f)\n", oursMedian,
        megabytes / oursMedian, oursGap, KvBench::median(oursGaps));
    std::printf("QNAM + QFile     %.3f s (%.0f MB/s), longest loop gap %.1f ms (median %.1f)\n", bareMedian,
        megabytes / bareMedian, *std::max_element(bareGaps.begin(), bareGaps.end()), KvBench::median(bareGaps));
    std::printf("ratio=%.3f max_gap_ms=%.1f\n", oursMedian / bareMedian, oursGap);
    return 0;
}
