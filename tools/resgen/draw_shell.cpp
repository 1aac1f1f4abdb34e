// The shell's pictures: the program icon, the main window's title-bar buttons, the folder and scan pages
// and the localized "no duplicates" backgrounds. Large backgrounds are drawn at twice the size they are
// shown at, so they stay sharp on high-density screens; labels scale them down smoothly.
#include "Art.h"

#include <QConicalGradient>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace
{
const QColor blue("#3498DB");
const QColor brightBlue("#3b99fc");
const QColor scanBlue(69, 146, 220); // the scan page's labels and progress arc
const QColor ringBlue(194, 220, 255); // the progress ring's background circle
const QColor darkGrey("#3A4652");
const QColor midGrey("#7A8794");
const QColor lineGrey("#DDE2E7");

QString shellPath(const QString &name)
{
    return QStringLiteral("lokvista_win/shell/resources/") + name;
}

// Draws in a 100 x 100 box whatever the canvas size.
QImage drawScaled(
    int width, int height, const std::function<void(QPainter &)> &draw, qreal unitsWide = 100, qreal unitsHigh = 100)
{
    QImage image = Art::canvas(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(width / unitsWide, height / unitsHigh);
    draw(p);
    return image;
}

// The program's mark: two overlapping sheets on a blue tile, the front one ticked as the copy kept.
void paintLogo(QPainter &p)
{
    QLinearGradient tile(0, 0, 0, 100);
    tile.setColorAt(0, brightBlue);
    tile.setColorAt(1, QColor("#2176C7"));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(4, 4, 92, 92), 20, 20);

    auto sheet = [&p](const QRectF &r, const QColor &fill) {
        QPainterPath path;
        const qreal fold = r.width() * 0.28;
        path.moveTo(r.left(), r.top());
        path.lineTo(r.right() - fold, r.top());
        path.lineTo(r.right(), r.top() + fold);
        path.lineTo(r.right(), r.bottom());
        path.lineTo(r.left(), r.bottom());
        path.closeSubpath();
        p.setBrush(fill);
        p.drawPath(path);
        p.setBrush(QColor(0, 0, 0, 40));
        QPainterPath corner;
        corner.moveTo(r.right() - fold, r.top());
        corner.lineTo(r.right() - fold, r.top() + fold);
        corner.lineTo(r.right(), r.top() + fold);
        corner.closeSubpath();
        p.drawPath(corner);
    };
    p.setPen(Qt::NoPen);
    sheet(QRectF(20, 17, 40, 52), QColor(255, 255, 255, 150));
    sheet(QRectF(38, 31, 42, 54), Qt::white);

    QPen tick(blue, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(tick);
    p.setBrush(Qt::NoBrush);
    QPainterPath check;
    check.moveTo(48, 60);
    check.lineTo(56, 68);
    check.lineTo(70, 51);
    p.drawPath(check);
}

QImage logo(int size)
{
    return drawScaled(size, size, paintLogo);
}

// The white disc the folder and scan pages sit on, a little inside the progress ring's outer edge.
void paintPageDisc(QPainter &p)
{
    const QPointF centre(193, 193);
    QRadialGradient shadow(centre, 186);
    shadow.setColorAt(0.90, QColor(0, 0, 0, 22));
    shadow.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(centre, 186, 186);
    p.setBrush(Qt::white);
    p.setPen(QPen(lineGrey, 1));
    p.drawEllipse(centre, 176, 176);
}

QImage pageBackground(const std::function<void(QPainter &)> &extra = {})
{
    return drawScaled(
        772, 772,
        [&extra](QPainter &p) {
            paintPageDisc(p);
            if (extra)
                extra(p);
        },
        386, 386);
}

QFont pictureFont(qreal pixelSize, bool bold)
{
    QFont font;
    font.setFamilies({ QStringLiteral("Noto Sans CJK JP"), QStringLiteral("DejaVu Sans") });
    font.setPixelSize(qRound(pixelSize));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// The "no duplicates" page: a tick in a blue disc and the message below it, inside the finished ring.
QImage noDuplicatesBackground(const QString &message)
{
    // Drawn in device pixels, so the text is laid out at the picture's own resolution.
    QImage image = Art::canvas(772, 772);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.save();
    p.scale(2, 2);
    paintPageDisc(p);

    const QPointF badge(193, 150);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(52, 152, 219, 28));
    p.drawEllipse(badge, 46, 46);
    p.setBrush(blue);
    p.drawEllipse(badge, 34, 34);
    QPen tick(Qt::white, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(tick);
    QPainterPath check;
    check.moveTo(176, 151);
    check.lineTo(188, 163);
    check.lineTo(210, 138);
    p.drawPath(check);
    p.restore();

    p.setFont(pictureFont(40, true));
    p.setPen(darkGrey);
    p.drawText(QRectF(126, 420, 520, 140), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, message);
    return image;
}

// The finished ring over the "no duplicates" background, where the progress ring stood at its end.
QImage finishedRing()
{
    return drawScaled(
        772, 772,
        [](QPainter &p) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(ringBlue, 2));
            p.drawEllipse(QRectF(17, 17, 352, 352));
            p.setPen(QPen(scanBlue, 12, Qt::SolidLine, Qt::RoundCap));
            p.drawEllipse(QRectF(23, 23, 340, 340));
        },
        386, 386);
}

// A radar sweep that turns under the scan page's counters: light enough for the blue text above it.
QImage scanSweep()
{
    QImage image = Art::canvas(386, 386);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(193, 193);
    QConicalGradient sweep(centre, 90);
    sweep.setColorAt(0.0, QColor(69, 146, 220, 70));
    sweep.setColorAt(0.30, QColor(69, 146, 220, 0));
    sweep.setColorAt(1.0, QColor(69, 146, 220, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sweep);
    p.drawEllipse(centre, 160, 160);
    p.setPen(QPen(QColor(69, 146, 220, 110), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre, QPointF(193, 33));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(69, 146, 220, 40));
    p.drawEllipse(centre, 6, 6);
    return image;
}

// The folder page's "drop folders here" picture: a folder with an arrow pointing into it.
QImage dropFolders()
{
    return drawScaled(
        200, 260,
        [](QPainter &p) {
            p.setPen(Qt::NoPen);
            QPainterPath back;
            back.setFillRule(Qt::WindingFill);
            back.addRoundedRect(QRectF(8, 68, 84, 54), 6, 6);
            back.addRoundedRect(QRectF(8, 60, 34, 16), 5, 5);
            p.setBrush(QColor("#7FBDF2"));
            p.drawPath(back.simplified());
            p.setBrush(blue);
            p.drawRoundedRect(QRectF(8, 78, 84, 46), 6, 6);
            p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(50, 90), QPointF(50, 112));
            p.drawLine(QPointF(39, 101), QPointF(61, 101));

            p.setPen(QPen(QColor("#A9C9EA"), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawLine(QPointF(50, 10), QPointF(50, 48));
            QPainterPath head;
            head.moveTo(37, 37);
            head.lineTo(50, 50);
            head.lineTo(63, 37);
            p.drawPath(head);
        },
        100, 130);
}

// The folder list's arrows: a chevron in a thin circle. Named for paging, they move left and right.
QImage arrowButton(bool left)
{
    return drawScaled(32, 32, [left](QPainter &p) {
        p.setPen(QPen(QColor("#B8C2CC"), 5));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(50, 50), 45, 45);
        p.setPen(QPen(midGrey, 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        const qreal tip = left ? 38 : 62;
        const qreal tail = left ? 58 : 42;
        QPainterPath chevron;
        chevron.moveTo(tail, 28);
        chevron.lineTo(tip, 50);
        chevron.lineTo(tail, 72);
        p.drawPath(chevron);
    });
}

QImage plusButton()
{
    return drawScaled(
        160, 56,
        [](QPainter &p) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(74, 144, 226));
            p.drawRoundedRect(QRectF(0.5, 0.5, 79, 27), 3, 3);
            p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(40, 8), QPointF(40, 20));
            p.drawLine(QPointF(34, 14), QPointF(46, 14));
        },
        80, 28);
}

QImage gear()
{
    return drawScaled(20, 20, [](QPainter &p) {
        p.translate(50, 50);
        p.setPen(Qt::NoPen);
        p.setBrush(midGrey);
        for (int i = 0; i < 8; ++i) {
            p.drawRoundedRect(QRectF(-9, -46, 18, 22), 3, 3);
            p.rotate(45);
        }
        p.drawEllipse(QPointF(0, 0), 32, 32);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(0, 0), 13, 13);
    });
}

