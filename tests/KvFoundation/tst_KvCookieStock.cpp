// The cookie exchange over the load-time block, which each test process has to itself ($KV_SHM_SUFFIX):
// records across processes, records that do not fit, lengths forged by another process, a stock without
// a block and a lock holder that died.
#include "KvTestSupport.h"

#include <Mirtavel/IKvBase64Codec.h>
#include <Mirtavel/IKvBrowserPluginMgr.h>
#include <Mirtavel/IKvCookieStock.h>
#include <Mirtavel/IKvShareMemory.h>

#include <QFile>
#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Mirtavel;

namespace
{
// 20 MiB in all. The message lies at offset 0, the browser states follow in rooms of 2048 bytes,
// and the cookie text takes everything from 1 MiB on, which leaves it 19 MiB. These numbers must
// match the library's own layout, since the tests write into the block by offset.
constexpr unsigned int blockSize = 0x1400000;
constexpr unsigned int cookieTextOffset = 0x100000;
constexpr unsigned int cookieTextRoom = blockSize - cookieTextOffset;

// The load-time block as another process of the user sees it.
std::shared_ptr<IKvShareMemory> rawBlock()
{
    // Opened by name and size, beside the stock, so that a test can put bytes into the block that
    // the stock itself would never write.
    return IKvShareMemory::MallocShareMemory("Local\\KvSharedMemory", blockSize);
}

// Writes one record as the block holds it: a four-byte length and then the bytes. length is not
// derived from bytes, which is what lets a test claim more than it writes. The caller must keep
// offset + 4 + bytes.size() within the block.
void writeRaw(IKvShareMemory &block, unsigned int offset, uint32_t length, const std::string &bytes)
{
    // Held over both writes, so that no reader meets the new length with the old bytes.
    block.Lock();
    block.Seek(offset);
    // Low byte first, whatever the machine's own order: 2049, or 0x801, becomes 01 08 00 00.
    const unsigned char word[4] = { static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
        static_cast<unsigned char>(length >> 16), static_cast<unsigned char>(length >> 24) };
    block.Write(word, 4);
    block.Write(bytes.data(), static_cast<unsigned int>(bytes.size()));
    block.Unlock();
}

// Turns a null error into a text no error here has, so a comparison fails with a readable message
// instead of a crash.
std::string text(const std::shared_ptr<const IKvError> &error)
{
    return error ? error->Text() : std::string("<none>");
}

// Adds to the suffix this process already has, so the child gets a block apart from this one's and
// from those of other test processes.
QProcessEnvironment withSuffix(const QString &suffix)
{
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KV_SHM_SUFFIX", environment.value("KV_SHM_SUFFIX") + suffix);
    return environment;
}

// The error's text is textLength letters long, so a test sets the size of the stored record
// through it. It goes in as an argument of "%s" and is not read as a format.
std::shared_ptr<const IKvBrowserState> stateWithError(size_t textLength, KvDownloadBrowser browser)
{
    return IKvBrowserState::MallocBrowserState(
        KV_ERROR(5, "Error", "%s", std::string(textLength, 'e').c_str()), browser);
}
} // namespace

// Reads the message twice ("id browser timestamp" lines), then posts id 9 for brave.
KV_SCENARIO(exchange)
{
    const auto stock = IKvCookieStock::SharedCookieStock();
    // Two reads must give the same message, as reading does not take the record out of the block.
    for (int i = 0; i < 2; ++i) {
        const auto message = stock->GetCookieMessage(nullptr);
        CHECK(message);
        std::printf("%d %d %lld\n", message->MessageID(), int(message->Browser()),
            static_cast<long long>(message->Timestamp()));
    }
    // A null result means success. The test that started this scenario then looks for id 9 in the
    // same block.
    CHECK(!stock->PostCookieMessage(IKvCookieMessage::MallocCookieMessage(9, KvDownloadBrowserBrave)));
    return 0;
}

// A block nobody wrote.
KV_SCENARIO(fresh)
{
    const auto stock = IKvCookieStock::SharedCookieStock();
    std::shared_ptr<const IKvError> error;
    // The three kinds of record report absence differently: a missing message is null with an
    // error, a missing state is an empty state object, and a missing cookie text is an empty
    // string.
    CHECK(!stock->GetCookieMessage(&error));
    CHECK(error && error->Code() == -1 && error->Title() == "Error" && error->Function() == "GetCookieMessage");
    CHECK(error->Text() == "KvCookieStock::Empty Message");
    CHECK(stock->GetBrowserState(KvDownloadBrowserChrome)->IsEmpty());
    CHECK(stock->GetCookieText().empty());
    return 0;
}

