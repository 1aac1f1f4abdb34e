/*
 * Draws the check box and icon columns and turns clicks on them into a toggled check state or a
 * signal; other columns are left to the base class. Clicks come in by two ways: the view calls
 * editorEvent, and eventFilter, sitting on the view's viewport, sees releases before the view
 * does. Both end in release(). lastPressIndex and releaseEndsDoubleClick, set on a press or double
 * click, decide which way acts on a given release.
 */
#include "TTableViewDelegate.h"

#include "TImageModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace
{
// The icons are made at the first call, when the application object exists, and kept. Every column
// but 4 gets the second icon, so callers check isIconColumn first.
const QIcon &iconOfColumn(int column)
{
    static const QIcon hide(QStringLiteral(":/resource/hideFile.png"));
    static const QIcon open(QStringLiteral(":/resource/openInFinder.png"));
    return column == 4 ? hide : open;
}

bool isIconColumn(int column)
{
    return column == 4 || column == 5;
}
} // namespace

TTableViewDelegate::TTableViewDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void TTableViewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.column() == 0) {
        painter->save();
        QStyleOptionButton box;
        const int state = index.data(Qt::CheckStateRole).toInt();
        box.state = (state == Qt::Checked ? QStyle::State_On : QStyle::State_Off) | QStyle::State_Enabled;
        QStyle *style = QApplication::style();
        const QSize indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, nullptr).size();
        // Centres the indicator in the cell: a 16 pixel box in a 60 pixel column starts 22 pixels
        // from its left edge.
        box.rect = QRect(option.rect.left() + (option.rect.width() - indicator.width()) / 2,
            option.rect.top() + (option.rect.height() - indicator.height()) / 2, indicator.width(), indicator.height());
        style->drawControl(QStyle::CE_CheckBox, &box, painter, nullptr);
        painter->restore();
        return;
    }
    if (isIconColumn(index.column())) {
        painter->save();
        // The pressed icon is 18 pixels wide instead of 20 and keeps its centre, so it shrinks in
        // place.
        const int side = index == pressedIndex ? int(iconSide * 0.9) : iconSide;
        QRect square(0, 0, side, side);
        square.moveCenter(option.rect.center());
        iconOfColumn(index.column()).paint(painter, square, Qt::AlignCenter, QIcon::Normal, QIcon::On);
        painter->restore();
        return;
    }
    QStyledItemDelegate::paint(painter, option, index);
}

bool TTableViewDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const QEvent::Type type = event->type();
    // Reported as handled, so the view starts no editing; the action itself waits for the release,
    // which eventFilter takes.
    if (type == QEvent::MouseButtonDblClick)
        return true;
    // Must come before the cast below, which holds for mouse events only.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
        return QStyledItemDelegate::editorEvent(event, model, option, index);

    const bool inside = option.rect.contains(static_cast<QMouseEvent *>(event)->position().toPoint());
    if (type == QEvent::MouseButtonPress) {
        // Kept for every column, because eventFilter compares the release with it. The view is
        // known only through option.widget, so the filter is installed here, in time for the
        // release of this press.
        lastPressIndex = index;
        watch(option.widget);
        if (inside && isIconColumn(index.column())) {
            pressedIndex = index;
            return true;
        }
    } else if (type == QEvent::MouseButtonRelease) {
        if (inside && release(model, index))
            return true;
    } else if (!inside) {
        pressedIndex = QPersistentModelIndex();
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool TTableViewDelegate::release(QAbstractItemModel *model, const QModelIndex &index)
{
    if (isIconColumn(index.column())) {
        // Cleared before the signal goes out, so a repaint caused by a slot already shows the icon
        // at full size.
        pressedIndex = QPersistentModelIndex();
        if (index.column() == 4)
            emit hideClicked(index);
        else
            emit openClicked(index);
        return true;
    }
    if (index.column() != 0)
        return false;
    const int state = index.data(Qt::CheckStateRole).toInt();
    // Whatever is not fully checked becomes checked, a partial state included.
    const QVariant value(state == Qt::Checked ? int(Qt::Unchecked) : int(Qt::Checked));
    if (auto *images = qobject_cast<TImageModel *>(model))
        images->setData(index, value, Qt::CheckStateRole, true);
    else if (model)
        model->setData(index, value, Qt::CheckStateRole);
    return true;
}

void TTableViewDelegate::watch(const QWidget *widget)
{
    const auto *view = qobject_cast<const QAbstractItemView *>(widget);
    // One viewport is watched at a time: a repeated press changes nothing, and a press in another
    // view moves the filter there.
    if (!view || view->viewport() == watchedViewport)
        return;
    if (watchedViewport)
        watchedViewport->removeEventFilter(this);
    watchedViewport = view->viewport();
    watchedViewport->installEventFilter(this);
}

bool TTableViewDelegate::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease) || watched != watchedViewport)
        return QStyledItemDelegate::eventFilter(watched, event);
    auto *view = qobject_cast<QAbstractItemView *>(static_cast<QWidget *>(watched)->parentWidget());
    if (type == QEvent::MouseButtonDblClick) {
        // The second press of a double click comes as this event alone.
        releaseEndsDoubleClick = true;
        if (view)
            lastPressIndex = view->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
    } else if (view) {
        // An item view hands a release to its delegate only over the cell that was pressed, and not the
        // one that ends a double click: those are taken here, so each release over a cell acts once.
        const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
        const QModelIndex index = view->indexAt(pos);
        // Pressed on column 4 and released on column 5, the view passes nothing on, so column 5
        // acts here. A check box acts only if it was also the cell pressed. A plain click on one
        // cell makes viewSkipsIt false and is left to editorEvent.
        const bool viewSkipsIt = releaseEndsDoubleClick || index != lastPressIndex;
        const bool takeIt = releaseEndsDoubleClick ? index == lastPressIndex : isIconColumn(index.column());
        if (index.isValid() && viewSkipsIt && takeIt && view->visualRect(index).contains(pos)) {
            release(view->model(), index);
            // The whole viewport, since the icon drawn pressed may be in another cell than the one
            // released over.
            view->viewport()->update();
        }
        // Reset after each release, so the next click is judged by its own press.
        releaseEndsDoubleClick = false;
        lastPressIndex = QPersistentModelIndex();
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}
