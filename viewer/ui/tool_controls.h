// Controls shared by the tool windows.
//
// Number edits: a fixed number of decimals, the locale's decimal separator, an
// increment, and limits (none where a window gives none). A window reads an
// edit as it shows its value; a text that is not a number (an empty edit, a
// lone sign) reads as 0.
#pragma once

class QDoubleSpinBox;
class QSpinBox;
class QString;
class QToolButton;
class QWidget;

namespace volmar::viewer {

// Limits for an edit that has none.
struct NoLimits {};

QSpinBox* integerEdit(QWidget* parent, int increment, int minimum, int maximum);
QSpinBox* integerEdit(QWidget* parent, int increment, NoLimits);
QDoubleSpinBox* realEdit(QWidget* parent, double increment, int decimals, NoLimits);

int shownValue(const QSpinBox* edit);
double shownValue(const QDoubleSpinBox* edit);

// A flat button with the hand cursor.
QToolButton* flatButton(QWidget* parent, const QString& caption);

}  // namespace volmar::viewer
