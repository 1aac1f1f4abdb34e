// The settings window on each of its tabs, on screens just tall enough and one pixel short of it, in the
// languages that run widest (German) and tallest (Japanese), with its refusals (sizes out of order, a scan
// in progress) and the about box in English and Japanese.
// Every state fills the preferences singleton with fixture values and deletes it again, so the next
// state starts from its own file.
#include "LanguageGlobals.h"
#include "PxPreferencesDialog.h"
#include "QAbout.h"
#include "SharedHelpers.h"
#include "Tour.h"
#include "TourLanguage.h"
#include "control/TControlUI.h"
#include "settings/PxPreferences.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

namespace
{
enum Tab { GeneralTab = 0, DuplicatesTab = 1, SimilarTab = 2 };

// Settings a user who has worked with the program for a while would have.
void fillPreferences()
{
    PxPreferences *preferences = PxPreferences::instance();
    PxIgnoreListPreferences *common = preferences->ignoreListPreferences;
    common->RemovealMethod = PxIgnoreListPreferences::moveToFolder;
    common->TrashFolder = QStringLiteral("/home/ana/Removed duplicates");
    common->MinFileSize = 4;
    common->MaxFileSize = 20000;
    common->IgnorePathFile = { QStringLiteral("/home/ana/.cache"), QStringLiteral("/home/ana/Projects/build"),
        QStringLiteral("/home/ana/Pictures/Thumbnails"), QStringLiteral("/home/ana/Music/playlist.m3u") };
    common->OnlyFileType = { QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("heic") };
    common->IgnoreFileType = { QStringLiteral("tmp"), QStringLiteral("log") };
    common->ScanFileType = 0;
    PxSelectionPreferences *duplicates = preferences->selectionPreferences;
    duplicates->scanMethod = PxSelectionPreferences::scanContent;
    duplicates->selectDuplicate = PxSelectionPreferences::autoSelect;
    duplicates->mapPriority = { { QStringLiteral("/home/ana/Downloads"), 1 },
        { QStringLiteral("/home/ana/Desktop/old phone"), 2 }, { QStringLiteral("/media/ana/Backup 2019"), 3 } };
    PxGenernalPreferences *similar = preferences->generalPreferences;
    similar->SimilarityValue = 78;
    similar->FeaturesValue = 40;
    similar->selectedSimilar = true;
    similar->selectionHint = PxSelectionPreferences::selectLowResolution;
}

// Deleting the singleton writes its file, which the next instance would read: the file goes with it.
void dropPreferences()
{
    const QString file = PxPreferences::instance()->settingsFile;
    delete PxPreferences::instance();
    QFile::remove(file);
}

// Runs a state with the singleton filled and restores the globals it touched afterwards.
template <class Fn> QImage withPreferences(Fn &&render)
{
    dropPreferences();
    fillPreferences();
    QImage image = render(*PxPreferences::instance());
    TControlUI::instance()->threadStatus = TControlUI::Stoped;
    dropPreferences();
    return image;
}

void openOn(PxPreferencesDialog &dialog, Tab tab)
{
    dialog.loadPreferences(*PxPreferences::instance());
    dialog.findChild<QTabWidget *>(QStringLiteral("tabPreference"))->setCurrentIndex(tab);
    dialog.showCentred();
    Tour::settle();
}

// Clicks a button of the window whose slot runs a message box, grabs the window with the box over it, then
// closes the box. Composed here: the window and the box are both modal, so no stacking rank tells them apart.
QImage grabWithBox(QWidget *window, QAbstractButton *button)
{
    QImage shot;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll.stop();
        Tour::settle();
        shot = window->grab().toImage();
        QPainter painter(&shot);
        painter.drawPixmap(box->geometry().topLeft() - window->geometry().topLeft(), box->grab());
        painter.end();
        box->close();
    });
    poll.start();
    button->click();
    return shot;
}

QImage tab(Tab which)
{
    return withPreferences([which](PxPreferences &) {
        PxPreferencesDialog dialog;
        openOn(dialog, which);
        return Tour::grab(&dialog);
    });
}

const QSize tallEnough(1280, 600);
const QSize oneShort(1280, 599);
} // namespace

// 650 px windows with the designed margins; one pixel less of screen gives 589 px and narrow margins.
TOUR_STATE(
    "settings-general-h600", [](const Tour::Context &) { return tab(GeneralTab); }, false, tallEnough);
TOUR_STATE(
    "settings-duplicates-h600", [](const Tour::Context &) { return tab(DuplicatesTab); }, false, tallEnough);
TOUR_STATE(
    "settings-similar-h600", [](const Tour::Context &) { return tab(SimilarTab); }, false, tallEnough);
