// The custom view's modes, geometry, link to the model and idle thumbnail refresh. Painting is in
// TImageListView_paint.cpp, mouse, keys and menus in TImageListView_input.cpp.
//
// Two layouts: a grid of full-width rows (CompactView, DetailView) computed from the row number, and
// the grouped layout of IconView, computed once per change into sectionLayouts (content coordinates).
// Thumbnails of the first screen are asked for by painting (reading ThumbnailRole); while the user
// scrolls, a 150 ms single-shot timer waits for a pause, then cancels the loads of rows that left the
// screen and asks for the visible ones.
#include "TImageListView.h"

#include "LanguageGlobals.h"
#include "PoolHandBack.h"
#include "TImageModel.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

TImageListView::TImageListView(QWidget *parent)
    : QAbstractItemView(parent)
    , uncheckedImage(QStringLiteral(":/resource/unchkImage.png"))
    , checkedImage(QStringLiteral(":/resource/chkImage.png"))
    , headerDeleteImage(QStringLiteral(":/resource/selected_del.png"))
    , countBackground(QStringLiteral(":/resource/tipsBg_normal.png"))
    , countBackgroundSelected(QStringLiteral(":/resource/tipsBg_selected.png"))
    , handBack(std::make_unique<PoolHandBack>(handBackClosed))
{
    setVerticalScrollMode(ScrollPerPixel);
    setSelectionMode(MultiSelection);
    setSelectionBehavior(SelectItems);
    setAutoScroll(false);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // Read once: a language change shows in the next results window.
    if (!noSelectionLiteBgName.isEmpty())
        emptyImage = QImage(QStringLiteral(":/resource/") + noSelectionLiteBgName);

    refreshTimer = new QTimer(this);
    refreshTimer->setSingleShot(true);
    refreshTimer->setInterval(idleRefreshMs);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, refreshTimer, qOverload<>(&QTimer::start));
    connect(refreshTimer, &QTimer::timeout, this, &TImageListView::refreshThumbnails);
}

TImageListView::~TImageListView() = default;

void TImageListView::setViewMode(ViewMode newMode)
{
    if (newMode == mode)
        return;
    mode = newMode;
    switch (mode) {
    case IconView:
        grouped = true;
        cellWidth = cellHeight = 160;
        break;
    case CompactView:
        grouped = false;
        cellHeight = 60;
        spacing = 2;
        cellWidth = viewport()->width();
        break;
    case DetailView:
        grouped = false;
        cellHeight = 300;
        cellWidth = viewport()->width();
        break;
    }
    applyResize();
}

void TImageListView::setItemSize(int size)
{
    if (mode != IconView)
        return;
    cellWidth = cellHeight = std::max(1, size);
    applyResize();
}

void TImageListView::setCheckEnabled(bool enabled)
{
    checkEnabled = enabled;
}

void TImageListView::setSections(const QList<GroupSection> &newSections)
{
    sections = newSections;
    layoutSections();
}

void TImageListView::setModel(QAbstractItemModel *newModel)
{
    if (QAbstractItemModel *old = model())
        disconnect(old, &QAbstractItemModel::rowsRemoved, this, &TImageListView::rowsRemoved);
    QAbstractItemView::setModel(newModel);
    if (newModel)
        connect(newModel, &QAbstractItemModel::rowsRemoved, this, &TImageListView::rowsRemoved);
}

void TImageListView::resizeEvent(QResizeEvent *)
{
    applyResize();
}

void TImageListView::applyResize()
{
    const int width = viewport()->width();
    if (mode == IconView) {
        // Only the keyboard uses it; the sections wrap by width themselves.
        columns = std::max(1, (width - spacing) / (cellWidth + spacing));
    } else {
        columns = 1;
        cellWidth = width;
        if (mode == CompactView) {
            cellHeight = 60;
            spacing = 2;
        } else {
            cellHeight = 300;
        }
    }
    updateGeometries();
    viewport()->update();
}

// The viewport's width, not the widget's: cells laid out under the vertical scroll bar would be cut off.
int TImageListView::layoutWidth() const
{
    return viewport()->width();
}

