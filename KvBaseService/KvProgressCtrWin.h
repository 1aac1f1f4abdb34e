#pragma once

#include "KvProgressCtr.h"

#include "ui_KvProgressCtrWin.h"

#include <QDialog>

#include <functional>
#include <memory>

// The progress window behind KvProgressCtr. One at a time: Shared() makes it on first use, and it leaves its
// holder when it is closed after Show() or cancelled, so the next Shared() builds a new one.
class KvProgressCtrWin : public QDialog, public Mirtavel::KvProgressCtr
{
    Q_OBJECT

public:
    KvProgressCtrWin();
    ~KvProgressCtrWin() override;

    static std::shared_ptr<Mirtavel::KvProgressCtr> Shared();

    void Show() override;
    void Close() override;
    void SetWindowTitle(const std::string &title) override;
    void SetText(const std::string &text) override;
    void SetCancelHidden(bool hidden) override;
    void ReservedA(bool) override { }
    void ReservedB() override { }
    void SetDeterminate(bool determinate) override;
    bool IsCancelHidden() override;
    void SetValue(int percent) override;
    void SetCancelCallback(std::function<void()> callback) override;
    bool IsVisible() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    // Escape would hide the window behind the flow's back: it has no close button either.
    void reject() override { }

private slots:
    void on_cancelBtn_clicked();

private:
    Ui::KvProgressCtrWinClass m_ui;
    std::function<void()> m_cancelCallback;
    bool m_shown = false;
};
