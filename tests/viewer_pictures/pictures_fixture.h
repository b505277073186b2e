// Fractal windows with drawn pictures for the picture operations: drawing at
// a size, running a deferred command through the window's command timer, and
// answering a filter dialog once it is up.
#pragma once

#include <functional>
#include <set>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>

#include "filter_dialogs.h"
#include "picture.h"
#include "picture_view.h"
#include "window_fixture.h"

namespace volmar::viewer::testing {

class PicturesTest : public WindowTest {
protected:
    // A window with a finished picture of width by height.
    TMDIChild* drawnAt(int width, int height) {
        TMDIChild* child = drawnWindow();
        if (!child) return nullptr;
        child->rec().imageWidth = width;
        child->rec().imageHeight = height;
        std::vector<RenderResult> results;
        const auto c =
            QObject::connect(child, &TMDIChild::rendered, child, [&results](RenderResult r) { results.push_back(r); });
        child->TP01Click();
        EXPECT_TRUE(waitFor([&] { return !results.empty(); }));
        QObject::disconnect(c);
        EXPECT_EQ(QSize(width, height), child->doc->picture.size());
        return child;
    }

    // Clicks a deferred command and waits until the command timer has run it.
    bool runDeferred(TMDIChild* child, void (TMDIChild::*click)(), QString* word = nullptr) {
        bool done = false;
        QString ran;
        const auto c = QObject::connect(child, &TMDIChild::commandDone, child, [&](const QString& w) {
            done = true;
            ran = w;
        });
        (child->*click)();
        const bool ok = waitFor([&] { return done; });
        QObject::disconnect(c);
        if (word) *word = ran;
        return ok;
    }

    // Draws the window's picture again and waits for the render to end.
    static RenderResult redraw(TMDIChild* child) {
        std::vector<RenderResult> results;
        const auto c =
            QObject::connect(child, &TMDIChild::rendered, child, [&results](RenderResult r) { results.push_back(r); });
        child->Draw1Click();
        waitFor([&] { return !results.empty(); });
        QObject::disconnect(c);
        return results.empty() ? RenderResult::Busy : results.front();
    }

    // Runs `act` on the filter dialog as soon as it is shown modally.
    static void onDialog(std::function<void(FilterDialog*)> act) {
        auto* timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, act] {
            auto* dialog = qobject_cast<FilterDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            timer->stop();
            timer->deleteLater();
            act(dialog);
        });
        timer->start();
    }

    static std::set<QRgb> coloursOf(const QImage& image) {
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y) | 0xFF000000u);
        return colours;
    }

    // The same size and colour at every pixel, whatever the formats.
    static bool samePixels(const QImage& a, const QImage& b) {
        return imaging::Picture::fromImage(a).samePixels(imaging::Picture::fromImage(b));
    }
};

}  // namespace volmar::viewer::testing
