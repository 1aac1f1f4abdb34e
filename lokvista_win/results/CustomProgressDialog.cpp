#include "CustomProgressDialog.h"

#include "removal/RemovalLock.h"

#include <QCloseEvent>
#include <QDebug>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

CustomProgressDialog::CustomProgressDialog(QWidget *parent)
    : QProgressDialog(parent)
{
    setLabelText(tr("Deleting, please wait..."));
    setAutoClose(false);
    setCancelButton(nullptr);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setMinimumSize(372, 95);
    setModal(true);
    setValue(0);

    auto *bar = findChild<QProgressBar *>();
    bar->setAlignment(Qt::AlignCenter);
    bar->setFixedWidth(350);
    auto *label = findChild<QLabel *>();
    // What holds the removal lock can take a sentence or two: they wrap within the bar's width, from its left edge.
    label->setWordWrap(true);
    label->setFixedWidth(350);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setFixedWidth(80);
    connect(cancelButton, &QPushButton::clicked, this, &CustomProgressDialog::onCancelClicked);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label, 0, Qt::AlignLeft);
    layout->addWidget(bar, 0, Qt::AlignHCenter);
    layout->addWidget(cancelButton, 0, Qt::AlignRight);

    dotTimer = new QTimer(this);
    dotTimer->setObjectName(QStringLiteral("dotTimer"));
    connect(dotTimer, &QTimer::timeout, this, &CustomProgressDialog::updateLabel);

    // QProgressDialog answers its own canceled() by hiding itself; here that would end the modal block
    // while files are still being removed, so the signal only asks the worker to stop.
    disconnect(this, SIGNAL(canceled()), this, SLOT(cancel()));
    connect(this, &QProgressDialog::canceled, this, &CustomProgressDialog::onCancel);
}

CustomProgressDialog::~CustomProgressDialog()
{
    dotTimer->stop();
    delete dotTimer;
}

void CustomProgressDialog::onCancelClicked()
{
    qDebug("onCancelClicked");
    if (cancelling) {
        qDebug("close...");
        return;
    }
    cancelling = true;
    cancelButton->setEnabled(false);
    dotTimer->start(1000);
    emit customCancelClicked();
}

void CustomProgressDialog::onCancel()
{
    onCancelClicked();
}

void CustomProgressDialog::updateLabel()
{
    static const char *const dots[] = { ".", "..", "...", "....", "....." };
    const QString tail = QLatin1String(dotCount >= 1 && dotCount <= 5 ? dots[dotCount - 1] : ".");
    setLabelText(QStringLiteral("%1%2").arg(tr("Canceling, please wait"), tail));
    if (++dotCount > 5)
        dotCount = 1;
}

void CustomProgressDialog::setWaiting(bool waiting)
{
    if (cancelling)
        return;
    setLabelText(waiting ? tr("Waiting for another removal to finish...") : tr("Deleting, please wait..."));
    if (waiting)
        show();
}

void CustomProgressDialog::setLockHolder(const LockHolder &holder)
{
    if (cancelling)
        return;
    const QString name = RemovalLock::displayName();
    const QString uid = QString::number(holder.uid);
    const bool ownerKnown = holder.uid >= 0;
    QString text;
    switch (holder.kind) {
    case LockHolder::Kind::Answers:
        text = holder.pid > 0 ? tr("Waiting for the removal of user id %1 (process %2) to finish...")
                                    .arg(uid, QString::number(holder.pid))
                              : tr("Waiting for the removal of user id %1 to finish...").arg(uid);
        break;
    case LockHolder::Kind::Silent:
        text = tr("The removal lock %1 is held by a program of user id %2 that does not answer as a removal of this "
                  "program does. Waiting for it to let go...")
                   .arg(name, uid);
        break;
    case LockHolder::Kind::NotListening:
        text = ownerKnown
            ? tr("The removal lock %1 is held by a socket of user id %2 that does not listen: it is not a "
                 "removal of this program. Waiting for it to let go...")
                  .arg(name, uid)
            : tr("The removal lock %1 is held by a socket that does not listen: it is not a removal of "
                 "this program. Waiting for it to let go...")
                  .arg(name);
        break;
    case LockHolder::Kind::QueueFull:
        text = ownerKnown ? tr("The removal lock %1 is held by a socket of user id %2 whose queue is full: it is not "
                               "a removal of this program. Waiting for it to let go...")
                                .arg(name, uid)
                          : tr("The removal lock %1 is held by a socket whose queue is full: it is not a removal of "
                               "this program. Waiting for it to let go...")
                                .arg(name);
        break;
    case LockHolder::Kind::Unknown:
        text = tr("Waiting for another removal to finish...");
        break;
    }
    setLabelText(text);
}

void CustomProgressDialog::reject()
{
    onCancelClicked();
}

void CustomProgressDialog::closeEvent(QCloseEvent *event)
{
    if (event->spontaneous()) {
        qDebug("Closed by user");
        onCancelClicked();
        event->ignore();
    } else {
        qDebug("Closed for other reason");
        event->accept();
    }
}

// QProgressDialog grows to its size hint as its label changes, but counts no button of its own: the layout's hint
// counts the Cancel button below a label of more than one line too.
QSize CustomProgressDialog::sizeHint() const
{
    return layout() ? layout()->sizeHint().expandedTo(minimumSize()) : QProgressDialog::sizeHint();
}

// QProgressDialog places its label and bar its own way on every resize, after the layout did; until the next
// progress value asks the layout again (never, while the worker waits), the Cancel button of this dialog would
// stand beside the bar. The layout places them again.
void CustomProgressDialog::resizeEvent(QResizeEvent *event)
{
    QProgressDialog::resizeEvent(event);
    if (QLayout *own = layout()) {
        own->invalidate(); // it would take the same rectangle for a layout already made
        own->setGeometry(rect());
    }
}
