// Pictures of the results library: the file table's buttons, fallback file icons, the custom view's
// check boxes, header icon, count backgrounds and the empty-view picture in every language.
#include "Art.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace
{
using Art::accent;
using Art::accentLight;
using Art::drawn;
using Art::ink;
using Art::line;

// ---- the file table's buttons, 40 x 40, shown at 20 x 20 ----

QImage hideFile()
{
    // No brush is set until the pupil, so the eye stays an outline.
    return drawn(40, 40, [](QPainter &p) {
        QPen pen(ink, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        QPainterPath eye;
        eye.moveTo(3, 20);
        // A quadratic curve gets halfway to its control point: with 3 and 37 the lids reach y 11.5
        // and 28.5. The pupil with its pen spans about 12.9 to 27.1 and just fits between them.
        eye.quadTo(20, 3, 37, 20);
        eye.quadTo(20, 37, 3, 20);
        p.drawPath(eye);
        p.setBrush(ink);
        p.drawEllipse(QPointF(20, 20), 5.5, 5.5);
        pen.setWidthF(3.6);
        // The painter holds its own copy of the pen, so the new width counts only after it is set
        // again. The stroke comes last to cross over the eye.
        p.setPen(pen);
        p.drawLine(QPointF(7, 35), QPointF(33, 5));
    });
}

QImage openInFinder()
{
    return drawn(40, 40, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(accent.darker(115));
        QPainterPath back;
        // Body and tab overlap from y 6 to 11. Under the default odd-even rule that overlap would
        // be a hole.
        back.setFillRule(Qt::WindingFill);
        back.addRoundedRect(QRectF(2, 6, 36, 29), 3, 3);
        back.addRoundedRect(QRectF(2, 3, 15, 8), 2.5, 2.5);
        p.drawPath(back);
        p.setBrush(accent);
        // The front starts at y 12 and shares its bottom edge, y 35, with the back, so the darker
        // back shows only above it.
        p.drawRoundedRect(QRectF(2, 12, 36, 23), 3, 3);
        QPen pen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.drawLine(QPointF(14, 29), QPointF(26, 18));
        // The middle point is the shaft's end, (26, 18), so shaft and head meet; a polyline is not
        // filled, which keeps the head open.
        p.drawPolyline(QPolygonF({ QPointF(18, 18), QPointF(26, 18), QPointF(26, 26) }));
    });
}

// ---- fallback file icons, 256 x 256 ----

// A sheet of paper with a folded corner and a coloured band carrying the kind's symbol.
QImage sheet(const QColor &colour, const std::function<void(QPainter &, const QRectF &)> &symbol)
{
    // The symbol is called last, with no pen and with the band's colour still as brush. It must
    // set its own brush for shapes, or its own pen for text, or nothing will show on the band.
    return drawn(256, 256, [&](QPainter &p) {
        const QRectF page(40, 12, 176, 232);
        const qreal fold = 48;
        QPainterPath outline;
        // Runs clockwise with corners rounded by 10, except at the top right, where a straight cut
        // of 48 leaves room for the fold. It ends where it began, so the stroke has no gap.
        outline.moveTo(page.left() + 10, page.top());
        outline.lineTo(page.right() - fold, page.top());
        outline.lineTo(page.right(), page.top() + fold);
        outline.lineTo(page.right(), page.bottom() - 10);
        outline.quadTo(page.right(), page.bottom(), page.right() - 10, page.bottom());
        outline.lineTo(page.left() + 10, page.bottom());
        outline.quadTo(page.left(), page.bottom(), page.left(), page.bottom() - 10);
        outline.lineTo(page.left(), page.top() + 10);
        outline.quadTo(page.left(), page.top(), page.left() + 10, page.top());
        p.setPen(QPen(QColor("#c9d1db"), 4));
        p.setBrush(QColor("#fbfcfd"));
        p.drawPath(outline);
        QPainterPath corner;
        // The path is left open: filling closes it along the diagonal, while the pen skips that
        // side, which the outline has already stroked.
        corner.moveTo(page.right() - fold, page.top());
        corner.lineTo(page.right() - fold, page.top() + fold - 8);
        corner.quadTo(page.right() - fold, page.top() + fold, page.right() - fold + 8, page.top() + fold);
        corner.lineTo(page.right(), page.top() + fold);
        p.setBrush(QColor("#dde3ea"));
        p.drawPath(corner);
        // The band spans x 62 to 194 and y 96 to 216, 132 x 120. Symbols are placed from its edges
        // or centre, so moving it moves them too, but resizing it can upset their spacing.
        const QRectF band(page.left() + 22, 96, page.width() - 44, 120);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(band, 14, 14);
        symbol(p, band);
    });
}

QImage folderIcon()
{
    return drawn(256, 256, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor("#2f86c9"));
        QPainterPath back;
        // Needed as the tab and the body overlap from y 46 to 70, which must stay filled.
        back.setFillRule(Qt::WindingFill);
        back.addRoundedRect(QRectF(16, 46, 224, 178), 14, 14);
        back.addRoundedRect(QRectF(16, 30, 94, 40), 12, 12);
        p.drawPath(back);
        // Gradient points are canvas coordinates, not relative to the shape; 80 to 226 covers the
        // front, which spans 82 to 226. Moving the front means moving these as well.
        QLinearGradient front(0, 80, 0, 226);
        front.setColorAt(0, QColor("#5dade2"));
        front.setColorAt(1, accent);
        p.setBrush(front);
        p.drawRoundedRect(QRectF(16, 82, 224, 144), 14, 14);
        p.setBrush(QColor(255, 255, 255, 60));
        p.drawRoundedRect(QRectF(16, 82, 224, 10), 5, 5);
    });
}

