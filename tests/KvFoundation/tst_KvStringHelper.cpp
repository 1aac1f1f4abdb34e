/*
 * Checks the string helpers against tables of inputs, mostly edge cases: empty text, embedded
 * NULs, bytes outside ASCII and invalid sequences. Each function ending in _data fills the rows,
 * and QtTest runs its partner once for each row. Texts with NULs or raw bytes travel as QByteArray
 * with an explicit length, since a plain literal would end at the first NUL. The tests share no
 * state and can run in any order.
 */
#include <Mirtavel/IKvStringHelper.h>

#include <QtTest>

using namespace Mirtavel;
using Strings = std::vector<std::string>;
// Lets a table column hold a vector of strings, which QtTest stores by its meta type.
Q_DECLARE_METATYPE(Strings)

class tst_KvStringHelper : public QObject
{
    Q_OBJECT

private slots:
    void trimming_data();
    void trimming();
    void split_data();
    void split();
    void join_data();
    void join();
    void removeWhiteSpace();
    void numberString_data();
    void numberString();
    void caseMappingIsAsciiOnly();
    void wideConversions_data();
    void wideConversions();
    void invalidInputBecomesReplacement();
};

void tst_KvStringHelper::trimming_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("both");
    QTest::addColumn<QByteArray>("left");
    QTest::addColumn<QByteArray>("right");
    QTest::newRow("inner space kept") << QByteArray("\tab c \n") << QByteArray("ab c") << QByteArray("ab c \n")
                                      << QByteArray("\tab c");
    // NUL counts as a trim character on both sides, even between spaces. The length of 8 keeps the
    // literal from ending at its first NUL.
    QTest::newRow("only trim characters and NULs")
        << QByteArray(" \t\0\0 \r\v\f", 8) << QByteArray() << QByteArray() << QByteArray();
    // Trimming on the left leaves the trailing NULs alone, so that result still has all 8 bytes.
    QTest::newRow("NUL filler of a C buffer")
        << QByteArray("12:00\0\0\0", 8) << QByteArray("12:00") << QByteArray("12:00\0\0\0", 8) << QByteArray("12:00");
    // C2 A0 is one character in UTF-8. Trimming A0 as a space byte would leave a broken C2 at the
    // end.
    QTest::newRow("non-breaking space bytes stay")
        << QByteArray("\xC2\xA0x\xC2\xA0") << QByteArray("\xC2\xA0x\xC2\xA0") << QByteArray("\xC2\xA0x\xC2\xA0")
        << QByteArray("\xC2\xA0x\xC2\xA0");
}

void tst_KvStringHelper::trimming()
{
    QFETCH(QByteArray, text);
    const std::string in = text.toStdString();
    QTEST(QByteArray::fromStdString(IKvStringHelper::Trimmed(in)), "both");
    QTEST(QByteArray::fromStdString(IKvStringHelper::LeftTrimmed(in)), "left");
    QTEST(QByteArray::fromStdString(IKvStringHelper::RightTrimmed(in)), "right");
}

void tst_KvStringHelper::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Strings>("fields");
    QTest::newRow("1.2.3") << "1.2.3" << Strings { "1", "2", "3" };
    QTest::newRow("empty field inside") << "1..3" << Strings { "1", "", "3" };
    // A separator ends a field, so nothing follows the last one, while a leading separator ends an
    // empty first field. Joining the fields again therefore does not always restore the text.
    QTest::newRow("trailing separator gives no field") << "1.2." << Strings { "1", "2" };
    QTest::newRow("leading separator") << ".5" << Strings { "", "5" };
    // Empty text gives no field at all, not one empty field.
    QTest::newRow("empty text") << "" << Strings {};
    QTest::newRow("no separator") << "abc" << Strings { "abc" };
}

void tst_KvStringHelper::split()
{
    QFETCH(QString, text);
    QTEST(IKvStringHelper::Split(text.toStdString(), '.'), "fields");
}

void tst_KvStringHelper::join_data()
{
    QTest::addColumn<Strings>("items");
    QTest::addColumn<QString>("joined");
    QTest::newRow("plain") << Strings { "a", "b" } << "a,b";
    QTest::newRow("empty after a value keeps its separator") << Strings { "a", "", "b" } << "a,,b";
    // Fits a separator that is added only once the result has content: two empty items leave it
    // empty, then "b" comes without one. After "a" the same empty item does add one, giving
    // "a,,b".
    QTest::newRow("leading empties leave nothing") << Strings { "", "", "b" } << "b";
    QTest::newRow("none") << Strings {} << "";
}

