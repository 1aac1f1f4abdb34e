#pragma once

#include <QAbstractItemView>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

class QAction;
class QMenu;
class QTimer;

// One section of the grouped file view, as the owner hands them in: the group's rows in the file model
// are [firstRow, firstRow + count), and the sections follow each other without gaps.
struct GroupSection {
    QString key;
    QString title;
    int firstRow = 0;
    int count = 0;
};

// A computed section; rectangles in content coordinates (y from the top of the whole layout).
struct SectionLayout {
    QString key;
    QString title;
    int firstRow = 0;
    int count = 0;
    QRect headerRect;
    QList<QRect> itemRects;
};

// The results window's group list (CompactView) and file view (IconView: thumbnails in one section per
// group; DetailView: one large row per file). It lays out, scrolls, paints and hit-tests its items itself.
// The highlight is the selection model's; the mark for removal is the model's CheckedRole, written only
// through TImageModel::setData. Actions on files leave only as signals. GUI thread only.
class PoolHandBack;

class TImageListView : public QAbstractItemView
{
    Q_OBJECT
public:
    enum ViewMode { CompactView = 0, IconView = 1, DetailView = 2 };
    Q_ENUM(ViewMode)

    static constexpr int idleRefreshMs = 150;

    explicit TImageListView(QWidget *parent = nullptr);
    ~TImageListView() override;

    void setViewMode(ViewMode mode);
    ViewMode viewMode() const { return mode; }
    // Cell side in IconView; ignored in the other modes.
    void setItemSize(int size);
    void setCheckEnabled(bool enabled);
    bool isCheckEnabled() const { return checkEnabled; }
    // Lays the sections out at once; the scroll range follows with the next updateGeometries (the model
    // reset that comes with new sections runs one).
    void setSections(const QList<GroupSection> &sections);
    const QList<SectionLayout> &sectionLayouts() const { return layouts; }

    QSize cellSize() const { return QSize(cellWidth, cellHeight); }
    int columnCount() const { return columns; }
    int contentHeight() const { return layoutHeight; }
    // First and last row worth a thumbnail now; (0, 0) without rows. In the grid modes last may be the
    // row count itself.
    std::pair<int, int> visibleRange() const;
    // The single-shot timer that refreshes thumbnails once scrolling has paused.
    QTimer *idleTimer() const { return refreshTimer; }

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    void setModel(QAbstractItemModel *model) override;

signals:
    void hideClicked(const QModelIndex &index);
    void openClicked(const QModelIndex &index);
    void deletedClicked(const QModelIndex &index);
    // key, first row and file count of a section.
    void groupDeleted(const QString &key, int row, int coun);
    void groupIgnore(const QString &key, int row, int count);
    // A header rule's marks are written (none when the group left meanwhile).
    void groupRuleApplied(const QString &key);

public slots:
    void refreshThumbnails();

protected slots:
    void rowsRemoved(const QModelIndex &parent, int start, int end);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void dataChanged(
        const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles = QList<int>()) override;
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    QModelIndexList selectedIndexes() const override;

private:
    // Geometry (TImageListView.cpp).
    void applyResize();
    void layoutSections();
    int layoutWidth() const;
    int modelRowCount() const;
    QRect gridRect(int row) const;
    std::pair<int, int> gridRange() const;
    // Calls fn(section, on-screen header) for the sections that reach the viewport, in order.
    template <typename Fn> void forVisibleSections(Fn &&fn) const;
    // Binary searches over the layout, so no hit test, repaint or rubber band walks every section:
    // the section of a row (-1 for none); the sections [first, last) that reach content rows top..bottom;
    // the items [first, last) of a section whose cells reach them.
    int sectionOfRow(int row) const;
    std::pair<int, int> sectionsBetween(int top, int bottom) const;
    static std::pair<int, int> itemsBetween(const SectionLayout &section, int top, int bottom);

    // Painting (TImageListView_paint.cpp).
    void drawCompactItem(QPainter *painter, int row);
    void drawSections(QPainter *painter);
    void drawIconItem(QPainter *painter, int row, const QRect &rect);
    void drawDetailItem(QPainter *painter, int row);
    // The row's picture fitted into box, with its similarity badge; false while there is none.
    bool drawThumbnail(QPainter *painter, const QModelIndex &index, const QRect &box);
    void drawSimilarityBadge(QPainter *painter, const QRect &imageRect, const QString &text);
    void drawRubberBand(QPainter *painter) const;
    static QString elideText(const QFont &font, int width, const QString &text, Qt::TextElideMode mode);

    // Input (TImageListView_input.cpp).
    bool pressOnSectionZones(QMouseEvent *event);
    bool pressOnCheckBox(const QModelIndex &index, const QPoint &pos);
    void writeChecks(const SectionLayout &section, const std::function<bool(const QModelIndex &)> &checked);
    void endRubberBand();
    // The rule chosen, or -1 (nothing, or an action already signalled).
    int showGroupMenu(const QString &key, int type, int firstRow, int count, const QPoint &screenPos);
    void startGroupRule(const SectionLayout &section, int rule);
    void createItemMenu();
    // Keys: Ctrl+A chooses every row; an arrow key's row, or arrowPassesOn (the base class handles the key)
    // or arrowStays (the key is taken, nothing moves); the current row moved there as the modifiers say.
    static constexpr int arrowPassesOn = -1;
    static constexpr int arrowStays = -2;
    void selectAllRows();
    int arrowTarget(int key) const;
    void moveCurrentTo(int target, Qt::KeyboardModifiers modifiers);

    int columns = 1;
    int cellWidth = 300;
    int cellHeight = 300;
    int spacing = 10;
    int sectionSpacing = 10;
    int headerHeight = 30;
    bool checkEnabled = true;
    ViewMode mode = CompactView;
    QList<SectionLayout> layouts;
    int layoutHeight = 0;
    // What the layout was computed for: a resize or a model reset that changes none of it keeps it, as
    // laying out 100,000 sections again costs the GUI thread more than a frame.
    struct LayoutBasis {
        int width = -1;
        int cellWidth = 0;
        int cellHeight = 0;
        bool operator==(const LayoutBasis &other) const
        {
            return width == other.width && cellWidth == other.cellWidth && cellHeight == other.cellHeight;
        }
    };
    LayoutBasis laidOutFor;
    QList<GroupSection> sections;
    bool grouped = false;
    bool rubberBandActive = false;
    QPoint rubberBandOrigin;
    QRect rubberBand;
    QImage uncheckedImage;
    QImage checkedImage;
    QImage headerDeleteImage;
    QImage countBackground;
    QImage countBackgroundSelected;
    QImage emptyImage;
    QMenu *itemMenu = nullptr;
    QAction *ignoreAction = nullptr;
    QAction *revealAction = nullptr;
    QAction *deleteAction = nullptr;
    QTimer *refreshTimer = nullptr;
    int activeRow = -1;
    // Wheel delta not yet worth a whole step (a step is 120), signed.
    int wheelRemainder = 0;
    // The header rules' pool work comes back through it; the view has no closing of its own, and what is under
    // way when it goes is dropped with it.
    bool handBackClosed = false;
    std::unique_ptr<PoolHandBack> handBack;
};

template <typename Fn> inline void TImageListView::forVisibleSections(Fn &&fn) const
{
    const int top = verticalOffset();
    const auto [first, last] = sectionsBetween(top, top + viewport()->height());
    for (int i = first; i < last; ++i)
        fn(layouts.at(i), layouts.at(i).headerRect.translated(0, -top));
}
