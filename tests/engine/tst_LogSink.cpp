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
// Holds the line being written until it is let go; what it saw outlives it.
struct Gate {
    std::atomic_bool entered { false };
    std::atomic_bool letGo { false };
    std::atomic_int written { 0 };
};

class SlowSink : public ILogSink
{
public:
    explicit SlowSink(Gate *gate)
        : gate(gate)
    {
    }
    void write(const QString &line) override
    {
        gate->entered = true;
        while (!gate->letGo)
            std::this_thread::yield();
        // A member, freed with the sink: under AddressSanitizer a write that outlived it would be reported.
        lines.append(line);
        ++gate->written;
    }

private:
    Gate *const gate;
    QStringList lines;
};

// No sink class can be made on its own, only as a ReleasedSink, which releases it before its members go.
static_assert(std::is_abstract_v<SlowSink>);
static_assert(!std::is_abstract_v<ReleasedSink<SlowSink>>);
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
        installed.install();
        replaced.reset();
        splog_d(QStringLiteral("kept"));
        QCOMPARE(installed.taken(), QStringList { "kept" });
    }

    // The destructor of a sink waits for a line another thread is writing into it, so its members outlive
    // that write.
    void destroyingWaitsForALineBeingWritten()
    {
        Gate gate;
        auto sink = std::make_unique<ReleasedSink<SlowSink>>(&gate);
        setLogSink(sink.get());
        std::thread writer([] { splog_d(QStringLiteral("slow")); });
        while (!gate.entered)
            std::this_thread::yield();

        std::atomic_bool destroyed { false };
        std::thread destroyer([&] {
            sink.reset();
            destroyed = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        QVERIFY(!destroyed);
        gate.letGo = true;
        destroyer.join();
        writer.join();
        QVERIFY(destroyed);
        QCOMPARE(gate.written.load(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_LogSink)
#include "tst_LogSink.moc"