// Every operation of a stock that reaches no block, with the texts it answers: "refused" (no block was
// had while the library loaded), "locked" (a holder that died keeps the lock) or "damaged" (another process
// spoilt the block after it was had).
int answersWithoutBlock(const QString &why)
{
    // Only "refused" keeps the text given by the caller, which differs from one operation to the
    // next; the other two reasons give one text for all operations.
    const auto expected = [&](const char *noBlockText) {
        if (why == "locked")
            return std::string("KvCookieStock::the block's lock was not had within 3000 ms");
        if (why == "damaged")
            return std::string("KvCookieStock::the block was damaged by another process");
        return std::string(noBlockText);
    };
    // The stock itself is there even without a block; only its operations fail.
    const auto stock = IKvCookieStock::SharedCookieStock();
    const auto posted = stock->PostCookieMessage(IKvCookieMessage::MallocCookieMessage(1, KvDownloadBrowserChrome));
    CHECK(text(posted) == expected("KvCookieStock::1shareMemory is null") && posted->Function() == "PostCookieMessage");
    CHECK(posted->Code() == -1 && posted->Title() == "Error");
    std::shared_ptr<const IKvError> error;
    CHECK(!stock->GetCookieMessage(&error));
    CHECK(text(error) == expected("KvCookieStock::2shareMemory is null") && error->Function() == "GetCookieMessage");
    // The error pointer is optional on failure as well.
    CHECK(!stock->GetCookieMessage(nullptr));
    // No error comes back here, only an empty state for the browser asked for, so a caller cannot
    // tell a missing block from a missing record.
    const auto state = stock->GetBrowserState(KvDownloadBrowserFirefox);
    CHECK(state && state->IsEmpty() && state->Browser() == KvDownloadBrowserFirefox);
    const auto set = stock->SetBrowserState(
        IKvBrowserState::MallocBrowserState(true, KvDownloadBrowserEdge), KvDownloadBrowserEdge);
    CHECK(text(set) == expected("KvCookieStock::3shareMemory is null") && set->Function() == "SetBrowserState");
    // With a working block a null state empties the record and succeeds; here it has to report the
    // missing block like any other state.
    CHECK(text(stock->SetBrowserState(nullptr, KvDownloadBrowserEdge))
        == expected("KvCookieStock::3shareMemory is null"));
    // Storing the text returns nothing, so the loss shows only when the text is read back.
    stock->SetCookieText("secret=1");
    CHECK(stock->GetCookieText().empty());
    if (why == "refused") {
        // The missing block is reported before the missing message. On a working block the same
        // call names the message instead, as emptyMessageLeavesTheBlock checks.
        CHECK(text(stock->PostCookieMessage(nullptr)) == "KvCookieStock::1shareMemory is null");
    }
    return 0;
}

KV_SCENARIO(withoutBlock)
{
    // The argument is "refused" or "locked"; the test that starts the scenario has to bring about
    // that condition beforehand.
    return answersWithoutBlock(arguments.value(0));
}

// The block works, then another process of the user spoils it (arguments[0]: how) while it is held.
KV_SCENARIO(damaged)
{
    const auto stock = IKvCookieStock::SharedCookieStock();
    // Must succeed first: it proves that the block was usable in this process, so the answers
    // below come from the damage.
    CHECK(!stock->PostCookieMessage(IKvCookieMessage::MallocCookieMessage(4, KvDownloadBrowserChrome)));
    const QString how = arguments.value(0);
    // The first word of the argument picks the target, the lock's object or the block's; the
    // ending picks the damage.
    const bool lock = how.startsWith("lock");
    const QByteArray path
        = QFile::encodeName(KvTest::sharedObjectPath(lock ? "KvSharedMemorySemaphore" : "KvSharedMemory"));
    // Goes through the object's file and not through the mapping, as any other process of the same
    // user could. The stock keeps its mapping meanwhile.
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    CHECK(fd >= 0);
    // Cutting the file leaves the mapping at its old size, and a touch beyond the new end raises
    // SIGBUS. The lock loses everything; the block keeps its first 4096 bytes, so the message is
    // still backed while the cookie text is not.
    if (how.endsWith("cut"))
        CHECK(::ftruncate(fd, lock ? 0 : 4096) == 0);
    else
        CHECK(::pwrite(fd, std::string(32, how == "lock-ff" ? '\xff' : '\0').data(), 32, 0) == 32);
    ::close(fd);
    return answersWithoutBlock("damaged");
}

