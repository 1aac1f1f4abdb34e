#pragma once

// What the main window's tests share: a keep-awake that never reaches a bus, a scripted answerer for the
// modal boxes and dialogs the window opens, access to the form's widgets, and a clean controller and store.
#include "IKeepAwake.h"
#include "MainWindow.h"
#include "ResultForm.h"
#include "SharedHelpers.h"
#include "control/TControlUI.h"
#include "store/TFileData.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

namespace mainwindowfixtures
{
class QuietKeepAwake final : public IKeepAwake
{
public:
    int requests = 0;
    void request(const QString &, const QString &, const std::function<void(const Result &)> &done) override
    {
        ++requests;
        done(Result { true, true, {} });
    }
};

template <typename T> T *child(const MainWindow &window, const char *name)
{
    T *widget = window.findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("the form has no %s", name);
    return widget;
}

// Answers each modal box or dialog as it opens, with the next step of the script; with no step left it
// rejects what opens. Records what it saw: a box's text, a dialog's title.
class ModalScript : public QObject
{
public:
    using Step = std::function<void(QWidget *)>;

    explicit ModalScript(QList<Step> steps = {})
        : m_steps(std::move(steps))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(5);
    }

    QStringList seen;
    // Runs when a modal opens, before its step; lets a test look at the window at that moment.
    std::function<void()> onOpen;

    static Step press(QMessageBox::StandardButton button)
    {
        return [button](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (box && box->button(button))
                box->button(button)->click();
            else
                w->close();
        };
    }
    static Step saveAs(const QString &path)
    {
        return [path](QWidget *w) {
            if (auto *dialog = qobject_cast<QFileDialog *>(w)) {
                dialog->selectFile(path);
                static_cast<QDialog *>(dialog)->accept();
            } else {
                w->close();
            }
        };
    }
    // Saves as the path, then removes its folder before the program gets to write there.
    static Step saveIntoVanishingFolder(const QString &path)
    {
        return [path](QWidget *w) {
            saveAs(path)(w);
            QDir(QFileInfo(path).absolutePath()).removeRecursively();
        };
    }
    static Step cancel()
    {
        return [](QWidget *w) {
            if (auto *dialog = qobject_cast<QDialog *>(w))
                dialog->reject();
            else
                w->close();
        };
    }

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            seen << box->text();
        else
            seen << modal->windowTitle();
        if (onOpen)
            onOpen();
        const Step step = m_steps.isEmpty() ? cancel() : m_steps.takeFirst();
        step(modal);
    }

    QList<Step> m_steps;
    QTimer m_timer;
};

// Two copies of one file, folder/name and folder/copy/name, put in the store as one group of a scan.
// Returns the group's key.
inline QString addDuplicateGroup(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString first = folder + "/" + name;
    const QString copy = folder + "/copy/" + name;
    QDir().mkpath(folder + "/copy");
    for (const QString &path : { first, copy }) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
    }
    const QString key = md5HexUpper(first);
    TFileData::instance()->addFileGroup(key, { first, copy });
    return key;
}

// Between tests: nothing running, nothing in the store, no project.
inline void resetProgram()
{
    TControlUI *controller = TControlUI::instance();
    controller->stop();
    controller->openSaveThread.join();
    QCoreApplication::processEvents();
    TFileData::instance()->clear();
    controller->projectPath.clear();
}

// The results window the main window opened, when one is shown.
inline ResultForm *shownResults()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *form = qobject_cast<ResultForm *>(top);
        if (form && form->isVisible())
            return form;
    }
    return nullptr;
}

// The window shown with one folder added, scanned from the Scan button to the scan's end; false when the scan did
// not end within a minute.
inline bool scanFolder(MainWindow &window, const QString &folder)
{
    window.show();
    window.addFolder(folder);
    QSignalSpy done(TControlUI::instance(), &TControlUI::onAllComplate);
    QTest::mouseClick(child<QPushButton>(window, "btn_scan"), Qt::LeftButton);
    return done.wait(60000);
}
} // namespace mainwindowfixtures
