#include "FlatUI.h"

#include "HandOverThread.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

class tst_FlatUI : public QObject
{
    Q_OBJECT

private slots:
    void lineEditSheet();
    void spinBoxWidthInBothRules();
    void sliderHandleMargins();
    void secondCallReplaces();
    void sheetsParse();
    void sliderGrooveFillsToHandle_data();
    void sliderGrooveFillsToHandle();
    void comboBoxShowsArrow();
    void oneInstanceFromManyThreads();
    void deletedInstanceIsRemade();
};

void tst_FlatUI::lineEditSheet()
{
    QLineEdit edit;
    FlatUI::instance()->setLineEditStyle(&edit, 5, 1, "#DCE4EC", "#3498DB");
    QCOMPARE(edit.styleSheet(),
        QStringLiteral("QLineEdit{border-style:none;padding:3px;border-radius:5px;border:1px solid #DCE4EC;"
                       "background-color: rgb(255, 255, 255);color: black;}QLineEdit:focus{border:1px solid "
                       "#3498DB;}"));
}

void tst_FlatUI::spinBoxWidthInBothRules()
{
    // A width unlike the radius shows which placeholder went where.
    QSpinBox spin;
    FlatUI::instance()->setSpinBoxStyle(&spin, 5, 2, "#DCE4EC", "#3498DB");
    const QString sheet = spin.styleSheet();
    QVERIFY(sheet.startsWith(QStringLiteral(
        "QSpinBox { border-style: none; padding: 3px; border-radius: 5px; border: 2px solid #DCE4EC; background: "
        "transparent;}QSpinBox:focus { border: 2px solid #3498DB;}")));
    QVERIFY(sheet.endsWith(QStringLiteral("QSpinBox::down-arrow { width: 12px; height: 12px;}")));
}

void tst_FlatUI::sliderHandleMargins()
{
    QSlider slider;
    FlatUI::instance()->setSliderStyle(&slider, "#d0d0d0", "#3b99fc", "#3b99fc");
    const QString sheet = slider.styleSheet();
    QVERIFY(sheet.contains(
        QStringLiteral("QSlider::handle:horizontal{width:10px;margin-top:-2px;margin-bottom:-2px;border-radius:5px;")));
    QVERIFY(sheet.contains(
        QStringLiteral("QSlider::handle:vertical{height:11px;margin-left:-2px;margin-right:-2px;border-radius:5px;")));
    QCOMPARE(sheet.count(QStringLiteral("stop:0.6 #FFFFFF,stop:0.8 #3b99fc);}")), 2);
}

void tst_FlatUI::secondCallReplaces()
{
    QLineEdit edit;
    QProgressBar bar;
    FlatUI::instance()->setLineEditStyle(&edit, 5, 1, "#111111", "#222222");
    FlatUI::instance()->setProgressBarStyle(&bar, "#111111", "#222222");
    FlatUI::instance()->setLineEditStyle(&edit, 5, 1, "#DCE4EC", "#3498DB");
    FlatUI::instance()->setProgressBarStyle(&bar, "#E8EDF2", "#3b99fc");
    QVERIFY(!edit.styleSheet().contains(QStringLiteral("#111111")));
    QVERIFY(!edit.styleSheet().contains(QStringLiteral("#222222")));
    QCOMPARE(bar.styleSheet(),
        QStringLiteral("QProgressBar{font:10pt;background:#E8EDF2;max-height:15px;border-radius:3px;text-align:center;"
                       "border:none;}QProgressBar:chunk{border-radius:3px;background-color:#3b99fc;}"));
}

void tst_FlatUI::sheetsParse()
{
    // Qt only warns about a sheet it cannot parse, and then ignores all of it.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QWidget host;
    auto *edit = new QLineEdit(&host);
    auto *spin = new QSpinBox(&host);
    auto *box = new QComboBox(&host);
    auto *bar = new QProgressBar(&host);
    auto *across = new QSlider(Qt::Horizontal, &host);
    auto *upright = new QSlider(Qt::Vertical, &host);
    FlatUI *flat = FlatUI::instance();
    flat->setLineEditStyle(edit, 5, 1, "#DCE4EC", "#3498DB");
    flat->setSpinBoxStyle(spin, 5, 1, "#DCE4EC", "#3498DB");
    flat->setComboBoxStyle(box, 5, 1, "#DCE4EC", "#3498DB");
    flat->setProgressBarStyle(bar, "#E8EDF2", "#3b99fc");
    flat->setSliderStyle(across, "#d0d0d0", "#3b99fc", "#3b99fc");
    flat->setSliderStyle(upright, "#d0d0d0", "#3b99fc", "#3b99fc");
    host.grab();
}

