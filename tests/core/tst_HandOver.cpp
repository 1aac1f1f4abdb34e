// The hand-over types (HandOver.h): every way a value enters a carrier on one thread is seen by every way out on
// another, with nothing else ordering the two (as Qt's uninstrumented event queue orders nothing for
// ThreadSanitizer); a carried value crosses threads in a queued signal intact, and keeps its value through copies,
// moves, assignment and updates; a thread's end told with handBack::endOf reaches a slot connected with connectEnd,
// which reads what the thread wrote. In a ThreadSanitizer build a missing announcement fails here.
#include "HandOverThread.h"

#include <QTest>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

namespace
{
QStringList numbered(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(QStringLiteral("/walk/%1/file-%2.jpg").arg(i % 17).arg(i));
    return names;
}

// Plain memory, not Qt's shared data: the atomic count a shared list copies with would order the two threads by
// itself, and a missing announcement would go unseen.
std::vector<int> counted(int count)
{
    std::vector<int> values(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        values[size_t(i)] = i * 3;
    return values;
}

// A thread that fills a member, hands a carried list to its queued signal, then tells its end.
class Stage final : public HandOverThread
{
    Q_OBJECT
public:
    std::vector<int> written;

signals:
    void sent(Carried<std::vector<int>> values);
    void ended(int count);

private:
    void run() override
    {
        Carried<std::vector<int>> values;
        values.update([](std::vector<int> &list) { list = counted(5000); });
        emit sent(values);
        emit sent(std::move(values));
        written.assign(5000, 7);
        handBack::endOf(this, &Stage::ended, int(written.size()));
    }
};

class Receiver final : public QObject
{
    Q_OBJECT
public:
    std::vector<std::vector<int>> received;
    int sum = -1;
    int told = -1;
    const Stage *stage = nullptr;

    void take(const Carried<std::vector<int>> &values) { received.push_back(values.read()); }
    void end(int count)
    {
        told = count;
        sum = 0;
        for (int value : stage->written)
            sum += value;
    }
};
} // namespace

class tst_HandOver : public QObject
{
    Q_OBJECT

private slots:
    void seenAcrossThreadsWithNothingElse_data();
    void seenAcrossThreadsWithNothingElse();
    void carriedThroughQueuedSignals();
    void keepsItsValue();
};

enum class WayIn { Copy, Move, Assign, Update };
enum class WayOut { Read, Take, Destroy };

void tst_HandOver::seenAcrossThreadsWithNothingElse_data()
{
    QTest::addColumn<WayIn>("in");
    QTest::addColumn<WayOut>("out");
    const std::pair<const char *, WayIn> ins[] = { { "copy", WayIn::Copy }, { "move", WayIn::Move },
        { "assign", WayIn::Assign }, { "update", WayIn::Update } };
    const std::pair<const char *, WayOut> outs[]
        = { { "read", WayOut::Read }, { "take", WayOut::Take }, { "destroy", WayOut::Destroy } };
    for (const auto &[inName, in] : ins) {
        for (const auto &[outName, out] : outs)
            QTest::addRow("%s, %s", inName, outName) << in << out;
    }
}

void tst_HandOver::seenAcrossThreadsWithNothingElse()
{
    QFETCH(WayIn, in);
    QFETCH(WayOut, out);
    // The flag only says when to look. In a ThreadSanitizer build it orders nothing, so the carrier's announcements
    // alone must; elsewhere it orders, so the test is sound C++ there.
#ifdef __SANITIZE_THREAD__
    constexpr auto posting = std::memory_order_relaxed;
    constexpr auto looking = std::memory_order_relaxed;
#else
    constexpr auto posting = std::memory_order_release;
    constexpr auto looking = std::memory_order_acquire;
#endif
    using Box = Carried<std::vector<int>>;
    // Raw room, not an optional: the optional's own flag would be one more unannounced write.
    alignas(Box) unsigned char room[sizeof(Box)];
    const auto box = [&room] { return std::launder(reinterpret_cast<Box *>(room)); };
    if (in == WayIn::Assign || in == WayIn::Update)
        new (room) Box(); // before the thread starts, which orders it
    std::atomic_bool posted { false };
    std::thread sender([&] {
        Box local(counted(1000));
        switch (in) {
        case WayIn::Copy:
            new (room) Box(local);
            break;
        case WayIn::Move:
            new (room) Box(std::move(local));
            break;
        case WayIn::Assign:
            *box() = local;
            break;
        case WayIn::Update:
            box()->update([](std::vector<int> &values) { values = counted(1000); });
            break;
        }
        posted.store(true, posting);
    });
    while (!posted.load(looking))
        std::this_thread::yield();
    bool whole = true;
    switch (out) {
    case WayOut::Read:
        whole = box()->read() == counted(1000);
        break;
    case WayOut::Take:
        whole = box()->take() == counted(1000);
        break;
    case WayOut::Destroy:
        break;
    }
    box()->~Box(); // frees what the sender wrote, before the join could order it
    sender.join();
    QVERIFY(whole);
}

void tst_HandOver::carriedThroughQueuedSignals()
{
    Stage stage;
    Receiver receiver;
    receiver.stage = &stage;
    QObject::connect(&stage, &Stage::sent, &receiver, &Receiver::take, Qt::QueuedConnection);
    handBack::connectEnd(&stage, &Stage::ended, &receiver, &Receiver::end, Qt::QueuedConnection);
    stage.start();
    QTRY_COMPARE(receiver.told, 5000);
    // The copy and the moved value both arrive whole; the end's slot saw every write of the run.
    QCOMPARE(receiver.received.size(), size_t(2));
    QVERIFY(receiver.received.at(0) == counted(5000));
    QVERIFY(receiver.received.at(1) == counted(5000));
    QCOMPARE(receiver.sum, 5000 * 7);
    QVERIFY(stage.join(5000));
}

void tst_HandOver::keepsItsValue()
{
    const QStringList names = numbered(3);
    Carried<QStringList> given(names);
    Carried<QStringList> copied(given);
    QCOMPARE(copied.read(), names);
    QCOMPARE(given.read(), names);

    // A moved-from carrier holds a default value, as a batch of the walk that was handed on is empty.
    Carried<QStringList> moved(std::move(given));
    QCOMPARE(moved.read(), names);
    QVERIFY(given.read().isEmpty()); // NOLINT(bugprone-use-after-move)

    Carried<QStringList> assigned;
    assigned = copied;
    QCOMPARE(assigned.read(), names);
    assigned = std::move(moved);
    QCOMPARE(assigned.read(), names);
    QVERIFY(moved.read().isEmpty()); // NOLINT(bugprone-use-after-move)
    assigned = QStringList { QStringLiteral("/other") };
    QCOMPARE(assigned.read(), QStringList { QStringLiteral("/other") });

    QCOMPARE(assigned.update([](QStringList &list) {
        list.append(QStringLiteral("/more"));
        return list.size();
    }),
        2);
    QCOMPARE(assigned.take(), (QStringList { QStringLiteral("/other"), QStringLiteral("/more") }));
    QVERIFY(assigned.read().isEmpty());
}

QTEST_GUILESS_MAIN(tst_HandOver)
#include "tst_HandOver.moc"
