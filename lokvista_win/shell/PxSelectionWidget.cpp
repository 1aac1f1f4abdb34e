/*
 * Edits how duplicates are compared, which copy gets selected, and a list of folders ranked by
 * number. The controls write into a working copy through slots connected in the constructor, and
 * refresh goes the other way. The folder table is a sorted view of the map from path to priority:
 * adding and removing change the map and then rebuild the table, while an edited number is checked
 * before it reaches the map. A loading flag keeps the table's own updates from being taken for
 * user edits. The rest fits the table's height to the font or to a short screen.
 */
#include "PxSelectionWidget.h"

#include "LayoutRefresh.h"
#include "StoredValue.h"
#include "ui_PxSelectionWidget.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <algorithm>
#include <utility>

namespace
{
// The priority table's height in the form.
constexpr int designedTableHeight = 250;
} // namespace

PxSelectionWidget::PxSelectionWidget()
    : QWidget(nullptr)
    , ui(new Ui::Selection)
{
    ui->setupUi(this);

    // The form connects nothing by name (its rule slot names no widget, which warned at every start): every
    // slot is connected here.
    for (QRadioButton *rule :
        { ui->rbSelectionNewest, ui->rbAutoSelection, ui->rbSelectionOldest, ui->rbSelectionPriority })
        connect(rule, &QRadioButton::toggled, this, &PxSelectionWidget::on_duplicateHint_valueChanged);
    connect(ui->btnAddPrior, &QPushButton::clicked, this, &PxSelectionWidget::on_btnAddPrior_clicked);
    connect(ui->btnRemovePrior, &QPushButton::clicked, this, &PxSelectionWidget::on_btnRemovePrior_clicked);
    connect(ui->tableWidget, &QTableWidget::itemSelectionChanged, this,
        &PxSelectionWidget::on_tableWidget_itemSelectionChanged);
    // This signal also comes when code sets or changes an item, not just when the user types;
    // m_loading tells the two apart.
    connect(ui->tableWidget, &QTableWidget::itemChanged, this, &PxSelectionWidget::on_tableWidget_itemChanged);
    connect(ui->chkScanDupDir, &QCheckBox::stateChanged, this, &PxSelectionWidget::on_chkScanDupDir_stateChanged);
    connect(ui->rbFileContent, &QRadioButton::toggled, this, &PxSelectionWidget::on_rbFileContent_toggled);
    connect(ui->rbAllFileContent, &QRadioButton::toggled, this, &PxSelectionWidget::on_rbAllFileContent_toggled);
    connect(ui->rbFileName, &QRadioButton::toggled, this, &PxSelectionWidget::on_rbFileName_toggled);

    ui->btnRemovePrior->setEnabled(!ui->tableWidget->selectedItems().isEmpty());
    fitTallFont();
}

PxSelectionWidget::~PxSelectionWidget() = default;

void PxSelectionWidget::refresh()
{
    switch (storedValue(preferences.scanMethod)) {
    case PxSelectionPreferences::scanContent:
        // Checking a button that was not checked runs its slot, which writes the same value back
        // and so does no harm.
        ui->rbFileContent->setChecked(true);
        break;
    case PxSelectionPreferences::scanAllContent:
        ui->rbAllFileContent->setChecked(true);
        break;
    default:
        // Stored as shown, also when the button was checked already and so runs no slot.
        ui->rbFileName->setChecked(true);
        preferences.scanMethod = PxSelectionPreferences::scanName;
        break;
    }

    ui->chkScanDupDir->setChecked(preferences.scanDupDirectory);

    // Any other rule (no automatic selection, or one meant for similar images) checks no button.
    switch (storedValue(preferences.selectDuplicate)) {
    case PxSelectionPreferences::selectNewest:
        ui->rbSelectionNewest->setChecked(true);
        break;
    case PxSelectionPreferences::selectOldest:
        ui->rbSelectionOldest->setChecked(true);
        break;
    case PxSelectionPreferences::autoSelect:
        ui->rbAutoSelection->setChecked(true);
        break;
    case PxSelectionPreferences::selectPriority:
        ui->rbSelectionPriority->setChecked(true);
        break;
    default:
        break;
    }

    fillPriorityTable();
}

