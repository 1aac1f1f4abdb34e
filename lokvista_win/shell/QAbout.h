#pragma once

#include <QDialog>

namespace Ui
{
class QAbout;
}

// The about box: icon, name, version, rights notice and a link to the product page. Made with new for
// each showing and run modally; it deletes itself when closed.
class QAbout : public QDialog
{
    Q_OBJECT

public:
    explicit QAbout(QWidget *parent);
    ~QAbout() override;

private slots:
    void on_pushButton_clicked();

private:
    Ui::QAbout *ui;
};
