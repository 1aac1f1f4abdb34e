// The product record as the program makes and hands it over: its defaults, the version components of
// any text, and copies that stay apart.
#include "KvServiceTestSupport.h"

#include <Mirtavel/IKvProductMeta.h>

#include <climits>

using namespace Mirtavel;

// These tests work on records directly and need neither the server nor the update service.
class tst_KvProductMeta : public QObject
{
    Q_OBJECT

private slots:
    void newRecord();
    void versionComponents_data();
    void versionComponents();
    void propertiesAndDeepCopies();
};

void tst_KvProductMeta::newRecord()
{
    const auto meta = IKvProductMeta::MallocProductMeta("12");
    QCOMPARE(meta->GetUUID(), std::string("12"));
    // The default name follows the test executable, so renaming the test target means changing
    // this text.
    QCOMPARE(meta->GetName(), std::string("tst_KvProductMeta")); // the running executable, without a folder
    QCOMPARE(meta->GetVersion(), std::string());
    for (const std::string &text :
        { meta->GetPrettyName(), meta->GetCopyright(), meta->GetCompanyName(), meta->GetHomeURL(), meta->GetBuyURL(),
            meta->GetSupportURL(), meta->GetManualURL(), meta->GetFAQURL(), meta->GetDownloadURL() })
        QCOMPARE(text, std::string());
    // A record without an icon gives null, not an empty data object.
    QVERIFY(!meta->GetIconData());
    QCOMPARE(meta->GetMajorVersion(), 0);

    // The keys are the record's member names, each its own name.
    const QList<QPair<const std::string *, const char *>> keys = { { &KvProductNameKey, "KvProductNameKey" },
        { &KvProductPrettyNameKey, "KvProductPrettyNameKey" }, { &KvProductUUIDKey, "KvProductUUIDKey" },
        { &KvProductVersionKey, "KvProductVersionKey" }, { &KvProductCopyrightKey, "KvProductCopyrightKey" },
        { &KvProductIconDataKey, "KvProductIconDataKey" }, { &KvProductCompanyNameKey, "KvProductCompanyNameKey" },
        { &KvProductHomeURLKey, "KvProductHomeURLKey" }, { &KvProductBuyURLKey, "KvProductBuyURLKey" },
        { &KvProductSupportURLKey, "KvProductSupportURLKey" }, { &KvProductManualURLKey, "KvProductManualURLKey" },
        { &KvProductFAQURLKey, "KvProductFAQURLKey" }, { &KvProductDownloadURLKey, "KvProductDownloadURLKey" } };
    // Comparing each constant with its literal name also catches two keys whose values were
    // swapped.
    for (const auto &key : keys)
        QCOMPARE(*key.first, std::string(key.second));
}

void tst_KvProductMeta::versionComponents_data()
{
    // The components are major, minor, patch and build, in that order. A piece is read as leading
    // blanks, an optional sign and then digits; what follows the digits is dropped, and a piece
    // without digits is 0.
    QTest::addColumn<QString>("version");
    QTest::addColumn<QList<int>>("components");
    QTest::newRow("4.0.0") << "4.0.0" << QList<int> { 4, 0, 0, 0 };
    QTest::newRow("empty text") << "" << QList<int> { 0, 0, 0, 0 };
    QTest::newRow("a trailing dot adds no piece") << "1.2." << QList<int> { 1, 2, 0, 0 };
    // The empty piece keeps its place: 2 stays the patch number and does not move up to minor.
    QTest::newRow("1..2: an empty piece is 0") << "1..2" << QList<int> { 1, 0, 2, 0 };
    QTest::newRow("x.1: no leading digit is 0") << "x.1" << QList<int> { 0, 1, 0, 0 };
    // "3rc1" stops at the r and gives 3, " 7" loses its blank, and "-2" and "+5" keep their signs.
    QTest::newRow("digits first, blanks and a sign") << "3rc1. 7.-2.+5" << QList<int> { 3, 7, -2, 5 };
    // In "- 4" the blank after the sign ends the number, so the piece is 0 and not -4.
    QTest::newRow("a tab, a sign alone, a sign then a blank") << "\t9.-.- 4" << QList<int> { 9, 0, 0, 0 };
    QTest::newRow("99999999999 is clamped") << "99999999999" << QList<int> { INT_MAX, 0, 0, 0 };
    // 2147483648 is one past INT_MAX and is clamped, while -2147483648 is exactly INT_MIN. The
    // last piece is too long even for 64 bits, so the reading itself must not overflow.
    QTest::newRow("clamped both ways, and past any length")
        << "-99999999999.2147483648.-2147483648.999999999999999999999999999999"
        << QList<int> { INT_MIN, INT_MAX, INT_MIN, INT_MAX };
    QTest::newRow("a fifth piece is ignored") << "1.2.3.4.5" << QList<int> { 1, 2, 3, 4 };
}