QImage imageIcon()
{
    return sheet(QColor("#4caf7d"), [](QPainter &p, const QRectF &band) {
        p.setBrush(QColor("#fff3b0"));
        p.drawEllipse(QPointF(band.right() - 32, band.top() + 30), 13, 13);
        p.setBrush(QColor(255, 255, 255, 235));
        // On the band this gives peaks at (110, 136) and (154, 158). The sun, centred on (162,
        // 126) with radius 13, ends at y 139 and so clears the right peak.
        p.drawPolygon(QPolygonF({ QPointF(band.left() + 10, band.bottom() - 12),
            QPointF(band.left() + 48, band.top() + 40), QPointF(band.left() + 76, band.bottom() - 40),
            QPointF(band.left() + 92, band.top() + 62), QPointF(band.right() - 10, band.bottom() - 12) }));
    });
}

QImage documentIcon()
{
    return sheet(accent, [](QPainter &p, const QRectF &band) {
        p.setBrush(QColor(255, 255, 255, 235));
        for (int i = 0; i < 5; ++i) {
            // Four lines are 96 wide and the last 59.4, like the end of a paragraph. Tops step by
            // 19 from y 112 to 188, so the last line ends at 196, 20 above the band's bottom.
            const qreal width = i == 4 ? band.width() * 0.45 : band.width() - 36;
            p.drawRoundedRect(QRectF(band.left() + 18, band.top() + 16 + i * 19, width, 8), 4, 4);
        }
    });
}

QImage audioIcon()
{
    return sheet(QColor("#9b6bd3"), [](QPainter &p, const QRectF &band) {
        p.setBrush(QColor(255, 255, 255, 240));
        const QPointF c = band.center();
        p.drawEllipse(QPointF(c.x() - 24, c.y() + 26), 15, 12);
        p.drawEllipse(QPointF(c.x() + 26, c.y() + 16), 15, 12);
        // Each stem is 66 tall and ends at the height of its note head's centre: 116 + 66 = 182 on
        // the left, 106 + 66 = 172 on the right. Change a head's position and its stem must
        // follow.
        p.drawRect(QRectF(c.x() - 12, c.y() - 40, 7, 66));
        p.drawRect(QRectF(c.x() + 38, c.y() - 50, 7, 66));
        // The beam's corners repeat the stems' outer edges and tops, so its slope comes from the
        // 10 pixels between the two stems.
        p.drawPolygon(QPolygonF({ QPointF(c.x() - 12, c.y() - 40), QPointF(c.x() + 45, c.y() - 50),
            QPointF(c.x() + 45, c.y() - 36), QPointF(c.x() - 12, c.y() - 26) }));
    });
}