// Takes the block's lock and keeps it until killed.
KV_SCENARIO(holdLock)
{
    const auto block = rawBlock();
    CHECK(block && block->Lock() == 0);
    // Printed only once the lock is held, since the parent takes this line as the sign to kill the
    // process. The flush is needed because output to a pipe would otherwise stay in the buffer.
    std::printf("locked\n");
    std::fflush(stdout);
    // Never leaves the loop, so the lock can only be lost with the process, not given back.
    for (;;)
        ::pause();
}

// Most tests here use the one block of this process, one after another, so a test has to write the
// records it relies on and must not expect an untouched block. Those that need a fresh, refused or
// damaged block run a scenario in a child with a suffix of its own; messageAcrossProcesses and
// deadLockHolder run their children on the shared one.
class tst_KvCookieStock : public QObject
{
    Q_OBJECT

private slots:
    void messageForms();
    void messageFromShortData();
    void freshBlock();
    void messageAcrossProcesses();
    void emptyMessageLeavesTheBlock();
    void browserStates();
    void sharedStateRecords_data();
    void sharedStateRecords();
    void cookieText();
    void oversizedRecordsAreRefused();
    void oversizedCookieText();
    void forgedLengths_data();
    void forgedLengths();
    void forgedCookieTextLength();
    void withoutBlock();
    void deadLockHolder();
    void damagedBlock_data();
    void damagedBlock();
    void registration();
};

void tst_KvCookieStock::messageForms()
{
    const auto message = IKvCookieMessage::MallocCookieMessage(5, KvDownloadBrowserEdge);
    QVERIFY(message->IsValid());
    QVERIFY(std::abs(message->Timestamp() - std::time(nullptr)) < 60);
    const auto data = message->ToData();
    QCOMPARE(data->Length(), 16u);
    const QByteArray bytes(reinterpret_cast<const char *>(data->Bytes()), 16);
    // Behind the eight bytes of time come the browser and then the id, four bytes each with the
    // low byte first: 1 for Edge and 5.
    QCOMPARE(bytes.mid(8), QByteArray::fromHex("0100000005000000"));
    qint64 timestamp = 0;
    // Runs from the highest byte down, so each step shifts the earlier ones up. quint8 keeps a
    // byte above 0x7f from spreading its sign over the others.
    for (int i = 7; i >= 0; --i)
        timestamp = timestamp << 8 | quint8(bytes[i]);
    QCOMPARE(timestamp, message->Timestamp());

    const auto back = IKvCookieMessage::MallocCookieMessage(std::shared_ptr<const IKvData>(data));
    QCOMPARE(back->MessageID(), 5);
    QCOMPARE(back->Browser(), KvDownloadBrowserEdge);
    QCOMPARE(back->Timestamp(), message->Timestamp());

    const auto json = message->ToJson();
    QCOMPARE(json->GetMemberNames(), (std::vector<std::string> { "m_browser", "m_msgID", "m_timestamp" }));
    QCOMPARE(json->GetValueInt64("m_timestamp"), message->Timestamp());
    const auto fromJson = IKvCookieMessage::MallocCookieMessage(std::shared_ptr<const IKvJsonValue>(json));
    QCOMPARE(fromJson->MessageID(), 5);
    QCOMPARE(fromJson->Browser(), KvDownloadBrowserEdge);
    QCOMPARE(fromJson->Timestamp(), message->Timestamp());

    // Signed fields, and only the first 16 bytes of a longer buffer.
    auto longer = IKvData::MallocData(20);
    // Eight times 0xff is the time -1, fe ff ff ff is the browser -2 and f9 ff ff ff the id -7.
    // The last four bytes must have no effect.
    const unsigned char signedBytes[20] = { 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xfe, 0xff, 0xff, 0xff,
        0xf9, 0xff, 0xff, 0xff, 1, 2, 3, 4 };
    std::memcpy(longer->Bytes(), signedBytes, 20);
    const auto negative = IKvCookieMessage::MallocCookieMessage(std::shared_ptr<const IKvData>(longer));
    QCOMPARE(negative->Timestamp(), -1);
    QCOMPARE(int(negative->Browser()), -2);
    QCOMPARE(negative->MessageID(), -7);
    // A negative time makes a message as invalid as a missing one.
    QVERIFY(!negative->IsValid());
}

