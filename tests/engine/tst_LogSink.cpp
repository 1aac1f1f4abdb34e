// The log sink of the core: lines reach the installed sink, and a sink that goes away (the program's log
// among the static destructors, while threads still log) is never called again, nor while it is being
// destroyed.
#include "LogLines.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace
{
// Holds the line being written until it is let go.
class SlowSink final : public ILogSink
{
public:
    ~SlowSink() { releaseLogSink(this); }
    void write(const QString &) override
    {
        entered = true;
        while (!letGo)
            std::this_thread::yield();
        ++written;
    }
    std::atomic_bool entered { false };
    std::atomic_bool letGo { false };
    std::atomic_int written { 0 };
};
} // namespace

class tst_LogSink : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { setLogSink(nullptr); }

    void linesAfterTheSinkWentAreDropped()
    {
        auto gone = std::make_unique<LogLines>();
        splog_d(QStringLiteral("before"));
        QCOMPARE(gone->taken(), QStringList { "before" });
        // Freed memory: under AddressSanitizer a call into it would be reported.
        gone.reset();
        splog_d(QStringLiteral("after"));

        LogLines next;
        splog_d(QStringLiteral("to the next one"));
        QCOMPARE(next.taken(), QStringList { "to the next one" });
    }

    void releasingAnotherSinkKeepsTheInstalledOne()
    {
        LogLines installed;
        auto replaced = std::make_unique<LogLines>();
        setLogSink(&installed);
        replaced.reset();
        splog_d(QStringLiteral("kept"));
        QCOMPARE(installed.taken(), QStringList { "kept" });
    }

    // The destructor of a sink waits for a line another thread is writing into it, so its members outlive
    // that write.
    void releaseWaitsForALineBeingWritten()
    {
        auto sink = std::make_unique<SlowSink>();
        setLogSink(sink.get());
        std::thread writer([] { splog_d(QStringLiteral("slow")); });
        while (!sink->entered)
            std::this_thread::yield();

        std::atomic_bool released { false };
        std::thread releaser([&] {
            releaseLogSink(sink.get());
            released = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        QVERIFY(!released);
        sink->letGo = true;
        releaser.join();
        writer.join();
        QVERIFY(released);
        QCOMPARE(sink->written.load(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_LogSink)
#include "tst_LogSink.moc"
