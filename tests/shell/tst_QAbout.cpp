// The about box: its texts in and out of translation, the product page in the interface language handed
// to the desktop's opener, and its life as a modal box that deletes itself. Runs under xvfb-run: only a
// real window system starts the opener.
#include "QAbout.h"
#include "SettingsTestSupport.h"
#include "SharedConstants.h"

#include <QDate>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTranslator>

using namespace SettingsTest;

namespace
{
// A catalogue that marks every text of the about box's context, standing in for a translation.
class MarkingTranslator : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "QAbout") != 0)
            return QString();
        return QStringLiteral("[de]") + QString::fromUtf8(sourceText);
    }
};
} // namespace

class tst_QAbout : public QObject
{
    Q_OBJECT

private:
    PrivateConfig m_config;
    XdgOpenStub m_opener;

private slots:
    void initTestCase();

    void texts();
    void nameStaysUntranslated();
    void moreInfoOpensTheLocalizedPage_data();
    void moreInfoOpensTheLocalizedPage();
    void modalRunDeletesItself();
};

void tst_QAbout::initTestCase()
{
    QVERIFY(m_config.setUp());
    QVERIFY(m_opener.install());
    // The interface language is read from the program's settings store, which must be this test's own.
    QVERIFY(QSettings(appBrand, appDisplayName).fileName().startsWith(m_config.path("config")));
}

void tst_QAbout::texts()
{
    QWidget owner;
    auto *box = new QAbout(&owner);
    QCOMPARE(find<QLabel>(box, "lab_product")->text(), QString("Quorix Lokvista"));
    QCOMPARE(find<QLabel>(box, "lab_version")->text(), QString("Version 4.0.0"));
    const QString year = QString::number(QDate::currentDate().year());
    QCOMPARE(find<QLabel>(box, "lab_copyright")->text(),
        QString("Copyright \u00a9 %1 Quorix. All rights reserved.").arg(year));
    QCOMPARE(find<QPushButton>(box, "pushButton")->text(), QString("More Info"));
    QCOMPARE(box->windowTitle(), QString("About"));
    QCOMPARE(box->size(), QSize(380, 270));
    QCOMPARE(box->minimumSize(), QSize(380, 270));
    QCOMPARE(box->maximumSize(), QSize(380, 270));
    QVERIFY(box->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(box->windowFlags() & (Qt::WindowType_Mask | Qt::WindowContextHelpButtonHint | Qt::WindowMinMaxButtonsHint),
        Qt::Dialog);
    QVERIFY(box->windowFlags() & Qt::WindowCloseButtonHint);
}

void tst_QAbout::nameStaysUntranslated()
{
    MarkingTranslator german;
    QCoreApplication::installTranslator(&german);
    auto restore = qScopeGuard([&] { QCoreApplication::removeTranslator(&german); });

    QWidget owner;
    auto *box = new QAbout(&owner);
    QCOMPARE(find<QLabel>(box, "lab_product")->text(), QString("Quorix Lokvista"));
    QCOMPARE(find<QLabel>(box, "lab_version")->text(), QString("[de]Version 4.0.0"));
    QVERIFY(find<QLabel>(box, "lab_copyright")->text().startsWith("[de]Copyright"));
    QVERIFY(find<QLabel>(box, "lab_copyright")->text().contains(QString::number(QDate::currentDate().year())));
    QCOMPARE(find<QPushButton>(box, "pushButton")->text(), QString("[de]More Info"));
    QCOMPARE(box->windowTitle(), QString("[de]About"));
}

void tst_QAbout::moreInfoOpensTheLocalizedPage_data()
{
    QTest::addColumn<QVariant>("language");
    QTest::addColumn<QString>("page");

    QTest::newRow("never chosen") << QVariant() << "https://www.quorix.example/lokvista/";
    QTest::newRow("English") << QVariant(1) << "https://www.quorix.example/lokvista/";
    QTest::newRow("French") << QVariant(2) << "https://www.quorix.example/fr/lokvista/";
    QTest::newRow("Japanese") << QVariant(7) << "https://www.quorix.example/jp/lokvista/";
}

void tst_QAbout::moreInfoOpensTheLocalizedPage()
{
    QVERIFY2(XdgOpenStub::hasWindowSystem(), "needs a window system: registered in ctest under xvfb-run");
    QFETCH(QVariant, language);
    QFETCH(QString, page);
    {
        QSettings settings(appBrand, appDisplayName);
        if (language.isValid())
            settings.setValue("Language", language);
        else
            settings.remove("Language");
    }

    QWidget owner;
    auto *box = new QAbout(&owner);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box));
    const qsizetype before = m_opener.calls().size();
    QTest::mouseClick(find<QPushButton>(box, "pushButton"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_opener.calls().size(), before + 1, 20000);
    QCOMPARE(m_opener.calls().last(), XdgOpenStub::call(page));
}

void tst_QAbout::modalRunDeletesItself()
{
    // As the system menu runs it: made with new, run modally, closed by its title bar's button.
    QWidget owner;
    QPointer<QAbout> box = new QAbout(&owner);
    bool wasModal = false;
    QTimer::singleShot(0, box, [&] {
        wasModal = QApplication::activeModalWidget() == box;
        box->close();
    });
    box->exec();
    QVERIFY(wasModal);
    QTRY_VERIFY(box.isNull());
}

QTEST_MAIN(tst_QAbout)
#include "tst_QAbout.moc"
