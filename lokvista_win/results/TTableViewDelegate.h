#pragma once

#include <QModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

class QAbstractItemView;

// The file table's interactive columns: the check box (0), hide (4) and reveal in the file manager (5).
// Actions on files leave only as signals.
class TTableViewDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int iconSide = 20;

    explicit TTableViewDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

signals:
    void hideClicked(const QModelIndex &index);
    void openClicked(const QModelIndex &index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The release of a check or icon cell: toggles or emits; false for the other columns.
    bool release(QAbstractItemModel *model, const QModelIndex &index);
    void watch(const QWidget *widget);

    // The icon cell a button went down on and has not been released over; drawn a little smaller.
    QPersistentModelIndex pressedIndex;
    // The cell of the last press, whatever its column: the view passes on only the release over it.
    QPersistentModelIndex lastPressIndex;
    // The watched view's viewport: a plain QObject guard, since events reach a filter while widgets die.
    QPointer<QObject> watchedViewport;
    bool releaseEndsDoubleClick = false;
};
