// Mouse, wheel, keys and menus of the custom view. The highlight is made here in the selection model;
// check marks are written through TImageModel::setData; actions on files and groups leave as signals.
#include "PoolHandBack.h"
#include "TImageListView.h"
#include "TImageModel.h"
#include "matching/GroupItemAutoSelector.h"
#include "settings/PxPreferences.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <QTextDocument>
#include <QToolTip>
#include <QWheelEvent>

namespace
{
// Both ids are negative to keep them apart from the rule numbers stored in the same menu's action
// data; pressOnSectionZones treats a result of 0 or more as a rule.
constexpr int actionIgnoreGroup = -100;
constexpr int actionDeleteGroup = -101;

QRect headerCheckBox(const QRect &header, int headerHeight)
{
    // Centred in the header's height: with a height of 30 the box starts 8 pixels below the
    // header's top. The result is in the coordinates of the header passed in.
    return QRect(header.right() - 40, header.top() + (headerHeight - 14) / 2, 14, 14);
}

// The delete icon and its drop-down mark.
QRect headerMenuZone(const QRect &header, int headerHeight)
{
    // The zone ends at right - 51 and the check box starts at right - 40, so both can grow by the
    // 4 pixel press margin without overlapping.
    return QRect(header.right() - 80, header.top() + (headerHeight - 20) / 2, 30, 20);
}
} // namespace

// Drops the band but keeps the highlight it made. Presses on a check box or header zone call it
// too, or the next mouse move would go on selecting rows.
void TImageListView::endRubberBand()
{
    rubberBandActive = false;
    rubberBand = QRect();
}

// Works in three passes: collect the section's rows, ask the predicate for each, then write. A
// write can set off signals that change the model, so nothing is read for a decision once writing
// has begun.
void TImageListView::writeChecks(const SectionLayout &section, const std::function<bool(const QModelIndex &)> &checked)
{
    // Only the section's own rows: a stale section never marks a file of another group.
    QModelIndexList rows;
    for (int row = section.firstRow; row < section.firstRow + section.count; ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        if (index.isValid() && index.data(TImageModel::KeyRole).toString() == section.key)
            rows.append(index);
    }
    // The values are fixed before the first write, so a predicate that looks at the model never
    // sees a half-marked group.
    QList<bool> values;
    for (const QModelIndex &index : std::as_const(rows))
        values.append(checked(index));
    auto *images = qobject_cast<TImageModel *>(model());
    // Persistent indexes follow their rows if a write moves them and turn invalid if it removes
    // them; position i still pairs each target with its own value.
    QList<QPersistentModelIndex> targets(rows.cbegin(), rows.cend());
    for (int i = 0; i < targets.size(); ++i) {
        if (!targets.at(i).isValid())
            continue;
        // The fourth argument is true just for the last target: three rows are written with false,
        // false, true. pressOnCheckBox writes a single row and passes true at once.
        if (images)
            images->setData(targets.at(i), values.at(i), TImageModel::CheckedRole, i == targets.size() - 1);
        else
            model()->setData(targets.at(i), values.at(i), TImageModel::CheckedRole);
    }
}