void PxSelectionWidget::fillPriorityTable()
{
    // Setting items raises itemChanged, and on_tableWidget_itemChanged must not treat the rows
    // being filled in as edits.
    m_loading = true;
    ui->tableWidget->clearContents();

    // The map is ordered by path, the table by priority. Pairs compare by number first and by path
    // on a tie: (2, "/a"), (1, "/c"), (1, "/b") become (1, "/b"), (1, "/c"), (2, "/a").
    QList<std::pair<qint32, QString>> rows;
    for (auto it = preferences.mapPriority.cbegin(); it != preferences.mapPriority.cend(); ++it)
        rows.append({ it.value(), it.key() });
    std::sort(rows.begin(), rows.end());

    ui->tableWidget->setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        ui->tableWidget->setItem(row, 0, new QTableWidgetItem(QString::number(rows[row].first)));
        auto *path = new QTableWidgetItem(rows[row].second);
        // The path is the key that the edit and remove slots read back from the row. If it could
        // be edited, they would address a folder the map does not hold.
        path->setFlags(path->flags() & ~Qt::ItemIsEditable);
        ui->tableWidget->setItem(row, 1, path);
    }
    m_loading = false;
}

void PxSelectionWidget::fitShortWindow()
{
    // Remembered because retranslate must choose this sizing again. The page's own minimum height
    // is dropped so that the page can shrink with the window.
    m_shortWindow = true;
    setMinimumHeight(0);
    ui->tableWidget->setMinimumHeight(fourRowsHeight());
}

// With a header of 24 pixels and rows of 30, this gives 24 + 4 * 30 + 2 = 146.
int PxSelectionWidget::fourRowsHeight() const
{
    // Four rows stay visible; the table scrolls for more.
    return ui->tableWidget->horizontalHeader()->sizeHint().height()
        + 4 * ui->tableWidget->verticalHeader()->defaultSectionSize() + 2;
}

void PxSelectionWidget::fitTallFont()
{
    // A language whose font runs taller (Japanese) needs more room for the rows around the table than the
    // page's designed height holds: the table gives that room up, down to four rows, rather than being laid
    // over its buttons and their hint.
    ui->tableWidget->setMinimumHeight(designedTableHeight);
    refreshLayouts(this);
    // How far the content exceeds the page's minimum height. If the page has 400 and the layout
    // needs 430, the table drops from 250 to 220. If it needs 600, 50 would be left, and the
    // four-row height takes over.
    const int over = layout()->totalMinimumSize().height() - minimumHeight();
    if (over > 0)
        ui->tableWidget->setMinimumHeight(std::max(fourRowsHeight(), designedTableHeight - over));
}

void PxSelectionWidget::on_duplicateHint_valueChanged(bool value)
{
    // A change of rule also toggles the button losing its check; that signal is ignored and the
    // newly checked button does the work.
    if (!value)
        return;
    if (ui->rbSelectionNewest->isChecked())
        preferences.selectDuplicate = PxSelectionPreferences::selectNewest;
    else if (ui->rbAutoSelection->isChecked())
        preferences.selectDuplicate = PxSelectionPreferences::autoSelect;
    else if (ui->rbSelectionOldest->isChecked())
        preferences.selectDuplicate = PxSelectionPreferences::selectOldest;
    else if (ui->rbSelectionPriority->isChecked())
        preferences.selectDuplicate = PxSelectionPreferences::selectPriority;

    // The numbers matter only under the priority rule, so the table and the Add button are usable
    // only with it.
    const bool byPriority = ui->rbSelectionPriority->isChecked();
    ui->tableWidget->setEnabled(byPriority);
    ui->btnAddPrior->setEnabled(byPriority);
}

