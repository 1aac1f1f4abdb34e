#pragma once

#include "ui_KvMessageBoxWinCtr.h"

#include <QWidget>

#include <functional>
#include <string>

// The update flow's message box: a title, an optional heading, a text and one or two buttons. One box at a
// time: a second call while it is open reuses it. GUI thread only; texts are UTF-8.
class KvMessageBoxWinCtr : public QWidget
{
    Q_OBJECT

public:
    KvMessageBoxWinCtr();

    // Shows the box and returns at once. An empty heading hides the heading line, an empty button1 reads
    // "OK", an empty button2 hides the second button. The callback, which replaces any earlier one unanswered,
    // later gets 0 for the first button and 1 for the second; it may show a new box, which stays.
    static void ShowMessageBox(std::string title, std::string heading, std::string text,
        std::function<void(int)> callback, const std::string &button1, const std::string &button2);

private slots:
    void on_btn1_clicked();
    void on_btn2_clicked();

private:
    void Answer(int button);

    Ui::KvMessageBoxWinCtrClass m_ui;
    std::function<void(int)> m_callback;
};
