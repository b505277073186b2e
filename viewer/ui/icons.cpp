/*
 * Draws the program's icons and the ellipse cursor with QPainter. toolIcon makes a transparent 24
 * pixel canvas, picks the drawing function for the tool and wraps the result in a QIcon; the
 * drawing functions work straight in the pixel coordinates of that canvas. page, window, magnifier
 * and drawText are shared pieces, and what a caller paints after them lies on top. programIcon
 * computes its picture pixel by pixel, and handCursor takes a ready screen cursor.
 */
#include "icons.h"

#include <algorithm>
#include <cmath>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>

#include "cursors.h"

namespace volmar::viewer::icons {
namespace {

// The drawings use fixed coordinates for a 24 by 24 grid, so a larger value here gives more empty
// margin, not larger icons.
constexpr int kSize = 24;

QPixmap canvas(int size = kSize) {
    QPixmap pm(size, size);
    // A new pixmap holds undefined pixels; without this fill they would show around the drawing.
    pm.fill(Qt::transparent);
    return pm;
}

// Round ends reach half the pen width past the end points, so a line near the rim of the canvas
// needs that much room.
QPen outline(const QColor& c, qreal w = 1.2) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

const QColor kInk(40, 52, 72);

// Draws the sheet with its folded corner, from x 5.5 to 19.5 and y 2.5 to 21.5. The halves put a
// thin line on the middle of a pixel row, which keeps it crisp. The pen and the corner's brush
// stay set afterwards, so callers choose their own.
void page(QPainter& p, const QColor& fill = QColor(250, 251, 253)) {
    QPainterPath path;
    path.moveTo(5.5, 2.5);
    path.lineTo(14.5, 2.5);
    path.lineTo(19.5, 7.5);
    path.lineTo(19.5, 21.5);
    path.lineTo(5.5, 21.5);
    path.closeSubpath();
    p.setPen(outline(kInk));
    p.setBrush(fill);
    p.drawPath(path);
    QPainterPath ear;
    ear.moveTo(14.5, 2.5);
    ear.lineTo(14.5, 7.5);
    // The path stays open: filling closes it by itself, and the slanted edge is already drawn by
    // the sheet.
    ear.lineTo(19.5, 7.5);
    p.setBrush(QColor(214, 222, 234));
    p.drawPath(ear);
}

void drawLoadParameters(QPainter& p) {
    page(p);
    p.setPen(outline(QColor(120, 136, 160), 1.0));
    // Four text lines at y 10.5, 13.1, 15.7 and 18.3; the disc drawn afterwards covers the ends of
    // the lower two.
    for (int i = 0; i < 4; ++i) p.drawLine(QPointF(8, 10.5 + 2.6 * i), QPointF(16.5, 10.5 + 2.6 * i));
    // a small fractal swirl in the corner: the file draws a picture
    QRadialGradient g(QPointF(16, 18), 5);
    // The gradient's radius of 5 reaches past the disc, whose farthest point lies 0.5 + 4.2 = 4.7
    // from the gradient's centre.
    g.setColorAt(0, QColor(255, 190, 60));
    g.setColorAt(1, QColor(200, 60, 120));
    p.setPen(outline(QColor(120, 30, 70), 1.0));
    p.setBrush(g);
    p.drawEllipse(QPointF(16.5, 18), 4.2, 4.2);
}

void drawNew(QPainter& p) {
    page(p);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(46, 160, 67));
    p.drawEllipse(QPointF(16.5, 17.5), 5.0, 5.0);
    p.setPen(outline(Qt::white, 1.8));
    p.drawLine(QPointF(16.5, 14.8), QPointF(16.5, 20.2));
    p.drawLine(QPointF(13.8, 17.5), QPointF(19.2, 17.5));
}

void drawOpen(QPainter& p) {
    QLinearGradient back(0, 4, 0, 20);
    back.setColorAt(0, QColor(240, 196, 80));
    back.setColorAt(1, QColor(214, 158, 40));
    p.setPen(outline(QColor(140, 96, 20)));
    p.setBrush(back);
    QPainterPath tab;
    tab.moveTo(2.5, 6.5);
    tab.lineTo(8.5, 6.5);
    tab.lineTo(10.5, 8.5);
    tab.lineTo(19.5, 8.5);
    tab.lineTo(19.5, 19.5);
    tab.lineTo(2.5, 19.5);
    tab.closeSubpath();
    p.drawPath(tab);
    QLinearGradient front(0, 11, 0, 20);
    front.setColorAt(0, QColor(255, 224, 130));
    front.setColorAt(1, QColor(244, 188, 70));
    // The front is painted after the back and covers its lower part from y 11.5 down; swapped, the
    // back would hide it.
    p.setBrush(front);
    QPainterPath flap;
    flap.moveTo(5.5, 11.5);
    flap.lineTo(22.0, 11.5);
    flap.lineTo(19.5, 19.5);
    flap.lineTo(2.5, 19.5);
    flap.closeSubpath();
    p.drawPath(flap);
}

void drawSaveAs(QPainter& p) {
    QLinearGradient g(0, 3, 0, 21);
    g.setColorAt(0, QColor(70, 120, 200));
    g.setColorAt(1, QColor(40, 80, 160));
    p.setPen(outline(QColor(24, 48, 100)));
    p.setBrush(g);
    QPainterPath disk;
    disk.moveTo(3.5, 3.5);
    disk.lineTo(17.5, 3.5);
    disk.lineTo(20.5, 6.5);
    disk.lineTo(20.5, 20.5);
    disk.lineTo(3.5, 20.5);
    disk.closeSubpath();
    p.drawPath(disk);
    // From here each part lies on the one before: shutter on the disk body, slot on the shutter,
    // then the label and its two lines.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(236, 240, 246));
    p.drawRect(QRectF(6.5, 3.8, 9, 6));
    p.setBrush(QColor(40, 80, 160));
    p.drawRect(QRectF(12.5, 4.8, 2, 4));
    p.setBrush(QColor(250, 250, 250));
    p.drawRoundedRect(QRectF(6, 13, 12, 7), 1, 1);
    p.setPen(outline(QColor(150, 160, 180), 0.8));
    p.drawLine(QPointF(8, 15.5), QPointF(16, 15.5));
    p.drawLine(QPointF(8, 17.8), QPointF(16, 17.8));
}

void drawColorControls(QPainter& p) {
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // An alpha of 200 out of 255 lets the colours mix where the discs overlap: the centres are
    // about 7 apart and each radius is 6.
    const QColor cs[3] = {QColor(235, 50, 50, 200), QColor(40, 190, 70, 200), QColor(50, 100, 240, 200)};
    const QPointF at[3] = {QPointF(12, 8.5), QPointF(8.5, 14.5), QPointF(15.5, 14.5)};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(cs[i]);
        p.drawEllipse(at[i], 6, 6);
    }
    p.setPen(outline(QColor(60, 60, 60, 150), 0.8));
    p.setBrush(Qt::NoBrush);
    // The outlines take a second pass, since one drawn together with its disc would be partly
    // covered by the next disc.
    for (int i = 0; i < 3; ++i) p.drawEllipse(at[i], 6, 6);
}

