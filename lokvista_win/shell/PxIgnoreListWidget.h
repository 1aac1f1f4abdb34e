#pragma once

#include "settings/PxPreferences.h"

#include <QButtonGroup>
#include <QWidget>

#include <memory>

namespace Ui
{
class IgnoreList;
}

// The settings window's "General" tab: removal method, size limits, ignore list, extension filter and
// hidden files. It edits a working copy only; the settings window copies that into the preferences
// singleton on OK or Default. GUI thread only.
class PxIgnoreListWidget : public QWidget
{
    Q_OBJECT

public:
    PxIgnoreListWidget();
    ~PxIgnoreListWidget() override;

    // Every control from the working copy; the size limits reach the copy only through checkMinMaxValue.
    void refresh();

private:
    std::unique_ptr<Ui::IgnoreList> ui;

public:
    PxIgnoreListPreferences preferences;

private:
    // Makes the two extension modes exclusive without joining the removal-method buttons.
    QButtonGroup m_extensionModes;

public slots:
    void on_lwIgnoreList_itemSelectionChanged();
    void on_btnAddIgnore_clicked();
    void on_btn_addFiles_clicked();
    void on_btnRemoveIgnore_clicked();
    void on_linEditOnly_textChanged();
    void on_linEditIgnore_textChanged();
    void on_chkIgnoreSystemHidden_stateChanged(int state);
    // Refuses sizes out of order and "Move to Folder" without a folder with an error box; otherwise
    // writes both size limits into the working copy.
    bool checkMinMaxValue();
    void retranslate();

private slots:
    void on_btnClear_clicked();
    void on_btn_selectPath_clicked();
    void on_btn_openFolder_clicked();
    void on_rbMoveToTrash_toggled(bool checked);
    void on_rbRemovePermanently_toggled(bool checked);
    void on_rbMoveToFolder_toggled(bool checked);
    void on_radBtnOnly_toggled(bool checked);
    void on_radBtnUgnore_toggled(bool checked);

private:
    // Splits an extension field's text at commas into its list: empty parts dropped, spaces removed,
    // case and repeats kept, no dot added.
    static QStringList parseExtensions(const QString &text);
    void showError(const char *text);
};
