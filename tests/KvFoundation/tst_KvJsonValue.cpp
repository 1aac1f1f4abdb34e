/*
 * Exercises the JSON value, reader and writer interfaces by building values through factories and
 * setters or by parsing literal text, then comparing typed reads, error records and the exact text
 * written. Values go both ways: what the setters store is serialized, and in the round-trip and
 * file tests it is parsed again and compared. Table-driven tests get their rows from the slot of
 * the same name ending in _data, so the column names and types there must agree with the QFETCH
 * and QTEST calls. The tests that touch files share one temporary directory and keep apart by file
 * name.
 */
#include "KvTestSupport.h"

#include <Mirtavel/IKvJsonReader.h>
#include <Mirtavel/IKvJsonValue.h>
#include <Mirtavel/IKvJsonWriter.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>
#include <stdexcept>

using namespace Mirtavel;
using Strings = std::vector<std::string>;

namespace
{
// Gives null after logging the reader's message when the text does not parse. Several tests use
// the result without testing it, so pass them only text that is known to parse.
std::shared_ptr<IKvJsonValue> parse(const char *text)
{
    std::shared_ptr<const IKvError> error;
    auto value = IKvJsonReader::ReadJsonString(text, &error);
    if (!value)
        qWarning("%s", error->Text().c_str());
    return value;
}
} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared; a
// slot ending in _data is called for its rows and is not a test itself.
class tst_KvJsonValue : public QObject
{
    Q_OBJECT

private slots:
    void typedReaders_data();
    void typedReaders();
    void emptyKeyReadsTheValueItself();
    void emptyMembersAreAbsent_data();
    void emptyMembersAreAbsent();
    void dataMarker();
    void membersInNameOrder();
    void readsAreDeepCopies();
    void arrays();
    void arrayCount_data();
    void arrayCount();
    void settersNeedObjectOrNull();
    void conversionsRaiseJsoncppErrors();

    void writerText();
    void readerSettings_data();
    void readerSettings();
    void readerFailures();
    void roundTrip();
    void files();

private:
    // Made once for the whole run and removed with the test object. Some tests rely on names in it
    // that do not exist, such as missing.json and the folder no, so no other test may create them.
    QTemporaryDir m_dir;
};

void tst_KvJsonValue::typedReaders_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("asInt");
    QTest::addColumn<qint64>("asInt64");
    QTest::addColumn<quint64>("asUInt64");
    QTest::addColumn<double>("asDouble");
    QTest::addColumn<QString>("asString");
    QTest::addColumn<bool>("asBool");
    QTest::newRow("5") << "5" << 5 << qint64(5) << quint64(5) << 5.0 << "" << false;
    // 4294967296 is one past the largest 32-bit unsigned number, so the int read falls back to 0
    // while the 64-bit reads and the double still hold it.
    QTest::newRow("2^32 is no int") << "4294967296" << 0 << qint64(4294967296) << quint64(4294967296) << 4294967296.0
                                    << "" << false;
    // A real counts as an integer when it has no fraction: 5.0 reads as 5, but 5.5 in the next row
    // gives 0, not a truncated 5.
    QTest::newRow("real 5.0 is an int") << "5.0" << 5 << qint64(5) << quint64(5) << 5.0 << "" << false;
    QTest::newRow("5.5 is no int") << "5.5" << 0 << qint64(0) << quint64(0) << 5.5 << "" << false;
    // The unsigned read gives 0 here instead of wrapping round to 2^64-1.
    QTest::newRow("-1 is no unsigned") << "-1" << -1 << qint64(-1) << quint64(0) << -1.0 << "" << false;
    QTest::newRow("2^64-1 only unsigned") << "18446744073709551615" << 0 << qint64(0)
                                          << quint64(18446744073709551615ull) << 18446744073709551615.0 << "" << false;
    // Text is not converted to a number even when it looks like one, and in the next row true
    // reads as 0, unlike AsInt, which turns true into 1.
    QTest::newRow("string is not a number") << "\"7\"" << 0 << qint64(0) << quint64(0) << 0.0 << "7" << false;
    QTest::newRow("true") << "true" << 0 << qint64(0) << quint64(0) << 0.0 << "" << true;
    QTest::newRow("null") << "null" << 0 << qint64(0) << quint64(0) << 0.0 << "" << false;
}

