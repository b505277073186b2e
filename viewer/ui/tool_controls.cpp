#include "tool_controls.h"

#include <limits>

#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QToolButton>

#include "cursors.h"

namespace volmar::viewer {
namespace {

template <typename Edit>
void setUp(Edit* e) {
    e->setAlignment(Qt::AlignRight);
    e->setKeyboardTracking(true);
    e->setAccelerated(true);
    e->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

}  // namespace

QSpinBox* integerEdit(QWidget* parent, int increment, int minimum, int maximum) {
    auto* e = new QSpinBox(parent);
    setUp(e);
    e->setRange(minimum, maximum);
    e->setSingleStep(increment);
    return e;
}

// Without limits an integer edit still holds a 32-bit value: what it shows
// always fits the record's field.
QSpinBox* integerEdit(QWidget* parent, int increment, NoLimits) {
    return integerEdit(parent, increment, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

QDoubleSpinBox* realEdit(QWidget* parent, double increment, int decimals, NoLimits) {
    auto* e = new QDoubleSpinBox(parent);
    setUp(e);
    e->setDecimals(decimals);
    const double most = std::numeric_limits<double>::max();
    e->setRange(-most, most);
    e->setSingleStep(increment);
    return e;
}

// While the text is a number the edit's value is that number (the edit follows
// every keystroke); otherwise it still holds the last number.
int shownValue(const QSpinBox* edit) { return edit->hasAcceptableInput() ? edit->value() : 0; }

double shownValue(const QDoubleSpinBox* edit) { return edit->hasAcceptableInput() ? edit->value() : 0.0; }

QToolButton* flatButton(QWidget* parent, const QString& caption) {
    auto* b = new QToolButton(parent);
    b->setText(caption);
    b->setAutoRaise(true);
    b->setCursor(screenCursor(crHand));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

}  // namespace volmar::viewer
