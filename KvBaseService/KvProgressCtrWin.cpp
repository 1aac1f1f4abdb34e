/*
 * Shows the progress of an update check or download in one window kept in ProgressHolder. Callers
 * get it from Shared, set it up and call Show; closing or Cancel then takes it out of the holder.
 * m_shown ties these together: closeEvent gives up the holder only while it is set, so Cancel
 * clears it before closing and leaves the holder itself at the end.
 */
#include "KvProgressCtrWin.h"

#include "KvBaseServiceGlobals.h"
#include "KvWindowHolder.h"

#include <Mirtavel/IKvLocalizationMgr.h>

#include <QCloseEvent>
#include <QGuiApplication>

using namespace Mirtavel;

KvProgressCtrWin::KvProgressCtrWin()
{
    m_ui.setupUi(this);
    m_ui.iconLabel->setPixmap(QGuiApplication::windowIcon().pixmap(100, 100));
    // No close, minimize or maximize button: a download ends through Cancel.
    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The listener captures this and is registered under the same pointer, so the destructor must
    // remove it or a later language change would call into a destroyed window.
    IKvLocalizationMgr::SharedLocalizationMgr()->AddListener(
        [this](KvLanguageCode, void *) { m_ui.cancelBtn->setText(QObject::tr("Cancel")); }, this);
}

KvProgressCtrWin::~KvProgressCtrWin()
{
    IKvLocalizationMgr::SharedLocalizationMgr()->RemoveListener(this);
    m_cancelCallback = nullptr;
}

std::shared_ptr<KvProgressCtr> KvProgressCtrWin::Shared()
{
    std::shared_ptr<KvProgressCtrWin> &holder = KvBaseServiceGlobals::ProgressHolder();
    if (!holder)
        holder = KvMakeWindow<KvProgressCtrWin>();
    return holder;
}

void KvProgressCtrWin::Show()
{
    m_shown = true;
    // A window shown again may still hold the value of its last run.
    m_ui.progressBar->setValue(0);
    show();
    m_ui.cancelBtn->setText(QObject::tr("Cancel"));
}

void KvProgressCtrWin::Close()
{
    close();
}

void KvProgressCtrWin::SetWindowTitle(const std::string &title)
{
    setWindowTitle(QString::fromStdString(title));
}

void KvProgressCtrWin::SetText(const std::string &text)
{
    m_ui.title->setText(QString::fromStdString(text));
}

void KvProgressCtrWin::SetCancelHidden(bool hidden)
{
    m_ui.cancelBtn->setHidden(hidden);
}

void KvProgressCtrWin::SetDeterminate(bool determinate)
{
    m_ui.progressBar->setTextVisible(determinate);
    // A range of 0 to 0 makes Qt show the busy indicator; with 0 to 100, SetValue's percentage
    // fits as it is.
    m_ui.progressBar->setRange(0, determinate ? 100 : 0);
    if (!determinate)
        ReservedA(true);
}

bool KvProgressCtrWin::IsCancelHidden()
{
    return m_ui.cancelBtn->isHidden();
}

void KvProgressCtrWin::SetValue(int percent)
{
    m_ui.progressBar->setValue(percent);
}

void KvProgressCtrWin::SetCancelCallback(std::function<void()> callback)
{
    m_cancelCallback = std::move(callback);
}

bool KvProgressCtrWin::IsVisible()
{
    return isVisible();
}

void KvProgressCtrWin::closeEvent(QCloseEvent *event)
{
    // A window that was never shown stays: the flow closes it blindly when a check ends.
    if (m_shown)
        KvLeaveHolder(KvBaseServiceGlobals::ProgressHolder(), this);
    event->accept();
}

void KvProgressCtrWin::on_cancelBtn_clicked()
{
    m_shown = false; // so closing keeps it in the holder until the callback has run
    close();
    // A copy, so the running function stays alive if it sets another one through
    // SetCancelCallback.
    const std::function<void()> callback = m_cancelCallback;
    if (callback)
        callback();
    KvLeaveHolder(KvBaseServiceGlobals::ProgressHolder(), this);
}
