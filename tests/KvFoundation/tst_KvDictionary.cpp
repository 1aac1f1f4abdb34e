/*
 * Checks a string-keyed dictionary whose values are kept as JSON. The tests fill an empty
 * dictionary through its setters, or parse a JSON literal with dictionaryOf, and then read the
 * result back by key, by type or as a whole JSON document. A value's type is derived from its JSON
 * content at the time of asking, so one shape can be stored and reported as another kind. Each
 * test builds its own dictionaries, so no state passes between them and their order does not
 * matter.
 */
#include "KvTestSupport.h"

#include <Mirtavel/IKvDictionary.h>
#include <Mirtavel/IKvJsonReader.h>

#include <QtTest>

#include <stdexcept>

using namespace Mirtavel;
using Strings = std::vector<std::string>;

namespace
{
// The root need not be an object: removeAndRoots passes "5" and gets a dictionary that lists no
// keys and throws on keyed writes.
std::shared_ptr<IKvDictionary> dictionaryOf(const char *json)
{
    return IKvDictionary::MallocDictionary(IKvJsonReader::ReadJsonString(json, nullptr));
}
} // namespace

class tst_KvDictionary : public QObject
{
    Q_OBJECT

private slots:
    void keysInByteOrder();
    void valueTypes_data();
    void valueTypes();
    void pairAndRect();
    void nestedAndArrays();
    void absentAndWrongKinds();
    void removeAndRoots();
    void copiesAreIndependent();
};

void tst_KvDictionary::keysInByteOrder()
{
    const auto dictionary = IKvDictionary::MallocDictionary();
    QVERIFY(dictionary->Keys().empty());
    dictionary->SetString("version", "4.0.0");
    dictionary->SetString("product_id", "12");
    dictionary->SetString("device_id", "abc");
    // The keys went in as version, product_id, device_id, the exact reverse, so this list can only
    // come from sorting and not from insertion order.
    QCOMPARE(dictionary->Keys(), (Strings { "device_id", "product_id", "version" }));
    // Byte order: capitals first, a prefix before the longer name.
    dictionary->SetInt("Z", 1);
    dictionary->SetInt("dev", 1);
    QCOMPARE(dictionary->Keys(), (Strings { "Z", "dev", "device_id", "product_id", "version" }));
    dictionary->SetString("version", "4.0.1"); // replaces, never duplicates
    QCOMPARE(dictionary->Keys().size(), size_t(5));
    QCOMPARE(dictionary->GetString("version"), std::string("4.0.1"));
}

void tst_KvDictionary::valueTypes_data()
{
    // The member column holds raw JSON text that valueTypes places after the key "k", so a string
    // value needs its own escaped quotes.
    QTest::addColumn<QString>("member");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("hasValue");
    QTest::newRow("int") << "7" << int(KvDictionaryValueInt) << true;
    // The kind follows the numeric value, not the spelling: 2.0 has no fraction and fits an int,
    // so it is reported as an int.
    QTest::newRow("integral real fits an int") << "2.0" << int(KvDictionaryValueInt) << true;
    // This is 2 to the power 40, too large for a 32-bit int but well inside int64.
    QTest::newRow("int64") << "1099511627776" << int(KvDictionaryValueInt64) << true;
    QTest::newRow("real with a fraction") << "2.5" << int(KvDictionaryValueDouble) << true;
    // 2 to the power 64 minus 1 lies above the int64 maximum, so the reported type falls through
    // to double.
    QTest::newRow("unsigned past int64") << "18446744073709551615" << int(KvDictionaryValueDouble) << true;
    QTest::newRow("bool") << "false" << int(KvDictionaryValueBool) << true;
    QTest::newRow("empty string has a value") << "\"\"" << int(KvDictionaryValueString) << true;
    QTest::newRow("array") << "[1]" << int(KvDictionaryValueArray) << true;
    QTest::newRow("pair") << "{\"first\": 1, \"second\": 2}" << int(KvDictionaryValuePair) << true;
    // Objects are classified by shape. With two members it is a pair or nothing: other names, or a
    // null half, give None although HasValue stays true. None therefore does not mean that the key
    // is empty.
    QTest::newRow("two members that are no pair") << "{\"a\": 1, \"b\": 2}" << int(KvDictionaryValueNone) << true;
    QTest::newRow("pair with an empty half")
        << "{\"first\": 1, \"second\": null}" << int(KvDictionaryValueNone) << true;
    QTest::newRow("rect") << "{\"x\": 1, \"y\": 2, \"w\": 3, \"h\": 4}" << int(KvDictionaryValueRect) << true;
    QTest::newRow("four members that are no rect")
        << "{\"x\": 1, \"y\": 2, \"w\": 3, \"z\": 4}" << int(KvDictionaryValueDictionary) << true;
    QTest::newRow("three members") << "{\"a\": 1, \"b\": 2, \"c\": 3}" << int(KvDictionaryValueDictionary) << true;
    // Null, an empty array and an empty object are the three stored forms that count as no value.
    QTest::newRow("null") << "null" << int(KvDictionaryValueNone) << false;
    QTest::newRow("empty array") << "[]" << int(KvDictionaryValueNone) << false;
    QTest::newRow("empty object") << "{}" << int(KvDictionaryValueNone) << false;
}

