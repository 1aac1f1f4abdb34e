#include "KvMessageBoxWinCtr.h"

#include "KvBaseServiceGlobals.h"
#include "KvWindowHolder.h"

#include <QApplication>

using namespace Mirtavel;

namespace
{
// No close, minimize or maximize button: the box ends through its buttons.
constexpr Qt::WindowFlags titleOnly = Qt::CustomizeWindowHint | Qt::WindowTitleHint;
} // namespace

KvMessageBoxWinCtr::KvMessageBoxWinCtr()
{
    m_ui.setupUi(this);
    if (QCoreApplication::instance())
        m_ui.labelIcon->setPixmap(QGuiApplication::windowIcon().pixmap(100, 100));
    setWindowFlags(titleOnly);
}

void KvMessageBoxWinCtr::ShowMessageBox(std::string title, std::string heading, std::string text,
    std::function<void(int)> callback, const std::string &button1, const std::string &button2)
{
    std::shared_ptr<KvMessageBoxWinCtr> &holder = KvBaseServiceGlobals::MessageBoxHolder();
    if (!holder)
        holder = KvMakeWindow<KvMessageBoxWinCtr>();
    const std::shared_ptr<KvMessageBoxWinCtr> box = holder;
    Ui::KvMessageBoxWinCtrClass &ui = box->m_ui;

    box->setWindowTitle(QString::fromStdString(title));
    if (heading.empty()) {
        ui.labelTitle->hide();
        box->setFixedSize(450, 110);
    } else {
        ui.labelTitle->setText(QString::fromStdString(heading));
        ui.labelTitle->show();
        box->setFixedSize(470, 135);
    }
    ui.labelContent->setText(QString::fromStdString(text));
    ui.btn1->setText(button1.empty() ? QObject::tr("OK") : QString::fromStdString(button1));
    ui.btn1->show();
    ui.btn2->setText(QString::fromStdString(button2));
    ui.btn2->setVisible(!button2.empty());
    box->m_callback = std::move(callback);
    box->show();
    box->raise();
    box->activateWindow();
}

void KvMessageBoxWinCtr::on_btn1_clicked()
{
    Answer(0);
}

void KvMessageBoxWinCtr::on_btn2_clicked()
{
    Answer(1);
}

void KvMessageBoxWinCtr::Answer(int button)
{
    close();
    // The box leaves its holder before the callback runs, so a box the callback shows (Retry's next failed
    // check) is a new one that stays on screen.
    std::function<void(int)> callback = std::move(m_callback);
    m_callback = nullptr;
    KvLeaveHolder(KvBaseServiceGlobals::MessageBoxHolder(), this);
    if (callback)
        callback(button);
}
