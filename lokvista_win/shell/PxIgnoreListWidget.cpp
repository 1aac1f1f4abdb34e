/*
 * Shows one settings page's values in a form and turns the user's edits back into its working
 * copy. Data runs both ways: refresh pushes the copy into the controls, and the control slots
 * write single values back as the user works. The ignore list is changed in the copy first and
 * then redrawn from it, so list rows and entries stay in step. The two size limits are the
 * exception, since they wait for checkMinMaxValue, which has to run before the copy is taken over.
 */
#include "PxIgnoreListWidget.h"

#include "ui_PxIgnoreListWidget.h"

#include "FlatUI.h"
#include "StoredValue.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QUrl>

namespace
{
const QString normalBorder = QStringLiteral("#DCE4EC");
const QString focusBorder = QStringLiteral("#3498DB");

// Letters, digits and commas only: a dot, a space or a wildcard could never match a suffix.
const QString extensionPattern = QStringLiteral("[a-zA-Z0-9,]+$");

// Only marked for translation here; showError looks the text up when the box opens, so it follows
// the language in use at that moment. The context must stay the same in both places or the lookup
// finds nothing.
const char *const sizesOutOfOrder
    = QT_TRANSLATE_NOOP("GLanguage", "The maximum file size cannot be less than the minimum file size.");
const char *const noTrashFolder
    = QT_TRANSLATE_NOOP("GLanguage", "Please select the folder where the deleted files will be moved to.");
} // namespace

PxIgnoreListWidget::PxIgnoreListWidget()
    : QWidget(nullptr)
    , ui(new Ui::IgnoreList)
{
    ui->setupUi(this);

    m_extensionModes.addButton(ui->radBtnOnly);
    m_extensionModes.addButton(ui->radBtnUgnore);

    // The validator restrains typing only. Text set from code, as refresh does, is not checked by
    // it, which is why parseExtensions still removes spaces.
    ui->linEditOnly->setValidator(new QRegularExpressionValidator(QRegularExpression(extensionPattern), this));
    ui->linEditIgnore->setValidator(new QRegularExpressionValidator(QRegularExpression(extensionPattern), this));

    FlatUI *flat = FlatUI::instance();
    flat->setLineEditStyle(ui->lineEdit, 5, 1, normalBorder, focusBorder);
    flat->setSpinBoxStyle(ui->sbMinimumFileSize, 5, 1, normalBorder, focusBorder);
    flat->setSpinBoxStyle(ui->sbMaximumFileSize, 5, 1, normalBorder, focusBorder);
    flat->setLineEditStyle(ui->linEditOnly, 5, 1, normalBorder, focusBorder);
    flat->setLineEditStyle(ui->linEditIgnore, 5, 1, normalBorder, focusBorder);
}

PxIgnoreListWidget::~PxIgnoreListWidget()
{
    qDebug("~PxIgnoreListWidget()");
}