// Returns true when the press is used up by a header's check box or menu zone, and false when
// mousePressEvent should go on to the items. Header rectangles are in content coordinates, so they
// are shifted by the scroll offset before they are compared with the mouse.
bool TImageListView::pressOnSectionZones(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Only a header on the screen can be pressed.
    const auto [first, last] = sectionsBetween(verticalOffset(), verticalOffset() + viewport()->height());
    for (int i = first; i < last; ++i) {
        const QRect header = layouts.at(i).headerRect.translated(0, -verticalOffset());
        const QRect menuZone = headerMenuZone(header, headerHeight);
        // The margin makes the 14 pixel box react over 22 by 22 pixels.
        const bool onCheckBox = headerCheckBox(header, headerHeight).adjusted(-4, -4, 4, 4).contains(pos);
        const bool onMenu = menuZone.adjusted(-4, -4, 4, 4).contains(pos);
        if (!onCheckBox && !onMenu)
            continue;
        // With checking off the press is still taken, so it neither opens the menu nor falls
        // through to a selection or a rubber band.
        if (!checkEnabled)
            return true;
        endRubberBand();
        // A copy: the menu's signals may hand in new sections before this returns.
        const SectionLayout section = layouts.at(i);
        if (onCheckBox) {
            // One unchecked row is enough to check the whole group; only a fully checked group is
            // cleared. With one of three rows checked, the first press checks all three and the
            // next unchecks them.
            bool anyUnchecked = false;
            for (int row = section.firstRow; row < section.firstRow + section.count && !anyUnchecked; ++row)
                anyUnchecked = !model()->index(row, 0, rootIndex()).data(TImageModel::CheckedRole).toBool();
            writeChecks(section, [anyUnchecked](const QModelIndex &) { return anyUnchecked; });
        } else {
            // The first row's type stands for the whole group and decides whether the picture
            // rules are offered.
            const int type = model()->index(section.firstRow, 0, rootIndex()).data(TImageModel::TypeRole).toInt();
            const QPoint at = viewport()->mapToGlobal(QPoint(menuZone.left(), menuZone.top() + menuZone.height()));
            // The menu runs its own event loop, so the model may have changed when this returns. A
            // result of -1 leaves nothing to do here: the menu was dismissed or has already sent
            // its signal.
            const int rule = showGroupMenu(section.key, type, section.firstRow, section.count, at);
            if (rule >= 0)
                startGroupRule(section, rule);
        }
        viewport()->update();
        event->accept();
        return true;
    }
    return false;
}

// Returns true when the press belongs to the item's check box, which keeps mousePressEvent from
// changing the highlight as well. The box is derived from the item's rectangle, so its place here
// must match where the painting puts it.
bool TImageListView::pressOnCheckBox(const QModelIndex &index, const QPoint &pos)
{
    const QRect r = visualRect(index);
    QRect box;
    if (mode == IconView) {
        box = QRect(r.left() + 10, r.bottom() - 20, 14, 14);
    } else if (mode == DetailView) {
        // The box sits 10 pixels to the right of the row's left half: for a row 600 wide starting
        // at 0, b ends at 299 and the box starts at 309.
        const QRect b = r.adjusted(2, 2, -r.width() / 2, -2);
        box = QRect(b.right() + 10, b.top() + 8, 14, 14);
    } else {
        return false;
    }
    // Five extra pixels on each side give a target of 24 by 24 pixels.
    if (!box.adjusted(-5, -5, 5, 5).contains(pos))
        return false;
    if (!checkEnabled)
        return true;
    endRubberBand();
    const bool checked = index.data(TImageModel::CheckedRole).toBool();
    if (auto *images = qobject_cast<TImageModel *>(model()))
        images->setData(index, !checked, TImageModel::CheckedRole, true);
    else
        model()->setData(index, !checked, TImageModel::CheckedRole);
    viewport()->update();
    return true;
}

// The order matters: header zones come first, then the band is started, then the item's check box,
// and only then the highlight. Each earlier step can end the press.
void TImageListView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (event->button() != Qt::LeftButton) {
        QAbstractItemView::mousePressEvent(event);
        return;
    }
    // Has to run before the band is started below. Sections and their headers are pressed only in
    // IconView.
    if (mode == IconView && model() && pressOnSectionZones(event))
        return;

    rubberBandOrigin = pos;
    rubberBandActive = true;
    // Empty until the mouse moves; origin and band are in viewport coordinates. The band starts on
    // items as well as on blank space, so a drag from an item also selects by area.
    rubberBand = QRect(pos, QSize(0, 0));
    if (!index.isValid()) {
        QAbstractItemView::mousePressEvent(event);
        return;
    }
    if (pressOnCheckBox(index, pos)) {
        event->accept();
        return;
    }

    QItemSelectionModel *selection = selectionModel();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers & Qt::ControlModifier) {
        selection->select(
            index, selection->isSelected(index) ? QItemSelectionModel::Deselect : QItemSelectionModel::Select);
    } else if (modifiers & Qt::ShiftModifier) {
        // The anchor is the last index of the selection, not the current one.
        const QModelIndexList selected = selection->selectedIndexes();
        if (!selected.isEmpty()) {
            const int anchor = selected.last().row();
            // The press may lie on either side of the anchor, while a range must run from top to
            // bottom: anchor 8 and a press on row 3 give rows 3 to 8. Rows already highlighted
            // stay so, as the range is only added.
            const int from = std::min(anchor, index.row());
            const int to = std::max(anchor, index.row());
            selection->select(QItemSelection(model()->index(from, 0, rootIndex()), model()->index(to, 0, rootIndex())),
                QItemSelectionModel::Select);
        }
    } else {
        // One change of the selection, so the window builds the chosen group's files once.
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        // Remembered for mouseMoveEvent, which shows the folder tool tip over this row alone.
        if (mode == IconView)
            activeRow = index.row();
    }
    viewport()->update();
    QAbstractItemView::mousePressEvent(event);
}