void drawParameters(QPainter& p) {
    const qreal ys[3] = {6, 12, 18};
    // Knob centres along x. The first, 15 on the track at y 6, covers x 12.5 to 17.5 and y 2.5 to
    // 9.5.
    const qreal knobs[3] = {15, 8, 13};
    const QColor colours[3] = {QColor(220, 90, 40), QColor(40, 140, 200), QColor(90, 170, 60)};
    for (int i = 0; i < 3; ++i) {
        p.setPen(outline(QColor(110, 120, 140), 2.0));
        p.drawLine(QPointF(3, ys[i]), QPointF(21, ys[i]));
        p.setPen(outline(kInk, 1.0));
        p.setBrush(colours[i]);
        p.drawRoundedRect(QRectF(knobs[i] - 2.5, ys[i] - 3.5, 5, 7), 1.5, 1.5);
    }
}

// Centres the text in r both ways. The callers give the font size in pixels, not points, so the
// text keeps its proportion to the canvas whatever the screen resolution.
void drawText(QPainter& p, const QString& text, const QFont& font, const QColor& colour, const QRectF& r) {
    p.setFont(font);
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, text);
}

void drawFormulas(QPainter& p) {
    p.setPen(outline(kInk, 1.0));
    p.setBrush(QColor(252, 248, 230));
    p.drawRoundedRect(QRectF(1.5, 3.5, 21, 17), 2.5, 2.5);
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setPixelSize(12);
    f.setItalic(true);
    f.setBold(true);
    drawText(p, QStringLiteral("f(z)"), f, QColor(120, 40, 120), QRectF(1.5, 3.5, 21, 17));
}

