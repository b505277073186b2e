/*
 * Builds several of the program's single windows and dialogs. The parameter, size, formula and
 * options windows each show one greyed line of text in a layout; the options dialog adds OK and
 * Cancel. The formula window also remembers one parameter record by address, which is set and
 * dropped from outside. The full-screen window keeps its own picture, which showPicture stores and
 * paintEvent draws centred on black until a key closes it. Child widgets get their window as
 * parent, so Qt deletes them with it.
 */
#include "tool_windows.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "icons.h"

namespace volmar::viewer {
namespace {

// Disabling the label greys its text through the style; word wrap lets a long text follow the
// window's width instead of forcing it wider. The parent owns the label.
QLabel* note(QWidget* parent, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setEnabled(false);
    return l;
}

}  // namespace

TForm4::TForm4(QWidget* parent) : ToolWindow(parent, QStringLiteral("Parameters")) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note(this, QStringLiteral("Fractal type, iterations, bailout, radius and Julia point")));
    resize(391, 148);
}

void TForm4::fillFrom(const FractalParams&) {}
void TForm4::pullInto(FractalParams&) const {}
void TForm4::showJuliaPoint(double, double) {}

TXYSize::TXYSize(QWidget* parent)
    : ToolWindow(parent, QStringLiteral("XYSize"),
                 Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note(this, QStringLiteral("Picture width and height")));
    setFixedSize(198, 71);
}

void TXYSize::fillFrom(const FractalParams&) {}
bool TXYSize::sizeFrom(int&, int&) const { return false; }

TForm5::TForm5(QWidget* parent) : ToolWindow(parent, QStringLiteral("Formula Selection")) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note(this, QStringLiteral("Formulas and colouring methods of the loaded plug-ins")));
    resize(352, 345);
}

// Keeps the bare pointer without taking ownership, so forgetRecord has to be called before the
// record is destroyed.
void TForm5::UpdateListView(FractalParams* rec) { listRecord_ = rec; }

// Compares addresses only and never reads the record. When another record goes, the remembered one
// stays.
void TForm5::forgetRecord(const FractalParams* rec) {
    if (listRecord_ == rec) listRecord_ = nullptr;
}

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Options"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note(this, QStringLiteral("Image file format options")));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(400, 560);
}

TForm1::TForm1(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setCursor(Qt::CrossCursor);
    // Qt no longer clears the background before painting, so paintEvent must fill the whole window
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TForm1::showPicture(const QString& caption, const QImage& picture) {
    setWindowTitle(caption);
    // A deep copy: the picture shown stays the same when the caller goes on drawing into its own
    // image.
    picture_ = picture.copy();
    showFullScreen();
}

void TForm1::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!picture_.isNull()) {
        // The target has the picture's own size, so nothing is scaled. In a window 1920 wide, a
        // picture 640 wide starts at x = 640; one 2400 wide starts at -240 and loses 240 at both
        // sides.
        const QRect target(QPoint((width() - picture_.width()) / 2, (height() - picture_.height()) / 2),
                           picture_.size());
        p.drawImage(target, picture_);
    }
}

void TForm1::keyPressEvent(QKeyEvent*) { close(); }
void TForm1::mousePressEvent(QMouseEvent*) {}

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Volmaris"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    // The labels below inherit this palette, which is what makes their text white on the black
    // ground.
    setPalette(pal);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(10);
    auto* logo = new QLabel(this);
    logo->setPixmap(icons::programIcon().pixmap(41, 41));
    logo->setFixedSize(41, 41);
    row->addWidget(logo, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new QLabel(QStringLiteral("<b>Volmaris 1.0</b>"), this);
    QFont big = name->font();
    big.setPointSizeF(big.pointSizeF() * 1.25);
    name->setFont(big);
    auto* line = new QLabel(QStringLiteral("Fractal explorer with formula and colouring plug-ins"), this);
    texts->addWidget(name);
    texts->addWidget(line);
    // The stretch gives the texts all spare width, which keeps the logo at the left end and the
    // button at the right.
    row->addLayout(texts, 1);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setToolTip(QStringLiteral("OK"));
    ok->setCursor(icons::handCursor());
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(ok, 0, Qt::AlignVCenter);
    setMinimumSize(345, 91);
}

}  // namespace volmar::viewer