void tst_KvCookieStock::messageFromShortData()
{
    // One byte short of a message. It is not read in part: the result equals the one for no data
    // at all.
    const std::shared_ptr<const IKvData> fifteen = IKvData::MallocData(15);
    for (const auto &message : { IKvCookieMessage::MallocCookieMessage(fifteen),
             IKvCookieMessage::MallocCookieMessage(std::shared_ptr<const IKvData>()),
             IKvCookieMessage::MallocCookieMessage(std::shared_ptr<const IKvJsonValue>()) }) {
        QCOMPARE(message->MessageID(), 0);
        QCOMPARE(message->Browser(), KvDownloadBrowserNone);
        QCOMPARE(message->Timestamp(), 0);
        QVERIFY(!message->IsValid());
    }
    // A JSON value that lacks members differs from a null one: the missing browser reads as 0,
    // which is Chrome, and not as None. The missing time is what makes the message invalid, so
    // check IsValid before using the browser.
    auto partial = IKvJsonValue::JsonValueNull();
    partial->SetInt("m_msgID", 3);
    const auto message = IKvCookieMessage::MallocCookieMessage(std::shared_ptr<const IKvJsonValue>(partial));
    QCOMPARE(message->MessageID(), 3);
    QCOMPARE(int(message->Browser()), 0);
    QVERIFY(!message->IsValid());
}

void tst_KvCookieStock::freshBlock()
{
    KV_NEEDS_TEST_HOOKS("needs a shared block of its own");
    // The process id in the suffix names a block no earlier run has written to, which this
    // scenario depends on.
    const auto result = KvTest::runScenario("fresh", {}, withSuffix("-fresh-" + QString::number(getpid())));
    QVERIFY2(result.finished && result.exitCode == 0, result.err.constData());
}

void tst_KvCookieStock::messageAcrossProcesses()
{
    KV_NEEDS_TEST_HOOKS("needs a shared block of its own");
    const auto stock = IKvCookieStock::SharedCookieStock();
    QCOMPARE(stock.get(), IKvCookieStock::SharedCookieStock().get());
    const auto sent = IKvCookieMessage::MallocCookieMessage(7, KvDownloadBrowserFirefox);
    QVERIFY(!stock->PostCookieMessage(sent));
    // Started without an environment of its own, so the child opens the block this process has
    // just written to.
    const auto result = KvTest::runScenario("exchange");
    QVERIFY2(result.finished && result.exitCode == 0, result.err.constData());
    // Id 7 and Firefox, which is 3, with the sender's own time, once for each of the child's two
    // reads.
    const QByteArray line = "7 3 " + QByteArray::number(qint64(sent->Timestamp())) + "\n";
    QCOMPARE(result.out, line + line);
    std::shared_ptr<const IKvError> error;
    const auto answer = stock->GetCookieMessage(&error);
    QVERIFY(answer);
    QVERIFY(!error); // untouched on success
    QCOMPARE(answer->MessageID(), 9);
    QCOMPARE(answer->Browser(), KvDownloadBrowserBrave);
}

void tst_KvCookieStock::emptyMessageLeavesTheBlock()
{
    KV_NEEDS_TEST_HOOKS("needs a shared block of its own");
    const auto stock = IKvCookieStock::SharedCookieStock();
    QVERIFY(!stock->PostCookieMessage(IKvCookieMessage::MallocCookieMessage(11, KvDownloadBrowserOpera)));
    const auto refused = stock->PostCookieMessage(nullptr);
    QCOMPARE(text(refused), std::string("KvCookieStock::message  is null"));
    QCOMPARE(refused->Code(), -1);
    // The refusal must come before anything is written, so the earlier message is still there.
    QCOMPARE(stock->GetCookieMessage(nullptr)->MessageID(), 11);
    // A message without a time is stored, but reads as none.
    QVERIFY(!stock->PostCookieMessage(IKvCookieMessage::MallocCookieMessage(std::shared_ptr<const IKvData>())));
    std::shared_ptr<const IKvError> error;
    QVERIFY(!stock->GetCookieMessage(&error));
    QCOMPARE(text(error), std::string("KvCookieStock::Empty Message"));
}

void tst_KvCookieStock::browserStates()
{
    KV_NEEDS_TEST_HOOKS("needs a shared block of its own");
    const auto stock = IKvCookieStock::SharedCookieStock();
    // Forty letters keep the record well within its room; how it fails when too long is tested
    // further down.
    const auto failed = stateWithError(40, KvDownloadBrowserChrome);
    QVERIFY(!stock->SetBrowserState(failed, KvDownloadBrowserChrome));
    const auto back = stock->GetBrowserState(KvDownloadBrowserChrome);
    QVERIFY(!back->IsEmpty() && back->IsValid());
    QCOMPARE(back->IsCookieWrotten(), failed->IsCookieWrotten());
    QCOMPARE(back->Timestamp(), failed->Timestamp());
    QVERIFY(back->Error());
    QCOMPARE(back->Error()->Code(), 5);
    QCOMPARE(back->Error()->Text(), failed->Error()->Text());
    QCOMPARE(back->Error()->FormatText(), failed->Error()->FormatText());

    // The record is chosen by the browser given; the state keeps its own.
    QVERIFY(!stock->SetBrowserState(
        IKvBrowserState::MallocBrowserState(true, KvDownloadBrowserFirefox), KvDownloadBrowserSafari));
    QCOMPARE(stock->GetBrowserState(KvDownloadBrowserSafari)->Browser(), KvDownloadBrowserFirefox);

    // Null stands for "no state": it empties the record and is not an error.
    QVERIFY(!stock->SetBrowserState(nullptr, KvDownloadBrowserChrome));
    const auto emptied = stock->GetBrowserState(KvDownloadBrowserChrome);
    QVERIFY(emptied->IsEmpty());
    // The browser of an empty state comes from the question, since the record has nothing left to
    // name one.
    QCOMPARE(emptied->Browser(), KvDownloadBrowserChrome);
    QVERIFY(!stock->GetBrowserState(KvDownloadBrowserSafari)->IsEmpty()); // the neighbour is untouched
}