// With a band active, each move rebuilds the selection from the band and the base class doesn't
// see the event. Otherwise the move only serves the tool tip in IconView and is passed on.
void TImageListView::mouseMoveEvent(QMouseEvent *event)
{
    if (!model())
        return;
    const QPoint pos = event->position().toPoint();
    if (rubberBandActive) {
        // Dragging up or left would give a rectangle of negative size; normalizing puts its top
        // left corner first, which the range searches below rely on.
        rubberBand = QRect(rubberBandOrigin, pos).normalized();
        // Only the rows near the band are tested, in ascending order; one range per run of rows, so a long
        // list stays a short selection.
        QList<int> inside;
        const int top = rubberBand.top() + verticalOffset();
        const int bottom = rubberBand.bottom() + verticalOffset();
        if (grouped) {
            // The items' rectangles are in content coordinates, so the band is moved there once
            // instead of moving each rectangle to the viewport.
            const QRect band = rubberBand.translated(0, verticalOffset());
            const auto [first, last] = sectionsBetween(top, bottom);
            for (int s = first; s < last; ++s) {
                const SectionLayout &section = layouts.at(s);
                const auto [from, to] = itemsBetween(section, top, bottom);
                for (int i = from; i < to; ++i) {
                    // itemsBetween narrows the items by height only; this test also leaves out
                    // cells beside the band.
                    if (section.itemRects.at(i).intersects(band))
                        inside.append(section.firstRow + i);
                }
            }
        } else {
            // Takes in a spare line on each side, then tests exactly. With cells 300 high, spacing
            // 10, three columns and a band from 700 to 900, the lines are 1 up to 4, so rows 3 to
            // 11 are tested.
            const int step = cellHeight + spacing;
            const int firstRow = std::max(0, top / step - 1) * columns;
            const int lastRow = std::min(modelRowCount(), (bottom / step + 2) * columns);
            for (int row = firstRow; row < lastRow; ++row) {
                if (visualRect(model()->index(row, 0, rootIndex())).intersects(rubberBand))
                    inside.append(row);
            }
        }
        QItemSelection covered;
        // Joins neighbouring rows: 3, 4, 5 and 9 become the ranges 3 to 5 and 9 to 9.
        for (int i = 0; i < inside.size();) {
            int j = i;
            while (j + 1 < inside.size() && inside.at(j + 1) == inside.at(j) + 1)
                ++j;
            covered.select(model()->index(inside.at(i), 0, rootIndex()), model()->index(inside.at(j), 0, rootIndex()));
            i = j + 1;
        }
        // Replaces the selection on each move, so rows the band has left lose their highlight, and
        // a band over no item clears it.
        selectionModel()->select(covered, QItemSelectionModel::ClearAndSelect);
        viewport()->update();
        return;
    }
    if (mode == IconView) {
        const QModelIndex index = indexAt(pos);
        const QString path = index.data(TImageModel::PathRole).toString();
        // An invalid index yields an empty path, so leaving the pressed item for blank space hides
        // the tip.
        if (index.isValid() && index.row() == activeRow && !path.isEmpty()) {
            // Plain text: a folder may be named like markup, which a tool tip would otherwise render.
            const QString folder = QFileInfo(path).dir().path();
            QToolTip::showText(
                event->globalPosition().toPoint(), Qt::convertFromPlainText(folder, Qt::WhiteSpaceNoWrap), viewport());
        } else {
            QToolTip::hideText();
        }
    }
    QAbstractItemView::mouseMoveEvent(event);
}

