/*
 * Keeps a table of cursors by number and a signed display count. The hand is drawn in code the
 * first time it is needed and then served from the table. The count is plain bookkeeping here:
 * changing it hides nothing by itself.
 */
#include "cursors.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace volmar::viewer {
namespace {

QHash<int, QCursor>& registry() {
    static QHash<int, QCursor> cursors;
    return cursors;
}

// Starts at 0, which counts as shown. Two hides give -2, and it takes two shows to get back to 0.
int g_displayCount = 0;

// A pointing hand, 32 by 32, hot spot at the tip of the index finger.
QCursor drawHand() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath hand;
    // Index finger, pointing up.
    hand.addRoundedRect(QRectF(9.5, 1.5, 5, 16), 2.5, 2.5);
    // Three folded fingers.
    hand.addRoundedRect(QRectF(14, 9.5, 4.5, 9), 2.2, 2.2);
    hand.addRoundedRect(QRectF(18, 10.5, 4.5, 8), 2.2, 2.2);
    hand.addRoundedRect(QRectF(22, 11.5, 4.5, 8), 2.2, 2.2);
    // Thumb.
    QPainterPath thumb;
    thumb.moveTo(10, 17);
    thumb.lineTo(5.5, 12.5);
    thumb.quadTo(3, 11, 2.5, 13.5);
    thumb.lineTo(8, 22);
    thumb.closeSubpath();
    hand.addPath(thumb);
    // Palm.
    hand.addRoundedRect(QRectF(8, 15, 18.5, 14.5), 4, 4);
    // Merges the overlapping shapes into one outline, so the pen draws no edges inside the hand;
    // the short lines below put the gaps between the fingers back.
    hand = hand.simplified();
    p.setPen(QPen(Qt::black, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPath(hand);
    p.setPen(QPen(Qt::black, 0.9));
    for (double x : {14.2, 18.2, 22.2}) p.drawLine(QPointF(x, 13), QPointF(x, 17.5));
    p.end();
    return QCursor(pm, 12, 2);
}

}  // namespace

void registerProgramCursors() {
    if (registry().contains(crHand)) return;
    registry().insert(crHand, drawHand());
}

QCursor screenCursor(int number) {
    // Lets a caller ask for the hand before start-up has registered it.
    if (number == crHand) registerProgramCursors();
    const auto it = registry().constFind(number);
    return it == registry().constEnd() ? QCursor(Qt::ArrowCursor) : *it;
}

int ShowCursor(bool show) {
    g_displayCount += show ? 1 : -1;
    return g_displayCount;
}

int cursorDisplayCount() { return g_displayCount; }

}  // namespace volmar::viewer