void tst_KvCookieStock::sharedStateRecords_data()
{
    QTest::addColumn<int>("writer");
    QTest::addColumn<int>("reader");
    // Vivaldi, Chromium, None and values outside the table have one record between them, so the
    // last writer wins for all. Each row writes as one of them and reads as another.
    QTest::newRow("chromium replaces vivaldi") << 7 << 6;
    QTest::newRow("None shares it") << 8 << 7;
    QTest::newRow("so does a value outside the table") << 42 << 6;
}

void tst_KvCookieStock::sharedStateRecords()
{
    KV_NEEDS_TEST_HOOKS("needs a shared block of its own");
    QFETCH(int, writer);
    QFETCH(int, reader);
    const auto stock = IKvCookieStock::SharedCookieStock();
    // Written first with the flag set, so that a second write that went elsewhere would leave true
    // behind and fail the last check.
    QVERIFY(!stock->SetBrowserState(
        IKvBrowserState::MallocBrowserState(true, KvDownloadBrowserVivaldi), KvDownloadBrowserVivaldi));
    const auto written = static_cast<KvDownloadBrowser>(writer);
    QVERIFY(!stock->SetBrowserState(IKvBrowserState::MallocBrowserState(false, written), written));
    const auto read = stock->GetBrowserState(static_cast<KvDownloadBrowser>(reader));
    // A reader gets the writer's state even when it asked for another browser, so it has to
    // compare Browser() with what it asked for. In the first row it asks for Vivaldi and gets
    // Chromium.
    QCOMPARE(read->Browser(), written);
    QVERIFY(!read->IsCookieWrotten());
}

void tst_KvCookieStock::cookieText()
{
    KV_NEEDS_TEST_HOOKS("needs a shared block of its own");
    const auto stock = IKvCookieStock::SharedCookieStock();
    // Separators, a line break, a percent escape and letters outside ASCII: the text has to come
    // back byte for byte, unlike the other records, which are JSON in Base64.
    const std::string cookies = "SID=a%2Fb; Path=/; Domain=.example.test\n~!@#$ not Base64 ünïcödé";
    stock->SetCookieText(cookies);
    QCOMPARE(stock->GetCookieText(), cookies);
    // Storing an empty text is the way to clear it; a read then gives an empty string.
    stock->SetCookieText("");
    QCOMPARE(stock->GetCookieText(), std::string());
}

