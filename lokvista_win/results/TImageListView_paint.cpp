// Painting of the custom view: group rows (CompactView), sections of thumbnail cells (IconView), large
// rows (DetailView), the empty-view picture and the rubber band. Only cells that reach the viewport
// are painted; reading ThumbnailRole asks the model for a missing picture.
#include "SharedHelpers.h"
#include "TImageListView.h"
#include "TImageModel.h"

#include <QIcon>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

namespace
{
// This fill is opaque, so drawCompactItem switches its name, size and count texts to white on a
// selected row.
const QColor compactSelected("#3b99fc");
// The alpha of 80 lets the background through: over the white fill of paintEvent it comes out near
// (175, 215, 255), pale enough for the black cell names.
const QColor cellSelected(0, 128, 255, 80);
const QColor headerBand("#f8f8f8");
const QColor infoText("#9c9c9c");
const QColor countText("#3b99fc");
const QColor rubberPen(30, 144, 255);
const QColor rubberFill(30, 144, 255, 40);

// A picture fitted into box and centred there, drawn sharp at the painter's device pixel ratio.
QRect drawFitted(QPainter *painter, const QPixmap &pixmap, const QRect &box)
{
    // The picture is scaled in device pixels and placed in logical ones. With a 100x100 box, a
    // ratio of 2 and a 400x200 picture, scaled is 200x100 device pixels, size is 100x50 and target
    // starts 25 below the top of the box. A picture smaller than the box is enlarged.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QPixmap scaled = pixmap.scaled(box.size() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Without this the pixmap would count as ratio 1, and its pixels would no longer match those
    // of the device one to one.
    scaled.setDevicePixelRatio(ratio);
    const QSize size = (QSizeF(scaled.size()) / ratio).toSize();
    const QRect target(box.left() + (box.width() - size.width()) / 2, box.top() + (box.height() - size.height()) / 2,
        size.width(), size.height());
    painter->drawPixmap(target, scaled);
    // The caller gets the rectangle really covered, not the box, so that drawThumbnail can pin the
    // badge to the picture's own corner.
    return target;
}

// The count boxes are 25 pixels wide: with a wide font "1.2K" would run into the other count, so the
// font shrinks until the text fits.
void drawCount(QPainter *painter, const QRect &box, const QString &text)
{
    QFont font = painter->font();
    // A font set in pixels reports a point size of -1, so each kind of font has to be shrunk in
    // its own unit.
    const bool points = font.pointSizeF() > 0;
    // Two pixels stay free on each side: a 25 pixel box takes text up to 21 wide. Ten steps bound
    // the loop; a 12 point font ends at about 5.2 points at the smallest, and text still too wide
    // then is drawn as it is.
    for (int step = 0; step < 10 && QFontMetrics(font).horizontalAdvance(text) > box.width() - 4; ++step) {
        if (points)
            font.setPointSizeF(font.pointSizeF() * 0.92);
        else
            font.setPixelSize(std::max(6, font.pixelSize() - 1));
    }
    // The smaller font must not outlast this call, since drawCompactItem draws two counts in a row
    // and each starts from the row's normal font.
    painter->save();
    painter->setFont(font);
    painter->drawText(box, Qt::AlignCenter, text);
    painter->restore();
}

// A variant without a pixmap converts to a null one, so this is also the test for a thumbnail the
// model can't give yet; callers then write a loading text instead.
bool usable(const QPixmap &pixmap)
{
    return !pixmap.isNull() && pixmap.width() > 0 && pixmap.height() > 0;
}
} // namespace

// The font has to be the one the text is painted with, as the cut is measured in it:
// drawDetailItem passes its bold font here for the name, not the painter's earlier one.
QString TImageListView::elideText(const QFont &font, int width, const QString &text, Qt::TextElideMode mode)
{
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    return metrics.elidedText(text, mode, width);
}

void TImageListView::paintEvent(QPaintEvent *event)
{
    if (!model())
        return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(event->rect(), Qt::white);

    // An empty CompactView skips this branch and goes on to the row loop below. The other modes
    // stop here, before any rubber band is drawn.
    if (modelRowCount() == 0 && mode != CompactView) {
        if (!emptyImage.isNull()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            const QRect area = viewport()->rect();
            // A picture larger than the viewport gets a negative offset and is cropped evenly: 300
            // pixels in a width of 200 start at -50.
            painter.drawImage(
                QPoint(area.width() / 2 - emptyImage.width() / 2, area.height() / 2 - emptyImage.height() / 2),
                emptyImage);
        }
        return;
    }
    // drawSections paints the rubber band itself, hence the return before the call at the end.
    if (grouped) {
        drawSections(&painter);
        return;
    }
    // The range is half open: second is the first row not painted.
    const std::pair<int, int> range = gridRange();
    for (int row = range.first; row < range.second; ++row) {
        if (mode == CompactView)
            drawCompactItem(&painter, row);
        else
            drawDetailItem(&painter, row);
    }
    // Comes after the rows so that the translucent band lies on top of them.
    drawRubberBand(&painter);
}