void tst_KvJsonValue::typedReaders()
{
    QFETCH(QString, json);
    // The temporary byte array lives until the end of this full expression, so the pointer stays
    // valid for the whole parse but must not be kept after it.
    const auto object = parse(("{\"k\": " + json + "}").toUtf8().constData());
    QVERIFY(object);
    QTEST(object->GetValueInt("k"), "asInt");
    // QTEST looks the column up by the type of its first argument, so the casts must name exactly
    // the type the column was added with.
    QTEST(qint64(object->GetValueInt64("k")), "asInt64");
    QTEST(quint64(object->GetValueUInt64("k")), "asUInt64");
    QTEST(object->GetValueDouble("k"), "asDouble");
    QTEST(QString::fromStdString(object->GetValueString("k")), "asString");
    QTEST(object->GetValueBool("k"), "asBool");
    // A missing member gives the same 0 as a member of the wrong type; callers who must tell them
    // apart need HasKey or GetMember.
    QCOMPARE(object->GetValueInt("missing"), 0);
}

void tst_KvJsonValue::emptyKeyReadsTheValueItself()
{
    QCOMPARE(IKvJsonValue::JsonValueInt(7)->GetValueInt(""), 7);
    QCOMPARE(IKvJsonValue::JsonValueString("s")->GetValueString(""), std::string("s"));
    QCOMPARE(IKvJsonValue::JsonValueUInt64(1ull << 32)->GetValueInt(""), 0);
    const auto value = IKvJsonValue::JsonValueNull();
    // Setting a member by name turns a null value into an object. Reading the stored 5 as a string
    // then gives empty text, not "5".
    value->SetInt("a", 5);
    QVERIFY(value->IsObject());
    QCOMPARE(value->GetValueInt("a"), 5);
    QCOMPARE(value->GetValueString("a"), std::string());
}

// What counts as absent is null or an empty container, not a value that is merely false: 0, false
// and an empty string are all present.
void tst_KvJsonValue::emptyMembersAreAbsent_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<bool>("present");
    QTest::newRow("null") << "null" << false;
    QTest::newRow("[]") << "[]" << false;
    QTest::newRow("{}") << "{}" << false;
    QTest::newRow("empty string is a value") << "\"\"" << true;
    QTest::newRow("0") << "0" << true;
    QTest::newRow("false") << "false" << true;
}

void tst_KvJsonValue::emptyMembersAreAbsent()
{
    QFETCH(QString, member);
    QFETCH(bool, present);
    const auto object = parse(("{\"k\": " + member + "}").toUtf8().constData());
    // Asks with a std::string and with a C string, then through operator[], since all three must
    // agree on what is present.
    QCOMPARE(object->HasKey(std::string("k")), present);
    QCOMPARE(object->HasKey("k"), present);
    QCOMPARE(bool(object->operator[]("k")), present);
    if (!present) {
        QCOMPARE(object->GetValueInt("k"), 0);
        QCOMPARE(object->GetValueBool("k"), false);
        QVERIFY(!object->GetData("k"));
        QVERIFY(!object->GetArrayObject("k", 0));
    }
    // Keyed reads on an array find nothing.
    const auto array = parse("[1, 2]");
    // "0" is taken as a member name and not as an index, so it does not reach the first element.
    QVERIFY(!array->HasKey("0"));
    QVERIFY(!array->GetMember("0"));
    QCOMPARE(array->GetValueInt("0"), 0);
}

