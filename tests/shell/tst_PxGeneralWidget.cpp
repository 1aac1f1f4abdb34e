// The "Similar images" page: stored values shown, the enabled states on a first showing and after clicks,
// and what each control writes back.
#include "PxGeneralWidget.h"
#include "SettingsTestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

using namespace SettingsTest;

namespace
{
// Everything "Enable similar images function" governs.
const char *const dependents[] = { "hsSimilarity", "chkSelectedSimilar", "rbFollowDuplicateRules", "rbHighResolution",
    "rbLowResolution", "rbHighQuality", "rbLowQuality", "chkFeatures", "chkImageType", "chkImageWH", "spinImageWH",
    "hsFeatures", "rbPhash", "rbHistogram", "rbSmart" };
// These names stand in the same order as in dependents. The tests compare lists with QCOMPARE,
// which is sensitive to order, so a list built from these names only matches disabledControls()
// while both arrays agree.
const char *const ruleButtons[]
    = { "rbFollowDuplicateRules", "rbHighResolution", "rbLowResolution", "rbHighQuality", "rbLowQuality" };

// The names of the dependent controls that are disabled, in the order above.
QStringList disabledControls(QWidget *page)
{
    QStringList out;
    // isEnabled() is also false for a control whose parent is disabled, so the result is the same
    // whether the page disables single controls or a box around them.
    for (const char *name : dependents) {
        if (!find<QWidget>(page, name)->isEnabled())
            out << QLatin1String(name);
    }
    return out;
}
} // namespace

class tst_PxGeneralWidget : public QObject
{
    Q_OBJECT

private:
    // The page as the settings window's owner shows it the first time.
    void show(PxGeneralWidget &page)
    {
        // refresh() puts the preferences into the controls, so a test must fill page.preferences
        // before it calls show(). The wait matters for the clicks and keys that follow, which need
        // a window that is really on screen. If it times out, only this helper returns, with the
        // failure recorded.
        page.refresh();
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
    }

private slots:
    void storedValuesShown_data();
    void storedValuesShown();
    void firstShowingEnabledStates_data();
    void firstShowingEnabledStates();
    void clicksGovernTheirControls();
    void controlsWriteBack();
};

void tst_PxGeneralWidget::storedValuesShown_data()
{
    // The column types must match the QFETCH types exactly, hence the f suffix on the numbers in
    // the rows: a double would not be accepted for a float column.
    QTest::addColumn<float>("similarity");
    QTest::addColumn<int>("selectionHint");
    QTest::addColumn<int>("algorithmHint");
    QTest::addColumn<int>("shownSimilarity");
    QTest::addColumn<QString>("ruleButton");
    QTest::addColumn<QString>("algorithmButton");
    // What the preference must hold after the showing. It differs from selectionHint in the first
    // two rows, where 3 and 0 both end as 2.
    QTest::addColumn<int>("storedHint");

    // Cut, not rounded; a rule the page has no button for shows the duplicates' rule and stores it.
    QTest::newRow("55.9, by priority folder") << 55.9f << 3 << 0 << 55 << "rbFollowDuplicateRules"
                                              << "rbSmart" << 2;
    QTest::newRow("newest") << 80.0f << 0 << 1 << 80 << "rbFollowDuplicateRules"
                            << "rbHistogram" << 2;
    QTest::newRow("high resolution") << 0.0f << 4 << 2 << 0 << "rbHighResolution"
                                     << "rbPhash" << 4;
    QTest::newRow("low resolution") << 100.0f << 5 << 2 << 100 << "rbLowResolution"
                                    << "rbPhash" << 5;
    // 61.2 is shown as 61. The algorithm number 9 has no button either: rbSmart is checked for it
    // and 0 is stored.
    QTest::newRow("high quality") << 61.2f << 6 << 9 << 61 << "rbHighQuality"
                                  << "rbSmart" << 6;
    QTest::newRow("low quality") << 50.0f << 7 << 0 << 50 << "rbLowQuality"
                                 << "rbSmart" << 7;
}

