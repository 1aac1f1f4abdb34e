// The hand-over types (HandOver.h): a carried value crosses threads in a queued signal intact, and keeps its value
// through copies, moves, assignment and updates; a thread's end told with handBack::endOf reaches a slot connected
// with connectEnd, which reads what the thread wrote. In a ThreadSanitizer build a missing announcement fails here.
#include "HandOverThread.h"

#include <QSignalSpy>
#include <QTest>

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

// A thread that fills a member, hands a carried list to its queued signal, then tells its end.
class Stage final : public HandOverThread
{
    Q_OBJECT
public:
    std::vector<int> written;

signals:
    void sent(Carried<QStringList> names);
    void ended(int count);

private:
    void run() override
    {
        Carried<QStringList> names;
        names.update([](QStringList &list) { list = numbered(5000); });
        emit sent(names);
        emit sent(std::move(names));
        written.assign(5000, 7);
        handBack::endOf(this, &Stage::ended, int(written.size()));
    }
};

class Receiver final : public QObject
{
    Q_OBJECT
public:
    QList<QStringList> received;
    int sum = -1;
    int told = -1;
    const Stage *stage = nullptr;

    void take(const Carried<QStringList> &names) { received.append(names.read()); }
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
    void carriedThroughQueuedSignals();
    void keepsItsValue();
};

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
    QCOMPARE(receiver.received.size(), 2);
    QCOMPARE(receiver.received.at(0), numbered(5000));
    QCOMPARE(receiver.received.at(1), numbered(5000));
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