void drawJulia(QPainter& p) {
    QRadialGradient g(QPointF(12, 12), 11);
    g.setColorAt(0, QColor(150, 110, 240));
    g.setColorAt(1, QColor(80, 40, 170));
    p.setPen(outline(QColor(50, 20, 110), 1.0));
    p.setBrush(g);
    p.drawEllipse(QRectF(2.5, 2.5, 19, 19));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(15);
    f.setBold(true);
    drawText(p, QStringLiteral("J"), f, Qt::white, QRectF(2.5, 3.0, 19, 19));
}

void drawXYSize(QPainter& p) {
    p.setPen(QPen(kInk, 1.0, Qt::DashLine));
    p.setBrush(QColor(225, 235, 248));
    p.drawRect(QRectF(3.5, 5.5, 17, 13));
    p.setPen(outline(QColor(30, 110, 190), 1.6));
    p.drawLine(QPointF(6.5, 15.5), QPointF(17.5, 8.5));
    QPainterPath a1, a2;
    // Each arrow head is two strokes from the same tip, hence the second moveTo back to it.
    a1.moveTo(17.5, 8.5);
    a1.lineTo(13.6, 8.6);
    a1.moveTo(17.5, 8.5);
    a1.lineTo(16.2, 12.0);
    a2.moveTo(6.5, 15.5);
    a2.lineTo(10.4, 15.4);
    a2.moveTo(6.5, 15.5);
    a2.lineTo(7.8, 12.0);
    p.setBrush(Qt::NoBrush);
    p.drawPath(a1);
    p.drawPath(a2);
}

void magnifier(QPainter& p, const QPointF& c, qreal r) {
    p.setPen(outline(QColor(60, 60, 70), 3.0));
    // The handle starts 0.7 r along both axes, about 0.99 r from the centre and so on the rim, and
    // is drawn first so that the lens covers its inner end. For the zoom icon it runs from 14.55
    // to 21.375 on both axes.
    p.drawLine(c + QPointF(r * 0.7, r * 0.7), c + QPointF(r * 1.75, r * 1.75));
    QRadialGradient g(c - QPointF(r / 3, r / 3), r * 1.2);
    g.setColorAt(0, QColor(255, 255, 255, 235));
    g.setColorAt(1, QColor(170, 210, 245, 220));
    p.setPen(outline(QColor(50, 60, 80), 1.6));
    p.setBrush(g);
    p.drawEllipse(c, r, r);
}

void drawZoom(QPainter& p) {
    magnifier(p, QPointF(10, 10), 6.5);
    p.setPen(outline(QColor(30, 110, 190), 1.6));
    p.drawLine(QPointF(10, 7), QPointF(10, 13));
    p.drawLine(QPointF(7, 10), QPointF(13, 10));
}

void drawReset(QPainter& p) {
    p.setPen(outline(QColor(30, 110, 190), 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(12, 12), 7.5, 7.5);
    p.drawEllipse(QPointF(12, 12), 3.5, 3.5);
    p.drawLine(QPointF(12, 1.5), QPointF(12, 6.5));
    p.drawLine(QPointF(12, 17.5), QPointF(12, 22.5));
    p.drawLine(QPointF(1.5, 12), QPointF(6.5, 12));
    p.drawLine(QPointF(17.5, 12), QPointF(22.5, 12));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 60, 50));
    p.drawEllipse(QPointF(12, 12), 1.6, 1.6);
}