// A left release that ends a band stops here, plain clicks on items included, since those start a
// band too. Other releases go to the base class.
void TImageListView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rubberBandActive) {
        endRubberBand();
        viewport()->update();
        return;
    }
    QAbstractItemView::mouseReleaseEvent(event);
}

// Qt delivers the second press of a double click here instead of to mousePressEvent. The empty
// body keeps the base class from emitting doubleClicked or opening an editor.
void TImageListView::mouseDoubleClickEvent(QMouseEvent *) { }

void TImageListView::wheelEvent(QWheelEvent *event)
{
    // Touchpads and free-spinning wheels send many small deltas: they add up to whole steps, and what is
    // left waits for the next event. A turn the other way drops what the old direction left.
    const int delta = event->angleDelta().y();
    if ((delta > 0 && wheelRemainder < 0) || (delta < 0 && wheelRemainder > 0))
        wheelRemainder = 0;
    wheelRemainder += delta;
    // Division rounds towards zero, so both directions behave alike: three deltas of 50 make 150,
    // one step with 30 left over; -150 gives one step the other way and leaves -30.
    const int notches = wheelRemainder / 120;
    wheelRemainder -= notches * 120;
    QScrollBar *bar = verticalScrollBar();
    // One step scrolls by one line of cells. A positive delta means up, hence the minus; the
    // scroll bar clamps the value to its range.
    bar->setValue(bar->value() - notches * (cellHeight + spacing));
    event->accept();
}

void TImageListView::keyPressEvent(QKeyEvent *event)
{
    // Tested before the model check, as selectAllRows copes with a missing model itself.
    if (event->matches(QKeySequence::SelectAll)) {
        selectAllRows();
        event->accept();
        return;
    }
    if (!model()) {
        QAbstractItemView::keyPressEvent(event);
        return;
    }
    const int target = arrowTarget(event->key());
    if (target == arrowPassesOn) {
        QAbstractItemView::keyPressEvent(event);
        return;
    }
    // arrowStays fails this test too, so the key is accepted without a move and the base class
    // doesn't get to handle it.
    if (target >= 0)
        moveCurrentTo(target, event->modifiers());
    event->accept();
}

void TImageListView::selectAllRows()
{
    if (!model())
        return;
    const int rows = modelRowCount();
    if (rows > 0) {
        // A single range from first to last row, so the selection stays short however long the
        // list is.
        selectionModel()->select(
            QItemSelection(model()->index(0, 0, rootIndex()), model()->index(rows - 1, 0, rootIndex())),
            QItemSelectionModel::ClearAndSelect);
    } else {
        selectionModel()->clearSelection();
    }
    viewport()->update();
}

// Works on row numbers alone, as line and column of an even grid. It changes nothing;
// keyPressEvent passes a target of 0 or more to moveCurrentTo.
int TImageListView::arrowTarget(int key) const
{
    const QModelIndex current = currentIndex();
    const int rows = modelRowCount();
    const int c = columns;
    const int row = current.isValid() ? current.row() : -1;
    const int col = current.isValid() ? row % c : -1;
    switch (key) {
    case Qt::Key_Up:
        // Without a current row, row is -1 and this also passes the key on.
        return row < c ? arrowPassesOn : row - c;
    case Qt::Key_Down:
        return row + c >= rows ? arrowPassesOn : row + c;
    case Qt::Key_Left:
        if (!current.isValid())
            return arrowPassesOn;
        // Only row 0 has nowhere to go. From the first column of a later line, row - 1 is the last
        // cell of the line above: in three columns, row 3 goes to row 2.
        return col < 1 && row - c < 0 ? arrowStays : row - 1;
    case Qt::Key_Right:
        if (!current.isValid())
            return arrowPassesOn;
        if (col < c - 1 && row + 1 < rows)
            return row + 1;
        // From the last column the step goes to the start of the next line: with 12 rows in three
        // columns, row 5 is in column 2 and goes to 5 + (3 - 2) = 6.
        return row + c >= rows ? arrowStays : row + (c - col);
    default:
        return arrowPassesOn;
    }
}