void TImageListView::drawRubberBand(QPainter *painter) const
{
    // isNull holds when width and height are both zero, so a band dragged along a straight line is
    // still drawn. The rectangle is used without a scroll offset and must be in viewport
    // coordinates.
    if (!rubberBandActive || rubberBand.isNull())
        return;
    painter->save();
    painter->setPen(QPen(rubberPen, 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(rubberFill);
    painter->drawRect(rubberBand);
    painter->restore();
}

void TImageListView::drawCompactItem(QPainter *painter, int row)
{
    // For a group with a file count of 0 the model answers each role with an empty variant; such a
    // row shows the loading text, no name, and counts formatted from 0.
    const QModelIndex index = model()->index(row, 0, rootIndex());
    if (!index.isValid())
        return;
    painter->save();
    const QRect r = visualRect(index);
    const int c = cellHeight;
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    if (selected)
        painter->fillRect(r, compactSelected);

    // A QRect made of two points includes both, hence the -1: with a cellHeight of 60 the box runs
    // from left + 6 to left + 53, which is 48 pixels.
    const QRect box(QPoint(r.left() + 6, r.top() + 6), QPoint(r.left() + 6 + c - 12 - 1, r.bottom() - 4));
    const QPixmap thumbnail = index.data(TImageModel::ThumbnailRole).value<QPixmap>();
    if (usable(thumbnail)) {
        drawFitted(painter, thumbnail, box);
    } else {
        painter->setPen(QPen(QColor("gray"), 1));
        painter->drawText(box, Qt::AlignCenter, tr("Loading"));
    }

    const QColor namePen = selected ? QColor(Qt::white) : QColor(Qt::black);
    const QColor infoPen = selected ? QColor(Qt::white) : infoText;
    const QColor countPen = selected ? QColor(Qt::white) : countText;
    const int nameLeft = r.left() + c + 5;
    const QRect nameBox(nameLeft, r.top() + 10, (r.right() - r.left()) - 70 - nameLeft, 20);
    painter->setPen(namePen);
    painter->drawText(nameBox,
        elideText(painter->font(), nameBox.width(), index.data(TImageModel::NameRole).toString(), Qt::ElideRight),
        QTextOption());
    painter->setPen(infoPen);
    painter->drawText(
        QRect(nameLeft, r.top() + 30, 100, 20), index.data(TImageModel::SizeTextRole).toString(), QTextOption());

    // Both pictures go into a rectangle measured from countBackground, so selecting a row doesn't
    // move or resize the area behind the counts.
    const QImage &background = selected ? countBackgroundSelected : countBackground;
    if (!background.isNull())
        painter->drawImage(
            QRect(r.right() - 60, r.top() + 23, countBackground.width() + 10, countBackground.height()), background);
    painter->setPen(infoPen);
    // The two count boxes touch: the selected count covers right - 60 to right - 36, and the file
    // count right - 35 to right - 11.
    drawCount(painter, QRect(r.right() - 35, r.top() + 25, 25, 20),
        formatCount(index.data(TImageModel::FileCountRole).toInt()));
    painter->setPen(countPen);
    drawCount(painter, QRect(r.right() - 60, r.top() + 25, 25, 20),
        formatCount(index.data(TImageModel::SelectedCountRole).toInt()));
    painter->restore();
}

void TImageListView::drawSections(QPainter *painter)
{
    if (!model())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    const int top = verticalOffset();
    const int height = viewport()->height();
    // The header rectangle h is used as it comes, in viewport coordinates, while itemRects hold
    // content coordinates and are moved up by the scroll offset below.
    forVisibleSections([&](const SectionLayout &section, const QRect &h) {
        painter->fillRect(h, headerBand);

        QString title = section.title;
        // The section holding the active row shows that row's file name as its title. With
        // firstRow 10 and count 4, rows 10 to 13 qualify.
        if (activeRow >= section.firstRow && activeRow < section.firstRow + section.count)
            title = model()->index(activeRow, 0, rootIndex()).data(TImageModel::NameRole).toString();
        // The 90 pixels on the right are kept for the controls: the icon from right - 80 to right
        // - 61, the small triangle from right - 57 to right - 50, the check box from right - 40 to
        // right - 27.
        const QRect titleBox = h.adjusted(10, 0, -90, 0);
        painter->setPen(Qt::gray);
        painter->drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
            elideText(painter->font(), titleBox.width(), title, Qt::ElideMiddle));

        bool allChecked = true;
        // The mark is worked out from the rows at each paint, so it needs no state of its own to
        // keep in step with them. The loop ends at the first unchecked row.
        for (int row = section.firstRow; row < section.firstRow + section.count && allChecked; ++row)
            allChecked = model()->index(row, 0, rootIndex()).data(TImageModel::CheckedRole).toBool();
        const QImage &box = allChecked ? checkedImage : uncheckedImage;
        if (!box.isNull())
            painter->drawImage(QRect(h.right() - 40, h.top() + (headerHeight - 14) / 2, 14, 14), box);

        const QRect iconBox(h.right() - 80, h.top() + (headerHeight - 20) / 2, 20, 20);
        if (!headerDeleteImage.isNull())
            QIcon(QPixmap::fromImage(headerDeleteImage))
                .paint(painter, iconBox, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
        const QRect mark(iconBox.right() + 4, iconBox.top() + 6 + (iconBox.height() - 11) / 2, 8, 5);
        painter->save();
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::black);
        // A triangle pointing down, 8 pixels wide and 5 high, just right of the icon.
        painter->drawPolygon(
            QPolygon({ mark.topLeft(), mark.topRight(), QPoint(mark.center().x(), mark.bottom()) }), Qt::OddEvenFill);
        painter->restore();

        const auto [from, to] = itemsBetween(section, top, top + height);
        // The index i counts within the section, and firstRow turns it into a model row: firstRow
        // 12 and i 3 give row 15. At a scroll offset of 500, a cell at 620 is painted at 120.
        for (int i = from; i < to; ++i) {
            const QRect cell = section.itemRects.at(i).translated(0, -top);
            if (cell.bottom() >= 0 && cell.top() <= height)
                drawIconItem(painter, section.firstRow + i, cell);
        }
    });
    drawRubberBand(painter);
}

// Returns false with nothing drawn when there is no picture yet; the caller then writes its own
// loading text, since the text area differs between cells and rows.
bool TImageListView::drawThumbnail(QPainter *painter, const QModelIndex &index, const QRect &box)
{
    const QPixmap thumbnail = index.data(TImageModel::ThumbnailRole).value<QPixmap>();
    if (!usable(thumbnail))
        return false;
    const QRect drawn = drawFitted(painter, thumbnail, box);
    // The badge is limited to rows of type 1. An entry marked as similar shows its stored
    // percentage, any other one 100%.
    if (index.data(TImageModel::TypeRole).toInt() == 1) {
        const QString badge = index.data(TImageModel::SimilarEntryRole).toBool()
            ? QString::number(index.data(TImageModel::SimilarityRole).toInt()) + QLatin1Char('%')
            : QStringLiteral("100%");
        drawSimilarityBadge(painter, drawn, badge);
    }
    return true;
}

void TImageListView::drawIconItem(QPainter *painter, int row, const QRect &r)
{
    const QModelIndex index = model()->index(row, 0, rootIndex());
    if (!index.isValid())
        return;
    painter->save();
    if (selectionModel() && selectionModel()->isSelected(index))
        painter->fillRect(r, cellSelected);
    // The bottom 22 pixels are left to the check box and the name.
    if (!drawThumbnail(painter, index, r.adjusted(12, 2, -12, -22))) {
        painter->setPen(Qt::gray);
        painter->drawText(r.adjusted(10, 10, -10, -60), Qt::AlignCenter, tr("Loading..."));
    }

    const QImage &box = index.data(TImageModel::CheckedRole).toBool() ? checkedImage : uncheckedImage;
    if (!box.isNull())
        painter->drawImage(QRect(r.left() + 10, r.bottom() - 20, 14, 14), box);

    painter->setPen(QPen(QColor("#000000"), 1));
    const QRect nameBox(QPoint(r.left() + 30, r.bottom() - 22), QPoint(r.right() - 10, r.bottom() - 3));
    painter->drawText(nameBox, Qt::AlignHCenter | Qt::AlignTop,
        elideText(painter->font(), nameBox.width(), index.data(TImageModel::NameRole).toString(), Qt::ElideRight));
    painter->restore();
}

void TImageListView::drawDetailItem(QPainter *painter, int row)
{
    const QModelIndex index = model()->index(row, 0, rootIndex());
    if (!index.isValid())
        return;
    painter->save();
    const QRect r = visualRect(index);
    const int half = r.width() / 2;
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    if (selected)
        painter->fillRect(r, cellSelected);

    // The picture takes the left half and b.right() is the base for all that follows. A row 400
    // wide starting at 0 gives b from 2 to 199, labels from 199 to 298 and values from 309.
    const QRect b = r.adjusted(2, 2, -half, -2);
    if (!drawThumbnail(painter, index, b)) {
        painter->setPen(QPen(QColor("gray"), 1));
        painter->drawText(b, Qt::AlignCenter, tr("Loading..."));
    }

    // A full-width row reaches past the viewport's right edge; texts end inside it.
    const int textRight = std::min(b.right() + half - 1, viewport()->width() - 10);
    painter->setPen(QPen(infoText, 1));
    const QString labels[] = { tr("Date Created:"), tr("Size:"), tr("Resolution:"), tr("Path:") };
    const int roles[]
        = { TImageModel::DateRole, TImageModel::SizeTextRole, TImageModel::ResolutionRole, TImageModel::PathRole };
    // Lines are 22 pixels apart and 20 high, starting 35, 57, 79 and 101 below the top of b. Until
    // readDetails has filled an item, its date and resolution are read from the file at each
    // paint.
    for (int i = 0; i < 4; ++i) {
        const int top = b.top() + 35 + 22 * i;
        painter->drawText(QRect(b.right(), top, 100, 20), Qt::AlignRight | Qt::AlignVCenter, labels[i]);
        const QRect value(QPoint(b.right() + 110, top), QPoint(textRight, top + 19));
        const QString text = index.data(roles[i]).toString();
        if (roles[i] == TImageModel::PathRole) {
            QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
            option.setWrapMode(QTextOption::WordWrap);
            // Cutting in the middle keeps both the start of the path and the file name's end in
            // view.
            painter->drawText(value, elideText(painter->font(), value.width(), text, Qt::ElideMiddle), option);
        } else {
            painter->drawText(value, Qt::AlignLeft | Qt::AlignVCenter, text);
        }
    }

    const QImage &box = index.data(TImageModel::CheckedRole).toBool() ? checkedImage : uncheckedImage;
    if (!box.isNull())
        painter->drawImage(QRect(b.right() + 10, b.top() + 8, 14, 14), box);

    const QFont previous = painter->font();
    QFont bold = previous;
    bold.setPointSize(12);
    bold.setWeight(QFont::Bold);
    painter->setFont(bold);
    painter->setPen(selected ? QColor("#FFFFFF") : QColor("#000000"));
    const QRect nameBox(
        QPoint(b.right() + 35, b.top()), QPoint(std::min(b.right() + 35 + half - 10 - 1, textRight), b.top() + 24));
    painter->drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter,
        elideText(bold, nameBox.width() - 10, index.data(TImageModel::NameRole).toString(), Qt::ElideMiddle));
    painter->setFont(previous);
    painter->restore();
}

void TImageListView::drawSimilarityBadge(QPainter *painter, const QRect &imageRect, const QString &text)
{
    if (text.isEmpty())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    // The badge sits in the picture's top right corner: for a picture spanning 0 to 99 it covers
    // 63 to 98. On a picture narrower than that it reaches out past the left edge.
    const QRect badge(imageRect.right() - 36, imageRect.top(), 36, 20);
    // Opacity multiplies with the gradient's alpha, 200 and 140 becoming about 170 and 119, and it
    // also applies to the text. The restore at the end takes it back before the caller paints on.
    painter->setOpacity(0.85);
    QLinearGradient gradient(
        QPointF(badge.topLeft()) + QPointF(0.5, 0.5), QPointF(badge.bottomRight()) + QPointF(0.5, 0.5));
    gradient.setColorAt(0, QColor(0, 0, 0, 200));
    gradient.setColorAt(1, QColor(0, 0, 0, 140));
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    painter->drawRoundedRect(badge, 5, 5, Qt::AbsoluteSize);
    QFont font = painter->font();
    font.setPointSize(8);
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->drawText(badge, Qt::AlignCenter, text);
    painter->restore();
}