void tst_KvStringHelper::join()
{
    QFETCH(Strings, items);
    QFETCH(QString, joined);
    QCOMPARE(QString::fromStdString(IKvStringHelper::Join(items, ',')), joined);
    // The expected text is derived from the comma form, so "a,,b" becomes "a::::b". Items in the
    // table must not contain commas themselves.
    QCOMPARE(
        QString::fromStdString(IKvStringHelper::Join(items, std::string("::"))), QString(joined).replace(",", "::"));
}

void tst_KvStringHelper::removeWhiteSpace()
{
    // Items are trimmed, and those with nothing left are dropped.
    QCOMPARE(IKvStringHelper::RemoveWhiteSpaceString({ " a ", "  ", "b" }), (Strings { "a", "b" }));
}

void tst_KvStringHelper::numberString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("007") << "007" << true;
    QTest::newRow("version") << "1.2.3" << true;
    // Only the characters are checked, digits and full stops, not the form. A true answer does not
    // promise that the text converts to a number.
    QTest::newRow("lone full stop") << "." << true;
    QTest::newRow("sign") << "-1" << false;
    QTest::newRow("space") << "1 2" << false;
    QTest::newRow("exponent") << "1e5" << false;
}

void tst_KvStringHelper::numberString()
{
    QFETCH(QString, text);
    QTEST(IKvStringHelper::IsNumberString(text.toStdString()), "number");
}

void tst_KvStringHelper::caseMappingIsAsciiOnly()
{
    // C3 A9 is "é", whose capital is C3 89. Both must come through unchanged, as the mapping
    // touches only ASCII letters.
    QCOMPARE(IKvStringHelper::ToUpper("abz\xC3\xA9!"), std::string("ABZ\xC3\xA9!"));
    QCOMPARE(IKvStringHelper::ToLower("ABZ\xC3\x89!"), std::string("abz\xC3\x89!"));
}

void tst_KvStringHelper::wideConversions_data()
{
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<int>("wideLength");
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("ascii") << QByteArray("C:/a b") << 6;
    // The literal is split because the "a" after \xA7 would be read as another hex digit. Eight
    // letters, a space and two CJK characters make 11.
    QTest::newRow("accents and CJK") << QByteArray("Fran\xC3\xA7"
                                                   "ais \xE6\x97\xA5\xE6\x9C\xAC")
                                     << 11;
    // Holds where wchar_t has 32 bits, as on Linux; with 16 bits it would take a surrogate pair.
    QTest::newRow("outside the BMP is one wchar_t") << QByteArray("\xF0\x9F\x98\x80") << 1;
    QTest::newRow("embedded NUL kept") << QByteArray("a\0b", 3) << 3;
}

void tst_KvStringHelper::wideConversions()
{
    QFETCH(QByteArray, utf8);
    QFETCH(int, wideLength);
    const std::wstring wide = IKvStringHelper::ToWideString(utf8.toStdString());
    QCOMPARE(int(wide.size()), wideLength);
    QCOMPARE(QByteArray::fromStdString(IKvStringHelper::ToUTF8String(wide)), utf8);
}

void tst_KvStringHelper::invalidInputBecomesReplacement()
{
    // One invalid byte becomes one U+FFFD and the text after it survives. The literal is split
    // since "b" is a hex digit too.
    QCOMPARE(IKvStringHelper::ToWideString("a\xFF"
                                           "b"),
        std::wstring(L"a\uFFFDb"));
    std::wstring loneSurrogate = L"x";
    // Appended as a number because C++ does not accept a surrogate as a universal character name
    // in a literal. EF BF BD is U+FFFD in UTF-8.
    loneSurrogate += wchar_t(0xD800);
    QCOMPARE(IKvStringHelper::ToUTF8String(loneSurrogate), std::string("x\xEF\xBF\xBD"));
}

QTEST_GUILESS_MAIN(tst_KvStringHelper)
#include "tst_KvStringHelper.moc"
