#pragma once

#include <QPixmap>
#include <QStyledItemDelegate>

// The folder list's delegate: no focus frame, and under the mouse a clear button at the item's top
// right that asks for the folder to be removed.
class CListViewDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CListViewDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

    // The 20 x 20 square the clear button is drawn in, and the square a press must hit: the same size,
    // 5 pixels further left.
    static QRect clearButtonRect(const QRect &itemRect);
    static QRect clearHitRect(const QRect &itemRect);

signals:
    void deleteItem(QModelIndex index);

private:
    // Read at the first hover: the window is built, and its first frame drawn, before any folder is listed.
    mutable QPixmap m_clearPicture;
};