void tst_KvCookieStock::oversizedRecordsAreRefused()
{
    KV_NEEDS_TEST_HOOKS("needs a shared block of its own");
    // The Base64 JSON of a state with a long error outgrows its 2048 bytes: refused, and neither its own
    // record nor the next browser's is touched.
    const auto stock = IKvCookieStock::SharedCookieStock();
    const auto chrome = IKvBrowserState::MallocBrowserState(true, KvDownloadBrowserChrome);
    // Edge's room follows Chrome's directly, at 4096 after 2048, so a Chrome record that ran over
    // would spoil this one first.
    const auto edge = stateWithError(100, KvDownloadBrowserEdge);
    QVERIFY(!stock->SetBrowserState(chrome, KvDownloadBrowserChrome));
    QVERIFY(!stock->SetBrowserState(edge, KvDownloadBrowserEdge));
    // Two copies of 1500 letters come to 3000 bytes, and Base64 makes 4000 characters of them, far
    // beyond the room.
    const auto refused = stock->SetBrowserState(stateWithError(1500, KvDownloadBrowserChrome), KvDownloadBrowserChrome);
    QVERIFY(refused);
    QCOMPARE(refused->Code(), -1);
    QCOMPARE(refused->Title(), std::string("Error"));
    QCOMPARE(refused->Function(), std::string("SetBrowserState"));
    const auto chromeAfter = stock->GetBrowserState(KvDownloadBrowserChrome);
    QVERIFY(chromeAfter->IsCookieWrotten() && !chromeAfter->Error());
    QCOMPARE(chromeAfter->Timestamp(), chrome->Timestamp());
    const auto edgeAfter = stock->GetBrowserState(KvDownloadBrowserEdge);
    QVERIFY(!edgeAfter->IsEmpty() && edgeAfter->Error());
    QCOMPARE(edgeAfter->Error()->Text(), edge->Error()->Text());

    // A state just small enough still fits (the error's text is in it twice, and formatted).
    int fitting = 0;
    // Comes down in steps of four, so the first length accepted is the largest that fits on this
    // grid. Every longer try is refused and must leave no trace in the record or its neighbour.
    for (int length = 1000; length > 100; length -= 4) {
        if (!stock->SetBrowserState(stateWithError(size_t(length), KvDownloadBrowserChrome), KvDownloadBrowserChrome)) {
            fitting = length;
            break;
        }
    }
    // Shows that the edge was really met: 1000 was refused, and something above 100 was accepted.
    // If no length fits, fitting stays 0 and fails here.
    QVERIFY(fitting > 100 && fitting < 1000);
    QCOMPARE(stock->GetBrowserState(KvDownloadBrowserChrome)->Error()->Text().size(), size_t(fitting));
    QCOMPARE(stock->GetBrowserState(KvDownloadBrowserEdge)->Error()->Text(), edge->Error()->Text());
}

void tst_KvCookieStock::oversizedCookieText()
{
    KV_NEEDS_TEST_HOOKS("needs a shared block of its own");
    // The text runs to the block's end at most: its length word and terminating zero take 5 bytes.
    const auto stock = IKvCookieStock::SharedCookieStock();
    // 19 MiB less 5 bytes, the longest text that can be stored.
    const std::string largest(cookieTextRoom - 5, 'c');
    stock->SetCookieText(largest);
    // The sizes are compared first because they give a short message on failure; the texts, 19 MiB
    // each, are only checked for being equal.
    QCOMPARE(stock->GetCookieText().size(), largest.size());
    QVERIFY(stock->GetCookieText() == largest);
    const std::string secret = "SECRET-COOKIE";
    // Exactly one byte more than the largest text. The recognisable words stand at the front,
    // where a log line that quoted the beginning would show them.
    std::string tooLong = secret + std::string(cookieTextRoom - 4 - secret.size(), 'x');
    KvTest::StderrCapture capture;
    stock->SetCookieText(tooLong);
    QVERIFY(stock->GetCookieText() == largest); // nothing was written
    const QByteArray log = capture.text();
    // The log has to give the size of the refused text and nothing of its content, as cookies must
    // not end up in a log.
    QVERIFY2(log.contains(QByteArray::number(qulonglong(tooLong.size())) + " bytes"), log.constData());
    QVERIFY(!log.contains("SECRET"));
    // Clears the huge text, so that later tests start with an empty one.
    stock->SetCookieText("");
}

void tst_KvCookieStock::forgedLengths_data()
{
    QTest::addColumn<int>("browser"); // -1: the message
    QTest::addColumn<uint>("offset");
    QTest::newRow("message") << -1 << 0u;
    // The order of the rooms in the block, which is not that of the enum: Safari, value 2, comes
    // fifth, at 2048 * 5 = 10240. The last room, at 14336, is the one Vivaldi shares with others.
    const int browsers[] = { 0, 1, 3, 4, 2, 5, 6 };
    for (int i = 0; i < 7; ++i)
        QTest::addRow("state of %d", browsers[i]) << browsers[i] << uint(2048 * (i + 1));
}