void tst_KvDictionary::valueTypes()
{
    QFETCH(QString, member);
    const auto dictionary = dictionaryOf(("{\"k\": " + member + "}").toUtf8().constData());
    QTEST(dictionary->ValueType("k"), "type");
    QTEST(dictionary->HasValue("k"), "hasValue");
    QCOMPARE(dictionary->ValueType(""), int(KvDictionaryValueNone));
    QCOMPARE(dictionary->ValueType("absent"), int(KvDictionaryValueNone));

    const auto set = IKvDictionary::MallocDictionary();
    set->SetFloat("f", 2.0f);
    // The setters go through the same classification as parsed text: a float of 2.0 reads back as
    // an int, and 2.5 as a double.
    QCOMPARE(set->ValueType("f"), int(KvDictionaryValueInt));
    set->SetFloat("f", 2.5f);
    QCOMPARE(set->ValueType("f"), int(KvDictionaryValueDouble));
    set->SetJsonArray("a", {});
    QCOMPARE(set->ValueType("a"), int(KvDictionaryValueNone));
    QVERIFY(!set->HasValue("a"));
    QCOMPARE(set->Keys(), (Strings { "a", "f" })); // stored as null, still a key
}

void tst_KvDictionary::pairAndRect()
{
    const auto dictionary = IKvDictionary::MallocDictionary();
    dictionary->SetPair("p", KvFloatPair { 1.5f, -2.0f });
    // These components are exactly representable in binary floating point, so the plain ==
    // comparisons below hold after the trip through JSON.
    dictionary->SetRect("r", KvFloatRect { 1, 2, 3, 4.25f });
    const KvFloatPair pair = dictionary->GetPair("p");
    QCOMPARE(pair.first, 1.5f);
    QCOMPARE(pair.second, -2.0f);
    // Asking for the wrong one of the two shapes gives zeros and does not throw, in both
    // directions.
    const KvFloatRect asRect = dictionary->GetRect("p");
    QVERIFY(asRect.x == 0 && asRect.y == 0 && asRect.w == 0 && asRect.h == 0);
    QVERIFY(!dictionary->GetJsonValue("p"));
    const KvFloatRect rect = dictionary->GetRect("r");
    QVERIFY(rect.x == 1 && rect.y == 2 && rect.w == 3 && rect.h == 4.25f);
    QCOMPARE(dictionary->GetPair("r").first, 0.0f);
    // Members come out sorted by name, so the rect is written h, w, x, y, and whole floats keep
    // their ".0".
    QCOMPARE(dictionary->ToJsonValue()->ToJsonString(),
        std::string("{\n\t\"p\" : \n\t{\n\t\t\"first\" : 1.5,\n\t\t\"second\" : -2.0\n\t},\n\t\"r\" : \n\t{\n\t\t\"h\" "
                    ": 4.25,\n\t\t\"w\" : 3.0,\n\t\t\"x\" : 1.0,\n\t\t\"y\" : 2.0\n\t}\n}"));
}

void tst_KvDictionary::nestedAndArrays()
{
    const auto dictionary = dictionaryOf("{\"two\": {\"a\": 1, \"b\": 2}, \"three\": {\"a\": 1, \"b\": 2, \"c\": 3}}");
    // A two-member object is not handed out as a JSON value, in line with its type None. The
    // three-member object beside it is.
    QVERIFY(!dictionary->GetJsonValue("two"));
    const auto three = dictionary->GetJsonValue("three");
    QVERIFY(three);
    QCOMPARE(three->GetValueInt("c"), 3);

    dictionary->SetJsonArray("list", { IKvJsonValue::JsonValueInt(1), IKvJsonValue::JsonValueString("x") });
    const auto list = dictionary->GetJsonArray("list");
    QCOMPARE(int(list.size()), 2);
    QCOMPARE(list[1]->AsString(), std::string("x"));
    // Container kinds do not convert into each other: an object read as an array is empty, and an
    // array read as a JSON value is null.
    QVERIFY(dictionary->GetJsonArray("three").empty());
    QVERIFY(!dictionary->GetJsonValue("list"));
}

