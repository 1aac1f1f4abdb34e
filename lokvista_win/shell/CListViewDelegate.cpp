/*
 * Draws a folder item through the base class, adds the clear picture while the mouse is over it,
 * and emits deleteItem when a press lands in the hit square. The view's painting and the press
 * test both start from the item's rectangle, so the two squares move with it.
 */
#include "CListViewDelegate.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>

CListViewDelegate::CListViewDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QRect CListViewDelegate::clearButtonRect(const QRect &itemRect)
{
    // A QRect made from two points includes both, so an offset of 19 gives 20 pixels: with right()
    // at 99, x runs from 80 to 99, and in clearHitRect from 75 to 94.
    return QRect(QPoint(itemRect.right() - 19, itemRect.top()), QPoint(itemRect.right(), itemRect.top() + 19));
}

QRect CListViewDelegate::clearHitRect(const QRect &itemRect)
{
    return QRect(QPoint(itemRect.right() - 24, itemRect.top()), QPoint(itemRect.right() - 5, itemRect.top() + 19));
}

void CListViewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    // An icon cut by the view's left or right edge would show as a sliver of a folder: it is drawn once the
    // view has scrolled it wholly into sight.
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget)) {
        // right() is the last pixel inside: in a viewport 300 wide, 299 is drawn and 300 is not.
        if (option.rect.left() < 0 || option.rect.right() >= view->viewport()->width())
            return;
    }
    QStyleOptionViewItem plain(option);
    plain.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, plain, index);

    // Drawn after the base class, so the picture lies on top of the item.
    if (option.state & QStyle::State_MouseOver) {
        if (m_clearPicture.isNull())
            m_clearPicture.load(QStringLiteral(":/resource/btn_clear.png"));
        painter->drawPixmap(clearButtonRect(option.rect), m_clearPicture);
    }
}

bool CListViewDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (clearHitRect(option.rect).contains(mouse->position().toPoint()))
            emit deleteItem(index);
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