void tst_KvCookieStock::forgedLengths()
{
    KV_NEEDS_TEST_HOOKS("needs a shared block of its own");
    // Another process writes a valid record that runs on past its room and a length that claims all
    // of it. Read as far as the length claims, it would be a good record made of its neighbour's bytes;
    // read no further than its room, it does not decode and reads as no record.
    QFETCH(int, browser);
    QFETCH(uint, offset);
    const auto stock = IKvCookieStock::SharedCookieStock();
    auto json = browser < 0
        ? IKvCookieMessage::MallocCookieMessage(13, KvDownloadBrowserChrome)->ToJson()
        : IKvBrowserState::MallocBrowserState(true, static_cast<KvDownloadBrowser>(browser))->ToJson();
    std::string jsonText = json->ToJsonString();
    // Blanks before the closing brace keep the JSON valid but make it long: 2000 of them alone
    // become more than 2600 Base64 characters, so the record must run past its 2048 bytes.
    jsonText.insert(jsonText.rfind('}'), 2000, ' ');
    const std::string record = IKvBase64Codec::Encode(jsonText);
    QVERIFY(record.size() > 2048);
    const auto block = rawBlock();
    QVERIFY(block);
    // The length counts the terminating zero as well, hence one more than the record's size. It is
    // honest about the bytes written and wrong only about the room.
    writeRaw(*block, offset, uint32_t(record.size() + 1), record + '\0');
    if (browser < 0) {
        std::shared_ptr<const IKvError> error;
        QVERIFY(!stock->GetCookieMessage(&error));
        QCOMPARE(text(error), std::string("KvCookieStock::Empty Message"));
    } else {
        const auto state = stock->GetBrowserState(static_cast<KvDownloadBrowser>(browser));
        QVERIFY(state->IsEmpty());
        QVERIFY(!state->IsCookieWrotten());
    }
    // A length past the block's end, over a room without a terminating zero.
    writeRaw(*block, offset, 0xFFFFFFFFu, std::string(2044, 'A'));
    if (browser < 0)
        QVERIFY(!stock->GetCookieMessage(nullptr));
    else
        QVERIFY(stock->GetBrowserState(static_cast<KvDownloadBrowser>(browser))->IsEmpty());
    // Empties the room again, length and bytes, so that the forged record does not outlive the
    // row.
    writeRaw(*block, offset, 0, std::string(2044, '\0'));
}

void tst_KvCookieStock::forgedCookieTextLength()
{
    KV_NEEDS_TEST_HOOKS("needs a shared block of its own");
    // 4 GiB claimed: never allocated, never read past the block.
    const auto stock = IKvCookieStock::SharedCookieStock();
    const auto block = rawBlock();
    QVERIFY(block);
    writeRaw(*block, cookieTextOffset, 0xFFFFFFFFu, std::string("abc") + '\0');
    // The text ends at its terminating zero, however much the length claims.
    QCOMPARE(stock->GetCookieText(), std::string("abc"));
    // No terminating zero up to the block's end: the whole room is the text.
    block->Lock();
    block->Seek(cookieTextOffset);
    const unsigned char word[4] = { 0xff, 0xff, 0xff, 0xff };
    block->Write(word, 4);
    // The room less the length word, with no zero in it: one byte more than SetCookieText would
    // accept. Only the block's end can stop the reader here.
    const std::string filler(cookieTextRoom - 4, 'z');
    block->Write(filler.data(), unsigned(filler.size()));
    block->Unlock();
    QVERIFY(stock->GetCookieText() == filler);
    stock->SetCookieText("");
}

void tst_KvCookieStock::withoutBlock()
{
    KV_NEEDS_TEST_HOOKS("needs a shared block of its own");
    // Somebody else's register under the block's name: the block is refused while the library loads,
    // the process runs on, and every operation answers as a stock without a block.
    const auto environment = withSuffix("-refused-" + QString::number(getpid()));
    // The path depends on the suffix in this process's environment, so the child's suffix is set
    // just for the call and then put back. If it stayed, children started later would open another
    // block.
    const QString registerPath = [&] {
        const QByteArray saved = qgetenv("KV_SHM_SUFFIX");
        qputenv("KV_SHM_SUFFIX", environment.value("KV_SHM_SUFFIX").toUtf8());
        const QString path = KvTest::sharedObjectPath("KvSharedMemory") + ".lock";
        qputenv("KV_SHM_SUFFIX", saved);
        return path;
    }();
    QFile planted(registerPath);
    QVERIFY(planted.open(QIODevice::WriteOnly));
    planted.close();
    // Set with chmod because a mode given at creation is cut down by the umask. The library
    // answers this register with error 13, permission denied.
    QCOMPARE(::chmod(QFile::encodeName(registerPath).constData(), 0666), 0);
    const auto result = KvTest::runScenario("withoutBlock", { "refused" }, environment);
    // Removed before the results are checked, so that a failed check cannot leave the file behind.
    QVERIFY(QFile::remove(registerPath));
    QVERIFY2(result.finished && result.exitCode == 0, result.err.constData());
    // The whole output is compared: the refusal is logged once while the library loads, and the
    // operations after it add nothing.
    QCOMPARE(result.err,
        QByteArray("The log isn't initialize.\nKvShareMemoryWin::Could not create file mapping object (13)\n"));
}