void tst_KvJsonValue::dataMarker()
{
    const auto object = IKvJsonValue::JsonValueNull();
    object->SetData("d", IKvData::MallocDataFromUTF8String("abc"));
    const auto member = object->GetMember("d");
    QVERIFY(member->IsData());
    QVERIFY(!member->IsString());
    QCOMPARE(member->AsString(), std::string()); // data is not text
    // Data is kept as a string of Base64 with a 0x7F byte after it: the bytes of "abc" encode to
    // YWJj, and the marker is written unescaped. That last byte is how a parsed string is known to
    // be data again.
    QCOMPARE(object->ToJsonString(), std::string("{\n\t\"d\" : \"YWJj\x7f\"\n}"));
    QCOMPARE(object->GetData("d")->ToString(), std::string("abc"));
    QCOMPARE(object->GetValueString("d"), std::string());

    // Empty data is stored as null, which the keyed reads treat as absent. Encoded, it would leave
    // only the marker, and a lone 0x7F counts as text.
    object->SetData("empty", IKvData::MallocData(0u));
    QVERIFY(!object->HasKey("empty"));
    QVERIFY(IKvJsonValue::JsonValueData(IKvData::MallocData(0u))->IsNull());

    // Any string ending in 0x7F is data; a lone 0x7F is text.
    const auto marked = IKvJsonValue::JsonValueString("text\x7f");
    QVERIFY(marked->IsData());
    QVERIFY(!IKvJsonValue::JsonValueString("\x7f")->IsData());
}

void tst_KvJsonValue::membersInNameOrder()
{
    const auto object = IKvJsonValue::JsonValueNull();
    object->SetInt("b", 2);
    object->SetInt("a", 1);
    object->SetInt("ab", 3);
    object->SetInt("B", 4);
    // Names come in byte order whatever the order of setting: capital B (0x42) sorts before a
    // (0x61), and a prefix such as "a" before "ab".
    QCOMPARE(object->GetMemberNames(), (Strings { "B", "a", "ab", "b" }));
    const auto values = object->GetMemberValues();
    QCOMPARE(int(values.size()), 4);
    // The values run parallel to the names, so index 1 belongs to "a" and index 3 to "b".
    QCOMPARE(values[1]->AsInt(), 1);
    QCOMPARE(values[3]->AsInt(), 2);
    QVERIFY(IKvJsonValue::JsonValueInt(1)->GetMemberNames().empty());
}

void tst_KvJsonValue::readsAreDeepCopies()
{
    const auto object = parse("{\"inner\": {\"x\": 1}, \"list\": [{\"y\": 2}]}");
    // The cast drops const so that the test can write to what the read returned. Reading again
    // still gives 1, so a change to a member must be put back with a setter to take effect.
    auto inner = std::const_pointer_cast<IKvJsonValue>(object->GetMember("inner"));
    inner->SetInt("x", 99);
    QCOMPARE(object->GetMember("inner")->GetValueInt("x"), 1);
    auto element = std::const_pointer_cast<IKvJsonValue>(object->GetArrayObject("list", 0));
    element->SetInt("y", 99);
    QCOMPARE(object->GetArrayObject("list", 0)->GetValueInt("y"), 2);
    auto clone = object->Clone();
    clone->SetInt("new", 1);
    QVERIFY(!object->HasKey("new"));
    // A setter stores a copy of what it is given.
    const auto given = IKvJsonValue::JsonValueInt(5);
    object->SetJsonValue("given", given);
    QVERIFY(object->HasKey("given"));
    // A null pointer is accepted without an exception, and the key still reads as absent
    // afterwards.
    object->SetJsonValue("nothing", std::shared_ptr<IKvJsonValue>());
    QVERIFY(!object->HasKey("nothing"));
}