void PxIgnoreListWidget::refresh()
{
    // A checked button whose state changes runs its slot, which writes the method back.
    switch (storedValue(preferences.RemovealMethod)) {
    case PxIgnoreListPreferences::moveToFolder:
        ui->rbMoveToFolder->setChecked(true);
        break;
    case PxIgnoreListPreferences::moveToTrash:
        ui->rbMoveToTrash->setChecked(true);
        break;
    default:
        // Stored as shown, also when the button was checked already and so runs no slot.
        ui->rbRemovePermanently->setChecked(true);
        preferences.RemovealMethod = PxIgnoreListPreferences::removePermanently;
        break;
    }

    // The minimum is in kilobytes and the maximum in megabytes, as the comparison in
    // checkMinMaxValue shows.
    ui->sbMinimumFileSize->setValue(int(preferences.MinFileSize));
    ui->sbMaximumFileSize->setValue(int(preferences.MaxFileSize));
    ui->lineEdit->setText(preferences.TrashFolder);

    ui->lwIgnoreList->clear();
    // Items are appended in the order of IgnorePathFile, and on_btnRemoveIgnore_clicked uses the
    // row number as the index into it. Passing the list widget as parent adds the item and hands
    // over its ownership.
    for (const QString &path : std::as_const(preferences.IgnorePathFile)) {
        auto *item = new QListWidgetItem(path, ui->lwIgnoreList);
        item->setToolTip(path);
    }
    // The rows were just rebuilt, so nothing is selected and the button goes off until the user
    // picks an entry.
    ui->btnRemoveIgnore->setEnabled(!ui->lwIgnoreList->selectedItems().isEmpty());

    ui->chkIgnoreSystemHidden->setChecked(preferences.HideSystemFile);

    // Parsed back at once, not only when the text differs from the one shown: the lists then hold what
    // the fields show on every showing (a space from a hand-edited file goes).
    ui->linEditIgnore->setText(preferences.IgnoreFileType.join(QLatin1Char(',')));
    on_linEditIgnore_textChanged();
    ui->linEditOnly->setText(preferences.OnlyFileType.join(QLatin1Char(',')));
    on_linEditOnly_textChanged();

    // Zero means "only these extensions", any other value "all but these". The enabled states are
    // set here as well as in the toggled slots, because a button that was already checked runs no
    // slot. A field is enabled before it gets the focus, as a disabled widget cannot take it.
    if (preferences.ScanFileType != 0) {
        ui->radBtnUgnore->setChecked(true);
        ui->linEditOnly->setEnabled(false);
        ui->linEditIgnore->setEnabled(true);
        ui->linEditIgnore->setFocus();
    } else {
        ui->radBtnOnly->setChecked(true);
        ui->linEditOnly->setEnabled(true);
        ui->linEditOnly->setFocus();
        ui->linEditIgnore->setEnabled(false);
    }

    ui->btnClear->setEnabled(ui->lwIgnoreList->count() > 0);
}

// For example "jpg,,p ng,jpg" gives "jpg", "png", "jpg". The loop takes each part by value because
// remove() changes the string in place.
QStringList PxIgnoreListWidget::parseExtensions(const QString &text)
{
    QStringList out;
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString part : parts)
        out.append(part.remove(QLatin1Char(' ')));
    return out;
}

void PxIgnoreListWidget::on_lwIgnoreList_itemSelectionChanged()
{
    ui->btnRemoveIgnore->setEnabled(!ui->lwIgnoreList->selectedItems().isEmpty());
}

void PxIgnoreListWidget::on_btnAddIgnore_clicked()
{
    const QString folder
        = QFileDialog::getExistingDirectory(this, tr("Select Folder"), QStringLiteral("/"), QFileDialog::ShowDirsOnly);
    // An empty result means the dialog was cancelled, and the list stays as it is.
    if (folder.isEmpty())
        return;
    preferences.appendIgnorePaths({ folder });
    refresh();
}

void PxIgnoreListWidget::on_btn_addFiles_clicked()
{
    // "*" rather than "*.*": names without a dot are common here and must stay selectable.
    const QStringList files = QFileDialog::getOpenFileNames(this, tr("Select Files"), QString(), tr("All Files (*)"));
    if (files.isEmpty())
        return;
    preferences.appendIgnorePaths(files);
    refresh();
}

void PxIgnoreListWidget::on_btnRemoveIgnore_clicked()
{
    const QList<QListWidgetItem *> selected = ui->lwIgnoreList->selectedItems();
    if (selected.isEmpty())
        return;
    // One entry goes per click, the first of the selected ones. It is removed by position rather
    // than by text, so an equal path elsewhere in the list would stay.
    const int row = ui->lwIgnoreList->row(selected.first());
    if (row >= 0 && row < preferences.IgnorePathFile.size())
        preferences.IgnorePathFile.removeAt(row);
    refresh();
}

// Runs at each change of the text and replaces the whole list, so half-typed extensions pass
// through the working copy: typing "png" stores "p", then "pn", then "png".
void PxIgnoreListWidget::on_linEditOnly_textChanged()
{
    preferences.OnlyFileType = parseExtensions(ui->linEditOnly->text());
}

void PxIgnoreListWidget::on_linEditIgnore_textChanged()
{
    preferences.IgnoreFileType = parseExtensions(ui->linEditIgnore->text());
}

void PxIgnoreListWidget::on_chkIgnoreSystemHidden_stateChanged(int state)
{
    preferences.HideSystemFile = state == Qt::Checked;
}