QImage titleGlyph(int size, const std::function<void(QPainter &)> &draw)
{
    return drawScaled(size, size, [&draw](QPainter &p) {
        p.setPen(QPen(QColor("#444444"), 7, Qt::SolidLine, Qt::SquareCap));
        p.setBrush(Qt::NoBrush);
        draw(p);
    });
}

QImage clearButton()
{
    return drawScaled(40, 40, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor("#E74C3C"));
        p.drawEllipse(QPointF(50, 50), 46, 46);
        p.setPen(QPen(Qt::white, 10, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(33, 33), QPointF(67, 67));
        p.drawLine(QPointF(67, 33), QPointF(33, 67));
    });
}

struct Localized {
    const char *suffix;
    const char *message; // UTF-8
};

// The seven interface languages; English has no suffix.
const Localized noDuplicatesTexts[] = {
    { "", "No duplicates found" },
    { "_fr", "Aucun doublon trouvé" },
    { "_pt", "Nenhuma duplicata encontrada" },
    { "_it", "Nessun duplicato trovato" },
    { "_de", "Keine Duplikate gefunden" },
    { "_es", "No se encontraron duplicados" },
    { "_ja", "重複は見つかりませんでした" },
};

bool registerNoDuplicates()
{
    for (const Localized &text : noDuplicatesTexts) {
        const QString message = QString::fromUtf8(text.message);
        Art::add({ shellPath(QStringLiteral("noduplicatesfound_bg%1.png").arg(QLatin1String(text.suffix))),
            [message] { return noDuplicatesBackground(message); } });
    }
    return true;
}
const bool noDuplicatesRegistered = registerNoDuplicates();
} // namespace