void TImageListView::layoutSections()
{
    layouts.clear();
    // Reserved and moved in: growing a list of 100,000 sections would copy every section laid out so far.
    layouts.reserve(sections.size());
    const int width = layoutWidth();
    const int gap = sectionSpacing;
    int y = 0;
    for (const GroupSection &section : std::as_const(sections)) {
        SectionLayout layout { section.key, section.title, section.firstRow, section.count, QRect(), {} };
        layout.headerRect = QRect(0, y, width, headerHeight);
        int rowTop = y + headerHeight + gap;
        int x = gap;
        layout.itemRects.reserve(std::max(0, section.count));
        for (int i = 0; i < section.count; ++i) {
            layout.itemRects.append(QRect(x, rowTop, cellWidth, cellHeight));
            // The first cell of a row is placed even where it does not fit.
            if (x + cellWidth + gap + cellWidth > width) {
                rowTop += cellHeight + gap;
                x = gap;
            } else {
                x += cellWidth + gap;
            }
        }
        if (x != gap)
            rowTop += cellHeight + gap;
        y = rowTop;
        layouts.append(std::move(layout));
    }
    layoutHeight = y;
    laidOutFor = LayoutBasis { width, cellWidth, cellHeight };
}

int TImageListView::modelRowCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

void TImageListView::updateGeometries()
{
    QScrollBar *bar = verticalScrollBar();
    const int viewportHeight = viewport()->height();
    if (grouped) {
        if (!(laidOutFor == LayoutBasis { layoutWidth(), cellWidth, cellHeight }))
            layoutSections();
        bar->setRange(0, std::max(0, layoutHeight - viewportHeight));
        bar->setPageStep(viewportHeight);
        return;
    }
    const int rows = (modelRowCount() + columns - 1) / columns;
    const int content = (cellHeight + spacing) * rows + spacing;
    bar->setRange(0, std::max(0, content - viewportHeight));
}

void TImageListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    updateGeometries();
    viewport()->update();
}

void TImageListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    // A change over many rows repaints what is on screen: asking every row of the range for its rectangle, as
    // the base class does, costs more than the paint when a rule has changed 100,000 rows.
    if (topLeft.isValid() && bottomRight.isValid() && topLeft.row() != bottomRight.row()) {
        viewport()->update();
        return;
    }
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void TImageListView::rowsRemoved(const QModelIndex &, int, int)
{
    // In IconView the owner hands in new sections instead.
    if (grouped)
        return;
    updateGeometries();
    viewport()->update();
}

QRect TImageListView::gridRect(int row) const
{
    const int left = (cellWidth + spacing) * (row % columns) + spacing;
    const int top = (cellHeight + spacing) * (row / columns) - verticalOffset() + spacing;
    return QRect(left, top, cellWidth, cellHeight);
}

int TImageListView::sectionOfRow(int row) const
{
    const auto after = std::upper_bound(layouts.cbegin(), layouts.cend(), row,
        [](int r, const SectionLayout &section) { return r < section.firstRow; });
    if (after == layouts.cbegin())
        return -1;
    const int at = int(after - layouts.cbegin()) - 1;
    const SectionLayout &section = layouts.at(at);
    return row < section.firstRow + section.count && row - section.firstRow < section.itemRects.size() ? at : -1;
}

// A section reaches from its header's top to the next one's.
std::pair<int, int> TImageListView::sectionsBetween(int top, int bottom) const
{
    const auto startsAfter = [](int y, const SectionLayout &section) { return y < section.headerRect.top(); };
    const auto begin = layouts.cbegin();
    const int last = int(std::upper_bound(begin, layouts.cend(), bottom, startsAfter) - begin);
    const int first = std::max(0, int(std::upper_bound(begin, layouts.cend(), top, startsAfter) - begin) - 1);
    return { std::min(first, last), last };
}

// The cells of a section follow in rows of one height, so their tops and bottoms only grow.
std::pair<int, int> TImageListView::itemsBetween(const SectionLayout &section, int top, int bottom)
{
    const auto begin = section.itemRects.cbegin();
    const auto end = section.itemRects.cend();
    const auto first = std::lower_bound(begin, end, top, [](const QRect &cell, int y) { return cell.bottom() < y; });
    const auto last = std::upper_bound(first, end, bottom, [](int y, const QRect &cell) { return y < cell.top(); });
    return { int(first - begin), int(last - begin) };
}

QRect TImageListView::visualRect(const QModelIndex &index) const
{
    if (!index.isValid())
        return QRect();
    if (!grouped)
        return gridRect(index.row());
    const int at = sectionOfRow(index.row());
    if (at < 0)
        return QRect();
    const SectionLayout &section = layouts.at(at);
    return section.itemRects.at(index.row() - section.firstRow).translated(0, -verticalOffset());
}