void tst_FlatUI::sliderGrooveFillsToHandle_data()
{
    QTest::addColumn<Qt::Orientation>("orientation");

    QTest::newRow("horizontal") << Qt::Horizontal;
    QTest::newRow("vertical") << Qt::Vertical;
}

void tst_FlatUI::sliderGrooveFillsToHandle()
{
    QFETCH(Qt::Orientation, orientation);
    const bool across = orientation == Qt::Horizontal;
    QSlider slider(orientation);
    slider.setRange(0, 100);
    slider.setValue(50);
    slider.resize(across ? QSize(200, 20) : QSize(20, 200));
    FlatUI::instance()->setSliderStyle(&slider, "#d0d0d0", "#3b99fc", "#ff0000");
    const QImage image = slider.grab().toImage();

    // Along the groove's middle line: a point near the minimum and one near the maximum. A vertical
    // slider has its minimum at the bottom.
    auto at = [&](int along) {
        return across ? image.pixelColor(along, image.height() / 2)
                      : image.pixelColor(image.width() / 2, image.height() - 1 - along);
    };
    QCOMPARE(at(20), QColor("#3b99fc"));
    QCOMPARE(at(180), QColor("#d0d0d0"));
}

void tst_FlatUI::comboBoxShowsArrow()
{
    QComboBox box;
    box.addItem(QStringLiteral("Selected"));
    box.resize(120, 30);
    FlatUI::instance()->setComboBoxStyle(&box, 5, 1, "#DCE4EC", "#3498DB");
    const QImage image = box.grab().toImage();
    // The drop-down part is the rightmost 20 pixels on white; the arrow image puts darker ink there.
    int ink = 0;
    for (int x = image.width() - 20; x < image.width() - 2; ++x)
        for (int y = 4; y < image.height() - 4; ++y)
            ink += qGray(image.pixel(x, y)) < 160;
    QVERIFY2(ink >= 10, qPrintable(QString::number(ink)));
}

void tst_FlatUI::oneInstanceFromManyThreads()
{
    FlatUI::deleteInstance();
    constexpr int kThreads = 8;
    std::atomic_bool go { false };
    std::atomic<FlatUI *> seen[kThreads] = {};
    std::vector<std::unique_ptr<HandOverThread>> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back(HandOverThread::create([&, i] {
            while (!go.load())
                QThread::yieldCurrentThread();
            seen[i] = FlatUI::instance();
        }));
        threads.back()->start();
    }
    go = true;
    for (auto &thread : threads)
        QVERIFY(thread->join(60000));

    FlatUI *one = FlatUI::instance();
    for (const auto &pointer : seen)
        QCOMPARE(pointer.load(), one);
    // Made on a worker, it still belongs with the widgets it styles.
    QCOMPARE(one->thread(), qApp->thread());
}

void tst_FlatUI::deletedInstanceIsRemade()
{
    // The results window deletes the instance when it closes; the settings pages may style after that.
    QPointer<FlatUI> first = FlatUI::instance();
    FlatUI::deleteInstance();
    QVERIFY(first.isNull());
    QLineEdit edit;
    FlatUI::instance()->setLineEditStyle(&edit, 5, 1, "#DCE4EC", "#3498DB");
    QVERIFY(!edit.styleSheet().isEmpty());

    // A plain delete leaves no dangling instance either.
    delete FlatUI::instance();
    QPointer<FlatUI> again = FlatUI::instance();
    QVERIFY(!again.isNull());
    FlatUI::instance()->setLineEditStyle(&edit, 5, 1, "#DCE4EC", "#3498DB");
}

QTEST_MAIN(tst_FlatUI)
#include "tst_FlatUI.moc"
