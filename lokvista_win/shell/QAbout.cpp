#include "QAbout.h"

#include "SharedConstants.h"
#include "SharedHelpers.h"
#include "ui_QAbout.h"

#include <QDate>
#include <QDesktopServices>
#include <QUrl>

QAbout::QAbout(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::QAbout)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);

    // The product's name is a name, in every language.
    ui->lab_product->setText(appDisplayName);
    ui->lab_version->setText(tr("Version ") + appVersion);
    ui->lab_copyright->setText(
        tr("Copyright © %1 %2. All rights reserved.").arg(QDate::currentDate().year()).arg(appBrand));

    setAttribute(Qt::WA_DeleteOnClose);
}

QAbout::~QAbout()
{
    delete ui;
}

void QAbout::on_pushButton_clicked()
{
    // The page's own language folder; an address that cannot be opened reports nothing.
    QDesktopServices::openUrl(QUrl(localizedUrl(appProductPageUrl)));
}
