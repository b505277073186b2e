// File Open: an image file in a new fractal window, through the "OPEN" command
// of its timer; files that cannot be read leave no window behind.
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include "filters.h"
#include "image_io.h"
#include "picture_operations.h"
#include "pictures_fixture.h"

namespace volmar::viewer::testing {
namespace {

using imaging::Picture;

// Opens image files through the main window's Open action and checks what the new fractal window
// then holds. The tests write a sample picture, or damaged bytes, into a temporary folder, and
// openFile() queues the path as the dialog's answer, triggers the action and waits for the new
// window's command to run. For readable files the window's picture is compared with the one that
// was written; for the others the result must be null, with no window left. A cancelled dialog is
// tested without openFile(), since no command follows it.
class OpenTest : public PicturesTest {
protected:
    // Opens `path` through the main window's "Open" and waits until the new
    // window's command has run. Returns the window, or null when it closed.
    TMDIChild* openFile(const QString& path) {
        // Queued before the trigger, because the dialog takes its answer while trigger() runs.
        ScriptedPlatform::answers.push_back(path.toStdString());
        const int before = mainForm()->fractalWindowCount();
        mainForm()->Open->trigger();
        // The window is made inside trigger(), so the count has already risen by one here; only
        // the reading of the file waits for the timer.
        if (mainForm()->fractalWindowCount() != before + 1) return nullptr;
        // The newest window is the last in the list. QPointer turns null if the window is deleted
        // during the wait, which is the second way the wait can end.
        QPointer<TMDIChild> child = mainForm()->fractalWindows().constLast();
        bool done = false;
        const auto c = QObject::connect(child, &TMDIChild::commandDone, child, [&done] { done = true; });
        EXPECT_TRUE(waitFor([&] { return done || !child; }));
        // The lambda writes to the local `done`, so the connection must not outlive this call. If
        // the window is gone, its connection went with it.
        if (child) QObject::disconnect(c);
        // Let a closed window go.
        QTest::qWait(20);
        // A window that has run its command but is still on its way out counts as closed too.
        return child && !child->isClosing() ? child.data() : nullptr;
    }

    // The colour depends on both coordinates, so a shifted or flipped picture would not match. At
    // 24 by 16 the last value reaches 23 * 15 = 345, which wraps to 89.
    static Picture sample(int width, int height) {
        Picture p(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) p.setPixel(x, y, imaging::makeColour(x * 10, y * 15, (x * y) % 256));
        return p;
    }

