/*
 * Builds a modal dialog of fixed size that one black bar fills, with the pictures, texts and
 * button laid out on it. A press on the bar runs the callback given to it, and the button has its
 * own handler; both accept the dialog. The labels let the mouse through, so a press on a text or
 * picture reaches the bar as well. The dialog centres itself each time it is shown.
 */
#include "about_box.h"

#include <cmath>
#include <functional>

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "cursors.h"
#include "icons.h"

namespace volmar::viewer {
namespace {

// The bar: reports a click anywhere on it.
class SpeedBar : public QWidget {
public:
    SpeedBar(QWidget* parent, std::function<void()> clicked) : QWidget(parent), clicked_(std::move(clicked)) {
        // A plain widget does not paint its palette's window colour unless told to. The labels on
        // the bar inherit the palette, and so their white text.
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::black);
        pal.setColor(QPalette::WindowText, Qt::white);
        pal.setColor(QPalette::ButtonText, Qt::white);
        setPalette(pal);
    }

protected:
    // The press itself counts, with any mouse button, not the release.
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (clicked_) clicked_();
    }

private:
    std::function<void()> clicked_;
};

// A small Julia set for the second picture.
QPixmap juliaPicture(int n) {
    QImage img(n, n, QImage::Format_RGB32);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // The pixel's centre is mapped to -1.6 to 1.6 on both axes: with n = 41, x = 20 gives
            // 20.5 / 41 * 3.2 - 1.6 = 0.
            double zr = (x + 0.5) / n * 3.2 - 1.6, zi = (y + 0.5) / n * 3.2 - 1.6;
            int k = 0;
            // Repeats z = z * z + (-0.8 + 0.156i) until z is 2 or more from the origin, at most 48
            // times; k is the number of steps taken.
            for (; k < 48 && zr * zr + zi * zi < 4.0; ++k) {
                // Kept aside, because the new zi still needs the old zr.
                const double t = zr * zr - zi * zi - 0.8;
                zi = 2 * zr * zi + 0.156;
                zr = t;
            }
            // Points that never leave (k = 48) are near white. The others turn through the hues
            // and brighten up to k = 16: k = 12 gives s = 0.25, hue 0.925 and brightness 0.75.
            // fmod keeps the hue within the 0 to 1 that fromHsvF takes.
            const double s = k / 48.0;
            img.setPixelColor(x, y,
                              k == 48 ? QColor(250, 250, 250)
                                      : QColor::fromHsvF(std::fmod(0.55 + s * 1.5, 1.0), 0.8, std::min(1.0, s * 3.0)));
        }
    }
    return QPixmap::fromImage(img);
}

}  // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Volmaris"));
    // CustomizeWindowHint drops the default decorations, which leaves just the title and the close
    // button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(grey);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    SpeedBar1 = new SpeedBar(this, [this] { Button1Click(); });
    outer->addWidget(SpeedBar1);

    auto* row = new QHBoxLayout(SpeedBar1);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(10);
    Image1 = new QLabel(SpeedBar1);
    Image1->setPixmap(icons::programIcon().pixmap(41, 41));
    Image1->setFixedSize(41, 41);
    // Without this the press would go to the label first, not straight to the bar.
    Image1->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(Image1, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    Label1 = new QLabel(QStringLiteral("Volmaris 1.0"), SpeedBar1);
    QFont big = Label1->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.2);
    Label1->setFont(big);
    Label2 = new QLabel(QStringLiteral("https://volmaris.example.org"), SpeedBar1);
    for (QLabel* l : {Label1, Label2}) {
        l->setAttribute(Qt::WA_TranslucentBackground);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(l);
    }
    row->addLayout(texts, 1);

    Image2 = new QLabel(SpeedBar1);
    Image2->setPixmap(juliaPicture(41));
    Image2->setFixedSize(41, 41);
    Image2->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(Image2, 0, Qt::AlignVCenter);

    SpeedItem1 = new QToolButton(SpeedBar1);
    SpeedItem1->setText(QStringLiteral("OK"));
    SpeedItem1->setToolTip(QStringLiteral("OK"));
    SpeedItem1->setAutoRaise(true);
    SpeedItem1->setCursor(screenCursor(crHand));
    SpeedItem1->setFixedSize(41, 41);
    connect(SpeedItem1, &QToolButton::clicked, this, [this] { SpeedItem1Click(); });
    row->addWidget(SpeedItem1, 0, Qt::AlignVCenter);

    setFixedSize(345, 91);
}

void TAboutBox::Button1Click() { accept(); }

void TAboutBox::SpeedItem1Click() { accept(); }

void TAboutBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The frame is centred, not just the content, in the part of the primary screen that task bars
    // leave free. Without a screen the dialog stays where it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

}  // namespace volmar::viewer