QImage videoIcon()
{
    return sheet(QColor("#e0694f"), [](QPainter &p, const QRectF &band) {
        p.setBrush(QColor(255, 255, 255, 90));
        for (int i = 0; i < 6; ++i) {
            p.drawRoundedRect(QRectF(band.left() + 10 + i * 22, band.top() + 8, 12, 10), 2, 2);
            p.drawRoundedRect(QRectF(band.left() + 10 + i * 22, band.bottom() - 18, 12, 10), 2, 2);
        }
        p.setBrush(QColor(255, 255, 255, 240));
        const QPointF c = band.center();
        // The triangle spans y 130 to 182, between the upper row, which ends at 114, and the lower
        // one, which starts at 198.
        p.drawPolygon(QPolygonF(
            { QPointF(c.x() - 18, c.y() - 26), QPointF(c.x() + 26, c.y()), QPointF(c.x() - 18, c.y() + 26) }));
    });
}

QImage otherIcon()
{
    return sheet(QColor("#8a96a6"), [](QPainter &p, const QRectF &band) {
        QFont font(QStringLiteral("DejaVu Sans"));
        // A pixel size keeps the glyph's size independent of the screen's DPI, which a point size
        // would not.
        font.setPixelSize(84);
        font.setBold(true);
        p.setFont(font);
        // Text is painted with the pen, which the sheet has switched off, so a brush alone would
        // leave the band empty.
        p.setPen(QColor(255, 255, 255, 240));
        p.drawText(band, Qt::AlignCenter, QStringLiteral("?"));
    });
}

// ---- the custom view: check boxes (28 x 28, shown at 14 x 14), header icon, count backgrounds ----