void tst_KvJsonValue::arrays()
{
    const auto array = parse("[10, 20]");
    QCOMPARE(array->Size(), 2u);
    // An index out of range, negative included, gives a pointer to a null value, so the result can
    // be used directly. GetArrayObject differs: it returns a null pointer, as the end of this test
    // shows.
    QVERIFY(array->GetElement(5));
    QVERIFY(array->GetElement(5)->IsNull());
    QVERIFY(array->GetElement(-1)->IsNull());
    QCOMPARE(array->GetElement(1)->AsInt(), 20);

    // Index 3 is past the end of two elements, so nothing is inserted and no gap is filled with
    // nulls; the highest index accepted is the size itself.
    QVERIFY(!array->Insert(IKvJsonValue::JsonValueInt(1), 3));
    QCOMPARE(array->Size(), 2u);
    QVERIFY(array->Insert(IKvJsonValue::JsonValueInt(30), 2)); // at the size: appends
    QVERIFY(array->Insert(IKvJsonValue::JsonValueInt(5), 0));
    QVERIFY(array->Append(IKvJsonValue::JsonValueInt(40)));
    // From [10, 20], 30 goes in at index 2, 5 at the front and 40 at the end, giving 5, 10, 20,
    // 30, 40.
    QCOMPARE(array->ToJsonString(), std::string("[\n\t5,\n\t10,\n\t20,\n\t30,\n\t40\n]"));
    QVERIFY(!array->Append(std::shared_ptr<IKvJsonValue>()));

    const auto fromNull = IKvJsonValue::JsonValueNull();
    // Appending turns a null value into an array, as setting a member turns it into an object; a
    // number refuses and returns false.
    QVERIFY(fromNull->Append(IKvJsonValue::JsonValueInt(1)));
    QVERIFY(fromNull->IsArray());
    QVERIFY(!IKvJsonValue::JsonValueInt(1)->Append(IKvJsonValue::JsonValueInt(2)));

    const auto object = IKvJsonValue::JsonValueNull();
    object->SetArray("list", std::vector<std::shared_ptr<IKvJsonValue>> {});
    QVERIFY(!object->HasKey("list"));
    // Null pointers in the list are skipped, not stored as nulls: three entries give a count of 2,
    // and the value 2 moves up to index 1.
    object->SetArray("list", { IKvJsonValue::JsonValueInt(1), nullptr, IKvJsonValue::JsonValueInt(2) });
    QCOMPARE(object->GetArrayCount("list"), 2);
    object->SetArray("list", std::vector<std::shared_ptr<IKvJsonValue>> { nullptr });
    QCOMPARE(object->GetArrayCount("list"), 2); // nothing left to store: left as it was
    QCOMPARE(object->GetArrayObject("list", 1)->AsInt(), 2);
    QVERIFY(!object->GetArrayObject("list", 2));
    QVERIFY(!object->GetArrayObject("list", -1));
}

void tst_KvJsonValue::arrayCount_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<int>("count");
    QTest::newRow("[null]") << "[null]" << 0;
    QTest::newRow("[{}]") << "[{}]" << 0;
    QTest::newRow("[1]") << "[1]" << 1;
    QTest::newRow("[1, 2]") << "[1, 2]" << 2;
    // An array whose single element is null or {} counts as 0, yet two nulls count as 2. The count
    // is therefore neither the array's size nor the number of its non-empty elements.
    QTest::newRow("[null, null]") << "[null, null]" << 2;
    QTest::newRow("object with one member") << "{\"a\": 1}" << 0;
    QTest::newRow("string") << "\"abc\"" << 0;
}

void tst_KvJsonValue::arrayCount()
{
    QFETCH(QString, member);
    const auto object = parse(("{\"k\": " + member + "}").toUtf8().constData());
    QTEST(object->GetArrayCount("k"), "count");
    QCOMPARE(object->GetArrayCount("missing"), 0);
}

