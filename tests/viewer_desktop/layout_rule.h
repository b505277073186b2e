// Where the tool windows must be after the program has laid the fractal
// windows out anew: each one that lay over a fractal window's title bar lies
// inside the workspace, clear of every title bar where the workspace has a
// place of its size clear of them and of the other tool windows' title bars,
// else clear of the active window's title bar where it has such a place; it
// hides no other tool window's title bar where the workspace has a place clear
// of those and of the title bars it must clear, nor the left end of one, with
// its caption, where it has a place clear of those (of two that stepped aside,
// the one that went last is above; one that covers captions goes under the
// others, which the desktop check sees); each one that lay over no title bar
// stays.
#pragma once

#include <algorithm>
#include <functional>

#include <QList>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include "window_placement.h"

namespace volmar::viewer::testing {

inline QString rectText(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

inline bool coversAnyOf(const QRect& frame, const QList<QRect>& rects) {
    return std::any_of(rects.begin(), rects.end(), [&](const QRect& r) { return frame.intersects(r); });
}

// The left end of a tool window's title bar `strip`, with its caption.
inline QRect captionOf(const QRect& strip) {
    return QRect(strip.topLeft(), QSize(qMin(strip.width(), 3 * strip.height()), strip.height()));
}

// The tool windows `shown`, whose frames were `before` the change; `bars`
// the fractal windows' title bars after it (a minimised window whole),
// `active` the active one's, `inside` the workspace's visible part, `strip`
// a tool window's title bar. One line for each fault found.
inline QStringList layoutRuleProblems(const QString& scene, const QList<QWidget*>& shown, const QList<QRect>& before,
                                      const QList<QRect>& bars, const QRect& active, const QRect& inside,
                                      const std::function<QRect(const QWidget*)>& strip) {
    QStringList problems;
    for (int i = 0; i < shown.size(); ++i) {
        const QWidget* w = shown[i];
        const QRect frame = w->frameGeometry();
        const QString name = scene + QStringLiteral(": \"%1\" from %2 to %3")
                                         .arg(w->windowTitle(), rectText(before[i]), rectText(frame));
        if (!coversAnyOf(before[i], bars)) {
            if (frame != before[i]) problems << name + QStringLiteral(": moved, though over no title bar");
            continue;
        }
        if (frame != before[i] && !inside.contains(frame))
            problems << name + QStringLiteral(": not inside the workspace (%1)").arg(rectText(inside));
        QList<QRect> strips, captions;
        for (const QWidget* other : shown) {
            if (other == w) continue;
            strips.append(strip(other));
            captions.append(captionOf(strip(other)));
        }
        // The title bars it must clear: every one, else the active one's.
        const QList<QRect> mustClear = freePlace(frame.size(), inside, bars, 0) ? bars : QList<QRect>{active};
        if (freePlace(frame.size(), inside, mustClear, 0))
            for (const QRect& bar : mustClear)
                if (frame.intersects(bar)) problems << name + QStringLiteral(": over the title bar ") + rectText(bar);
        // Where it could keep clear of their captions, it hides none (else it
        // went under the others).
        if (!freePlace(frame.size(), inside, mustClear + captions, 0)) continue;
        const bool stripsFree = freePlace(frame.size(), inside, mustClear + strips, 0).has_value();
        for (int j = 0; j < shown.size(); ++j) {
            const QWidget* other = shown[j];
            if (other == w) continue;
            const bool hides = frame.intersects(stripsFree ? strip(other) : captionOf(strip(other)));
            const bool hidden = other->frameGeometry().intersects(strip(w));
            if (coversAnyOf(before[j], bars) ? hides && hidden : hides)
                problems << name + QStringLiteral(": hides the title bar of \"%1\"").arg(other->windowTitle());
        }
    }
    return problems;
}

}  // namespace volmar::viewer::testing
