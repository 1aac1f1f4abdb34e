#pragma once

#include "PxGeneralWidget.h"
#include "PxIgnoreListWidget.h"
#include "PxSelectionWidget.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace Ui
{
class Perferences;
}

class PxPreferences;
class QScrollArea;

// The settings window: the "General", "Duplicate files" and "Similar images" tabs over working copies
// of the three preference objects, and Default, Cancel and OK. A top-level window of its own,
// application-modal while shown; closing it only hides it. GUI thread only.
//
// Its owner keeps one for the whole run and, before every showing, hands it the preferences:
//     dialog.loadPreferences(*PxPreferences::instance());
//     dialog.showCentred();
// and connects its own language-change signal to retranslate().
class PxPreferencesDialog : public QWidget
{
    Q_OBJECT

public:
    PxPreferencesDialog();
    ~PxPreferencesDialog() override;

    // Overwrites the three working copies from the given preferences and refreshes the pages, so edits
    // abandoned by Cancel never come back. The dialog never reads the singleton by itself.
    void loadPreferences(const PxPreferences &source);
    // Centres the window on the primary screen's available area (a little left of the middle) and shows it.
    void showCentred();

signals:
    void retranslateSignal();

public slots:
    void on_btnOK_clicked();
    void on_btnCancel_clicked();
    void on_btnDefault_clicked();
    void retranslate();

private:
    // A scan that is starting or paused reads the singleton: refuse with a box and say so.
    bool refusedWhileScanning();
    // Similar images, then General, then Duplicate files; then the file. When the file cannot be written,
    // the preferences get back the values they had before, a box says why, and the result is false.
    bool storeWorkingCopies();
    void fitContentWidth();

    std::unique_ptr<Ui::Perferences> ui;
    PxGeneralWidget m_similarPage;
    PxIgnoreListWidget m_generalPage;
    PxSelectionWidget m_duplicatesPage;
    // On a short screen each page sits in a scroll area of its tab (General, Duplicate files, Similar
    // images); empty otherwise.
    std::vector<QScrollArea *> m_pageAreas;
};