void drawAbort(QPainter& p) {
    QPainterPath oct;
    // a and b are used with 1.5 added, so the corners stand at 7.5 and 16 along edges lying at 3
    // and 21.
    const qreal a = 6.0, b = 14.5, c = 3.0, d = 21.0;
    oct.moveTo(a + 1.5, c);
    oct.lineTo(b + 1.5, c);
    oct.lineTo(d, a + 1.5);
    oct.lineTo(d, b + 1.5);
    oct.lineTo(b + 1.5, d);
    oct.lineTo(a + 1.5, d);
    oct.lineTo(c, b + 1.5);
    oct.lineTo(c, a + 1.5);
    oct.closeSubpath();
    QLinearGradient g(0, 3, 0, 21);
    g.setColorAt(0, QColor(240, 80, 70));
    g.setColorAt(1, QColor(190, 30, 30));
    p.setPen(outline(QColor(120, 10, 10), 1.0));
    p.setBrush(g);
    p.drawPath(oct);
    p.setPen(outline(Qt::white, 2.4));
    p.drawLine(QPointF(8.5, 8.5), QPointF(15.5, 15.5));
    p.drawLine(QPointF(15.5, 8.5), QPointF(8.5, 15.5));
}

void window(QPainter& p, const QRectF& r, const QColor& title) {
    p.setPen(outline(kInk, 1.0));
    p.setBrush(QColor(250, 251, 253));
    p.drawRect(r);
    p.setPen(Qt::NoPen);
    p.setBrush(title);
    // The title band is inset by 0.5 at the left and top, which leaves the inner half of the frame
    // line visible.
    p.drawRect(QRectF(r.left() + 0.5, r.top() + 0.5, r.width() - 0.5, 3.5));
}

void drawNewView(QPainter& p) {
    window(p, QRectF(2.5, 2.5, 13, 11), QColor(120, 130, 150));
    // The second window goes on top and hides the first where they overlap, x 8.5 to 15.5 and y
    // 9.5 to 13.5.
    window(p, QRectF(8.5, 9.5, 13, 11), QColor(30, 110, 190));
    p.setPen(outline(QColor(46, 160, 67), 1.8));
    p.drawLine(QPointF(15, 13.5), QPointF(15, 18.5));
    p.drawLine(QPointF(12.5, 16), QPointF(17.5, 16));
}

void drawFullScreen(QPainter& p) {
    p.setPen(outline(kInk, 1.0));
    p.setBrush(QColor(30, 34, 44));
    p.drawRoundedRect(QRectF(2.5, 4.5, 19, 15), 1.5, 1.5);
    p.setPen(outline(QColor(120, 200, 255), 1.5));
    const QPointF corners[4] = {QPointF(5, 7), QPointF(19, 7), QPointF(5, 17), QPointF(19, 17)};
    for (const QPointF& c : corners) {
        // The signs turn both strokes towards the middle: the corner (19, 17) gives -1 and -1, so
        // they end at (15.5, 17) and (19, 14).
        const qreal sx = c.x() < 12 ? 1 : -1, sy = c.y() < 12 ? 1 : -1;
        p.drawLine(c, c + QPointF(3.5 * sx, 0));
        p.drawLine(c, c + QPointF(0, 3.0 * sy));
    }
}

void drawAbout(QPainter& p) {
    QRadialGradient g(QPointF(10, 9), 12);
    g.setColorAt(0, QColor(90, 160, 240));
    g.setColorAt(1, QColor(30, 90, 180));
    p.setPen(outline(QColor(20, 60, 130), 1.0));
    p.setBrush(g);
    p.drawEllipse(QRectF(2.5, 2.5, 19, 19));
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setPixelSize(14);
    f.setBold(true);
    drawText(p, QStringLiteral("i"), f, Qt::white, QRectF(2.5, 2.5, 19, 19));
}

}  // namespace