    QTemporaryDir dir;
};

// A picture opened by name and filtered with a colour filter: filtered in its
// own storage, and the window holds the filtered picture.
TEST_F(OpenTest, AnOpenedPictureIsFilteredInPlace) {
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("opened.png"));
    ASSERT_EQ(QString(), imaging::writeImageFile(sample(300, 260), path));
    TMDIChild* child = openFile(path);
    ASSERT_NE(nullptr, child);
    // A deep copy: sharing the buffer would make the filter's write detach, and the storage
    // address compared below would change.
    const QImage before = child->doc->picture.copy();
    const uchar* storage = child->doc->picture.constBits();
    // The result is read as soon as HSV1Click returns, so the dialog's answer has to be arranged
    // beforehand.
    onDialog([](FilterDialog* d) {
        d->setValue(0, 45);
        d->Buttons->button(QDialogButtonBox::Ok)->click();
    });
    child->HSV1Click();
    EXPECT_EQ(storage, child->doc->picture.constBits());
    EXPECT_TRUE(samePixels(imaging::hsvFilter(Picture::fromImage(before), 45, 0, 0).image(), child->doc->picture));
    // Guards against a filter that leaves the picture unchanged.
    EXPECT_FALSE(samePixels(before, child->doc->picture));
}

TEST_F(OpenTest, OpensImageFilesOfSeveralKinds) {
    ASSERT_TRUE(dir.isValid());
    const Picture colour = sample(24, 16);
    const Picture grey = imaging::grayscaleFilter(colour);
    // JPEG is lossy, so its case is not exact: size and format are checked, pixels are not. The
    // grey picture is expected back as an 8-bit palette picture, the coloured ones as 24-bit
    // colour.
    const struct {
        const char* name;
        const Picture* picture;
        bool exact;
        QImage::Format format;
    } cases[] = {
        {"small.bmp", &colour, true, QImage::Format_RGB32},  {"small.png", &colour, true, QImage::Format_RGB32},
        {"small.ppm", &colour, true, QImage::Format_RGB32},  {"small.tga", &colour, true, QImage::Format_RGB32},
        {"small.tif", &colour, true, QImage::Format_RGB32},  {"small.jpg", &colour, false, QImage::Format_RGB32},
        {"small.pgm", &grey, true, QImage::Format_Indexed8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_EQ(QString(), imaging::writeImageFile(*c.picture, path));
        TMDIChild* child = openFile(path);
        ASSERT_NE(nullptr, child);
        EXPECT_EQ(path, child->windowTitle());
        EXPECT_EQ(path, child->PGImage1->fileName());
        EXPECT_EQ(kProgramName, applicationTitle());
        EXPECT_EQ(PictureView::amMoveImage, child->PGImage1->actionMode());
        EXPECT_EQ(QSize(24, 16), child->doc->picture.size());
        EXPECT_EQ(c.format, child->doc->picture.format());
        if (c.exact) {
            EXPECT_TRUE(samePixels(c.picture->image(), child->doc->picture));
        }
        // No formula file: nothing to draw or recolour.
        EXPECT_EQ(0, child->rec().imageWidth);
        child->Draw1Click();
        EXPECT_EQ(1, ScriptedPlatform::count("A formula file (FLL) is not opened"));
        child->BlendItems[1]->trigger();
        EXPECT_TRUE(samePixels(c.picture->image(), child->doc->picture) || !c.exact);
        // The count of 1 above is per file, so messages must not carry over into the next round.
        ScriptedPlatform::messages.clear();
        child->ChildCloseClick();
        QTest::qWait(10);
    }
    // The dialog offers the readable kinds.
    ASSERT_FALSE(ScriptedPlatform::dialogs.empty());
    EXPECT_EQ(kOpenImageFilter.toStdString(), ScriptedPlatform::dialogs.back().filter);
    // Position 0 means that the filter text begins with this entry; further entries may follow.
    EXPECT_EQ(0u, kOpenImageFilter.toStdString().find("Image files|*.bmp; *.dib; *.jif; *.jpeg; *.jpg; *.pbm; "
                                                      "*.pcx; *.pgm; *.png; *.ppm; *.rle; *.tga; *.tif; *.tiff|"));
}

TEST_F(OpenTest, AnOpenedPictureTakesThePictureOperations) {
    const QString path = dir.filePath(QStringLiteral("ops.png"));
    ASSERT_EQ(QString(), imaging::writeImageFile(sample(40, 30), path));
    TMDIChild* child = openFile(path);
    ASSERT_NE(nullptr, child);
    // The reduction runs from the timer and has to be waited for, while the conversion below is
    // finished when its click returns. Halving 40 by 30 gives 20 by 15.
    ASSERT_TRUE(runDeferred(child, &TMDIChild::AntiAlis211Click));
    EXPECT_EQ(QSize(20, 15), child->doc->picture.size());
    child->ConvertTo256Color1Click();
    EXPECT_EQ(QImage::Format_Indexed8, child->doc->picture.format());
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
}

TEST_F(OpenTest, FilesThatCannotBeReadLeaveNoWindow) {
    ASSERT_TRUE(dir.isValid());
    QByteArray png;
    // Encoded in memory, so that the table below can cut the bytes short before they reach a file.
    ASSERT_EQ(QString(), imaging::encodeImage(sample(8, 8), imaging::ImageFormat::Png, png));
    QByteArray bmp;
    ASSERT_EQ(QString(), imaging::encodeImage(sample(8, 8), imaging::ImageFormat::Bmp, bmp));
    const struct {
        const char* name;
        QByteArray contents;
    } cases[] = {
        {"broken.png", png.left(png.size() / 2)},  // cut short
        {"broken.bmp", bmp.left(40)},
        {"text.jpg", QByteArray("this is no picture\n")},
        {"empty.tga", QByteArray()},
        {"unknown.xyz", QByteArray("P7 what\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.contents);
        // Closing flushes the bytes to disk before the window reads them.
        f.close();
        ScriptedPlatform::messages.clear();
        EXPECT_EQ(nullptr, openFile(path));
        // Stops the test here if there is no message, as the next line reads the first one.
        ASSERT_EQ(1u, ScriptedPlatform::messages.size());
        const QString text = QString::fromStdString(ScriptedPlatform::messages[0].text);
        // Only the fixed beginning with the path is compared; the reason after the colon depends
        // on the file.
        EXPECT_TRUE(text.startsWith(QStringLiteral("Cannot read the image file \"%1\": ").arg(path)))
            << text.toStdString();
        EXPECT_EQ(0, mainForm()->fractalWindowCount());
        // An empty frame left in the client area would show here even if the main window no longer
        // counted it.
        EXPECT_TRUE(mainForm()->ClientWindow->subWindowList().isEmpty());
        EXPECT_EQ(kProgramName, applicationTitle());
    }
    // A missing file the same way.
    EXPECT_EQ(nullptr, openFile(dir.filePath(QStringLiteral("missing.png"))));
    EXPECT_EQ(0, mainForm()->fractalWindowCount());
}

TEST_F(OpenTest, CancelledDialogOpensNothing) {
    // An empty optional stands for a cancelled dialog.
    ScriptedPlatform::answers.push_back(std::nullopt);
    mainForm()->OpenClick();
    // Leaves time for a timer command to run, had a window been made after all.
    QTest::qWait(150);
    EXPECT_EQ(0, mainForm()->fractalWindowCount());
    EXPECT_EQ(kProgramName, applicationTitle());
}

}  // namespace
}  // namespace volmar::viewer::testing