QImage checkBox(bool checked)
{
    return drawn(28, 28, [checked](QPainter &p) {
        const QRectF box(2, 2, 24, 24);
        if (!checked) {
            // The pen is centred on the edge, so the box reaches from 0.8 to 27.2. The checked one
            // has no pen and is drawn from 1 to 27 instead, which keeps the two nearly equal in
            // size when the state changes.
            p.setPen(QPen(line, 2.4));
            p.setBrush(Qt::white);
            p.drawRoundedRect(box, 5, 5);
            return;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(accentLight);
        p.drawRoundedRect(QRectF(1, 1, 26, 26), 6, 6);
        p.setPen(QPen(Qt::white, 3.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({ QPointF(7.5, 14.5), QPointF(12, 19), QPointF(20.5, 9) }));
    });
}

QImage selectedDelete()
{
    return drawn(40, 40, [](QPainter &p) {
        QPen pen(ink, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.drawLine(QPointF(6, 10), QPointF(34, 10));
        p.drawPolyline(QPolygonF({ QPointF(15, 10), QPointF(15, 5), QPointF(25, 5), QPointF(25, 10) }));
        // The path is open at the top, where the lid's line at y 10 closes it and juts out on both
        // sides. The walls lean inwards going down, and the two slots below follow with half a
        // pixel each.
        QPainterPath can;
        can.moveTo(9, 10);
        can.lineTo(11, 34);
        can.quadTo(11.3, 36, 13.5, 36);
        can.lineTo(26.5, 36);
        can.quadTo(28.7, 36, 29, 34);
        can.lineTo(31, 10);
        p.drawPath(can);
        p.drawLine(QPointF(17, 16), QPointF(17.5, 30));
        p.drawLine(QPointF(23, 16), QPointF(22.5, 30));
    });
}

// Drawn at the size it is shown (40 x 22, stretched to 50 wide): one half per count.
QImage countBackground(bool selected)
{
    return drawn(40, 22, [selected](QPainter &p) {
        p.setPen(Qt::NoPen);
        // The selected version is translucent white, so what lies beneath tints it; the normal one
        // is opaque.
        p.setBrush(selected ? QColor(255, 255, 255, 64) : QColor("#eef2f7"));
        // A radius of 10.5 is half the height of 21, which makes the ends full half circles.
        p.drawRoundedRect(QRectF(0.5, 0.5, 39, 21), 10.5, 10.5);
        p.setPen(QPen(selected ? QColor(255, 255, 255, 120) : QColor("#d3dbe5"), 1));
        p.drawLine(QPointF(20, 5), QPointF(20, 17));
    });
}

// ---- the empty file view ----

const QList<Art::Caption> captions = {
    { "", "No files to show", "Choose a group in the list" },
    { "_fr", "Aucun fichier à afficher", "Choisissez un groupe dans la liste" },
    { "_pt", "Nenhum arquivo para mostrar", "Escolha um grupo na lista" },
    { "_it", "Nessun file da mostrare", "Scegli un gruppo nell'elenco" },
    { "_de", "Keine Dateien anzuzeigen", "Wählen Sie eine Gruppe in der Liste" },
    { "_es", "No hay archivos para mostrar", "Elija un grupo de la lista" },
    { "_ja", "表示するファイルはありません", "リストからグループを選んでください" },
};

QImage emptyView(const Art::Caption &caption)
{
    return drawn(320, 230, [&](QPainter &p) {
        // Three light picture frames, fanned out, the middle one in front.
        const QColor frame("#d6e2ef");
        const QColor fill("#f4f8fc");
        const QPointF centre(160, 78);
        // Painting order decides which frame is in front, so 0 comes last. The centres are (126,
        // 82) turned by -12 degrees, (194, 82) turned by 12, and (160, 72) upright.
        for (int i : { -1, 1, 0 }) {
            // Each frame starts from the untouched canvas coordinates. Without the restore the
            // shifts and turns would add up, and the caption would be displaced too.
            p.save();
            p.translate(centre + QPointF(i * 34, i == 0 ? -6 : 4));
            p.rotate(i * 12);
            p.setPen(QPen(frame, 3));
            p.setBrush(fill);
            p.drawRoundedRect(QRectF(-38, -46, 76, 92), 8, 8);
            if (i == 0) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor("#c3d5ea"));
                // Coordinates count from the frame's centre here, so this disc lands at (174, 50)
                // on the canvas.
                p.drawEllipse(QPointF(14, -22), 8, 8);
                p.drawPolygon(
                    QPolygonF({ QPointF(-28, 34), QPointF(-8, 2), QPointF(6, 20), QPointF(14, 10), QPointF(28, 34) }));
            }
            p.restore();
        }
        // The tilted frames reach down to about y 135, so a title starting at 150 stays clear of
        // them.
        Art::drawCaption(p, caption, 320, 150, 17, 13, QColor("#8fa3b8"), QColor("#a9b8c8"));
    });
}

} // namespace

// The name must be a string literal, as it is joined to the folder by the compiler. ART names its
// variable after the line number, so put one registration on a line.
#define RESULTS_ART(name, ...) ART("lokvista_win/results/resources/" name, __VA_ARGS__)

// Registration happens during static initialisation, before main; the function is only stored here
// and draws when it is called later.
RESULTS_ART("hideFile.png", hideFile);
RESULTS_ART("openInFinder.png", openInFinder);
RESULTS_ART("fileIcon_folder.png", folderIcon);
RESULTS_ART("fileIcon_image.png", imageIcon);
RESULTS_ART("fileIcon_document.png", documentIcon);
RESULTS_ART("fileIcon_audio.png", audioIcon);
RESULTS_ART("fileIcon_video.png", videoIcon);
RESULTS_ART("fileIcon_other.png", otherIcon);
// A stored draw function takes no arguments, so the lambda fixes the state.
RESULTS_ART("unchkImage.png", [] { return checkBox(false); });
RESULTS_ART("chkImage.png", [] { return checkBox(true); });
RESULTS_ART("selected_del.png", selectedDelete);
RESULTS_ART("tipsBg_normal.png", [] { return countBackground(false); });
RESULTS_ART("tipsBg_selected.png", [] { return countBackground(true); });
// The suffix "" gives noSelection_LiteBG.png and "_fr" gives noSelection_LiteBG_fr.png. The
// caption list must stay above this line: objects in one source file are initialised from top to
// bottom, and it is read here.
static const bool emptyViewsRegistered
    = Art::addPerLanguage("lokvista_win/results/resources/noSelection_LiteBG%1.png", captions, emptyView);