void tst_KvProductMeta::versionComponents()
{
    QFETCH(QString, version);
    QFETCH(QList<int>, components);
    const std::string text = version.toStdString();
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE((QList<int> { IKvProductMeta::GetMajorVersion(text), IKvProductMeta::GetMinorVersion(text),
                 IKvProductMeta::GetPatchVersion(text), IKvProductMeta::GetBuildVersion(text) }),
        components);
    // The members read the record's own version by the same rule.
    const auto meta = IKvProductMeta::MallocProductMeta("P");
    // The same text now goes through a record, so the static and the member functions are held to
    // one table.
    meta->SetVersion(text);
    QCOMPARE((QList<int> {
                 meta->GetMajorVersion(), meta->GetMinorVersion(), meta->GetPatchVersion(), meta->GetBuildVersion() }),
        components);
}

void tst_KvProductMeta::propertiesAndDeepCopies()
{
    const auto meta = KvServiceTest::product("4.0.0", "Quorix");
    meta->SetName("Lokvista");
    meta->SetPrettyName("Quorix Lokvista");
    meta->SetCopyright("(c)");
    meta->SetHomeURL("home");
    meta->SetBuyURL("buy");
    meta->SetSupportURL("support");
    meta->SetManualURL("manual");
    meta->SetFAQURL("faq");
    meta->SetDownloadURL("download");
    // The length is given because the bytes contain a zero; taken as a C string the icon would end
    // after 4 of its 6 bytes.
    const QByteArray icon("\x89PNG\0\x01", 6);
    meta->SetIconData(IKvData::MallocData(reinterpret_cast<const unsigned char *>(icon.constData()), icon.size()));

    // After the copy is made, each record is changed once, the copy's buy address and the
    // original's version, so sharing in either direction would show.
    const auto copy = meta->Clone();
    copy->SetBuyURL("elsewhere");
    meta->SetVersion("4.1.0");
    QCOMPARE(meta->GetBuyURL(), std::string("buy"));
    QCOMPARE(copy->GetVersion(), std::string("4.0.0"));
    // Only values left alone since the copy are compared here; version and buy address now differ
    // between the two and are checked outside the loop.
    for (const auto &record : { meta, copy }) {
        QCOMPARE(record->GetUUID(), std::string("P"));
        QCOMPARE(record->GetName(), std::string("Lokvista"));
        QCOMPARE(record->GetPrettyName(), std::string("Quorix Lokvista"));
        QCOMPARE(record->GetCompanyName(), std::string("Quorix"));
        QCOMPARE(record->GetCopyright(), std::string("(c)"));
        QCOMPARE(record->GetHomeURL(), std::string("home"));
        QCOMPARE(record->GetSupportURL(), std::string("support"));
        QCOMPARE(record->GetManualURL(), std::string("manual"));
        QCOMPARE(record->GetFAQURL(), std::string("faq"));
        QCOMPARE(record->GetDownloadURL(), std::string("download"));
        const auto bytes = record->GetIconData();
        QVERIFY(bytes);
        // Comparing as QByteArray covers the length and the bytes after the zero.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(bytes->Bytes()), bytes->Length()), icon);
    }
    QCOMPARE(copy->GetBuyURL(), std::string("elsewhere"));

    // Setters overwrite: an empty value is stored as empty, an empty icon leaves none.
    copy->SetCompanyName("");
    // Data of length 0 counts as no icon, so the getter gives null afterwards, just as after
    // setting null below.
    copy->SetIconData(IKvData::MallocData(0u));
    QCOMPARE(copy->GetCompanyName(), std::string());
    QVERIFY(!copy->GetIconData());
    // Clearing the copy's icon must leave the original's in place.
    QVERIFY(meta->GetIconData());
    meta->SetIconData(nullptr);
    QVERIFY(!meta->GetIconData());
}

// The tests run inside the macro's QApplication on the offscreen platform, so no display is
// needed.
KV_SERVICE_TEST_MAIN(tst_KvProductMeta)
#include "tst_KvProductMeta.moc"