void tst_PxGeneralWidget::storedValuesShown()
{
    QFETCH(float, similarity);
    QFETCH(int, selectionHint);
    QFETCH(int, algorithmHint);
    QFETCH(int, shownSimilarity);
    QFETCH(QString, ruleButton);
    QFETCH(QString, algorithmButton);
    QFETCH(int, storedHint);

    PxGeneralWidget page;
    page.preferences.SimilarityValue = similarity;
    // The rows hold plain integers, among them numbers that no button stands for, so they go in
    // through storeNumber and come back through an int cast.
    storeNumber(page.preferences.selectionHint, selectionHint);
    storeNumber(page.preferences.algorithmHint, algorithmHint);
    // These two values are the same in every row. They show that the features slider with its
    // label and the size box are filled independently of the similarity and the rule.
    page.preferences.FeaturesValue = 33;
    page.preferences.imageMinSize = 9;
    show(page);

    QCOMPARE(find<QSlider>(&page, "hsSimilarity")->value(), shownSimilarity);
    QCOMPARE(find<QLabel>(&page, "lblSimilarity")->text(), QString::number(shownSimilarity) + "%");
    QCOMPARE(find<QSlider>(&page, "hsFeatures")->value(), 33);
    QCOMPARE(find<QLabel>(&page, "lblSimilarity_2")->text(), QString("33%"));
    QCOMPARE(find<QSpinBox>(&page, "spinImageWH")->value(), 9);
    QVERIFY(find<QRadioButton>(&page, qPrintable(ruleButton))->isChecked());
    QVERIFY(find<QRadioButton>(&page, qPrintable(algorithmButton))->isChecked());
    QCOMPARE(int(page.preferences.selectionHint), storedHint);
    // 9 is the one number in the rows that must be replaced. 0, 1 and 2 have to survive the
    // showing unchanged.
    QCOMPARE(int(page.preferences.algorithmHint), algorithmHint == 9 ? 0 : algorithmHint);
}

void tst_PxGeneralWidget::firstShowingEnabledStates_data()
{
    QTest::addColumn<bool>("hasSimilar");
    QTest::addColumn<bool>("features");
    QTest::addColumn<bool>("aspect");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QStringList>("disabled");

    // Both lists follow the order of dependents, which is also the order disabledControls()
    // reports in.
    const QStringList all(std::begin(dependents), std::end(dependents));
    const QStringList rules(std::begin(ruleButtons), std::end(ruleButtons));
    QTest::newRow("all on") << true << true << true << true << QStringList();
    // With the function off the other three flags make no difference: this row and the next expect
    // the same full list.
    QTest::newRow("function off") << false << true << true << true << all;
    QTest::newRow("function off, rest off") << false << false << false << false << all;
    // Only the slider goes. The check box beside it stays enabled, or the user could not switch
    // the option on again; the same holds for the next two rows.
    QTest::newRow("features off") << true << false << true << true << QStringList { "hsFeatures" };
    QTest::newRow("aspect off") << true << true << false << true << QStringList { "spinImageWH" };
    QTest::newRow("selection off") << true << true << true << false << rules;
}

void tst_PxGeneralWidget::firstShowingEnabledStates()
{
    QFETCH(bool, hasSimilar);
    QFETCH(bool, features);
    QFETCH(bool, aspect);
    QFETCH(bool, selected);
    QFETCH(QStringList, disabled);

    // Stored "off" values meet check boxes that are already unchecked, so no change slot runs for them.
    PxGeneralWidget page;
    page.preferences.hasSimilar = false;
    page.preferences.isAddFeatures = false;
    page.preferences.isImageSize = false;
    page.preferences.selectedSimilar = false;
    page.refresh();

    // The page now goes from everything off to the row's values with a second refresh. In the row
    // "all on" that must leave nothing disabled from the first one.
    page.preferences.hasSimilar = hasSimilar;
    page.preferences.isAddFeatures = features;
    page.preferences.isImageSize = aspect;
    page.preferences.selectedSimilar = selected;
    show(page);
    QCOMPARE(disabledControls(&page), disabled);

    // And from a fresh page, whose form starts with every box unchecked and every control enabled.
    PxGeneralWidget fresh;
    fresh.preferences.hasSimilar = hasSimilar;
    fresh.preferences.isAddFeatures = features;
    fresh.preferences.isImageSize = aspect;
    fresh.preferences.selectedSimilar = selected;
    show(fresh);
    QCOMPARE(disabledControls(&fresh), disabled);
}

