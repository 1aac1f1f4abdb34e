#include "PxPreferencesDialog.h"

#include "ui_PxPreferencesDialog.h"

#include "LayoutRefresh.h"
#include "WindowPlacement.h"
#include "control/TControlUI.h"
#include "settings/PxPreferences.h"

#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace
{
// Screens shorter than this get narrow tab margins and a window that fits.
constexpr int smallScreenHeight = 600;
// The form's width, chosen for its own font.
constexpr int designedWidth = 560;

QHBoxLayout *holdPage(QWidget *tab, QWidget *page, QScrollArea *area)
{
    auto *layout = new QHBoxLayout(tab);
    layout->setContentsMargins(14, 10, 14, 6);
    if (!area) {
        layout->addWidget(page);
        return layout;
    }
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // The window is as wide as the widest page: only the height can run short.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(page);
    layout->addWidget(area);
    return layout;
}
} // namespace

PxPreferencesDialog::PxPreferencesDialog()
    : QWidget(nullptr)
    , ui(new Ui::Perferences)
{
    ui->setupUi(this);
    setWindowTitle(tr("Settings"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    ui->tabPreference->setTabText(0, tr("General"));
    ui->tabPreference->setTabText(1, tr("Duplicate files"));
    ui->tabPreference->setTabText(2, tr("Similar images"));
    ui->tabPreference->setCurrentIndex(0);

    // Decided once: the window is made at start-up and lives as long as the program. On a short screen a
    // page may still be taller than its tab (a tall font, a long translation): it scrolls there.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int available = screen ? screen->availableGeometry().height() : smallScreenHeight;
    const bool shortScreen = available < smallScreenHeight;
    if (shortScreen) {
        m_pageAreas = { new QScrollArea(ui->tabGeneral), new QScrollArea(ui->tabIgnoreList),
            new QScrollArea(ui->tabSelection) };
    }
    QHBoxLayout *tabLayouts[] = {
        holdPage(ui->tabGeneral, &m_generalPage, shortScreen ? m_pageAreas[0] : nullptr),
        holdPage(ui->tabIgnoreList, &m_duplicatesPage, shortScreen ? m_pageAreas[1] : nullptr),
        holdPage(ui->tabSelection, &m_similarPage, shortScreen ? m_pageAreas[2] : nullptr),
    };

    connect(this, &PxPreferencesDialog::retranslateSignal, &m_generalPage, &PxIgnoreListWidget::retranslate);
    connect(this, &PxPreferencesDialog::retranslateSignal, &m_duplicatesPage, &PxSelectionWidget::retranslate);
    connect(this, &PxPreferencesDialog::retranslateSignal, &m_similarPage, &PxGeneralWidget::retranslate);

    setWindowModality(Qt::ApplicationModal);

    if (shortScreen) {
        for (QHBoxLayout *layout : tabLayouts)
            layout->setContentsMargins(2, 10, 2, 6);
        m_duplicatesPage.fitShortWindow();
        setFixedHeight(available - 10);
    }
    fitContentWidth();
}

PxPreferencesDialog::~PxPreferencesDialog() = default;

void PxPreferencesDialog::loadPreferences(const PxPreferences &source)
{
    m_similarPage.preferences = *source.generalPreferences;
    m_similarPage.refresh();
    m_generalPage.preferences = *source.ignoreListPreferences;
    m_generalPage.refresh();
    m_duplicatesPage.preferences = *source.selectionPreferences;
    m_duplicatesPage.refresh();
}

void PxPreferencesDialog::showCentred()
{
    const QRect area = availableScreenArea();
    if (area.isValid())
        placeWindow(*this,
            QRect(area.x() + (area.width() - width()) / 2 - 5, area.y() + (area.height() - height()) / 2, width(),
                height()));
    showNormal();
}

bool PxPreferencesDialog::refusedWhileScanning()
{
    const TControlUI::ThreadStatus status = TControlUI::instance()->threadStatus;
    if (status != TControlUI::Paused && status != TControlUI::Starting)
        return false;
    QMessageBox::information(this, tr("Note"),
        QCoreApplication::translate(
            "GLanguage", "You cannot change settings of preferences while the scan is in progress."),
        QMessageBox::Ok);
    return true;
}

bool PxPreferencesDialog::storeWorkingCopies()
{
    PxPreferences *preferences = PxPreferences::instance();
    // What is in use now, put back when the file cannot take the new values: a setting the program cannot
    // keep is never used. Never reloaded from the file, which differs from the object between saves.
    const PxGenernalPreferences similar(*preferences->generalPreferences);
    PxIgnoreListPreferences general;
    general = *preferences->ignoreListPreferences;
    PxSelectionPreferences duplicates;
    duplicates = *preferences->selectionPreferences;

    preferences->setSimilarPreferences(m_similarPage.preferences);
    // Keeps the singleton's OpenFolder, SaveFolder and deleteException: they belong to the project
    // dialogs and to deletion, never to this window.
    *preferences->ignoreListPreferences = m_generalPage.preferences;
    *preferences->selectionPreferences = m_duplicatesPage.preferences;
    QString error;
    if (preferences->save(&error))
        return true;

    preferences->setSimilarPreferences(similar);
    *preferences->ignoreListPreferences = general;
    *preferences->selectionPreferences = duplicates;
    // The window stays open with the entries it shows, so the button can be tried again once there is room.
    QMessageBox box(QMessageBox::Warning, tr("Settings not saved"),
        tr("The settings could not be saved to %1: %2. The previous settings are kept.")
            .arg(QDir::toNativeSeparators(preferences->settingsFile), error),
        QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return false;
}

void PxPreferencesDialog::on_btnOK_clicked()
{
    if (refusedWhileScanning())
        return;
    if (!m_generalPage.checkMinMaxValue())
        return;
    if (storeWorkingCopies())
        close();
}

void PxPreferencesDialog::on_btnCancel_clicked()
{
    close();
}

void PxPreferencesDialog::on_btnDefault_clicked()
{
    if (refusedWhileScanning())
        return;

    m_generalPage.preferences.reset();
    m_generalPage.refresh();

    m_similarPage.preferences = PxGenernalPreferences();
    m_similarPage.refresh();

    // The priority folders stay: they are the user's list, not a setting with a default.
    PxSelectionPreferences &duplicates = m_duplicatesPage.preferences;
    duplicates.scanMethod = PxSelectionPreferences::scanContent;
    duplicates.selectDuplicate = PxSelectionPreferences::autoSelect;
    duplicates.scanDupDirectory = false;
    m_duplicatesPage.refresh();

    storeWorkingCopies();
}

void PxPreferencesDialog::retranslate()
{
    ui->retranslateUi(this);
    setWindowTitle(tr("Settings"));
    emit retranslateSignal();
    fitContentWidth();
}

void PxPreferencesDialog::fitContentWidth()
{
    // Where a wider font stands in for the form's own, or a translation runs longer, the options would
    // be cut off at the designed width: the window grows to its content instead, up to its maximum.
    refreshLayouts(this);
    // A scroll area asks for little room of its own: it is given the least width its page takes (a page
    // that may not shrink below its size hint takes that) and room for its bar.
    for (QScrollArea *area : m_pageAreas) {
        const QWidget *page = area->widget();
        const bool shrinks = page->sizePolicy().horizontalPolicy() & QSizePolicy::ShrinkFlag;
        const int least = std::max(page->minimumSizeHint().width(), shrinks ? 0 : page->sizeHint().width());
        area->setMinimumWidth(least + area->verticalScrollBar()->sizeHint().width() + 2 * area->frameWidth());
    }
    if (!m_pageAreas.empty())
        refreshLayouts(this);
    const int needed = std::min(maximumWidth(), std::max(designedWidth, layout()->totalMinimumSize().width()));
    setMinimumWidth(needed);
    if (width() < needed)
        resize(needed, height());
}
