// Font descriptions, their JSON and QFont forms and the alignment helpers; QFont needs a
// QGuiApplication (offscreen under ./test.sh).
#include <Mirtavel/IKvFont.h>

#include <QGuiApplication>
#include <QtTest>

using namespace Mirtavel;

// Follows a font description through its JSON and QFont forms and back, then checks the single
// mappings for weights, styles and alignments. Enumeration values travel as plain int in the data
// tables, so rows can also hold numbers outside the enumerations. The description keeps such a
// number, while conversion to Qt falls back to a fixed value.
class tst_KvFont : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void jsonRoundTrip();
    void missingMembers();
    void italic();
    void toQFont_data();
    void toQFont();
    void fromQFont();
    void weights_data();
    void weights();
    void weightTests_data();
    void weightTests();
    void styles();
    void alignments_data();
    void alignments();
    void flagsToAlignments_data();
    void flagsToAlignments();
};

void tst_KvFont::defaults()
{
    const auto json = IKvFont::MallocFont()->ToJson();
    // Comparing the whole list, in alphabetical order, makes an added, renamed or dropped member
    // fail here.
    QCOMPARE(json->GetMemberNames(),
        (std::vector<std::string> { "color", "name", "size", "strikeout", "style", "underline", "weight" }));
    QCOMPARE(json->GetValueString("name"), std::string("Arial"));
    QCOMPARE(json->GetValueUInt("size"), 12u);
    QCOMPARE(json->GetValueInt("style"), 0);
    QCOMPARE(json->GetValueUInt("color"), 0u);
    // Weight 3 is the normal weight, which Qt calls 400.
    QCOMPARE(json->GetValueInt("weight"), 3);
    // The type is checked as well, so a flag written as the number 0 would fail.
    QVERIFY(json->GetMember("underline")->IsBool() && !json->GetValueBool("underline"));
    QVERIFY(json->GetMember("strikeout")->IsBool() && !json->GetValueBool("strikeout"));
    const auto named = IKvFont::MallocFont("Noto Sans", 9);
    QCOMPARE(named->Name(), std::string("Noto Sans"));
    QCOMPARE(named->Size(), 9u);
    QVERIFY(named->IsNormal());
}

void tst_KvFont::jsonRoundTrip()
{
    auto font = IKvFont::MallocFont("Noto Sans CJK JP", 15);
    font->SetStyle(KvFontStyleOblique);
    // The top bit is set, so the colour survives only if it is carried as an unsigned 32-bit
    // number.
    font->SetColor(0xFF336699u);
    font->SetWeight(KvFontWeightExtraBold);
    font->SetUnderline(true);
    font->SetStrikeOut(true);
    // Runs the same checks on a copy made through JSON and on a clone, with every property set
    // away from its default so that a forgotten one shows.
    for (const auto &copy :
        { IKvFont::MallocFont(std::shared_ptr<const IKvJsonValue>(font->ToJson())), font->Clone() }) {
        QCOMPARE(copy->Name(), font->Name());
        QCOMPARE(copy->Size(), 15u);
        QCOMPARE(copy->Style(), KvFontStyleOblique);
        QCOMPARE(copy->Color(), 0xFF336699u);
        QCOMPARE(copy->Weight(), KvFontWeightExtraBold);
        QVERIFY(copy->Underline() && copy->IsUnderline());
        QVERIFY(copy->StrikeOut() && copy->IsStrikeOut());
    }
    // A value outside its enumeration is kept as it is.
    font->SetWeight(static_cast<KvFontWeight>(42));
    // The number 42 passes through JSON unchanged; it is not clamped or replaced by the normal
    // weight.
    QCOMPARE(IKvFont::MallocFont(std::shared_ptr<const IKvJsonValue>(font->ToJson()))->Weight(), 42);
}

// Members absent from the JSON read as zero and do not take the defaults of a new font: the size
// is 0 and not 12, and the weight is 0, thin, and not 3, normal.
void tst_KvFont::missingMembers()
{
    auto json = IKvJsonValue::JsonValueNull();
    json->SetString("name", "Only a name");
    const auto font = IKvFont::MallocFont(std::shared_ptr<const IKvJsonValue>(json));
    QCOMPARE(font->Name(), std::string("Only a name"));
    QCOMPARE(font->Size(), 0u);
    QCOMPARE(font->Weight(), KvFontWeightThin);
    QVERIFY(font->IsThin());
    QCOMPARE(font->Style(), KvFontStyleNormal);
    QVERIFY(!font->Underline());
}