// Shift highlights the rows from the current one to the target, Ctrl moves the current row and
// leaves the highlight alone, and no modifier highlights the target only.
void TImageListView::moveCurrentTo(int target, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex next = model()->index(target, 0, rootIndex());
    if (!next.isValid())
        return;
    QItemSelectionModel *selection = selectionModel();
    if (modifiers & Qt::ShiftModifier) {
        // Must be read before setCurrentIndex below moves the current row. Without a current row
        // the range is just the target.
        const QModelIndex from = selection->currentIndex().isValid() ? selection->currentIndex() : next;
        const int first = std::min(from.row(), target);
        const int last = std::max(from.row(), target);
        selection->select(QItemSelection(model()->index(first, 0, rootIndex()), model()->index(last, 0, rootIndex())),
            QItemSelectionModel::ClearAndSelect);
    } else if (!(modifiers & Qt::ControlModifier)) {
        selection->select(next, QItemSelectionModel::ClearAndSelect);
    }
    // NoUpdate keeps the highlight chosen above; a selecting flag here would reduce a Shift range
    // to one row or undo the Ctrl case.
    selection->setCurrentIndex(next, QItemSelectionModel::NoUpdate);
    scrollTo(next);
    viewport()->update();
}

void TImageListView::keyReleaseEvent(QKeyEvent *event)
{
    QAbstractItemView::keyReleaseEvent(event);
}

// Built on first use and then kept: contextMenuEvent recognises the choice by comparing it with
// these action pointers. The view is the parent of the menu and its actions and deletes them with
// itself.
void TImageListView::createItemMenu()
{
    if (itemMenu)
        return;
    itemMenu = new QMenu(this);
    ignoreAction = new QAction(tr("Ignore this item"), this);
    revealAction = new QAction(tr("Show in File Manager"), this);
    deleteAction = new QAction(tr("Delete this item"), this);
    itemMenu->addAction(ignoreAction);
    itemMenu->addAction(revealAction);
    itemMenu->addAction(deleteAction);
}

void TImageListView::contextMenuEvent(QContextMenuEvent *event)
{
    if (mode == CompactView)
        return;
    // Persistent because the menu runs an event loop in which rows may move or vanish; the index
    // is therefore tested again after exec.
    const QPersistentModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return;
    createItemMenu();
    const QAction *chosen = itemMenu->exec(event->globalPos());
    if (!index.isValid() || !chosen)
        return;
    if (chosen == revealAction)
        emit openClicked(index);
    else if (chosen == ignoreAction)
        emit hideClicked(index);
    else if (chosen == deleteAction)
        emit deletedClicked(index);
}

