// Pictures of the results window itself: the duplicate/similar tabs, the rule and filter buttons, the
// search field's glass, the three view buttons (a segmented control of border images), the check mark of
// the chosen removal method, and the preview's no-selection picture in every language.
#include "Art.h"

#include <QByteArray>
#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace
{
using Art::accent;
using Art::accentLight;
using Art::drawn;
using Art::ink;
using Art::line;

QPen roundPen(const QColor &colour, qreal width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// ---- the duplicate / similar tabs, 32 x 32, shown at 16 x 16 ----

// Two sheets, the front one offset: exact copies.
QImage duplicateTab(bool selected)
{
    return drawn(32, 32, [selected](QPainter &p) {
        const QColor colour = selected ? accentLight : ink;
        p.setPen(roundPen(colour, 2.4));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(4, 3, 16, 20), 3, 3);
        p.setBrush(selected ? QColor("#e3f0fe") : QColor("#f4f6f8"));
        p.drawRoundedRect(QRectF(11, 9, 16, 20), 3, 3);
        p.drawLine(QPointF(15, 16), QPointF(23, 16));
        p.drawLine(QPointF(15, 22), QPointF(21, 22));
    });
}

// Two pictures, the front one turned a little: alike, not equal.
QImage similarTab(bool selected)
{
    return drawn(32, 32, [selected](QPainter &p) {
        const QColor colour = selected ? accentLight : ink;
        p.setPen(roundPen(colour, 2.2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(3, 5, 18, 15), 3, 3);
        p.save();
        p.translate(19, 18);
        p.rotate(10);
        p.setBrush(selected ? QColor("#e3f0fe") : QColor("#f4f6f8"));
        p.drawRoundedRect(QRectF(-9, -8, 18, 15), 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPolygon(QPolygonF({ QPointF(-6, 5), QPointF(-1, -2), QPointF(2, 2), QPointF(4, 0), QPointF(7, 5) }));
        p.restore();
    });
}

// ---- the rule and filter buttons and the search glass ----

// A ticked box with a spark: selection by rule. 48 x 48, shown at 24 x 24.
QImage smartCheck()
{
    return drawn(48, 48, [](QPainter &p) {
        p.setPen(roundPen(ink, 3.6));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(5, 11, 30, 30), 6, 6);
        p.setPen(roundPen(accentLight, 4.4));
        p.drawPolyline(QPolygonF({ QPointF(12, 26), QPointF(18.5, 32.5), QPointF(29, 19) }));
        p.setPen(Qt::NoPen);
        p.setBrush(accentLight);
        QPainterPath spark;
        const QPointF c(38, 10);
        spark.moveTo(c + QPointF(0, -8));
        spark.quadTo(c + QPointF(1.2, -1.2), c + QPointF(8, 0));
        spark.quadTo(c + QPointF(1.2, 1.2), c + QPointF(0, 8));
        spark.quadTo(c + QPointF(-1.2, 1.2), c + QPointF(-8, 0));
        spark.quadTo(c + QPointF(-1.2, -1.2), c + QPointF(0, -8));
        p.drawPath(spark);
    });
}

// A funnel. 40 x 40, shown at 20 x 20.
QImage filter()
{
    return drawn(40, 40, [](QPainter &p) {
        p.setPen(roundPen(ink, 3.2));
        p.setBrush(Qt::NoBrush);
        QPainterPath funnel;
        funnel.moveTo(5, 7);
        funnel.lineTo(35, 7);
        funnel.lineTo(23, 21);
        funnel.lineTo(23, 33);
        funnel.lineTo(17, 29);
        funnel.lineTo(17, 21);
        funnel.closeSubpath();
        p.drawPath(funnel);
    });
}

// A magnifying glass for the search field. 32 x 32, shown at 16 x 16.
QImage search()
{
    return drawn(32, 32, [](QPainter &p) {
        p.setPen(roundPen(QColor("#8a96a6"), 3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(13, 13), 8.5, 8.5);
        p.setPen(roundPen(QColor("#8a96a6"), 3.6));
        p.drawLine(QPointF(19.5, 19.5), QPointF(27, 27));
    });
}

// ---- the view buttons: 58 x 48, stretched over 29 x 24 buttons that touch one another ----

enum Segment { First, Middle, Last };

QImage viewButton(Segment segment, bool selected, const std::function<void(QPainter &, const QColor &)> &glyph)
{
    return drawn(58, 48, [=](QPainter &p) {
        const QRectF box(1, 1, 56, 46);
        QPainterPath shape;
        const qreal r = 9;
        // Round only the outer corners of the control.
        shape.setFillRule(Qt::WindingFill);
        shape.addRoundedRect(box, r, r);
        if (segment != First)
            shape.addRect(QRectF(box.left(), box.top(), r * 2, box.height()));
        if (segment != Last)
            shape.addRect(QRectF(box.right() - r * 2, box.top(), r * 2, box.height()));
        const QPainterPath outline = shape.simplified();
        p.setPen(QPen(selected ? accentLight : line, 2));
        p.setBrush(selected ? accentLight : Qt::white);
        p.drawPath(outline);
        glyph(p, selected ? Qt::white : ink);
    });
}

// Thumbnails in a grid.
void gridGlyph(QPainter &p, const QColor &colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 3; ++col)
            p.drawRoundedRect(QRectF(14 + col * 11, 12 + row * 13, 8, 10), 1.5, 1.5);
    }
}

// A large preview above a table.
void previewGlyph(QPainter &p, const QColor &colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(15, 10, 28, 16), 2, 2);
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(15, 29 + i * 4, 28, 2.4), 1.2, 1.2);
}