void tst_KvDictionary::absentAndWrongKinds()
{
    const auto dictionary = dictionaryOf("{\"n\": 7, \"s\": \"text\", \"o\": {\"a\": 1, \"b\": 2, \"c\": 3}}");
    // A number is not turned into text: GetString gives an empty string for it, while GetFloat and
    // GetBool below do convert the 7.
    QCOMPARE(dictionary->GetString("n"), std::string());
    QCOMPARE(dictionary->GetDouble("absent"), 0.0);
    QCOMPARE(dictionary->GetBool("absent"), false);
    QCOMPARE(dictionary->GetInt(""), 0);
    QCOMPARE(dictionary->GetInt64("absent"), int64_t(0));
    QCOMPARE(dictionary->GetFloat("n"), 7.0f);
    QCOMPARE(dictionary->GetBool("n"), true);
    // Written out by hand because the message is compared too. Reaching QFAIL means that no
    // exception came.
    try {
        dictionary->GetInt("s");
        QFAIL("a string was read as a number");
    } catch (const std::exception &error) {
        QCOMPARE(QString(error.what()), QString("Value is not convertible to Int."));
    }
    // An absent key gives zero, but a present value that cannot become a number throws, so callers
    // must expect both outcomes.
    QVERIFY_THROWS_EXCEPTION(std::exception, dictionary->GetDouble("o"));
    QVERIFY_THROWS_EXCEPTION(std::exception, dictionary->SetCString("c", nullptr));
}

void tst_KvDictionary::removeAndRoots()
{
    const auto empty = IKvDictionary::MallocDictionary();
    empty->Remove("x");
    QVERIFY(empty->Keys().empty());
    const auto dictionary = dictionaryOf("{\"a\": 1, \"b\": 2}");
    dictionary->Remove("a");
    dictionary->Remove("zz");
    QCOMPARE(dictionary->Keys(), (Strings { "b" }));
    // A root that is neither an object nor null refuses keyed work with jsoncpp's error.
    const auto number = dictionaryOf("5");
    // Listing keys tolerates a root that is a plain number. Only the changing calls below throw.
    QVERIFY(number->Keys().empty());
    QVERIFY_THROWS_EXCEPTION(std::exception, number->Remove("a"));
    QVERIFY_THROWS_EXCEPTION(std::exception, number->SetInt("a", 1));
    // Outside what callers do: a null value gives an empty dictionary, a null member value is skipped.
    KvTest::StderrCapture capture;
    const auto fromNull = IKvDictionary::MallocDictionary(nullptr);
    QVERIFY(fromNull->Keys().empty());
    fromNull->SetJsonValue("k", nullptr);
    QVERIFY(fromNull->Keys().empty());
    // One warning comes from each null above, so the capture has to be open before both calls.
    QCOMPARE(int(capture.text().count("Warning, ignore null")), 2);
}

void tst_KvDictionary::copiesAreIndependent()
{
    const auto dictionary = IKvDictionary::MallocDictionary();
    const auto value = IKvJsonReader::ReadJsonString("{\"a\": 1, \"b\": 2, \"c\": 3}", nullptr);
    dictionary->SetJsonValue("v", value);
    // Changing the source after it was stored must not reach the dictionary, which still holds 1.
    value->SetInt("a", 100);
    QCOMPARE(dictionary->GetJsonValue("v")->GetValueInt("a"), 1);
    // GetJsonValue hands out a copy, so this edit is lost. To change a nested value, it has to be
    // stored again with SetJsonValue.
    dictionary->GetJsonValue("v")->SetInt("a", 50);
    QCOMPARE(dictionary->GetJsonValue("v")->GetValueInt("a"), 1);
    const auto clone = dictionary->Clone();
    clone->SetInt("only", 1);
    QVERIFY(!dictionary->HasValue("only"));
    const auto json = dictionary->ToJsonValue();
    json->SetInt("only", 1);
    QVERIFY(!dictionary->HasValue("only"));
    const auto back = IKvDictionary::MallocDictionary(json);
    // Shows that the write to json did take effect, so the HasValue check before it tests
    // independence and not a failed write.
    QVERIFY(back->HasValue("only"));
}

QTEST_GUILESS_MAIN(tst_KvDictionary)
#include "tst_KvDictionary.moc"
