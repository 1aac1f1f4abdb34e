#pragma once

#include "KvUpdateInfoWndCtr.h"

#include "ui_KvUpdateInfoWndCtrWin.h"

#include <QDialog>

#include <functional>
#include <memory>

// The window that offers a new version, behind KvUpdateInfoWndCtr. It leaves its holder whenever it closes;
// its texts follow the language of the localization manager.
class KvUpdateInfoWndCtrWin : public QDialog, public Mirtavel::KvUpdateInfoWndCtr
{
    Q_OBJECT

public:
    KvUpdateInfoWndCtrWin();
    ~KvUpdateInfoWndCtrWin() override;

    void ShowUpdateInfo(std::shared_ptr<const Mirtavel::IKvBuildVersion> version,
        std::function<void(Mirtavel::KvInfoWindowCompleteCode)> callback) override;
    // The title, the heading (in Japanese the name comes first and "A new version of" has no place), the
    // versions and the button texts in the current language.
    void UpdateTexts();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Escape closes like the title bar does: no answer.
    void reject() override { close(); }

private slots:
    void on_pushButtonSkip_clicked();
    void on_pushButtonCancel_clicked();
    void on_pushButtonInstall_clicked();

private:
    void Answer(Mirtavel::KvInfoWindowCompleteCode code);

    Ui::KvUpdateInfoWndCtrWinClass m_ui;
    std::function<void(Mirtavel::KvInfoWindowCompleteCode)> m_callback;
    std::shared_ptr<const Mirtavel::IKvBuildVersion> m_version;
};