// Rows of a large picture with its details.
void detailGlyph(QPainter &p, const QColor &colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (int row = 0; row < 2; ++row) {
        const qreal y = 11 + row * 14;
        p.drawRoundedRect(QRectF(14, y, 12, 11), 1.5, 1.5);
        p.drawRoundedRect(QRectF(29, y + 1, 15, 2.6), 1.3, 1.3);
        p.drawRoundedRect(QRectF(29, y + 5, 11, 2.6), 1.3, 1.3);
        p.drawRoundedRect(QRectF(29, y + 9, 13, 2.6), 1.3, 1.3);
    }
}

// ---- the preview's picture while no group is chosen, over the label's grey ----

const QList<Art::Caption> captions = {
    { "", "Nothing to preview", "Choose a group in the list" },
    { "_fr", "Rien à prévisualiser", "Choisissez un groupe dans la liste" },
    { "_pt", "Nada para pré-visualizar", "Escolha um grupo na lista" },
    { "_it", "Niente da visualizzare", "Scegli un gruppo nell'elenco" },
    { "_de", "Keine Vorschau", "Wählen Sie eine Gruppe in der Liste" },
    { "_es", "Nada que previsualizar", "Elija un grupo de la lista" },
    { "_ja", "プレビューするものがありません", "リストからグループを選んでください" },
};

QImage noSelection(const Art::Caption &caption)
{
    return drawn(340, 220, [&](QPainter &p) {
        // A picture frame with a magnifier over its corner: a preview waiting for a file.
        const QColor light(255, 255, 255, 215);
        p.setPen(QPen(light, 4));
        p.setBrush(QColor(255, 255, 255, 40));
        p.drawRoundedRect(QRectF(122, 22, 96, 76), 10, 10);
        p.setPen(Qt::NoPen);
        p.setBrush(light);
        p.drawEllipse(QPointF(196, 44), 8, 8);
        p.drawPolygon(
            QPolygonF({ QPointF(132, 88), QPointF(156, 52), QPointF(172, 72), QPointF(184, 60), QPointF(208, 88) }));
        p.setPen(roundPen(QColor(255, 255, 255, 235), 6));
        p.setBrush(QColor(135, 135, 135));
        p.drawEllipse(QPointF(214, 92), 18, 18);
        p.drawLine(QPointF(227, 105), QPointF(240, 118));

        Art::drawCaption(p, caption, 340, 140, 18, 14, QColor(255, 255, 255, 240), QColor(255, 255, 255, 200));
    });
}

// The mark of the chosen removal method: vector, so a menu at any ratio draws it sharp.
QByteArray checkMark()
{
    return QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" "
                             "viewBox=\"0 0 16 16\">\n"
                             "  <path d=\"M3.2 8.4 L6.6 11.6 L12.8 4.6\" fill=\"none\" stroke=\"#3b99fc\" "
                             "stroke-width=\"2.2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n"
                             "</svg>\n");
}
} // namespace

#define WINDOW_ART(name, ...) ART("lokvista_win/results/resources/" name, __VA_ARGS__)

WINDOW_ART("duplicate_normal.png", [] { return duplicateTab(false); });
WINDOW_ART("duplicate_selected.png", [] { return duplicateTab(true); });
WINDOW_ART("similar_normal.png", [] { return similarTab(false); });
WINDOW_ART("similar_selected.png", [] { return similarTab(true); });
WINDOW_ART("smartCheck.png", smartCheck);
WINDOW_ART("filter.png", filter);
WINDOW_ART("search.png", search);
WINDOW_ART("iconlist_normal.png", [] { return viewButton(First, false, gridGlyph); });
WINDOW_ART("iconlist_selected.png", [] { return viewButton(First, true, gridGlyph); });
WINDOW_ART("slidelist_normal.png", [] { return viewButton(Middle, false, previewGlyph); });
WINDOW_ART("slidelist_selected.png", [] { return viewButton(Middle, true, previewGlyph); });
WINDOW_ART("comparelist_normal.png", [] { return viewButton(Last, false, detailGlyph); });
WINDOW_ART("comparelist_selected.png", [] { return viewButton(Last, true, detailGlyph); });
WINDOW_ART("check.svg", {}, checkMark);
static const bool noSelectionRegistered
    = Art::addPerLanguage("lokvista_win/results/resources/noSelection_bg%1.png", captions, noSelection);