void tst_KvJsonValue::settersNeedObjectOrNull()
{
    const auto number = IKvJsonValue::JsonValueInt(3);
    // The setters return nothing, so a call on a number or an array is silently ignored; the type
    // and contents are checked to see that nothing changed.
    number->SetInt("a", 1);
    number->SetString("b", "x");
    QVERIFY(number->IsInt());
    QCOMPARE(number->AsInt(), 3);
    const auto array = parse("[1]");
    array->SetBool("a", true);
    QCOMPARE(array->Size(), 1u);
    // Replacing a member whatever it held.
    const auto object = parse("{\"a\": [1, 2]}");
    object->SetString("a", "now text");
    QCOMPARE(object->GetValueString("a"), std::string("now text"));
    object->SetFloat("f", 0.5f);
    object->SetUInt64("u", 1ull << 40);
    // 0.5 is exact in binary, so it survives storage and reading with no rounding. 2^40 does not
    // fit an int and reads as 0, but as a signed 64-bit number it is whole.
    QCOMPARE(object->GetValueFloat("f"), 0.5f);
    QCOMPARE(object->GetValueInt("u"), 0);
    QCOMPARE(object->GetValueInt64("u"), qint64(1) << 40);
}

void tst_KvJsonValue::conversionsRaiseJsoncppErrors()
{
    const auto text = IKvJsonValue::JsonValueString("x");
    // The As conversions throw on a type or range they cannot convert, where the keyed GetValue
    // reads give a default. Null and booleans do convert, to 0 and to 0 or 1.
    QVERIFY_THROWS_EXCEPTION(std::exception, text->AsInt());
    QVERIFY_THROWS_EXCEPTION(std::exception, IKvJsonValue::JsonValueDouble(1e20)->AsInt());
    QCOMPARE(IKvJsonValue::JsonValueNull()->AsInt(), 0);
    QCOMPARE(IKvJsonValue::JsonValueBool(true)->AsInt(), 1);
    const auto object = IKvJsonValue::JsonValueNull();
    try {
        // The cast gives the null pointer the C string type, so that the call reaches the setter
        // taking one.
        object->SetString("k", static_cast<const char *>(nullptr));
        QFAIL("a null C string was stored");
    } catch (const std::exception &error) {
        // The wording is JsonCpp's own, so this comparison also depends on the library keeping
        // that message.
        QCOMPARE(QString(error.what()), QString("Null Value Passed to Value Constructor"));
    }
}

void tst_KvJsonValue::writerText()
{
    const auto object = IKvJsonValue::JsonValueNull();
    object->SetInt("a", 1);
    QCOMPARE(IKvJsonWriter::WriteJsonString(*object), std::string("{\n\t\"a\" : 1\n}"));
    // A null pointer gives empty text, which is not JSON, whereas a null value is written as the
    // word null.
    QCOMPARE(IKvJsonWriter::WriteJsonString(std::shared_ptr<const IKvJsonValue>()), std::string());
    const auto mixed = parse("{\"r\": 0.1, \"s\": \"\xC3\xA9\", \"n\": null, \"e\": [], \"o\": {}}");
    // Members come out sorted, and null or empty ones are written although HasKey calls them
    // absent. 0.1 appears with 17 significant digits, enough to read back the same double, and the
    // UTF-8 bytes C3 A9 become the escape for U+00E9.
    QCOMPARE(mixed->ToJsonString(),
        std::string("{\n\t\"e\" : [],\n\t\"n\" : null,\n\t\"o\" : {},\n\t\"r\" : "
                    "0.10000000000000001,\n\t\"s\" : \"\\u00e9\"\n}"));
    // No special floats: a NaN is written as null, so the text stays JSON.
    const auto nan = IKvJsonValue::JsonValueNull();
    nan->SetDouble("x", std::numeric_limits<double>::quiet_NaN());
    QCOMPARE(nan->ToJsonString(), std::string("{\n\t\"x\" : null\n}"));
}