void PxSelectionWidget::on_btnAddPrior_clicked()
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, QCoreApplication::translate("GLanguage", "Select Folder"), QString(), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    // A result of 0 is taken as "not in the list". Without this check, the insert below would
    // overwrite the number the folder already has.
    if (preferences.priorityOf(folder) != 0) {
        showError(QCoreApplication::translate("GLanguage", "The folder has been added."));
        return;
    }
    // 0 means no number is left above the largest: stored, it would share 0 with other folders, and the
    // preferences file, keyed by priority, would keep only one of them.
    const int priority = preferences.nextPriority();
    if (priority == 0) {
        showError(tr("No higher priority is left for another folder. Lower the priorities in the list first."));
        return;
    }
    // The table is rebuilt rather than appended to, so the new folder lands where its number
    // sorts.
    preferences.mapPriority.insert(folder, priority);
    fillPriorityTable();
}

void PxSelectionWidget::on_btnRemovePrior_clicked()
{
    const QList<QTableWidgetItem *> selected = ui->tableWidget->selectedItems();
    if (selected.isEmpty())
        return;
    // Column 1 holds the path whichever cell of the row was selected. The entry is removed by path
    // because table rows follow the priority order and not the map's.
    const QTableWidgetItem *path = ui->tableWidget->item(selected.first()->row(), 1);
    if (path)
        preferences.mapPriority.remove(path->text());
    fillPriorityTable();
}

void PxSelectionWidget::on_tableWidget_itemSelectionChanged()
{
    ui->btnRemovePrior->setEnabled(!ui->tableWidget->selectedItems().isEmpty());
}

void PxSelectionWidget::on_tableWidget_itemChanged(QTableWidgetItem *item)
{
    // Only a user's edit in the number column goes on from here.
    if (m_loading || !item || item->column() != 0)
        return;
    const QTableWidgetItem *path = ui->tableWidget->item(item->row(), 1);
    if (!path)
        return;
    const QString folder = path->text();
    const QString text = item->text();

    bool isNumber = false;
    // Decimal only: "12" is accepted, while "0x10", an empty cell or a number too large for int is
    // reported and put back.
    const int priority = text.toInt(&isNumber, 10);
    if (!isNumber) {
        showError(tr("%1 is not a number.").arg(text));
        putBackPriority(item, folder);
        return;
    }
    // No two folders may share a number, so one in use is refused and the cell returns to its
    // former value.
    if (preferences.isPriorityUsed(priority)) {
        showError(tr("%1 is added.").arg(priority));
        putBackPriority(item, folder);
        return;
    }
    // Replaces the number of a folder already in the map. The table is not sorted again here, so
    // the row stays where the user is editing until the next fill.
    preferences.mapPriority.insert(folder, priority);
}

void PxSelectionWidget::retranslate()
{
    ui->retranslateUi(this);
    // New texts can change the room the rows need, so the height is worked out again. The
    // short-window case must not go through fitTallFont, which could raise the table's minimum
    // height again.
    if (m_shortWindow)
        fitShortWindow();
    else
        fitTallFont();
}

void PxSelectionWidget::on_chkScanDupDir_stateChanged(int state)
{
    preferences.scanDupDirectory = state == Qt::Checked;
}

void PxSelectionWidget::on_rbFileContent_toggled(bool checked)
{
    // Only the button gaining the check writes the method; the one losing it does nothing, and the
    // same holds for the two slots below.
    if (checked)
        preferences.scanMethod = PxSelectionPreferences::scanContent;
}

void PxSelectionWidget::on_rbAllFileContent_toggled(bool checked)
{
    if (checked)
        preferences.scanMethod = PxSelectionPreferences::scanAllContent;
}

void PxSelectionWidget::on_rbFileName_toggled(bool checked)
{
    if (checked)
        preferences.scanMethod = PxSelectionPreferences::scanName;
}

void PxSelectionWidget::showError(const QString &text)
{
    QMessageBox::critical(this, tr("Error"), text, QMessageBox::Ok);
}

void PxSelectionWidget::putBackPriority(QTableWidgetItem *item, const QString &folder)
{
    // Setting the text raises itemChanged again, and the flag keeps that from being checked as a
    // new edit. The refused number never reached the map, so priorityOf still gives the former
    // one.
    m_loading = true;
    item->setText(QString::number(preferences.priorityOf(folder)));
    m_loading = false;
}