// Italic and oblique are separate styles, so changing to oblique makes Italic() false again.
void tst_KvFont::italic()
{
    auto font = IKvFont::MallocFont();
    QVERIFY(!font->Italic());
    font->SetItalic();
    QVERIFY(font->Italic() && font->IsItalic());
    QCOMPARE(font->Style(), KvFontStyleItalic);
    font->SetStyle(KvFontStyleOblique);
    QVERIFY(!font->Italic());
}

void tst_KvFont::toQFont_data()
{
    QTest::addColumn<int>("weight");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("qtWeight");
    QTest::addColumn<int>("qtStyle");
    QTest::newRow("bold italic") << 6 << 1 << int(QFont::Bold) << int(QFont::StyleItalic);
    QTest::newRow("thin oblique") << 0 << 2 << int(QFont::Thin) << int(QFont::StyleOblique);
    // Neither number names a known value, so each falls back to normal on its own.
    QTest::newRow("weight 42, style 9") << 42 << 9 << int(QFont::Normal) << int(QFont::StyleNormal);
}

void tst_KvFont::toQFont()
{
    QFETCH(int, weight);
    QFETCH(int, style);
    QFETCH(int, qtWeight);
    QFETCH(int, qtStyle);
    auto font = IKvFont::MallocFont("DejaVu Sans", 14);
    font->SetWeight(static_cast<KvFontWeight>(weight));
    font->SetStyle(static_cast<KvFontStyle>(style));
    font->SetUnderline(true);
    // A QFont has no colour, so this value has no counterpart in the checks below.
    font->SetColor(0x123456);
    const QFont qfont = font->ToQFont();
    QCOMPARE(qfont.family(), QString("DejaVu Sans"));
    QCOMPARE(qfont.pointSize(), 14);
    QCOMPARE(int(qfont.weight()), qtWeight);
    QCOMPARE(int(qfont.style()), qtStyle);
    QVERIFY(qfont.underline());
    QVERIFY(!qfont.strikeOut());
}

void tst_KvFont::fromQFont()
{
    // The last argument asks for italic, which must arrive as the italic style and not as oblique.
    QFont qfont("DejaVu Serif", 11, QFont::DemiBold, true);
    qfont.setStrikeOut(true);
    auto font = IKvFont::MallocFont(qfont);
    QCOMPARE(font->Name(), std::string("DejaVu Serif"));
    QCOMPARE(font->Size(), 11u);
    QCOMPARE(font->Style(), KvFontStyleItalic);
    QCOMPARE(font->Weight(), KvFontWeightDemiBold);
    QVERIFY(font->StrikeOut() && !font->Underline());
    QCOMPARE(font->Color(), 0u);

    QFont pixels("DejaVu Sans");
    // Setting a pixel size makes QFont report a point size of -1, which becomes 0xFFFFFFFF once
    // stored as unsigned.
    pixels.setPixelSize(20);
    // Lies halfway between Qt's normal 400 and medium 500, and matches no named weight.
    pixels.setWeight(QFont::Weight(450));
    font = IKvFont::MallocFont(pixels);
    QCOMPARE(font->Size(), 0xFFFFFFFFu); // point size -1
    QCOMPARE(font->Weight(), KvFontWeightNormal);
}

// Weights 0 to 8 pair with Qt's 100 to 900, so weight i becomes (i + 1) * 100; weight 6, bold, is
// 700. Numbers outside that range become 400 and so come back as 3, not as the number that went
// in.
void tst_KvFont::weights_data()
{
    QTest::addColumn<int>("weight");
    QTest::addColumn<int>("qtWeight");
    QTest::addColumn<int>("back"); // QFontFromWeight of qtWeight
    const int qt[] = { 100, 200, 300, 400, 500, 600, 700, 800, 900 };
    for (int i = 0; i < 9; ++i)
        QTest::addRow("%d", i) << i << qt[i] << i;
    QTest::newRow("42 outside") << 42 << 400 << 3;
    QTest::newRow("-1 outside") << -1 << 400 << 3;
}

// QFontToWeight goes from the description's weight to Qt's, and QFontFromWeight goes the other
// way.
void tst_KvFont::weights()
{
    QFETCH(int, weight);
    QFETCH(int, qtWeight);
    QFETCH(int, back);
    const auto font = IKvFont::MallocFont();
    QCOMPARE(int(font->QFontToWeight(static_cast<KvFontWeight>(weight))), qtWeight);
    QCOMPARE(int(font->QFontFromWeight(QFont::Weight(qtWeight))), back);
    // Qt weights between or below the named ones are not rounded to a neighbour: 450 gives normal,
    // and so does 0, although thin would be the nearest.
    QCOMPARE(font->QFontFromWeight(QFont::Weight(450)), KvFontWeightNormal);
    QCOMPARE(font->QFontFromWeight(QFont::Weight(0)), KvFontWeightNormal);
}