void tst_KvJsonValue::readerSettings_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("parses");
    // An empty entry here means that the written text is not compared, as in the row with 1000
    // levels.
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("bare number root") << QByteArray("42") << true << QByteArray("42");
    // The comment is kept with the value and written back, while the trailing comma is dropped.
    QTest::newRow("comment and trailing comma")
        << QByteArray("{\"a\": 1, // note\n}") << true << QByteArray("{\n\t\"a\" : 1 // note\n}");
    // A successful parse does not prove that the whole input was JSON, because reading stops after
    // the first value.
    QTest::newRow("text after the value ignored")
        << QByteArray("{\"a\": 1} trailing") << true << QByteArray("{\n\t\"a\" : 1\n}");
    QTest::newRow("repeated name keeps the last")
        << QByteArray("{\"a\": 1, \"a\": 2}") << true << QByteArray("{\n\t\"a\" : 2\n}");
    QTest::newRow("byte order mark skipped")
        << QByteArray("\xEF\xBB\xBF{\"a\": 1}") << true << QByteArray("{\n\t\"a\" : 1\n}");
    QTest::newRow("single quotes refused") << QByteArray("{'a': 1}") << false << QByteArray();
    QTest::newRow("NaN refused") << QByteArray("[NaN]") << false << QByteArray();
    QTest::newRow("dropped null placeholder refused") << QByteArray("[1,,2]") << false << QByteArray();
    QTest::newRow("numeric keys refused") << QByteArray("{1: 2}") << false << QByteArray();
    // Nesting is limited because JsonCpp's reader recurses for each level; these two rows fix the
    // limit at exactly 1000.
    QTest::newRow("1000 levels accepted") << QByteArray(1000, '[') + QByteArray(1000, ']') << true << QByteArray();
    QTest::newRow("1001 levels refused") << QByteArray(1001, '[') + QByteArray(1001, ']') << false << QByteArray();
}

void tst_KvJsonValue::readerSettings()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, parses);
    QFETCH(QByteArray, written);
    std::shared_ptr<const IKvError> error;
    const auto value = IKvJsonReader::ReadJsonString(text.toStdString(), &error);
    QCOMPARE(bool(value), parses);
    // The error record is filled in on success too, so it can be read after either outcome.
    QCOMPARE(error->Succeed(), parses);
    if (value && !written.isEmpty())
        QCOMPARE(QByteArray::fromStdString(value->ToJsonString()), written);
}