bool PxIgnoreListWidget::checkMinMaxValue()
{
    const int minimumKb = ui->sbMinimumFileSize->value();
    const int maximumMb = ui->sbMaximumFileSize->value();
    // The maximum is turned into kilobytes first. With a maximum of 1 MB, a minimum of 1023 passes
    // and 1024 is refused, so equal sizes do not pass either.
    if (minimumKb >= maximumMb * 1024) {
        showError(sizesOutOfOrder);
        return false;
    }
    // The stored maximum is capped at 100000 MB. Both limits are written before the folder is
    // checked, so they are already in the working copy when the missing folder makes this return
    // false.
    preferences.MaxFileSize = qulonglong(std::min(maximumMb, 100000));
    preferences.MinFileSize = qulonglong(minimumKb);

    if (ui->rbMoveToFolder->isChecked() && ui->lineEdit->text().isEmpty()) {
        showError(noTrashFolder);
        return false;
    }
    return true;
}

void PxIgnoreListWidget::retranslate()
{
    ui->retranslateUi(this);
}

void PxIgnoreListWidget::on_btnClear_clicked()
{
    // Runs from the last entry to the first, so a removal never shifts an entry still to be
    // visited.
    for (int row = preferences.IgnorePathFile.size() - 1; row >= 0; --row)
        preferences.IgnorePathFile.removeAt(row);
    refresh();
}

void PxIgnoreListWidget::on_btn_selectPath_clicked()
{
    const QString current = ui->lineEdit->text();
    // Opens at the folder already shown if it exists, otherwise at the root.
    const QString start = !current.isEmpty() && QFileInfo(current).isDir() ? current : QStringLiteral("/");
    const QString folder
        = QFileDialog::getExistingDirectory(this, tr("Select folder"), start, QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    // Field and working copy are set together; changing the text alone would leave TrashFolder at
    // its old value.
    ui->lineEdit->setText(folder);
    preferences.TrashFolder = folder;
}

void PxIgnoreListWidget::on_btn_openFolder_clicked()
{
    // The field comes from a file anyone can edit. Handed to the desktop as it stands, it could name a
    // launcher or a program, which the default handler would start; only a folder is opened.
    const QString folder = ui->lineEdit->text();
    // A relative path is refused too, since it would be resolved against whatever directory the
    // process happens to be in.
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir())
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void PxIgnoreListWidget::on_rbMoveToTrash_toggled(bool checked)
{
    // Changing the choice also toggles the button that loses its check. Only the newly checked one
    // may write the method, so that the result does not depend on which signal comes first.
    if (!checked)
        return;
    preferences.RemovealMethod = PxIgnoreListPreferences::moveToTrash;
    ui->lineEdit->setEnabled(false);
}

void PxIgnoreListWidget::on_rbRemovePermanently_toggled(bool checked)
{
    if (!checked)
        return;
    preferences.RemovealMethod = PxIgnoreListPreferences::removePermanently;
    ui->lineEdit->setEnabled(false);
}

void PxIgnoreListWidget::on_rbMoveToFolder_toggled(bool checked)
{
    if (!checked)
        return;
    preferences.RemovealMethod = PxIgnoreListPreferences::moveToFolder;
    // The folder field is usable only with this method; the other two methods disable it.
    ui->lineEdit->setEnabled(true);
    ui->lineEdit->setFocus();
}

void PxIgnoreListWidget::on_radBtnOnly_toggled(bool checked)
{
    if (!checked)
        return;
    // Only the mode changes. Both extension lists keep their contents, so switching back brings
    // the earlier one into use again.
    preferences.ScanFileType = 0;
    ui->linEditOnly->setEnabled(true);
    ui->linEditOnly->setFocus();
    ui->linEditIgnore->setEnabled(false);
}

void PxIgnoreListWidget::on_radBtnUgnore_toggled(bool checked)
{
    if (!checked)
        return;
    preferences.ScanFileType = 1;
    ui->linEditIgnore->setEnabled(true);
    ui->linEditIgnore->setFocus();
    ui->linEditOnly->setEnabled(false);
}

void PxIgnoreListWidget::showError(const char *text)
{
    QMessageBox::critical(this, tr("Error"), QCoreApplication::translate("GLanguage", text), QMessageBox::Ok);
}