void tst_KvFont::weightTests_data()
{
    QTest::addColumn<int>("weight");
    // Runs to 9, one past the last weight, where every question must answer no.
    for (int weight = 0; weight <= 9; ++weight)
        QTest::addRow("%d", weight) << weight;
}

void tst_KvFont::weightTests()
{
    QFETCH(int, weight);
    auto font = IKvFont::MallocFont();
    font->SetWeight(static_cast<KvFontWeight>(weight));
    // The order must follow the numbers of the enumeration, because the position in this array is
    // compared with the weight itself.
    const bool answers[] = { font->IsThin(), font->IsExtraLight(), font->IsLight(), font->IsNormal(), font->IsMedium(),
        font->IsDemiBold(), font->IsBold(), font->IsExtraBold(), font->IsBlack() };
    for (int i = 0; i < 9; ++i)
        QCOMPARE(answers[i], i == weight);
}

void tst_KvFont::styles()
{
    const auto font = IKvFont::MallocFont();
    // Listed in the order of the style numbers 0, 1 and 2, so the index serves as the expected
    // value in both directions.
    const QFont::Style qt[] = { QFont::StyleNormal, QFont::StyleItalic, QFont::StyleOblique };
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(font->QFontToStyle(static_cast<KvFontStyle>(i)), qt[i]);
        QCOMPARE(int(font->QFontFromStyle(qt[i])), i);
    }
    // The first number past the known styles, and an unknown Qt style below, both end as normal.
    QCOMPARE(font->QFontToStyle(static_cast<KvFontStyle>(3)), QFont::StyleNormal);
    QCOMPARE(font->QFontFromStyle(QFont::Style(7)), KvFontStyleNormal);
}

// Expected flags are Qt's alignment bits joined: 0x84 is the horizontal centre 0x04 with the
// vertical centre 0x80, and 0x41 is left 0x01 with bottom 0x40.
void tst_KvFont::alignments_data()
{
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("vertical");
    QTest::addColumn<uint>("flags");
    QTest::newRow("center, center") << 0 << 0 << 0x84u;
    QTest::newRow("left, bottom") << 1 << 2 << 0x41u;
    QTest::newRow("right, top") << 2 << 1 << 0x22u;
    // An unknown horizontal value becomes left, even though 0 means centre; an unknown vertical
    // one becomes centre. Together that is 0x01 | 0x80 = 0x81.
    QTest::newRow("outside both: left, vertical center") << 7 << -3 << 0x81u;
}

void tst_KvFont::alignments()
{
    QFETCH(int, horizontal);
    QFETCH(int, vertical);
    QFETCH(uint, flags);
    const auto h = static_cast<KvTextHAlignment>(horizontal);
    const auto v = static_cast<KvTextVAlignment>(vertical);
    QCOMPARE(IKvFont::QTexFlagFromTextAlignment(h, v), flags);
    // The two single helpers must set separate bits that add up to what the combined one returns.
    QCOMPARE(IKvFont::QTextFlagFromHAlignment(h) | IKvFont::QTextFlagFromVAlignment(v), flags);
}

// The way back has to choose when bits are missing or conflict. Horizontally left is preferred,
// then right, then centre, with left when no bit is set; vertically top beats bottom, and no bit
// means centre.
void tst_KvFont::flagsToAlignments_data()
{
    QTest::addColumn<uint>("flags");
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("vertical");
    QTest::newRow("0x84: centers") << 0x84u << int(KvTextHAlignmentCenter) << int(KvTextVAlignmentCenter);
    QTest::newRow("0: left, center") << 0u << int(KvTextHAlignmentLeft) << int(KvTextVAlignmentCenter);
    QTest::newRow("left wins over right") << 0x03u << int(KvTextHAlignmentLeft) << int(KvTextVAlignmentCenter);
    // 0x66 holds 0x40, 0x20, 0x04 and 0x02, that is bottom, top, horizontal centre and right at
    // once.
    QTest::newRow("right wins over center, top over bottom")
        << 0x66u << int(KvTextHAlignmentRight) << int(KvTextVAlignmentTop);
    QTest::newRow("bottom") << 0x44u << int(KvTextHAlignmentCenter) << int(KvTextVAlignmentBottom);
}

void tst_KvFont::flagsToAlignments()
{
    QFETCH(uint, flags);
    QFETCH(int, horizontal);
    QFETCH(int, vertical);
    // Both helpers get the full flags, so each has to ignore the bits of the other direction.
    QCOMPARE(int(IKvFont::QTextFlagToHAlignment(flags)), horizontal);
    QCOMPARE(int(IKvFont::QTextFlagToVAlignment(flags)), vertical);
}

QTEST_MAIN(tst_KvFont)
#include "tst_KvFont.moc"