QIcon toolIcon(Tool tool) {
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // There is no default branch: a Tool value without a case here yields a fully transparent
    // icon.
    switch (tool) {
    case Tool::LoadParameters: drawLoadParameters(p); break;
    case Tool::New: drawNew(p); break;
    case Tool::Open: drawOpen(p); break;
    case Tool::SaveAs: drawSaveAs(p); break;
    case Tool::ColorControls: drawColorControls(p); break;
    case Tool::Parameters: drawParameters(p); break;
    case Tool::Formulas: drawFormulas(p); break;
    case Tool::Julia: drawJulia(p); break;
    case Tool::XYSize: drawXYSize(p); break;
    case Tool::Zoom: drawZoom(p); break;
    case Tool::Reset: drawReset(p); break;
    case Tool::Abort: drawAbort(p); break;
    case Tool::NewView: drawNewView(p); break;
    case Tool::FullScreen: drawFullScreen(p); break;
    case Tool::About: drawAbout(p); break;
    }
    // The painter must let go of the pixmap before the icon is made from it.
    p.end();
    return QIcon(pm);
}

QIcon programIcon() {
    // A small Mandelbrot set, computed.
    const int n = 64;
    QImage img(n, n, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // The pixel's middle mapped to -1..1: column 0 gives -0.984375 and column 63 gives
            // 0.984375.
            const double dx = (x + 0.5) / n * 2 - 1, dy = (y + 0.5) / n * 2 - 1;
            // Pixels outside the unit circle keep the transparent fill, so the icon is round.
            if (dx * dx + dy * dy > 1.0) continue;
            // The circle covers real parts from -2.1 to 0.8 and imaginary parts from -1.45 to
            // 1.45.
            const double cr = -0.65 + dx * 1.45, ci = dy * 1.45;
            double zr = 0, zi = 0;
            int k = 0;
            // Stops once the squared distance from zero reaches 16, or after 60 steps; k == 60 is
            // then taken as belonging to the set.
            for (; k < 60 && zr * zr + zi * zi < 16; ++k) {
                // zr must keep its old value until zi is computed, hence the temporary.
                const double t = zr * zr - zi * zi + cr;
                zi = 2 * zr * zi + ci;
                zr = t;
            }
            QColor c;
            if (k == 60) {
                c = QColor(12, 14, 40);
            } else {
                const double s = k / 60.0;
                // fmod brings the hue back into 0..1, the range fromHsvF accepts. With k = 6, s is
                // 0.1, the hue 0.84 and the brightness 0.35 + 0.65 * 0.4 = 0.61; full brightness
                // is reached at k = 15.
                c = QColor::fromHsvF(std::fmod(0.62 + s * 2.2, 1.0), 0.75, 0.35 + 0.65 * std::min(1.0, s * 4));
            }
            img.setPixelColor(x, y, c);
        }
    }
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(img));
    icon.addPixmap(QPixmap::fromImage(img.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    return icon;
}

QCursor ellipseCursor() {
    QPixmap pm = canvas(32);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    // A wide white stroke under a thin black one keeps the cursor visible on dark and light
    // pictures alike.
    p.setPen(QPen(Qt::white, 3));
    p.drawEllipse(QRectF(6, 10, 20, 12));
    p.setPen(QPen(Qt::black, 1.4));
    p.drawEllipse(QRectF(6, 10, 20, 12));
    p.setPen(QPen(Qt::white, 3));
    p.drawPoint(QPointF(16, 16));
    p.setPen(QPen(Qt::black, 1.5));
    p.drawPoint(QPointF(16, 16));
    p.end();
    // The hot spot (16, 16) is the middle of the ellipse, where the dot is drawn.
    return QCursor(pm, 16, 16);
}

QCursor handCursor() { return screenCursor(crHand); }

}  // namespace volmar::viewer::icons
