// The filter that keeps Qt's image plug-ins off the terminal: their categories say nothing once it is installed,
// whenever they are made, and every other category keeps what it had.
#include "QuietImagePlugins.h"

#include <QLoggingCategory>
#include <QTest>

class tst_QuietImagePlugins : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { quietImagePlugins(); }

    void categories_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("quiet");
        QTest::newRow("a Qt Gui reader") << QByteArray("qt.gui.imageio.jpeg") << true;
        QTest::newRow("another plug-in") << QByteArray("qt.imageformats.tiff") << true;
        // What it says of a gzip file that is no SVG, when a reader tries every format on it.
        QTest::newRow("the SVG plug-in") << QByteArray("qt.svg") << true;
        QTest::newRow("a name that only starts alike") << QByteArray("qt.svgx") << false;
        QTest::newRow("anything else") << QByteArray("qt.core.plugin") << false;
    }

    void categories()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, quiet);
        const QLoggingCategory category(name.constData());
        QCOMPARE(category.isWarningEnabled(), !quiet);
        QCOMPARE(category.isCriticalEnabled(), !quiet);
    }
};

QTEST_GUILESS_MAIN(tst_QuietImagePlugins)
#include "tst_QuietImagePlugins.moc"