// Sends the signal itself for the two group actions and returns -1; for a rule it returns the
// number and leaves the work to startGroupRule. It blocks until the menu closes.
int TImageListView::showGroupMenu(const QString &key, int type, int firstRow, int count, const QPoint &screenPos)
{
    struct Rule {
        QString text;
        GroupItemAutoSelector::AutoSelectRule rule;
        bool imagesOnly;
    };
    const Rule rules[] = {
        { tr("Select by Filename"), GroupItemAutoSelector::SelectByFileName, false },
        { tr("Select by Priority"), GroupItemAutoSelector::SelectByPriority, false },
        { tr("Select Newest"), GroupItemAutoSelector::SelectNewest, false },
        { tr("Select Oldest"), GroupItemAutoSelector::SelectOldest, false },
        { tr("Select high-quality"), GroupItemAutoSelector::SelectHighQuality, true },
        { tr("Select low-quality"), GroupItemAutoSelector::SelectLowQuality, true },
        { tr("Select high-resolution"), GroupItemAutoSelector::SelectHighResolution, true },
        { tr("Select low-resolution"), GroupItemAutoSelector::SelectLowResolution, true },
    };
    QMenu menu;
    menu.addAction(tr("Delete selected"))->setData(actionDeleteGroup);
    menu.addAction(tr("Ignore this group"))->setData(actionIgnoreGroup);
    menu.addSeparator();
    for (const Rule &rule : rules) {
        // The quality and resolution rules are offered only for groups of type CategoryImage.
        if (!rule.imagesOnly || type == CategoryImage)
            menu.addAction(rule.text)->setData(int(rule.rule));
    }
    const QAction *chosen = menu.exec(screenPos);
    // Without the data test, an action carrying none would read as 0 and pass for a rule.
    if (!chosen || !chosen->data().isValid())
        return -1;
    const int choice = chosen->data().toInt();
    if (choice == actionIgnoreGroup) {
        emit groupIgnore(key, firstRow, count);
        return -1;
    }
    if (choice == actionDeleteGroup) {
        emit groupDeleted(key, firstRow, count);
        return -1;
    }
    return choice;
}

// Gathers the paths here on the GUI thread, hands the choice to the pool and writes the marks when
// the result comes back. It returns before the rule has run.
void TImageListView::startGroupRule(const SectionLayout &section, int rule)
{
    // Copied because the callback runs after the caller's section is gone.
    const QString key = section.key;
    QStringList paths;
    const int rows = modelRowCount();
    // A section that no longer fits the model gives no paths; the key test below drops single rows
    // that now belong to another group.
    if (section.firstRow >= 0 && section.firstRow < rows && section.firstRow + section.count <= rows) {
        for (int row = section.firstRow; row < section.firstRow + section.count; ++row) {
            const QModelIndex index = model()->index(row, 0, rootIndex());
            if (index.data(TImageModel::KeyRole).toString() == key)
                paths.append(index.data(TImageModel::PathRole).toString());
        }
    }
    // A rule reads dates and picture headers of every file: on the pool, like the window's rule menu. Its
    // marks go to the rows the group has when it is done, whatever moved meanwhile.
    const QMap<QString, int> priorities = PxPreferences::instance()->selectionPreferences->mapPriority;
    // The work captures plain copies only, so the pool thread never touches the model, the view or
    // the preferences.
    handBack->run(
        [paths, rule, priorities] {
            // An empty list still makes the round trip, so groupRuleApplied is sent in that case
            // too.
            if (paths.isEmpty())
                return QStringList();
            // This rule alone needs the priority map; the others are told apart inside autoSelect.
            if (rule == GroupItemAutoSelector::SelectByPriority)
                return GroupItemAutoSelector::selectByPriority(paths, priorities);
            return GroupItemAutoSelector::autoSelect(paths, GroupItemAutoSelector::AutoSelectRule(rule));
        },
        [this, key](const QStringList &chosen) {
            // Exact comparison of real paths: "A.jpg" and "a.jpg" are two files here.
            const QSet<QString> marked(chosen.cbegin(), chosen.cend());
            // Looks the group up by key in the present layout, since its rows may have moved. If
            // it is gone or the rule chose nothing, existing marks stay as they are.
            for (const SectionLayout &section : std::as_const(layouts)) {
                if (section.key != key || marked.isEmpty())
                    continue;
                const SectionLayout copy = section; // the marks' signals may hand in new sections
                // Gives a value for each row of the group: chosen files are checked and the rest
                // unchecked, so the rule replaces earlier marks instead of adding to them.
                writeChecks(copy, [&marked](const QModelIndex &index) {
                    return marked.contains(index.data(TImageModel::PathRole).toString());
                });
                viewport()->update();
                // Leaving at once is required: the writes may have replaced layouts, and the
                // loop's iterators and section would then refer to the old list.
                break;
            }
            emit groupRuleApplied(key);
        });
}