TOUR_STATE(
    "settings-general-h599", [](const Tour::Context &) { return tab(GeneralTab); }, false, oneShort);
TOUR_STATE(
    "settings-duplicates-h599", [](const Tour::Context &) { return tab(DuplicatesTab); }, false, oneShort);
TOUR_STATE(
    "settings-similar-h599", [](const Tour::Context &) { return tab(SimilarTab); }, false, oneShort);
// A 1024 x 560 screen: the page that no longer fits scrolls.
TOUR_STATE(
    "settings-similar-h560", [](const Tour::Context &) { return tab(SimilarTab); }, false, QSize(1024, 560));
TOUR_STATE(
    "settings-duplicates-h560", [](const Tour::Context &) { return tab(DuplicatesTab); }, false, QSize(1024, 560));

TOUR_STATE(
    "settings-similar-de",
    [](const Tour::Context &) {
        const Tour::Language german(5);
        return tab(SimilarTab);
    },
    false, tallEnough);
TOUR_STATE(
    "settings-general-de",
    [](const Tour::Context &) {
        const Tour::Language german(5);
        return tab(GeneralTab);
    },
    false, tallEnough);
TOUR_STATE(
    "settings-general-ja",
    [](const Tour::Context &) {
        const Tour::Language japanese(7);
        return tab(GeneralTab);
    },
    false, tallEnough);
// Built in English at start-up, then the language switched while the program runs.
TOUR_STATE(
    "settings-similar-de-switched",
    [](const Tour::Context &) {
        return withPreferences([](PxPreferences &) {
            PxPreferencesDialog dialog;
            const Tour::Language german(5);
            dialog.retranslate();
            openOn(dialog, SimilarTab);
            return Tour::grab(&dialog);
        });
    },
    false, tallEnough);
TOUR_STATE(
    "settings-duplicates-ja",
    [](const Tour::Context &) {
        const Tour::Language japanese(7);
        return tab(DuplicatesTab);
    },
    false, tallEnough);

TOUR_STATE("settings-similar-disabled", [](const Tour::Context &) {
    return withPreferences([](PxPreferences &preferences) {
        preferences.generalPreferences->hasSimilar = false;
        PxPreferencesDialog dialog;
        openOn(dialog, SimilarTab);
        return Tour::grab(&dialog);
    });
});

TOUR_STATE("settings-priority-table", [](const Tour::Context &) {
    return withPreferences([](PxPreferences &preferences) {
        preferences.selectionPreferences->selectDuplicate = PxSelectionPreferences::selectPriority;
        preferences.selectionPreferences->mapPriority.insert(QStringLiteral("/home/ana/Pictures/Imported"), 4);
        PxPreferencesDialog dialog;
        openOn(dialog, DuplicatesTab);
        dialog.findChild<QTableWidget *>(QStringLiteral("tableWidget"))->selectRow(1);
        return Tour::grab(&dialog);
    });
});

TOUR_STATE("settings-sizes-error", [](const Tour::Context &) {
    return withPreferences([](PxPreferences &) {
        PxPreferencesDialog dialog;
        openOn(dialog, GeneralTab);
        dialog.findChild<QSpinBox *>(QStringLiteral("sbMinimumFileSize"))->setValue(4096);
        dialog.findChild<QSpinBox *>(QStringLiteral("sbMaximumFileSize"))->setValue(2);
        return grabWithBox(&dialog, dialog.findChild<QPushButton *>(QStringLiteral("btnOK")));
    });
});

TOUR_STATE("settings-scan-guard", [](const Tour::Context &) {
    return withPreferences([](PxPreferences &) {
        PxPreferencesDialog dialog;
        openOn(dialog, SimilarTab);
        TControlUI::instance()->threadStatus = TControlUI::Starting;
        return grabWithBox(&dialog, dialog.findChild<QPushButton *>(QStringLiteral("btnOK")));
    });
});

TOUR_STATE("about-en", [](const Tour::Context &) {
    auto *box = new QAbout(nullptr);
    const QImage image = Tour::grab(box);
    delete box;
    return image;
});

// Japanese as the program switches to it: both catalogues loaded into the installed translators.
TOUR_STATE("about-ja", [](const Tour::Context &) {
    QCoreApplication::installTranslator(&translatorQt);
    QCoreApplication::installTranslator(&translatorApp);
    switchLanguage(7);
    auto *box = new QAbout(nullptr);
    const QImage image = Tour::grab(box);
    delete box;
    switchLanguage(1);
    QCoreApplication::removeTranslator(&translatorApp);
    QCoreApplication::removeTranslator(&translatorQt);
    return image;
});