void tst_PxGeneralWidget::clicksGovernTheirControls()
{
    PxGeneralWidget page;
    // Only these two flags are set. The test relies on the defaults for the rest: hasSimilar and
    // isImageSize must start as true, or the first comparison and the first click would give other
    // results.
    page.preferences.isAddFeatures = false;
    page.preferences.selectedSimilar = false;
    show(page);
    const QStringList rules(std::begin(ruleButtons), std::end(ruleButtons));
    // Appending works here because hsFeatures comes after all five rule buttons in dependents.
    QCOMPARE(disabledControls(&page), rules + QStringList { "hsFeatures" });

    auto *enable = find<QCheckBox>(&page, "chkEnableSimilar");
    clickIndicator(enable);
    QVERIFY(!page.preferences.hasSimilar);
    QCOMPARE(disabledControls(&page), QStringList(std::begin(dependents), std::end(dependents)));
    // The labels stay as they are.
    QVERIFY(find<QLabel>(&page, "lblSimilarity")->isEnabled());

    // On again, everything below is enabled, whatever its own check box says.
    clickIndicator(enable);
    QVERIFY(page.preferences.hasSimilar);
    QCOMPARE(disabledControls(&page), QStringList());

    // The box is still unchecked while its slider is enabled, a state left by switching the
    // function on again. The first click checks the box and the slider stays enabled; the second
    // unchecks it and only then is the slider disabled.
    clickIndicator(find<QCheckBox>(&page, "chkFeatures"));
    QVERIFY(page.preferences.isAddFeatures);
    QVERIFY(find<QSlider>(&page, "hsFeatures")->isEnabled());
    clickIndicator(find<QCheckBox>(&page, "chkFeatures"));
    QCOMPARE(disabledControls(&page), QStringList { "hsFeatures" });

    // This box starts checked, so one click switches it off. hsFeatures is still disabled from the
    // step before and follows spinImageWH in the list.
    clickIndicator(find<QCheckBox>(&page, "chkImageWH"));
    QVERIFY(!page.preferences.isImageSize);
    QCOMPARE(disabledControls(&page), QStringList({ "spinImageWH", "hsFeatures" }));

    // Stored as false at the start, so it takes two clicks to see the change to off: the first
    // stores true, the second false and disables the five buttons. The disabled controls of the
    // earlier steps add up, which gives seven names.
    clickIndicator(find<QCheckBox>(&page, "chkSelectedSimilar"));
    QVERIFY(page.preferences.selectedSimilar);
    clickIndicator(find<QCheckBox>(&page, "chkSelectedSimilar"));
    QVERIFY(!page.preferences.selectedSimilar);
    QCOMPARE(disabledControls(&page),
        QStringList({ "rbFollowDuplicateRules", "rbHighResolution", "rbLowResolution", "rbHighQuality", "rbLowQuality",
            "spinImageWH", "hsFeatures" }));
}

void tst_PxGeneralWidget::controlsWriteBack()
{
    PxGeneralWidget page;
    // The rule buttons are disabled without this flag and would ignore the clicks further down.
    page.preferences.selectedSimilar = true;
    page.preferences.scanPriority = PxGenernalPreferences::scanSpeed;
    show(page);

    auto *similarity = find<QSlider>(&page, "hsSimilarity");
    // The similarity is not set in this test, so 65 is the default value plus one page step of the
    // slider. A change to either one moves this number.
    QTest::keyClick(similarity, Qt::Key_PageUp);
    QCOMPARE(page.preferences.SimilarityValue, 65.0f);
    QCOMPARE(find<QLabel>(&page, "lblSimilarity")->text(), QString("65%"));
    auto *features = find<QSlider>(&page, "hsFeatures");
    // The End key takes a slider to its maximum, so this also fixes 60 as the upper end of the
    // range.
    QTest::keyClick(features, Qt::Key_End);
    QCOMPARE(page.preferences.FeaturesValue, 60.0f);
    QCOMPARE(find<QLabel>(&page, "lblSimilarity_2")->text(), QString("60%"));
    typeInto(find<QSpinBox>(&page, "spinImageWH"), "7");
    QCOMPARE(page.preferences.imageMinSize, 7);
    clickIndicator(find<QCheckBox>(&page, "chkImageType"));
    QVERIFY(!page.preferences.isImageType);

    // Each entry names a different button from the one before it, so each later click changes the
    // choice. The last one leaves rbFollowDuplicateRules checked, and the check after both loops
    // depends on that.
    const QList<QPair<const char *, int>> rules { { "rbHighResolution", 4 }, { "rbLowResolution", 5 },
        { "rbHighQuality", 6 }, { "rbLowQuality", 7 }, { "rbFollowDuplicateRules", 2 } };
    for (const auto &rule : rules) {
        clickIndicator(find<QRadioButton>(&page, rule.first));
        QCOMPARE(int(page.preferences.selectionHint), rule.second);
    }
    // These clicks come after the rule buttons were used. If all eight buttons shared one group,
    // the first click here would uncheck rbFollowDuplicateRules.
    const QList<QPair<const char *, int>> algorithms { { "rbPhash", 2 }, { "rbHistogram", 1 }, { "rbSmart", 0 } };
    for (const auto &algorithm : algorithms) {
        clickIndicator(find<QRadioButton>(&page, algorithm.first));
        QCOMPARE(int(page.preferences.algorithmHint), algorithm.second);
    }
    // The five rule buttons are one group, the three algorithms another.
    QVERIFY(find<QRadioButton>(&page, "rbFollowDuplicateRules")->isChecked());
    QVERIFY(find<QRadioButton>(&page, "rbSmart")->isChecked());
    // No control for the scan priority: it keeps its stored value.
    QCOMPARE(page.preferences.scanPriority, PxGenernalPreferences::scanSpeed);
}

// Widgets need a QApplication, which this macro creates. The moc file is included below because
// the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(tst_PxGeneralWidget)
#include "tst_PxGeneralWidget.moc"
