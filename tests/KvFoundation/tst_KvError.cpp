/*
 * Checks an error record that can be built from printf-style arguments, from an errno number or
 * from JSON. The tests compare its fields, its multi-line formatted text and its code predicates,
 * then send it through ToJson and back. Code 0 alone decides success, whatever the title says. A
 * record read from JSON takes its formatted text as stored instead of composing it again. The
 * functions ending in _data supply rows to the test of the same name.
 */
#include <Mirtavel/IKvError.h>
#include <Mirtavel/IKvJsonValue.h>

#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace Mirtavel;

class tst_KvError : public QObject
{
    Q_OBJECT

private slots:
    void formattedText_data();
    void formattedText();
    void textIsExactlyTheMessage();
    void codeTests_data();
    void codeTests();
    void macroNamesThePlace();
    void errnoRecord();
    void jsonRoundTrip();
    void jsonKeepsStoredFormattedText();
    void fromEmptyJson();
    void copyIsIndependent();
    void exportedConstants();
};

void tst_KvError::formattedText_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The space before the line break after "Success" and "Failure" is part of the format, and the
    // comparison is exact.
    QTest::newRow("success: four lines, no error lines")
        << 0 << "Succeed"
        << "Operation was succeed"
        << "File: a.cpp\nLine number: 12\nFunction: Run\nStatus: Success \n";
    QTest::newRow("failure: seven lines")
        << -1 << "Error"
        << "Data empty"
        << "File: a.cpp\nLine number: 12\nFunction: Run\nStatus: Failure \nError code: -1\nError title: Error\n"
           "Error description: Data empty\n";
    QTest::newRow("code 0 with another title is still success")
        << 0 << "Error"
        << "x"
        << "File: a.cpp\nLine number: 12\nFunction: Run\nStatus: Success \n";
}

void tst_KvError::formattedText()
{
    QFETCH(int, code);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The row's text goes in as an argument to "%s", so a percent sign in it would not be taken as
    // a format directive.
    const auto error
        = IKvError::MallocError("a.cpp", 12, "Run", code, title.toStdString(), "%s", text.toUtf8().constData());
    QCOMPARE(QString::fromStdString(error->FormatText()), expected);
    QCOMPARE(error->Code(), code);
    QCOMPARE(QString::fromStdString(error->Title()), title);
    QCOMPARE(error->LineNumber(), 12);
}

void tst_KvError::textIsExactlyTheMessage()
{
    const auto error = IKvError::MallocError("f", 1, "g", -1, "Error", "Failed to create file %s", "a.txt");
    // "Failed to create file " has 22 characters and "a.txt" has 5, which makes 27. Checking size
    // and strlen together shows that no terminator or padding is counted in the string.
    QCOMPARE(error->Text().size(), size_t(27));
    QCOMPARE(error->Text(), std::string("Failed to create file a.txt"));
    QCOMPARE(std::strlen(error->Text().c_str()), size_t(27));
}

void tst_KvError::codeTests_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("succeed");
    QTest::addColumn<bool>("io");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("unimpl");
    QTest::addColumn<bool>("eof");
    QTest::newRow("0") << 0 << true << false << false << false << false;
    QTest::newRow("EIO") << 0x45494F << false << true << false << false << false;
    QTest::newRow("CNL") << 0x434E4C << false << false << true << false << false;
    QTest::newRow("IMPL") << 0x494D504C << false << false << false << true << false;
    QTest::newRow("EOF") << 0x454F46 << false << false << false << false << true;
    // An ordinary failure sets none of the predicates, so a false IOError or UserCancel does not
    // mean success.
    QTest::newRow("-1") << -1 << false << false << false << false << false;
}

void tst_KvError::codeTests()
{
    QFETCH(int, code);
    const auto error = KV_ERROR(code, "t", "x");
    QTEST(error->Succeed(), "succeed");
    QTEST(error->IOError(), "io");
    QTEST(error->UserCancel(), "cancel");
    QTEST(error->UnImplemented(), "unimpl");
    QTEST(error->ReachEOF(), "eof");
}

void tst_KvError::macroNamesThePlace()
{
    // The macro records its own line, so this must stay directly above it. A line put between them
    // breaks the LineNumber check.
    const int line = __LINE__ + 1;
    const auto error = KV_ERROR(-1, "Error", "n=%d", 3);
    QCOMPARE(error->Text(), std::string("n=3"));
    QCOMPARE(error->Function(), std::string("macroNamesThePlace"));
    QCOMPARE(error->LineNumber(), line);
    // Only the end is compared, because the folder part of the recorded name depends on how the
    // compiler was called.
    QVERIFY(QString::fromStdString(error->File()).endsWith("tst_KvError.cpp"));
    const auto succeed = KV_SUCCEED();
    QVERIFY(succeed->Succeed());
    QCOMPARE(succeed->Title(), std::string("Succeed"));
    QCOMPARE(succeed->Text(), std::string("Operation was succeed"));
}

