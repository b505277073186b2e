#include "tool_controls.h"

#include <cmath>
#include <limits>
#include <optional>

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>
#include <QToolButton>

#include "cursors.h"

namespace volmar::viewer {
namespace {

// A number as the edits take it: an optional sign, digits, and at most
// `decimals` digits after the locale's separator. Nothing else.
std::optional<double> plainNumber(const QString& text, const QLocale& locale, int decimals) {
    const QString t = text.trimmed();
    int i = 0;
    if (t.startsWith(locale.negativeSign()))
        i = static_cast<int>(locale.negativeSign().size());
    else if (t.startsWith(locale.positiveSign()))
        i = static_cast<int>(locale.positiveSign().size());
    int digits = 0;
    int fraction = -1;
    const QString point = locale.decimalPoint();
    while (i < t.size()) {
        if (t[i].isDigit()) {
            ++digits;
            if (fraction >= 0) ++fraction;
            ++i;
        } else if (fraction < 0 && decimals > 0 && QStringView(t).mid(i).startsWith(point)) {
            fraction = 0;
            i += static_cast<int>(point.size());
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || fraction > decimals) return std::nullopt;
    bool ok = false;
    const double v = locale.toDouble(t, &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<int> plainInteger(const QString& text, const QLocale& locale) {
    const std::optional<double> v = plainNumber(text, locale, 0);
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(*v);
}

// An integer edit that lets a number beyond its limits be typed and holds it
// within them when the input focus leaves.
class IntegerEdit : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

    QValidator::State validate(QString& input, int& pos) const override {
        const QValidator::State state = QSpinBox::validate(input, pos);
        if (state != QValidator::Invalid) return state;
        const std::optional<int> v = plainInteger(input, locale());
        return v && (*v < minimum() || *v > maximum()) ? QValidator::Intermediate : state;
    }

    void fixup(QString& input) const override {
        const std::optional<int> v = plainInteger(input, locale());
        input = textFromValue(qBound(minimum(), v.value_or(0), maximum()));
    }
};

class RealEdit : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;

    QValidator::State validate(QString& input, int& pos) const override {
        const QValidator::State state = QDoubleSpinBox::validate(input, pos);
        if (state != QValidator::Invalid) return state;
        const std::optional<double> v = plainNumber(input, locale(), decimals());
        return v && (*v < minimum() || *v > maximum()) ? QValidator::Intermediate : state;
    }

    void fixup(QString& input) const override {
        const std::optional<double> v = plainNumber(input, locale(), decimals());
        input = textFromValue(qBound(minimum(), v.value_or(0.0), maximum()));
    }
};

template <typename Edit>
void setUp(Edit* e) {
    e->setAlignment(Qt::AlignRight);
    e->setKeyboardTracking(true);
    e->setAccelerated(true);
    e->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

}  // namespace

QSpinBox* integerEdit(QWidget* parent, int increment, int minimum, int maximum) {
    auto* e = new IntegerEdit(parent);
    setUp(e);
    e->setRange(minimum, maximum);
    e->setSingleStep(increment);
    return e;
}

// Without limits an integer edit still holds a 32-bit value: what it shows
// always fits the record's field. The range is kept symmetric.
QSpinBox* integerEdit(QWidget* parent, int increment, NoLimits) {
    constexpr int most = std::numeric_limits<int>::max();
    return integerEdit(parent, increment, -most, most);
}

QDoubleSpinBox* realEdit(QWidget* parent, double increment, int decimals, double minimum, double maximum) {
    auto* e = new RealEdit(parent);
    setUp(e);
    e->setDecimals(decimals);
    e->setRange(minimum, maximum);
    e->setSingleStep(increment);
    return e;
}

// Without limits a real edit holds `digits` digits before the point, as many
// as it shows after it.
QDoubleSpinBox* realEdit(QWidget* parent, double increment, int decimals, NoLimits none) {
    const double most = std::pow(10.0, none.digits) - std::pow(10.0, -decimals);
    return realEdit(parent, increment, decimals, -most, most);
}

// While the text is a number within the limits the edit's value is that number
// (the edit follows every keystroke); a number beyond them is read as typed
// until the focus leaves; otherwise the edit still holds its last number.
int shownValue(const QSpinBox* edit) {
    if (edit->hasAcceptableInput()) return edit->value();
    return plainInteger(edit->text(), edit->locale()).value_or(0);
}

double shownValue(const QDoubleSpinBox* edit) {
    if (edit->hasAcceptableInput()) return edit->value();
    return plainNumber(edit->text(), edit->locale(), edit->decimals()).value_or(0.0);
}

double heldValue(const QDoubleSpinBox* edit) {
    return qBound(edit->minimum(), shownValue(edit), edit->maximum());
}

void setEditWidth(QAbstractSpinBox* edit, int width) {
    // The edit's own size hint measures its limits' texts in its font.
    edit->setFixedWidth(qMax(width, edit->sizeHint().width()));
}

void onTextChange(QDoubleSpinBox* edit, QObject* context, const std::function<void()>& changed) {
    QObject::connect(edit, &QDoubleSpinBox::textChanged, context, [changed] { changed(); });
    if (auto* line = edit->findChild<QLineEdit*>())
        QObject::connect(line, &QLineEdit::textChanged, context, [edit, changed] {
            if (!edit->hasAcceptableInput()) changed();
        });
}

QToolButton* flatButton(QWidget* parent, const QString& caption) {
    auto* b = new QToolButton(parent);
    b->setText(caption);
    b->setAutoRaise(true);
    b->setCursor(screenCursor(crHand));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

}  // namespace volmar::viewer