ART(shellPath("lokvista32.png"), [] { return logo(32); });
ART(shellPath("lokvista128.png"), [] { return logo(128); });
ART(shellPath("lokvista.ico"), [] { return logo(32); });
ART(shellPath("folderBrowerBg.png"), [] { return pageBackground(); });
ART(shellPath("noduplicatesfound_ring_bg.png"), finishedRing);
ART(shellPath("scanAnimationImage.png"), scanSweep);
ART(shellPath("loadImage.png"), dropFolders);
ART(shellPath("pageUp.png"), [] { return arrowButton(true); });
ART(shellPath("pageDown.png"), [] { return arrowButton(false); });
ART(shellPath("button_plus_enable.png"), plusButton);
ART(shellPath("setting.png"), gear);
ART(shellPath("btn_clear.png"), clearButton);
ART(shellPath("close.png"), [] {
    return titleGlyph(32, [](QPainter &p) {
        p.drawLine(QPointF(25, 25), QPointF(75, 75));
        p.drawLine(QPointF(75, 25), QPointF(25, 75));
    });
});
ART(shellPath("minimize-16.png"),
    [] { return titleGlyph(16, [](QPainter &p) { p.drawLine(QPointF(22, 56), QPointF(78, 56)); }); });
ART(shellPath("menu-16.png"), [] {
    return titleGlyph(16, [](QPainter &p) {
        for (qreal y : { 28.0, 50.0, 72.0 })
            p.drawLine(QPointF(20, y), QPointF(80, y));
    });
});