void tst_KvCookieStock::deadLockHolder()
{
    KV_NEEDS_TEST_HOOKS("needs a shared block of its own");
    // A holder killed with the lock taken: the others answer as without a block after the bound,
    // instead of waiting for ever (a hang here ends the scenario after two minutes).
    QProcess holder;
    // Started by hand, as runScenario gives back a finished run and this child must still be alive
    // when the test goes on.
    holder.start(QCoreApplication::applicationFilePath(), { "--kv-scenario", "holdLock" });
    QVERIFY(holder.waitForStarted());
    // Waits for the child's line, so that the kill cannot come before the lock is taken.
    QVERIFY(holder.waitForReadyRead(60000));
    QCOMPARE(holder.readLine(), QByteArray("locked\n"));
    // The process ends at once and gets no chance to give the lock back.
    holder.kill();
    QVERIFY(holder.waitForFinished());

    // The scenario makes eight calls on the stock. At 3000 ms each that is about 24 seconds, well
    // below the two-minute limit.
    const auto result = KvTest::runScenario("withoutBlock", { "locked" });
    QVERIFY2(result.finished && result.exitCode == 0, result.err.constData());
    QVERIFY2(result.err.contains("KvCookieStock::the block's lock was not had within"), result.err.constData());

    // Given back, the stock works again.
    const auto block = rawBlock();
    // The lock does not belong to the process that took it, so this one can give it back for the
    // dead holder. Unlock reports success with a non-zero value, while Lock does so with 0. Left
    // out, all later tests on this block would find it locked.
    QVERIFY(block && block->Unlock() != 0);
    const auto stock = IKvCookieStock::SharedCookieStock();
    QVERIFY(!stock->PostCookieMessage(IKvCookieMessage::MallocCookieMessage(21, KvDownloadBrowserChrome)));
    QCOMPARE(stock->GetCookieMessage(nullptr)->MessageID(), 21);
}

void tst_KvCookieStock::damagedBlock_data()
{
    QTest::addColumn<QString>("how");
    // The scenario takes these texts apart: the beginning "lock" chooses the target, the ending
    // "cut" truncates, "lock-ff" writes 0xff, and anything else writes zeros. A new row has to fit
    // this pattern.
    QTest::newRow("lock overwritten with 0xff") << "lock-ff";
    QTest::newRow("lock zeroed") << "lock-zero";
    QTest::newRow("lock truncated") << "lock-cut";
    QTest::newRow("block truncated") << "block-cut";
}

void tst_KvCookieStock::damagedBlock()
{
    KV_NEEDS_TEST_HOOKS("needs a shared block of its own");
    // Each would otherwise end the process (an abort in the C library, SIGBUS) or cost the bound at
    // every call; the stock answers as one without a block instead, at once, and says why.
    QFETCH(QString, how);
    // Every row gets a block of its own, as the damage is not undone and would carry over to the
    // next row and to the tests after it.
    const auto result
        = KvTest::runScenario("damaged", { how }, withSuffix("-damaged-" + how + "-" + QString::number(getpid())));
    QVERIFY2(result.finished && result.exitCode == 0, result.err.constData());
    QVERIFY2(result.err.contains("is unusable"), result.err.constData());
    // Damage has to be noticed at once; this text would mean that a call had waited for the lock
    // until the bound.
    QVERIFY2(!result.err.contains("was not had within"), result.err.constData());
}

void tst_KvCookieStock::registration()
{
    // Two browsers, None and a value outside the table must all get the same answers, so the
    // browser plays no part.
    for (const int browser : { 0, 3, 8, 12 }) {
        const auto value = static_cast<KvDownloadBrowser>(browser);
        // Pairs each record with the function name it must carry; registering one browser and
        // registering the installed ones share the name "Regist".
        for (const auto &[record, function] : { std::make_pair(IKvCookieStock::RegisterBrowserHelper(value), "Regist"),
                 std::make_pair(IKvCookieStock::RegisterInstalledBrowserHelper(), "Regist"),
                 std::make_pair(IKvCookieStock::UnRegisterBrowserHelper(value), "UnRegist") }) {
            // Checked as a number and, below, as the constant, so that changing the constant's
            // value fails here, too.
            QCOMPARE(record->Code(), 0x45494F);
            QCOMPARE(record->Code(), KvErrorCodeIO);
            QCOMPARE(record->Title(), std::string("IO Error"));
            QCOMPARE(record->Text(), std::string("IO error, try again later"));
            QCOMPARE(record->Function(), std::string(function));
        }
        QVERIFY(!IKvCookieStock::BrowserHelperHasRegistered(value));
    }
    // There is no plugin manager to be had here, so callers have to expect null.
    QVERIFY(!IKvBrowserPluginMgr::Shared());
}

// The main also runs the scenarios: deadLockHolder starts this same executable with --kv-scenario
// and a scenario's name.
KV_TEST_MAIN(tst_KvCookieStock)
#include "tst_KvCookieStock.moc"
