// Soak: rounds of twenty fractal windows with the real plug-ins, each made
// with File New, drawn, zoomed (into a new view or in place), recoloured and
// closed, some of them while they draw. The process must not crash, every
// window must go away, and the memory it holds after the last round must stay
// close to what it held after the first (warm-up) round: near enough that one
// picture kept per window would show.
#include <malloc.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <fstream>
#include <string>
#include <unistd.h>

#include "mdi_child.h"
#include "picture_view.h"
#include "window_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#define VOLMAR_SOAK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VOLMAR_SOAK_UNDER_ASAN 1
#endif
#endif
#if defined(VOLMAR_SOAK_UNDER_ASAN)
// The sanitizer's allocator: bytes handed out and not yet freed (what waits in
// its quarantine counts as freed). Declared here: not every compiler ships the
// header.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace volmar::viewer::testing {
namespace {

constexpr int kWindowsPerRound = 20;
constexpr int kRounds = 4;  // the first is the warm-up
// The three rounds after the warm-up make 75 windows (the 20 of each round and
// its 5 new views). Measured over them: the heap grows by about 0.3 MB and the
// resident memory by about 1.9 MB, the same from run to run; one 160 by 120
// picture (75 KB) kept per window would add about 5.5 MB to both.
constexpr long kHeapToleranceBytes = 2L * 1024 * 1024;
constexpr long kResidentToleranceBytes = 4L * 1024 * 1024;

long residentBytes() {
    malloc_trim(0);  // hand freed memory back first, so that it does not count
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// Bytes the process holds on its heap: handed out by the allocator and not freed.
// Unlike the resident memory this does not depend on how freed memory is kept
// for reuse, and the sanitizer's allocator reports it too.
long heapBytes() {
#if defined(VOLMAR_SOAK_UNDER_ASAN)
    return long(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 m = mallinfo2();
    return long(m.uordblks + m.hblkhd);
#endif
}

void mouse(TMDIChild* child, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QWidget* viewport = child->PGImage1->viewport();
    const QPointF local = child->PGImage1->pictureRect().topLeft() + at;
    QMouseEvent event(type, local, viewport->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

// A selection dragged with the mouse from `from` to `to`, in picture pixels.
void select(TMDIChild* child, QPoint from, QPoint to) {
    mouse(child, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    mouse(child, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(child, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(child, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

class SoakTest : public WindowTest {
protected:
    // The formula and render files of window i: every library in turn.
    static std::string formulaOf(int i) {
        char name[32];
        std::snprintf(name, sizeof name, "formula%02d.fll", 1 + i % 11);
        return binPath(name);
    }
    static std::string renderOf(int i) {
        char name[32];
        std::snprintf(name, sizeof name, "render%02d.rll", 1 + (i * 7) % 15);
        return binPath(name);
    }

    void recolour(TMDIChild* child, int i) {
        child->BlendClick(1 + i % kBlendMethods);
        child->RGBOrderClick(1 + (i / 2) % kRgbOrders);
    }

    // Closes the window after the first row of a render that it starts now.
    void closeWhileDrawing(TMDIChild* child) {
        QPointer<TMDIChild> guard(child);
        child->rec().Maxit = 400;  // a render that lasts a few rows at least
        QTimer::singleShot(0, child, [this, guard] {
            if (!guard) return;
            if (guard->doc->rendering()) ++closedDuringRender;
            guard->ChildCloseClick();
        });
        child->Draw1Click();
        EXPECT_TRUE(waitFor([&] { return !guard || guard->isClosing(); }));
        if (!guard || guard->isClosing()) ++closedWhileDrawing;
    }

    void round(int number) {
        QList<QPointer<TMDIChild>> made;
        for (int i = 0; i < kWindowsPerRound; ++i) {
            const int k = number * kWindowsPerRound + i;
            TMDIChild* child = newWindow(formulaOf(k), renderOf(k));
            ASSERT_NE(nullptr, child) << formulaOf(k) << " " << renderOf(k);
            made.append(child);
            ASSERT_FALSE(child->doc->picture.isNull());

            const double magnification = child->rec().magnification;
            if (i % 4 == 0) {
                // Zoom into a new view: the new window draws, is recoloured and closed.
                const int windows = mainForm()->fractalWindowCount();
                mainForm()->NewView->setChecked(true);
                select(child, {40, 30}, {79, 69});
                child->Zoom1Click();
                if (mainForm()->fractalWindowCount() == windows + 1) {
                    TMDIChild* view = commandedWindow();
                    ASSERT_NE(nullptr, view);
                    if (view != child && view->rec().magnification > magnification &&
                        child->rec().magnification == magnification)
                        ++zoomedIntoNewViews;
                    recolour(view, k);
                    view->ChildCloseClick();
                }
            } else if (i % 4 == 1) {
                const int windows = mainForm()->fractalWindowCount();
                bool drawn = false;
                const auto connection = QObject::connect(child, &TMDIChild::rendered, child, [&drawn](RenderResult r) {
                    if (r == RenderResult::Finished) drawn = true;
                });
                mainForm()->NewView->setChecked(false);
                select(child, {20, 20}, {59, 59});
                child->Zoom1Click();  // in place: draws again, before it returns
                QObject::disconnect(connection);
                if (drawn && mainForm()->fractalWindowCount() == windows &&
                    child->rec().magnification > magnification)
                    ++zoomedInPlace;
            }
            recolour(child, k);
        }
        for (int i = 0; i < made.size(); ++i) {
            if (!made[i]) continue;
            if (i % 5 == 2)
                closeWhileDrawing(made[i]);
            else
                made[i]->ChildCloseClick();
        }
        // Every window and its frame is gone once the deferred deletions ran.
        EXPECT_TRUE(waitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            for (const auto& w : made)
                if (w) return false;
            return mainForm()->fractalWindows().isEmpty();
        }));
    }

    // What the program did, counted where it did it.
    int zoomedIntoNewViews = 0;  // a new window with the zoomed view, the old one kept
    int zoomedInPlace = 0;       // the same window drew the zoomed view
    int closedWhileDrawing = 0;  // the window went away
    int closedDuringRender = 0;  // the close came while the render ran
};

TEST_F(SoakTest, RoundsOfWindowsLeaveTheMemoryFlat) {
    ASSERT_NO_FATAL_FAILURE(round(0));
    const long warm = residentBytes();
    const long warmHeap = heapBytes();
    for (int r = 1; r < kRounds; ++r) ASSERT_NO_FATAL_FAILURE(round(r));
    const long end = residentBytes();
    const long endHeap = heapBytes();

    EXPECT_EQ(kRounds * kWindowsPerRound / 4, zoomedIntoNewViews);
    EXPECT_EQ(kRounds * kWindowsPerRound / 4, zoomedInPlace);
    EXPECT_EQ(kRounds * kWindowsPerRound / 5, closedWhileDrawing);
    EXPECT_EQ(closedWhileDrawing, closedDuringRender);
    // Only the engine's own report of a pixel that faulted may come up.
    for (const ShownMessage& m : ScriptedPlatform::messages) EXPECT_EQ("exception", m.text) << m.text;

    std::printf("resident memory after the warm-up round %.1f MB, after %d rounds %.1f MB\n", warm / 1048576.0,
                kRounds, end / 1048576.0);
    std::printf("heap after the warm-up round %.2f MB, after %d rounds %.2f MB\n", warmHeap / 1048576.0, kRounds,
                endHeap / 1048576.0);
    EXPECT_LT(endHeap - warmHeap, kHeapToleranceBytes);
#if defined(VOLMAR_SOAK_UNDER_ASAN)
    std::printf("(the sanitizer keeps freed memory in quarantine: the resident memory is not checked)\n");
#else
    EXPECT_LT(end - warm, kResidentToleranceBytes);
#endif
}

}  // namespace
}  // namespace volmar::viewer::testing