void tst_KvJsonValue::readerFailures()
{
    std::shared_ptr<const IKvError> error;
    QVERIFY(!IKvJsonReader::ReadJsonString("", &error));
    QCOMPARE(error->Code(), -1);
    QCOMPARE(error->Title(), std::string("parse json err"));
    QCOMPARE(error->Function(), std::string("ReadJsonString"));
    // The message opens with the position, counted from 1, and continues on an indented line.
    QVERIFY(QString::fromStdString(error->Text()).startsWith("* Line 1, Column 1\n  "));
    QVERIFY(!IKvJsonReader::ReadJsonString("{", nullptr)); // no record asked for, none written

    QVERIFY(!IKvJsonReader::ReadJsonFile(m_dir.filePath("missing.json").toStdString(), &error));
    // The titles separate the causes: "Error" when the file cannot be opened, "parse json file
    // err" when its content is wrong.
    QCOMPARE(error->Title(), std::string("Error"));
    QCOMPARE(QString::fromStdString(error->Text()), "Failed to open file " + m_dir.filePath("missing.json"));

    QFile bad(m_dir.filePath("bad.json"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("{\"a\": }");
    // Closing flushes the text to disk; the reader opens the file by name and could otherwise find
    // it empty.
    bad.close();
    QVERIFY(!IKvJsonReader::ReadJsonFile(bad.fileName().toStdString(), &error));
    QCOMPARE(error->Title(), std::string("parse json file err"));
    QCOMPARE(error->Function(), std::string("ReadJsonFile"));
    // In {"a": } the closing brace, found where a value should be, is the seventh character.
    QVERIFY(QString::fromStdString(error->Text()).startsWith("* Line 1, Column 7\n"));
}

void tst_KvJsonValue::roundTrip()
{
    const auto object = IKvJsonValue::JsonValueNull();
    object->SetString("text", "line\n\"quoted\" \xE6\x97\xA5");
    object->SetDouble("pi", 3.141592653589793);
    // The 1 is widened before the shift, since shifting a 32-bit int by 60 is undefined.
    object->SetInt64("big", -(int64_t(1) << 60));
    // 2^64-1 has no exact double, so getting it back unchanged shows that it did not pass through
    // one.
    object->SetUInt64("huge", 18446744073709551615ull);
    object->SetBool("flag", true);
    // The length is given explicitly because the first byte is zero; the comparison below passes 4
    // for the same reason, or its string would be empty.
    object->SetData("blob", IKvData::MallocData(reinterpret_cast<const unsigned char *>("\0\1\2\xff"), 4));
    // A null value is an element and is kept, unlike a null pointer, which SetArray skips.
    object->SetArray("list", { IKvJsonValue::JsonValueInt(1), IKvJsonValue::JsonValueNull() });
    const auto back = IKvJsonReader::ReadJsonString(IKvJsonWriter::WriteJsonString(*object), nullptr);
    QVERIFY(back);
    QCOMPARE(back->ToJsonString(), object->ToJsonString());
    QCOMPARE(back->GetValueString("text"), std::string("line\n\"quoted\" \xE6\x97\xA5"));
    QCOMPARE(back->GetValueDouble("pi"), 3.141592653589793);
    QCOMPARE(back->GetValueInt64("big"), -(int64_t(1) << 60));
    QCOMPARE(back->GetValueUInt64("huge"), 18446744073709551615ull);
    QCOMPARE(back->GetData("blob")->ToString(), std::string("\0\1\2\xff", 4));
    QCOMPARE(back->GetMemberNames(), object->GetMemberNames());
}

void tst_KvJsonValue::files()
{
    const auto object = IKvJsonValue::JsonValueNull();
    object->SetInt("a", 1);
    const std::string path = m_dir.filePath("out.json").toStdString();
    QVERIFY(IKvJsonWriter::WriteJsonFile(path, object)->Succeed());
    QFile written(QString::fromStdString(path));
    QVERIFY(written.open(QIODevice::ReadOnly));
    // Compares the exact bytes: the writer adds no newline at the end.
    QCOMPARE(written.readAll(), QByteArray("{\n\t\"a\" : 1\n}"));
    QCOMPARE(IKvJsonReader::ReadJsonFile(path, nullptr)->GetValueInt("a"), 1);

    const auto null = IKvJsonWriter::WriteJsonFile(
        m_dir.filePath("null.json").toStdString(), std::shared_ptr<const IKvJsonValue>());
    QCOMPARE(null->Text(), std::string("Json value is null."));
    // The null value is refused before the file is opened, so no empty file is left behind.
    QVERIFY(!QFile::exists(m_dir.filePath("null.json")));

    // The folder does not exist and is not created by the writer, so opening the file fails.
    const auto missing = object->WriteJsonFile(m_dir.filePath("no/folder.json").toStdString());
    QCOMPARE(QString::fromStdString(missing->Text()), "Failed to creat json file " + m_dir.filePath("no/folder.json"));
    QCOMPARE(missing->Function(), std::string("WriteJsonFile"));
    // The write and the close are checked: a full device is a failure, not a success.
    const auto full = object->WriteJsonFile("/dev/full");
    QCOMPARE(full->Code(), -1);
    QCOMPARE(full->Text(), std::string("Failed to write to json file."));
}

// Runs with a QCoreApplication, so no display is needed. The moc output is included after it
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(tst_KvJsonValue)
#include "tst_KvJsonValue.moc"