void tst_KvError::errnoRecord()
{
    const auto error = IKvError::MallocWinError(ENOENT, "f.cpp", 7, "RemoveFile");
    QCOMPARE(error->Code(), ENOENT); // the number itself, not negated
    QCOMPARE(error->Title(), std::string("Window system last error"));
    // The system's wording is taken from strerror, so it is not fixed here. The number is: ENOENT
    // is 2 on this platform.
    QCOMPARE(QString::fromStdString(error->Text()),
        QString("RemoveFile failed with error 2: %1").arg(QString::fromLocal8Bit(std::strerror(ENOENT))));
    QCOMPARE(error->Function(), std::string("RemoveFile"));
    QVERIFY(!error->Succeed());
}

void tst_KvError::jsonRoundTrip()
{
    const auto error = IKvError::MallocError("src/x.cpp", 44, "Load", -1, "Error", "bad %s", "thing");
    const auto json = error->ToJson();
    QVERIFY(json->IsObject());
    // The member names come back sorted. This list fixes the stored format, so renaming a field
    // would stop older JSON from being read.
    QCOMPARE(json->GetMemberNames(),
        (std::vector<std::string> {
            "m_code", "m_file", "m_formatText", "m_func", "m_lineNumber", "m_text", "m_title" }));
    QCOMPARE(json->GetValueInt("m_code"), -1);
    QCOMPARE(json->GetValueString("m_func"), std::string("Load"));
    // Every field is compared after the round trip, including the formatted text, which travels as
    // a member of its own.
    const auto back = IKvError::MallocError(json);
    QCOMPARE(back->Code(), error->Code());
    QCOMPARE(back->Title(), error->Title());
    QCOMPARE(back->Text(), error->Text());
    QCOMPARE(back->File(), error->File());
    QCOMPARE(back->Function(), error->Function());
    QCOMPARE(back->LineNumber(), error->LineNumber());
    QCOMPARE(back->FormatText(), error->FormatText());

    const auto success = KV_SUCCEED()->ToJson();
    QCOMPARE(success->GetValueInt("m_code"), 0);
    QCOMPARE(success->GetValueString("m_title"), std::string("Succeed"));
}

void tst_KvError::jsonKeepsStoredFormattedText()
{
    const auto json = KV_ERROR(-1, "Error", "x")->ToJson();
    json->SetInt("m_code", 5);
    json->SetString("m_formatText", "stale");
    const auto back = IKvError::MallocError(json);
    QCOMPARE(back->Code(), 5);
    // Composed afresh, the text would contain "Error code: 5". Getting "stale" shows that the
    // stored member wins, so editing m_code in JSON leaves the text behind.
    QCOMPARE(back->FormatText(), std::string("stale"));
}

void tst_KvError::fromEmptyJson()
{
    const auto json = IKvJsonValue::JsonValueNull();
    json->SetInt("m_code", 1);
    json->SetString("m_title", "");
    // Absent members leave numbers at 0 and strings empty. The formatted text stays empty too and
    // is not built from those defaults.
    const auto empty = IKvError::MallocError(IKvJsonValue::JsonValueNull());
    QCOMPARE(empty->Code(), 0);
    QCOMPARE(empty->LineNumber(), 0);
    QVERIFY(empty->Title().empty() && empty->Text().empty() && empty->File().empty() && empty->FormatText().empty());
    const auto wrongKinds = IKvJsonValue::JsonValueNull();
    // A member of the wrong kind is treated like an absent one: the string "7" does not become
    // code 7, the number 3 does not become a title, and nothing throws.
    wrongKinds->SetString("m_code", "7");
    wrongKinds->SetInt("m_title", 3);
    const auto fromWrong = IKvError::MallocError(wrongKinds);
    QCOMPARE(fromWrong->Code(), 0);
    QVERIFY(fromWrong->Title().empty());
}

void tst_KvError::copyIsIndependent()
{
    // Held as a pointer to const, so the test also shows that Copy can be called on a record that
    // may not be changed.
    const std::shared_ptr<const IKvError> error = KV_ERROR(3, "T", "text");
    const auto copy = error->Copy();
    QVERIFY(copy.get() != error.get());
    QCOMPARE(copy->FormatText(), error->FormatText());
    QCOMPARE(copy->Text(), error->Text());
}

void tst_KvError::exportedConstants()
{
    // The first four are the numbers used in the rows of codeTests, so constants and predicates
    // are held to the same values.
    QCOMPARE(KvErrorCodeIO, 0x45494F);
    QCOMPARE(KvErrorCodeCancelled, 0x434E4C);
    QCOMPARE(KvErrorCodeUnImpl, 0x494D504C);
    QCOMPARE(KvErrorCodeEOF, 0x454F46);
    QCOMPARE(KvErrFailure, -1);
    // A timeout is positive while a general failure is negative, so testing for a code below zero
    // would miss it. Only 0 means success.
    QCOMPARE(KvErrTimeout, 1);
    QCOMPARE(KvInfiniteTimeOut, 0xFFFFFFFFu);
}

QTEST_GUILESS_MAIN(tst_KvError)
#include "tst_KvError.moc"