QModelIndex TImageListView::indexAt(const QPoint &point) const
{
    if (!model())
        return QModelIndex();
    if (grouped) {
        const QPoint p = point + QPoint(0, verticalOffset());
        const auto [first, last] = sectionsBetween(p.y(), p.y());
        for (int s = first; s < last; ++s) {
            const SectionLayout &section = layouts.at(s);
            if (section.headerRect.contains(p))
                return QModelIndex();
            const auto [from, to] = itemsBetween(section, p.y(), p.y());
            for (int i = from; i < to; ++i) {
                if (section.itemRects.at(i).contains(p))
                    return model()->index(section.firstRow + i, 0, rootIndex());
            }
        }
        return QModelIndex();
    }
    // Division truncates toward zero: each gap belongs to the cell before it, the leading gap to the first.
    const int row = ((point.y() + verticalOffset() - spacing) / (cellHeight + spacing)) * columns
        + (point.x() - spacing) / (cellWidth + spacing);
    if (row < 0 || row >= modelRowCount())
        return QModelIndex();
    return model()->index(row, 0, rootIndex());
}

void TImageListView::scrollTo(const QModelIndex &index, ScrollHint)
{
    if (!index.isValid())
        return;
    const QRect rect = visualRect(index);
    const QRect area = viewport()->rect();
    QScrollBar *vertical = verticalScrollBar();
    if (rect.top() < area.top())
        vertical->setValue(vertical->value() + rect.top() - area.top());
    else if (rect.bottom() > area.bottom())
        vertical->setValue(vertical->value() + rect.bottom() - area.bottom());
    QScrollBar *horizontal = horizontalScrollBar();
    if (rect.left() < area.left())
        horizontal->setValue(horizontal->value() + rect.left() - area.left());
    else if (rect.right() > area.right())
        horizontal->setValue(horizontal->value() + rect.right() - area.right());
}

std::pair<int, int> TImageListView::gridRange() const
{
    const int step = cellHeight + spacing;
    const int first = std::max(0, (verticalOffset() / step) * columns);
    const int last = std::min(first + (viewport()->height() / step + 2) * columns, modelRowCount());
    return { first, last };
}

std::pair<int, int> TImageListView::visibleRange() const
{
    if (modelRowCount() == 0)
        return { 0, 0 };
    if (!grouped)
        return gridRange();
    // From the first row on screen, not the first row of its section: a group of thousands of files
    // scrolled to its end would otherwise ask for every picture above.
    int firstSection = -1;
    int first = -1;
    int last = 0;
    const int top = verticalOffset();
    const int height = viewport()->height();
    forVisibleSections([&](const SectionLayout &section, const QRect &) {
        if (firstSection < 0)
            firstSection = section.firstRow;
        const auto [from, to] = itemsBetween(section, top, top + height);
        for (int i = from; i < to; ++i) {
            const QRect cell = section.itemRects.at(i).translated(0, -top);
            if (cell.bottom() >= 0 && cell.top() <= height) {
                if (first < 0)
                    first = section.firstRow + i;
                last = std::max(last, section.firstRow + i);
            }
        }
    });
    return { first >= 0 ? first : std::max(firstSection, 0), last };
}

void TImageListView::refreshThumbnails()
{
    if (auto *images = qobject_cast<TImageModel *>(model())) {
        const std::pair<int, int> range = visibleRange();
        images->cancelLoadTasksOutside(range);
        for (int row = range.first; row <= range.second; ++row)
            images->requestThumbnail(row);
    }
    viewport()->update();
}

QModelIndex TImageListView::moveCursor(CursorAction, Qt::KeyboardModifiers)
{
    return QModelIndex();
}

int TImageListView::horizontalOffset() const
{
    return 0;
}

int TImageListView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

bool TImageListView::isIndexHidden(const QModelIndex &) const
{
    return false;
}

void TImageListView::setSelection(const QRect &, QItemSelectionModel::SelectionFlags) { }

QRegion TImageListView::visualRegionForSelection(const QItemSelection &) const
{
    return QRegion();
}

QModelIndexList TImageListView::selectedIndexes() const
{
    return QAbstractItemView::selectedIndexes();
}
