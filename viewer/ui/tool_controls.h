// Controls shared by the tool windows.
//
// Number edits: a fixed number of decimals, the locale's decimal separator, an
// increment, and limits (none where a window gives none). A window reads an
// edit as it shows its value, also a number still being typed beyond the
// limits; a text that is not a number (an empty edit, a lone sign) reads as 0.
// When the input focus leaves an edit (or Return is pressed), a number beyond
// the limits becomes the nearest limit and a text that is not a number becomes
// 0, held within the limits.
//
// An edit for which a window gives no limits still holds only numbers that it
// can show whole: an integer edit the 32-bit range of its record field
// (-2147483647 to 2147483647), a real edit the numbers of up to six digits
// before the point (-999999.99 to 999999.99 with 2 decimals), or as many as
// the window asks for. Every edit is at least as wide as its widest number,
// sign and decimals included, needs in its font.
#pragma once

#include <functional>

class QAbstractSpinBox;
class QDoubleSpinBox;
class QObject;
class QSpinBox;
class QString;
class QToolButton;
class QWidget;

namespace volmar::viewer {

// Limits for an edit that has none; a real edit holds numbers of up to
// `digits` digits before the point.
struct NoLimits {
    int digits = 6;
};

QSpinBox* integerEdit(QWidget* parent, int increment, int minimum, int maximum);
QSpinBox* integerEdit(QWidget* parent, int increment, NoLimits);
QDoubleSpinBox* realEdit(QWidget* parent, double increment, int decimals, double minimum, double maximum);
QDoubleSpinBox* realEdit(QWidget* parent, double increment, int decimals, NoLimits);

int shownValue(const QSpinBox* edit);
double shownValue(const QDoubleSpinBox* edit);

// The shown value held within the edit's limits: what a window applies at
// once, while a number beyond them may still be being typed.
double heldValue(const QDoubleSpinBox* edit);

// Gives the edit the width `width`, or the width its widest number needs
// where that is more.
void setEditWidth(QAbstractSpinBox* edit, int width);

// Calls `changed` at every change of the edit's text: a new value, set or
// typed, and also a typed text that is not a number (of which the edit's own
// signals say nothing).
void onTextChange(QDoubleSpinBox* edit, QObject* context, const std::function<void()>& changed);

// A flat button with the hand cursor.
QToolButton* flatButton(QWidget* parent, const QString& caption);

}  // namespace volmar::viewer
