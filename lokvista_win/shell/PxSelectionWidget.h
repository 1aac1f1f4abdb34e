#pragma once

#include "settings/PxPreferences.h"

#include <QWidget>

#include <memory>

namespace Ui
{
class Selection;
}

class QTableWidgetItem;

// The settings window's "Duplicate files" tab: scan method, the selection rule, the priority folders and
// duplicate folders. It edits a working copy only; the settings window copies that into the preferences
// singleton on OK or Default. GUI thread only.
class PxSelectionWidget : public QWidget
{
    Q_OBJECT

public:
    PxSelectionWidget();
    ~PxSelectionWidget() override;

    // Every control from the working copy.
    void refresh();
    // Rebuilds the table from the priority folders, lowest priority first.
    void fillPriorityTable();
    // For a window shorter than designed: the table gives up height, so the controls below it stay in sight.
    void fitShortWindow();

private:
    int fourRowsHeight() const;
    void fitTallFont();

    // Set while the table is filled or a refused cell is put back, so neither is taken for an edit.
    bool m_loading = false;
    // The table keeps its short height through every retranslation.
    bool m_shortWindow = false;
    std::unique_ptr<Ui::Selection> ui;

public:
    PxSelectionPreferences preferences;

public slots:
    void on_duplicateHint_valueChanged(bool value);
    void on_btnAddPrior_clicked();
    void on_btnRemovePrior_clicked();
    void on_tableWidget_itemSelectionChanged();
    void on_tableWidget_itemChanged(QTableWidgetItem *item);
    void retranslate();
    void on_chkScanDupDir_stateChanged(int state);

private slots:
    void on_rbFileContent_toggled(bool checked);
    void on_rbAllFileContent_toggled(bool checked);
    void on_rbFileName_toggled(bool checked);

private:
    void showError(const QString &text);
    void putBackPriority(QTableWidgetItem *item, const QString &folder);
};
