/*
 * Runs one fractal window: a picture view, a status line and menus around a shared document that
 * holds the fractal record, the picture and the render state. A newly made window, and the slow
 * picture commands, get their work as a word in the application title, which a timer takes out and
 * dispatches. Work that binds the plug-ins or renders is queued through the main window, so that
 * it starts only when the engine is free. The document calls back into the window when a render
 * starts, runs and ends. Dialogs and renders pump events, so the window can be destroyed inside a
 * call; methods therefore hold a guarded pointer to themselves, and often a share of the document,
 * and check before touching members again.
 */
#include "mdi_child.h"

#include <chrono>

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app_title.h"
#include "color_controls.h"
#include "coordinates.h"
#include "cursors.h"
#include "filter_dialogs.h"
#include "forms.h"
#include "icons.h"
#include "main_form.h"
#include "panel_status_bar.h"
#include "picture_file.h"
#include "picture_operations.h"
#include "picture_view.h"
#include "tool_windows.h"

namespace volmar::viewer {
namespace {

// The words are compared exactly, case included, with the whole application title. Whoever posts a
// command has to write one of these spellings; deferCommand posts the last four but OPEN itself.
const QString kWordNew = QStringLiteral("NEW");
const QString kWordParam = QStringLiteral("PARAM");
const QString kWordZoom = QStringLiteral("ZOOM");
const QString kWordOpen = QStringLiteral("OPEN");
const QString kWordReduce2 = QStringLiteral("REDUCE211");
const QString kWordReduce3 = QStringLiteral("REDUCE311");
const QString kWordReduce4 = QStringLiteral("REDUCE411");
const QString kWordSharpen = QStringLiteral("SHARPEN");

// Tells Timer1Timer whether the title is a command to be taken out or just the program's ordinary
// caption, which stays. A new command has to be added here as well as in runCommand, otherwise its
// word would stay in the title and the next window's timer would run it again.
bool isCommandWord(const QString& w) {
    return w == kWordNew || w == kWordParam || w == kWordZoom || w == kWordOpen || w == kWordReduce2 ||
           w == kWordReduce3 || w == kWordReduce4 || w == kWordSharpen;
}

// The empty text that makes the engine ask for a plug-in file again.
const char kEmptyText[] = "";

}  // namespace

// Sets the window up and starts the command timer, so the first command runs about 100 ms later
// from the event loop, not from here. The creator has until then to set the window title, which
// PARAM and OPEN read as a file path, and the command word in the application title.
TMDIChild::TMDIChild(TMainForm* mainForm) : QWidget(nullptr), doc(std::make_shared<FractalDocument>()), main_(mainForm) {
    doc->host = this;
    // FormCreate
    juliaCursor = icons::ellipseCursor();
    // Closing must not make Qt delete this widget by itself; closeEvent reports to the main window
    // through childClosing instead.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    PGImage1 = new PictureView(this);
    // The view is given the address of the document's picture once. Later code assigns a new image
    // to doc->picture and then calls pictureChanged(); without that call the view is not told of
    // the new image.
    PGImage1->setPicture(&doc->picture);
    PGImage1->setActionMode(PictureView::amMoveResizeCreateSelection);
    layout->addWidget(PGImage1, 1);
    auto* statusBar = new PanelStatusBar(this, {150, 150, 120});
    statusBar->setAutoFillBackground(true);
    for (int i = 0; i < 3; ++i) Panels[i] = statusBar->panel(i);
    StatusBar1 = statusBar;
    layout->addWidget(StatusBar1);
    resize(194, 174);

    connect(PGImage1, &PictureView::pictureMouseMove, this, [this](int c, int r) { PGImage1PicBoxOnMouseMove(c, r); });
    connect(PGImage1, &PictureView::pictureMouseUp, this, [this] { PGImage1PicBoxOnMouseUp(); });
    connect(PGImage1, &PictureView::pictureMouseDown, this,
            [this](Qt::MouseButton b, Qt::MouseButtons bs, Qt::KeyboardModifiers m) { PGImage1MouseDown(b, bs, m); });
    connect(PGImage1, &PictureView::pictureDoubleClick, this, [this] { PGImage1PicBoxOnDblClick(); });
    connect(PGImage1, &PictureView::selectionChanged, this, [this] { PGImage1SelectionChange(); });
    connect(PGImage1, &PictureView::newAutoSize, this, [this](int w, int h) { PGImage1NewAutoSize(w, h); });

    createMenus();
    connect(PGImage1, &PictureView::contextMenuRequested, this, [this](const QPoint& at) { PopupMenu1->popup(at); });

    main_->setAbortEnabled(true);

    // Timer1 acts as a one-shot: its handler stops it first, and deferCommand starts it again for
    // each later command. Timer2 is only set up here; it ticks between renderStarting and
    // renderEnded.
    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer2.setInterval(400);
    connect(&Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
    Timer1.start();
    // Has to follow createMenus(), because it sets the check marks on the actions made there.
    UpdateMenuItems();
}

TMDIChild::~TMDIChild() {
    // FormDestroy: a render of this window waiting in the event pump returns
    // without touching the window again.
    Timer1.stop();
    Timer2.stop();
    // Undoes a deferCommand whose command never ran. The override cursor belongs to the whole
    // application, so without this the wait cursor would outlast the window.
    if (deferred_) QApplication::restoreOverrideCursor();
    for (; deferredCursorSteps_ > 0; --deferredCursorSteps_) ShowCursor(false);
    doc->detach();
    // Formulas1Click and the plug-in commands gave the formula window the address of this record.
    // It has to let go of it before the document can be freed.
    if (forms().Form5) forms().Form5->forgetRecord(&doc->rec);
}

// Null while the window is not inside an MDI frame; callers handle that case themselves.
QMdiSubWindow* TMDIChild::subWindow() const { return qobject_cast<QMdiSubWindow*>(parentWidget()); }

void TMDIChild::setClientSize(const QSize& size) {
    QMdiSubWindow* sub = subWindow();
    if (!sub) {
        resize(size);
        return;
    }
    // The frame's share is measured as it is now, not assumed. With a 210 x 210 subwindow around a
    // 194 x 174 widget the frame takes 16 x 36, so a wanted client size of 400 x 300 makes the
    // subwindow 416 x 336.
    const QSize frame = sub->size() - this->size();
    sub->resize(size + frame);
    // Enlarged, it may reach past the workspace's visible part.
    main_->keepInWorkspace(sub);
}

QList<QMenu*> TMDIChild::menus() const { return {FileMenu, ImageMenu, DialogsMenu, FilterMenu, BlendMenu, RGBOrderMenu}; }

void TMDIChild::createMenus() {
    // Adds an action whose handler takes no arguments; the checked state that triggered() carries
    // is dropped. Qt has already flipped a checkable item by the time the handler runs, so
    // handlers change the record or a flag, and UpdateMenuItems sets the marks from those.
    auto item = [this](QMenu* menu, const QString& text, std::function<void()> handler) {
        QAction* a = menu->addAction(text);
        connect(a, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
        return a;
    };

    FileMenu = new QMenu(QStringLiteral("File"), this);
    Open1 = item(FileMenu, QStringLiteral("Open"), [this] { Open1Click(); });
    ChildClose = item(FileMenu, QStringLiteral("Close"), [this] { ChildCloseClick(); });
    FileMenu->addSeparator();
    LoadfromParameterFile1 =
        item(FileMenu, QStringLiteral("Load from Parameter File"), [this] { LoadfromParameterFile1Click(); });
    SaveAs1 = item(FileMenu, QStringLiteral("Save As"), [this] { SaveAs1Click(); });
    FileMenu->addSeparator();
    OpenNewFormulaFile1 =
        item(FileMenu, QStringLiteral("Open New Formula File [FLL]"), [this] { OpenNewFormulaFile1Click(); });
    OpenNewRenderFile1 =
        item(FileMenu, QStringLiteral("Open New Render File [RLL]"), [this] { OpenNewRenderFile1Click(); });
    FileMenu->addSeparator();
    Options1 = item(FileMenu, QStringLiteral("Options"), [this] { Options1Click(); });
    FileMenu->addSeparator();
    Exit1 = item(FileMenu, QStringLiteral("Exit"), [this] { Exit1Click(); });
    Exit1->setStatusTip(QStringLiteral("Exit"));
    Background1 = FileMenu->addAction(QStringLiteral("Background"));
    Open1->setIcon(icons::toolIcon(icons::Tool::Open));
    LoadfromParameterFile1->setIcon(icons::toolIcon(icons::Tool::LoadParameters));
    SaveAs1->setIcon(icons::toolIcon(icons::Tool::SaveAs));

    ImageMenu = new QMenu(QStringLiteral("Image"), this);
    Draw1 = item(ImageMenu, QStringLiteral("Draw"), [this] { Draw1Click(); });
    ClearRectangle1 = item(ImageMenu, QStringLiteral("Clear Rectangle"), [this] { ClearRectangle1Click(); });
    JuliaMode1 = item(ImageMenu, QStringLiteral("Julia Mode"), [this] { JuliaMode1Click(); });
    InsideOut1 = item(ImageMenu, QStringLiteral("Inside Out"), [this] { InsideOut1Click(); });
    InsideOut1->setStatusTip(QStringLiteral("Inside Out"));
    ImageMenu->addSeparator();
    AntiAlis211 = item(ImageMenu, QStringLiteral("Anti-Alias 2:1"), [this] { AntiAlis211Click(); });
    AntiAlis311 = item(ImageMenu, QStringLiteral("Anti-Alias 3:1"), [this] { AntiAlis311Click(); });
    AntiAlias411 = item(ImageMenu, QStringLiteral("Anti-Alias 4:1"), [this] { AntiAlias411Click(); });
    Sharpen1 = item(ImageMenu, QStringLiteral("Sharpen"), [this] { Sharpen1Click(); });
    ConvertTo256Color1 = item(ImageMenu, QStringLiteral("Convert To 256 Color"), [this] { ConvertTo256Color1Click(); });
    ImageMenu->addSeparator();
    AutoFilter = item(ImageMenu, QStringLiteral("Auto Brightness, Gamma, Contrast"), [this] { AutoFilterClick(); });
    Draw1->setIcon(icons::toolIcon(icons::Tool::Reset));
    for (QAction* a : {JuliaMode1, InsideOut1, AutoFilter}) a->setCheckable(true);

    DialogsMenu = new QMenu(QStringLiteral("Dialogs"), this);
    ColorControls1 = item(DialogsMenu, QStringLiteral("Color Controls"), [this] { ColorControls1Click(); });
    Parameters1 = item(DialogsMenu, QStringLiteral("Parameters"), [this] { Parameters1Click(); });
    XYSize1 = item(DialogsMenu, QStringLiteral("XY Size"), [this] { XYSize1Click(); });
    Formulas1 = item(DialogsMenu, QStringLiteral("Formulas"), [this] { Formulas1Click(); });
    ColorControls1->setIcon(icons::toolIcon(icons::Tool::ColorControls));
    Parameters1->setIcon(icons::toolIcon(icons::Tool::Parameters));
    XYSize1->setIcon(icons::toolIcon(icons::Tool::XYSize));
    Formulas1->setIcon(icons::toolIcon(icons::Tool::Formulas));

    FilterMenu = new QMenu(QStringLiteral("Filter"), this);
    using Handler = void (TMDIChild::*)();
    // The order has to match both kFilterCaptions and the FilterKind values: entry i gets caption
    // i, and the separator below is placed by casting i to a FilterKind. An entry out of step
    // would open another filter than its caption says.
    const Handler filterHandlers[kFilterKinds] = {
        &TMDIChild::RGB1Click,      &TMDIChild::CMY1Click,     &TMDIChild::YCbCr1Click,
        &TMDIChild::HLS1Click,      &TMDIChild::HSV1Click,     &TMDIChild::BrightnessContrastGamma1Click,
        &TMDIChild::Grayscale1Click, &TMDIChild::Negative1Click, &TMDIChild::Sharpen2Click,
        &TMDIChild::Detail1Click,   &TMDIChild::Smooth1Click,  &TMDIChild::Blur1Click,
        &TMDIChild::Contour1Click};
    for (int i = 0; i < kFilterKinds; ++i) {
        const Handler handler = filterHandlers[i];
        FilterItems.append(
            item(FilterMenu, QString::fromLatin1(kFilterCaptions[i]), [this, handler] { (this->*handler)(); }));
        if (static_cast<FilterKind>(i) == FilterKind::Negative) FilterMenu->addSeparator();
    }

    BlendMenu = new QMenu(QStringLiteral("Blend"), this);
    auto* blendGroup = new QActionGroup(this);
    // Optional exclusivity allows no item to be ticked at all, which is what UpdateMenuItems shows
    // when the record's method lies outside 1 to kBlendMethods. The RGB order group below works
    // the same way.
    blendGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (int i = 0; i < kBlendMethods; ++i) {
        // The record counts methods from 1 and the array from 0, so the first item sends 1.
        // UpdateMenuItems makes the same shift when it compares; both have to change together.
        BlendItems[i] = item(BlendMenu, QString::fromLatin1(kBlendCaptions[i]), [this, i] { BlendClick(i + 1); });
        BlendItems[i]->setCheckable(true);
        blendGroup->addAction(BlendItems[i]);
    }
    RGBOrderMenu = new QMenu(QStringLiteral("RGBOrder"), this);
    auto* orderGroup = new QActionGroup(this);
    orderGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (int i = 0; i < kRgbOrders; ++i) {
        RGBOrderItems[i] =
            item(RGBOrderMenu, QString::fromLatin1(kRgbOrderCaptions[i]), [this, i] { RGBOrderClick(i + 1); });
        RGBOrderItems[i]->setCheckable(true);
        orderGroup->addAction(RGBOrderItems[i]);
    }

    PopupMenu1 = new QMenu(this);
    Zoom1 = item(PopupMenu1, QStringLiteral("Zoom In (double click)"), [this] { Zoom1Click(); });
    JuliaMode2 = item(PopupMenu1, QStringLiteral("Julia Mode"), [this] { JuliaMode1Click(); });
    InsideOut2 = item(PopupMenu1, QStringLiteral("Inside Out"), [this] { InsideOut1Click(); });
    ClearRectangle2 = item(PopupMenu1, QStringLiteral("Clear Rectangle"), [this] { ClearRectangle2Click(); });
    Zoom1->setIcon(icons::toolIcon(icons::Tool::Zoom));
    for (QAction* a : {JuliaMode2, InsideOut2}) a->setCheckable(true);
}

// ---- Command mailbox ---------------------------------------------------------------

void TMDIChild::Timer1Timer() {
    // An interval timer would fire again during a long command, so it is stopped before anything
    // else. Each start therefore yields one command.
    Timer1.stop();
    if (closing_) return;
    // Taken before the command runs, because Timer2Timer overwrites the title with its progress
    // text during a render and renderEnded puts this caption back.
    savedCaption = windowTitle();
    const QString word = applicationTitle();
    // The word is taken out of the mailbox at once, so that a render finishing
    // meanwhile cannot wipe out the word a newer window waits for.
    if (isCommandWord(word)) setApplicationTitle(kProgramName);
    if (word == kWordNew || word == kWordParam || word == kWordZoom) {
        // These bind the engine: they wait for a running render or load.
        main_->whenIdle(this, [this, word] { runCommand(word); });
    } else {
        // The remaining commands work on a picture file or the finished picture and need no
        // plug-in, so they do not wait. A title that is no command word also comes here, matches
        // no branch and gets only the closing steps of runCommand.
        runCommand(word);
    }
}

// Runs one command to its end and then clears up after a deferral. The command may close and
// destroy this window; `keep` holds the document through that, so references to its record inside
// the commands stay valid even when the window's own members do not.
void TMDIChild::runCommand(const QString& word) {
    QPointer<TMDIChild> self(this);
    const std::shared_ptr<FractalDocument> keep = doc;
    if (word == kWordParam) {
        paramCommand();
    } else if (word == kWordNew) {
        newCommand();
    } else if (word == kWordZoom) {
        zoomCommand();
    } else if (word == kWordOpen) {
        openCommand();
    } else if (word == kWordReduce2) {
        Alias211();
    } else if (word == kWordReduce3) {
        Alias311();
    } else if (word == kWordReduce4) {
        Alias411();
    } else if (word == kWordSharpen) {
        Sharpen();
    }
    // The title belongs to the application, not to this window, so it is put right even when the
    // window has gone. What follows uses members and has to come after the check.
    if (applicationTitle() == QLatin1String("ERROR")) setApplicationTitle(kProgramName);
    if (!self) return;
    // If the window was destroyed instead, its destructor has already taken back the cursor, so
    // each deferral is undone once.
    if (deferred_) {
        deferred_ = false;
        QApplication::restoreOverrideCursor();
    }
    // The deferral raised the cursor's display count; the command has run.
    for (; deferredCursorSteps_ > 0; --deferredCursorSteps_) ShowCursor(false);
    doc->lastFormulaIndex = doc->rec.formulaIndex;
    emit commandDone(word);
}

// Posts a command to this same window and returns to the event loop, which lets the wait cursor
// appear before the blocking work begins. A second call before the timer fires replaces the word
// and restarts the delay: two quick clicks run only the later command, with one override cursor
// set and two display steps counted for removal.
void TMDIChild::deferCommand(const QString& word) {
    PGImage1->setActionMode(PictureView::amNone);
    PGImage1->setPictureCursor(QCursor(Qt::WaitCursor));
    ShowCursor(true);
    ++deferredCursorSteps_;
    if (!deferred_) QApplication::setOverrideCursor(Qt::WaitCursor);
    deferred_ = true;
    Timer1.start();
    setApplicationTitle(word);
}

// Starts a window from the default record. The picture is made before the plug-ins are bound, so
// the window has something to show while the engine asks for files. A formulaFile still null after
// binding means there is nothing to compute with, and the window closes.
void TMDIChild::newCommand() {
    QPointer<TMDIChild> self(this);
    FractalParams& r = doc->rec;
    SetNewDefaults(&r);
    if (doc->makePicture(r.imageWidth, r.imageHeight)) PGImage1->pictureChanged();
    bindEngine();
    if (!self) return;
    if (r.formulaFile) {
        newPictureAndRender();
    } else {
        showMessage(QStringLiteral("error, formula file not opened"));
        if (self) ChildCloseClick();
    }
}

// Starts a window from the parameter file named by the window title. A file can load and still ask
// not to be drawn: goFlag is then 0, and the window stays open with its new picture but neither
// binds the plug-ins nor renders.
void TMDIChild::paramCommand() {
    QPointer<TMDIChild> self(this);
    FractalParams& r = doc->rec;
    const bool loaded = LoadParameters();
    if (!self) return;
    if (!loaded) {
        // A file that cannot be opened or read leaves nothing to draw from: the
        // message has been shown, and the window does not stay behind half-made.
        ChildCloseClick();
        return;
    }
    // The size from the file is replaced by the standard size of a new window; a visible XY size
    // window can still change it in newPictureAndRender.
    r.imageWidth = kNewWidth;
    r.imageHeight = kNewHeight;
    if (doc->makePicture(r.imageWidth, r.imageHeight)) PGImage1->pictureChanged();
    if (doc->goFlag != 0) {
        // The render takes a shown Parameters window's values: let it show the file's.
        if (forms().Form4 && forms().Form4->isVisible()) forms().Form4->fillFrom(r);
        bindEngine();
        if (!self) return;
        newPictureAndRender();
    }
}

// Second half of a zoom into a new view: the main window fills this record with the coordinates
// handed over by the window that was zoomed. The image size is set first, so the record already
// has this window's size when GetTheZoomCoordinates works on it.
void TMDIChild::zoomCommand() {
    QPointer<TMDIChild> self(this);
    FractalParams& r = doc->rec;
    r.imageWidth = kNewWidth;
    r.imageHeight = kNewHeight;
    if (doc->makePicture(r.imageWidth, r.imageHeight)) PGImage1->pictureChanged();
    main_->GetTheZoomCoordinates(&r);
    bindEngine();
    if (!self) return;
    doc->lastFormulaIndex = r.formulaIndex;
    newPictureAndRender();
}

// The image file named by the caption. A file that cannot be read is reported
// and the window closes: nothing stays behind half-made.
void TMDIChild::openCommand() {
    QPointer<TMDIChild> self(this);
    PGImage1->setActionMode(PictureView::amMoveImage);
    const QString path = windowTitle();
    PictureResult opened = readPictureFile(path);
    if (!opened.ok()) {
        showMessage(opened.error);
        if (self) ChildCloseClick();
        return;
    }
    // Only a file that was read gets this far, so the picture is replaced whole or not at all. The
    // file name set next is what the Save As dialog later starts from.
    doc->picture = std::move(opened.picture);
    PGImage1->setFileName(path);
    PGImage1->pictureChanged();
}

// ---- Engine and render -------------------------------------------------------------------

void TMDIChild::engineJob(std::function<void()> job) {
    if (doc->rendering()) doc->abortFlag = -1;
    main_->whenIdle(this, std::move(job));
}

// Loads the plug-ins named in the record and stores their entry points in the document. The window
// may have been destroyed when this returns, so callers check their guarded pointer next; after
// the engine call this method itself uses only `keep`.
void TMDIChild::bindEngine() {
    // The engine may run its open-file dialogs; the record outlives the window
    // if it goes away meanwhile.
    const std::shared_ptr<FractalDocument> keep = doc;
    main_->InitializeMainDLL(&keep->rec, keep->entries);
    keepPluginPaths(keep->rec, keep->pluginPaths);
}

void TMDIChild::OpenNewFormulaFile1Click() {
    engineJob([this] {
        QPointer<TMDIChild> self(this);
        const std::shared_ptr<FractalDocument> keep = doc;
        doc->rec.formulaFile = kEmptyText;
        bindEngine();
        if (!self) return;
        // A hidden formula window needs no refresh, since Formulas1Click fills the list each time
        // it shows the window.
        if (forms().Form5 && forms().Form5->isVisible()) forms().Form5->UpdateListView(&doc->rec);
        doc->lastFormulaIndex = doc->rec.formulaIndex;
        newPictureAndRender();
    });
}

void TMDIChild::OpenNewRenderFile1Click() {
    engineJob([this] {
        QPointer<TMDIChild> self(this);
        const std::shared_ptr<FractalDocument> keep = doc;
        doc->rec.renderFile = kEmptyText;
        bindEngine();
        if (!self) return;
        if (forms().Form5 && forms().Form5->isVisible()) forms().Form5->UpdateListView(&doc->rec);
        newPictureAndRender();
    });
}

// Queues a redraw at the current size. The document's method of the same name does the computing
// and is reached through renderNow once the engine is free.
void TMDIChild::UpdateFractal() {
    engineJob([this] { renderNow(); });
}

// Renders and announces the result; it returns only when the render is over. With `kept`, a render
// that was refused or had an unusable view puts back the old picture together with its width and
// height, so that record and picture still agree. Without it the result is only announced. Nothing
// is emitted once the window is gone.
void TMDIChild::renderNow(const KeptPicture* kept) {
    QPointer<TMDIChild> self(this);
    const RenderResult result = doc->UpdateFractal();
    if (!self || result == RenderResult::Destroyed) return;
    if (kept && (result == RenderResult::BadView || result == RenderResult::Refused)) {
        // Nothing was drawn: the window keeps the picture it had.
        doc->picture = kept->picture;
        doc->rec.imageWidth = kept->width;
        doc->rec.imageHeight = kept->height;
        PGImage1->pictureChanged();
    }
    emit rendered(result);
}

void TMDIChild::TP01Click() {
    engineJob([this] { newPictureAndRender(); });
}

// Renders into a fresh picture. The size comes from the XY size window when that is visible and
// gives a valid pair, otherwise from the record. It has to run as an engine job or from a command
// that already waited, because it replaces the picture a running render would be drawing into.
void TMDIChild::newPictureAndRender() {
    QPointer<TMDIChild> self(this);
    FractalParams& r = doc->rec;
    // Taken before the size and picture change, for renderNow to put back. QImage shares its
    // pixels until one copy is written to, so keeping the old picture costs almost nothing here.
    const KeptPicture kept{doc->picture, r.imageWidth, r.imageHeight};
    int width = 0, height = 0;
    const bool sized = forms().XYSize && forms().XYSize->isVisible() && forms().XYSize->sizeFrom(width, height);
    if (sized) {
        // Checked before anything is changed: an unusable size leaves the picture and the record
        // as they were.
        const QString problem = pictureSizeProblem(width, height);
        if (!problem.isEmpty()) {
            showMessage(problem);
            return;
        }
        // The old picture stretched to the new size stands in until rows are computed. A 640 x 480
        // picture with 320 x 240 entered becomes a 320 x 240 preview, without regard to
        // proportions.
        doc->previewPicture = doc->picture.isNull()
                                  ? QImage()
                                  : doc->picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                        .convertToFormat(QImage::Format_RGB32);
        r.imageWidth = width;
        r.imageHeight = height;
    }
    if (!doc->makePicture(r.imageWidth, r.imageHeight)) return;
    PGImage1->pictureChanged();
    // makePicture has just replaced the picture, so the preview goes in afterwards. Testing
    // `sized` matters because previewPicture may still hold the image of an earlier zoom or
    // resize.
    if (sized && !doc->previewPicture.isNull()) {
        doc->picture = doc->previewPicture;
        PGImage1->pictureChanged();
        // Lets the preview be painted before the render takes over. The user may close the window
        // during this call, hence the check that follows.
        QCoreApplication::processEvents();
        if (!self) return;
    }
    renderNow(&kept);
}

void TMDIChild::Draw1Click() {
    if (doc->rec.formulaFile)
        UpdateFractal();
    else
        showMessage(QStringLiteral("A formula file (FLL) is not opened"));
}

// Only raises the flag and waits for nothing; the render may still be on the call stack when this
// returns.
void TMDIChild::Abort() { doc->abortFlag = -1; }

void TMDIChild::ResetAndRender() {
    engineJob([this] {
        // Done inside the job, not before queueing it, so the coordinates do not change under a
        // render that is still running.
        doc->ResetCoordinates();
        renderNow();
    });
}

// Shows the rows computed so far and counts down those left: with 600 rows and currentRow at 450
// the title reads "Busy... 150". It can fire during a render only because the document pumps
// events through processEvents().
void TMDIChild::Timer2Timer() {
    PGImage1->pictureChanged();
    setWindowTitle(QStringLiteral("Busy... ") + QString::number(doc->rec.imageHeight - doc->currentRow));
}

// Values in a visible Parameters window win over those in the record. For that reason paramCommand
// refills the window from the file before it renders; otherwise the old entries would overwrite
// the loaded ones.
void TMDIChild::pullParameters(FractalParams& r) {
    if (forms().Form4 && forms().Form4->isVisible()) forms().Form4->pullInto(r);
}

void TMDIChild::renderStarting() { Timer2.start(); }

void TMDIChild::renderRunning() { main_->setAbortEnabled(true); }

void TMDIChild::processEvents() { QCoreApplication::processEvents(); }

void TMDIChild::pictureChanged() { PGImage1->pictureChanged(); }

void TMDIChild::renderEnded(bool completed) {
    main_->setAbortEnabled(false);
    Timer2.stop();
    setWindowTitle(savedCaption);
    updatePictureCursor();  // a finished Julia picture fixes its constant
    // A stopped picture is left unfiltered. After a completed render the filter uses the
    // brightness, contrast and gamma last accepted in the filter dialog.
    if (completed && autoFilter) ApplyFilter();
}

// ---- Colouring ----------------------------------------------------------------------------

void TMDIChild::ApplyColors() {
    QPointer<TMDIChild> self(this);
    // The recolouring runs first and the guard is tested after it, so the signal is sent only when
    // colours were applied and the window still exists.
    if (!doc->ApplyColors() || !self) return;
    emit recoloured();
}

void TMDIChild::ColorControlsOnApplyClick() {
    if (forms().Form3) forms().Form3->takeInto(doc->rec);
    ApplyColors();
}

// Toggles like the other tool windows, but also starts the colour window's timer after showing it,
// which is why it does not go through toggleToolWindow.
void TMDIChild::ColorControls1Click() {
    TForm3* f = forms().Form3;
    if (!f) return;
    if (f->isVisible()) {
        f->hide();
        return;
    }
    f->fillFrom(doc->rec);
    f->show();
    f->ColorTimer.start();
}

void TMDIChild::BlendClick(int method) {
    doc->rec.blendMethod = method;
    ApplyColors();
}

void TMDIChild::RGBOrderClick(int order) {
    doc->rec.rgbOrder = order;
    ApplyColors();
}

// ---- Window -------------------------------------------------------------------------------------

void TMDIChild::UpdateMenuItems() {
    const FractalParams& r = doc->rec;
    for (int i = 0; i < kBlendMethods; ++i) BlendItems[i]->setChecked(r.blendMethod == i + 1);
    for (int i = 0; i < kRgbOrders; ++i) RGBOrderItems[i]->setChecked(r.rgbOrder == i + 1);
    const bool julia = r.juliaMode == 1;
    JuliaMode1->setChecked(julia);
    JuliaMode2->setChecked(julia);
    // The toolbar's Julia button is shared by all fractal windows, so a window in the background
    // must not move it.
    if (main_->activeChild() == this) main_->setJuliaButtonDown(julia);
    InsideOut1->setChecked(r.insideOut != 0);
    InsideOut2->setChecked(r.insideOut != 0);
    AutoFilter->setChecked(autoFilter);
    updatePictureCursor();
}

void TMDIChild::updatePictureCursor() {
    const FractalParams& r = doc->rec;
    // The Julia cursor means that a click will pick the constant. Once juliaFixed is set, or
    // outside Julia mode, the cross returns.
    PGImage1->setPictureCursor(r.juliaMode == 1 && r.juliaFixed == 0 ? juliaCursor : QCursor(Qt::CrossCursor));
}

// Inside the workspace the frame is closed, not the widget in it, so that the two go together.
void TMDIChild::ChildCloseClick() {
    if (QMdiSubWindow* sub = subWindow())
        sub->close();
    else
        close();
}

void TMDIChild::Exit1Click() { main_->close(); }

void TMDIChild::closeEvent(QCloseEvent* event) {
    // FormClose: the window is freed when it closes.
    closing_ = true;
    // A render further up the call stack is asked to stop. With closing_ already set, Timer1Timer,
    // Zoom1Click and runFilterDialog drop their remaining work when control comes back to them.
    doc->abortFlag = -1;
    const Forms& f = forms();
    if (f.Form3) f.Form3->hide();
    if (f.Form4) f.Form4->hide();
    if (f.Form5) f.Form5->hide();
    main_->childClosing(this);
    event->accept();
}

void TMDIChild::paintEvent(QPaintEvent*) {
    if (!main_->hasOption(ocWallpaperForMDIChildren)) return;
    QPainter painter(this);
    main_->PaintChildWallpaper(this, painter);
}

// ---- Tool windows -------------------------------------------------------------------------------

namespace {

// A tool window's menu command: hides the window when it is shown, otherwise
// fills it from the record and shows it.
template <typename Window, typename Fill>
void toggleToolWindow(Window* f, Fill fill) {
    if (!f) return;
    if (f->isVisible()) {
        f->hide();
        return;
    }
    fill(f);
    f->show();
}

}  // namespace

void TMDIChild::Parameters1Click() {
    toggleToolWindow(forms().Form4, [this](TForm4* f) { f->fillFrom(doc->rec); });
}

void TMDIChild::XYSize1Click() {
    toggleToolWindow(forms().XYSize, [this](TXYSize* f) { f->fillFrom(doc->rec); });
}

void TMDIChild::Formulas1Click() {
    toggleToolWindow(forms().Form5, [this](TForm5* f) {
        f->setWindowTitle(QStringLiteral("Formula Selection"));
        f->UpdateListView(&doc->rec);
    });
}

void TMDIChild::Options1Click() {
    if (forms().Form2) forms().Form2->exec();
}

void TMDIChild::FullScreen1Click() {
    if (forms().Form1) forms().Form1->showPicture(windowTitle(), doc->picture);
}

// ---- Zoom, selection and Julia -------------------------------------------------------------------

SelectionRect TMDIChild::zoomSelection() const {
    const QRect shown = PGImage1->selection();
    if (reshaped_) {
        const QRect full(reshaped_->left, reshaped_->top, reshaped_->width, reshaped_->height);
        if (full.intersected(QRect(QPoint(0, 0), doc->picture.size())) == shown) return *reshaped_;
    }
    return {shown.left(), shown.top(), shown.width(), shown.height()};
}

// Both go together: a reshaped rectangle left behind could be matched to a later selection that
// happens to look the same.
void TMDIChild::selectionOff() {
    PGImage1->clearSelection();
    reshaped_.reset();
}

// Zooms into the selection, either in a new window or in this one. For a new view the record is
// handed to the main window, and this window keeps its picture and starts no render. In place, the
// record is changed and an enlarged preview shown before the render is queued.
void TMDIChild::Zoom1Click() {
    QPointer<TMDIChild> self(this);
    const std::shared_ptr<FractalDocument> keep = doc;
    QCoreApplication::processEvents();
    if (!self || closing_) return;
    FractalParams& r = doc->rec;
    // A rectangle of no extent (a selection finer than the plane's precision)
    // is refused and the view kept.
    const ZoomStatus status = checkZoom(r, PGImage1->hasSelection());
    if (status != ZoomStatus::Ready) {
        // A status without a text is refused silently; either way the record and the selection
        // stay as they are.
        if (const char* text = zoomMessage(status)) showMessage(QString::fromLatin1(text));
        return;
    }
    if (main_->newViewOnZoom()) {
        main_->ZoomRectangle(&r);
        if (!self) return;
        CloseTheForms();
        selectionOff();
        PGImage1->setActionMode(PictureView::amNone);
        return;
    }

    // Has to be read before selectionOff(), which clears both sources of the rectangle. The
    // preview below still needs it to find its part of the old picture.
    const SelectionRect selected = zoomSelection();
    zoomInPlace(r);
    selectionOff();
    PGImage1->setActionMode(PictureView::amNone);

    // The selected part of the old picture, scaled up, while the new one is computed.
    const int width = r.imageWidth;
    const int height = r.imageHeight;
    if (pictureSizeProblem(width, height).isEmpty()) {
        QImage preview(width, height, QImage::Format_RGB32);
        if (!preview.isNull()) {
            // QImage starts with undefined pixels. Black remains wherever the target rectangle
            // does not cover the preview, or everywhere when there is no source to draw.
            preview.fill(Qt::black);
            const PreviewGeometry g = zoomPreviewGeometry(selected, width, height);
            if (!g.source.isEmpty() && !doc->picture.isNull()) {
                QPainter painter(&preview);
                painter.drawImage(g.target, doc->picture, QRectF(g.source));
            }
            doc->previewPicture = preview;
            doc->picture = doc->previewPicture;
            PGImage1->pictureChanged();
            QCoreApplication::processEvents();
            if (!self || closing_) return;
        }
    }
    UpdateFractal();
}

void TMDIChild::PGImage1PicBoxOnDblClick() {
    QPointer<TMDIChild> self(this);
    Zoom1Click();
    if (!self) return;
    // Zoom1Click leaves the selection in place when it refuses to zoom. A double click removes it
    // in that case too.
    selectionOff();
    PGImage1->setActionMode(PictureView::amNone);
}

// Hides the tool windows that show this record's values and releases their toolbar buttons. The XY
// size window stays open, so its size can still apply to the next view.
void TMDIChild::CloseTheForms() {
    const Forms& f = forms();
    if (f.Form3 && f.Form3->isVisible()) {
        f.Form3->hide();
        main_->ToolbarButton971->setChecked(false);
    }
    if (f.Form4 && f.Form4->isVisible()) {
        f.Form4->hide();
        main_->Params->setChecked(false);
    }
    if (f.Form5 && f.Form5->isVisible()) {
        f.Form5->hide();
        main_->Formulas->setChecked(false);
    }
}

void TMDIChild::JuliaMode1Click() {
    const bool on = toggleJuliaMode(doc->rec);
    // In Julia mode a click picks the constant, so dragging a rectangle is switched off; leaving
    // the mode allows it again. The switch itself starts no render.
    PGImage1->setActionMode(on ? PictureView::amNone : PictureView::amMoveResizeCreateSelection);
    UpdateMenuItems();
    PGImage1->viewport()->update();
}

void TMDIChild::InsideOut1Click() {
    toggleInsideOut(doc->rec);
    Draw1Click();
}

void TMDIChild::ClearRectangle1Click() { selectionOff(); }

void TMDIChild::ClearRectangle2Click() {
    selectionOff();
    clearRectangleKeepMagnification(doc->rec);
}

void TMDIChild::PGImage1PicBoxOnMouseMove(int col, int row) {
    const PlaneEdges plane{doc->planeXMin, doc->planeYMin, doc->planeXMax, doc->planeYMax};
    // No value means the position has no point on the plane; the panels and the remembered point
    // then keep their last contents.
    const std::optional<PlanePoint> p = planePointAt(doc->rec, plane, col, row);
    if (!p) return;
    // A running render of this window uses the same steps.
    if (!doc->rendering()) {
        doc->stepX = p->stepX;
        doc->stepY = p->stepY;
    }
    // Remembered beyond the display: PGImage1MouseDown picks the Julia constant from these values,
    // that is, from the last mouse move and not from the press itself.
    mouseCX = p->cx;
    mouseCY = p->cy;
    Panels[0]->setText(mouseTextX(mouseCX));
    Panels[1]->setText(mouseTextY(mouseCY));
    main_->setStatusText(magnificationText(doc->rec));
}

// Finishes a drag: endSelection may answer with a corrected rectangle, which is then shown. It is
// also kept in full in reshaped_, because the view may show only the part inside the picture and
// zoomSelection needs the whole.
void TMDIChild::PGImage1PicBoxOnMouseUp() {
    if (!PGImage1->hasSelection()) return;
    const QRect shown = PGImage1->selection();
    const std::optional<SelectionRect> reshaped =
        endSelection(doc->rec, {shown.left(), shown.top(), shown.width(), shown.height()});
    if (!reshaped) return;
    PGImage1->setSelection(QRect(reshaped->left, reshaped->top, reshaped->width, reshaped->height));
    reshaped_ = *reshaped;
}

void TMDIChild::PGImage1MouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    // `button` is the one just pressed and `buttons` all that are held, so a left press while the
    // right button is down does not pick a constant, nor does one with Shift, Ctrl or Alt.
    const bool leftAlone = button == Qt::LeftButton && buttons == Qt::LeftButton &&
                           !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    FractalParams& r = doc->rec;
    switch (pickJulia(r, leftAlone, mouseCX, mouseCY)) {
    case JuliaPick::SelectionMode:
        PGImage1->setActionMode(PictureView::amMoveResizeCreateSelection);
        return;
    case JuliaPick::Ignored:
        return;
    case JuliaPick::Picked:
        break;
    }
    // Rectangles stay off while the picked constant is being drawn and come back on the last line.
    // With a new view, this window stays without them.
    PGImage1->setActionMode(PictureView::amNone);
    if (forms().Form4 && forms().Form4->isVisible()) forms().Form4->showJuliaPoint(r.JuliaX, r.JuliaY);
    selectionOff();
    QPointer<TMDIChild> self(this);
    if (main_->newViewOnZoom()) {
        main_->ZoomRectangle(&r);
        if (!self) return;
        CloseTheForms();
        selectionOff();
        PGImage1->setActionMode(PictureView::amNone);
        return;
    }
    Draw1Click();
    if (!self) return;
    PGImage1->setActionMode(PictureView::amMoveResizeCreateSelection);
}

void TMDIChild::PGImage1SelectionChange() {
    if (!PGImage1->hasSelection()) reshaped_.reset();
    main_->UpdateMenuItems();
}

// ---- Parameter file and picture operations ----------------------------------------------------------

void TMDIChild::SaveAs1Click() {
    QPointer<TMDIChild> self(this);
    const std::optional<QString> chosen = saveImageDialog(PGImage1->fileName());
    if (!self || !chosen) return;
    // An empty text means success. After a failed write the file name, the title and the parameter
    // file stay untouched, so they do not point to a picture that was never saved.
    const QString error = writePictureFile(doc->picture, *chosen);
    if (!error.isEmpty()) {
        showMessage(error);
        return;
    }
    PGImage1->setFileName(*chosen);
    setWindowTitle(*chosen);
    // Nothing to draw again from without a formula file.
    saveParameterFile(*chosen, doc->rec);
}

void TMDIChild::LoadfromParameterFile1Click() { main_->LoadFromParameterfile1Click(); }

// Reads the parameter file named by the window title into the record. The return value tells only
// whether it loaded; whether to draw is left in goFlag, -1 for yes and 0 for no, so true with
// goFlag 0 is a valid outcome.
bool TMDIChild::LoadParameters() {
    doc->goFlag = -1;
    const ParameterLoadResult result = loadParameterFile(windowTitle(), doc->rec, parameterTexts);
    doc->goFlag = result.draw ? -1 : 0;
    if (result.outcome != ParameterLoad::Loaded) return false;
    doc->lastFormulaIndex = doc->rec.formulaIndex;
    return true;
}

void TMDIChild::Open1Click() { main_->OpenClick(); }

// Deferred to the command timer, which then runs Alias211 .. Alias411 or Sharpen.
void TMDIChild::AntiAlis211Click() { deferCommand(kWordReduce2); }
void TMDIChild::AntiAlis311Click() { deferCommand(kWordReduce3); }
void TMDIChild::AntiAlias411Click() { deferCommand(kWordReduce4); }
void TMDIChild::Sharpen1Click() { deferCommand(kWordSharpen); }

// Common end of the picture operations: the new image replaces the old one only if the operation
// succeeded, otherwise the message is shown and the picture stays. Callers use the return value to
// skip their follow-up steps.
bool TMDIChild::takePicture(PictureResult&& result) {
    if (!result.ok()) {
        showMessage(result.error);
        return false;
    }
    doc->picture = std::move(result.picture);
    PGImage1->pictureChanged();
    emit pictureReplaced();
    return true;
}

// `n` is the first number of the menu's ratio, so 2 stands for 2:1. Afterwards dragging moves the
// image and no longer draws a zoom rectangle.
void TMDIChild::reducePicture(int n) {
    if (!takePicture(reducedPicture(doc->picture, n))) return;
    PGImage1->setPictureCursor(QCursor(Qt::CrossCursor));
    PGImage1->setActionMode(PictureView::amMoveImage);
}

void TMDIChild::Alias211() { reducePicture(2); }
void TMDIChild::Alias311() { reducePicture(3); }
void TMDIChild::Alias411() { reducePicture(4); }

void TMDIChild::Sharpen() {
    if (!takePicture(sharpenedPicture(doc->picture))) return;
    PGImage1->setPictureCursor(QCursor(Qt::CrossCursor));
    PGImage1->setActionMode(PictureView::amMoveImage);
}

void TMDIChild::ConvertTo256Color1Click() { takePicture(paletteReducedPicture(doc->picture)); }

// Only flips the flag; the picture on screen stays as it is, and the filter first acts when the
// next render completes.
void TMDIChild::AutoFilterClick() {
    autoFilter = !autoFilter;
    UpdateMenuItems();
}

void TMDIChild::ApplyFilter() {
    takePicture(bcgFilteredPicture(doc->picture, filterBrightness, filterContrast, filterGamma));
}

// ---- Filter menu ----------------------------------------------------------------------------------------

void TMDIChild::RGB1Click() { runFilterDialog(FilterKind::Rgb); }
void TMDIChild::CMY1Click() { runFilterDialog(FilterKind::Cmy); }
void TMDIChild::YCbCr1Click() { runFilterDialog(FilterKind::YCbCr); }
void TMDIChild::HLS1Click() { runFilterDialog(FilterKind::Hls); }
void TMDIChild::HSV1Click() { runFilterDialog(FilterKind::Hsv); }
void TMDIChild::BrightnessContrastGamma1Click() { runFilterDialog(FilterKind::Bcg); }
void TMDIChild::Grayscale1Click() { runFilterDialog(FilterKind::Grayscale); }
void TMDIChild::Negative1Click() { runFilterDialog(FilterKind::Negative); }
void TMDIChild::Sharpen2Click() { runFilterDialog(FilterKind::Sharpen); }
void TMDIChild::Detail1Click() { runFilterDialog(FilterKind::Detail); }
void TMDIChild::Smooth1Click() { runFilterDialog(FilterKind::Smooth); }
void TMDIChild::Blur1Click() { runFilterDialog(FilterKind::Blur); }
void TMDIChild::Contour1Click() { runFilterDialog(FilterKind::Contour); }

// Each kind gets one dialog, made on first use and then reused. It is a child of this window and
// is destroyed with it, which is why runFilterDialog guards the dialog pointer as well.
FilterDialog* TMDIChild::filterDialog(FilterKind kind) {
    FilterDialog*& dialog = filterDialogs_[static_cast<int>(kind)];
    if (!dialog) dialog = new FilterDialog(kind, this);
    return dialog;
}

void TMDIChild::runFilterDialog(FilterKind kind) {
    QPointer<TMDIChild> self(this);
    const std::shared_ptr<FractalDocument> keep = doc;
    QPointer<FilterDialog> dialog = filterDialog(kind);
    dialog->setPreviewPicture(doc->picture);
    const int answer = dialog->exec();
    // exec() runs its own event loop, in which the window can be closed or destroyed along with
    // the dialog. The guard comes first because closing_ is itself a member.
    if (!self || closing_ || !dialog || answer != QDialog::Accepted) return;
    // Repaints at once, so the area the dialog covered is redrawn before the filter occupies the
    // thread.
    PGImage1->viewport()->repaint();
    if (!isConvolutionFilter(kind)) {
        // Colour filters change the picture in place: the same size and depth.
        if (!takePicture(dialog->applyInPlace(doc->picture))) return;
        // Kept only after the filter was accepted and applied; ApplyFilter uses these values for
        // the automatic filter.
        if (kind == FilterKind::Bcg) {
            filterBrightness = dialog->brightness();
            filterContrast = dialog->contrast();
            filterGamma = dialog->gamma();
        }
        return;
    }
    // Convolution filters report their progress while they work, and the percentage is cleared
    // before the result is taken, so an error message does not appear over a stale figure.
    PGImage1PixelGraphicProgressStart();
    PictureResult filtered = dialog->apply(doc->picture, [this](int position, int count) {
        PGImage1PixelGraphicProgress(position, count);
    });
    PGImage1PixelGraphicProgressEnd();
    takePicture(std::move(filtered));
}

// Zero lies far enough back for the first report to be shown, provided the clock already reads
// more than 50 ms.
void TMDIChild::PGImage1PixelGraphicProgressStart() { lastProgressDisplay_ = 0; }

void TMDIChild::PGImage1PixelGraphicProgress(int position, int count) {
    using namespace std::chrono;
    const qint64 now = progressClock ? progressClock()
                                     : duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // Limits the display to one repaint in more than 50 ms, so that painting does not slow the
    // filter, and keeps a count of zero away from the division below.
    if (count <= 0 || now - lastProgressDisplay_ <= 50) return;
    // Widened to 64 bits before multiplying, so large positions cannot overflow; position 30 of
    // 120 gives 25%.
    statusSimpleText = QString::number(qint64(position) * 100 / count) + QLatin1Char('%');
    // repaint() draws immediately; update() would wait for the event loop, which does not run
    // while the filter is working.
    StatusBar1->repaint();
    lastProgressDisplay_ = now;
}

void TMDIChild::PGImage1PixelGraphicProgressEnd() { statusSimpleText.clear(); }

// Fits the window to a new picture size, leaving minimised and maximised windows alone. In a 1000
// x 700 workspace a 640 x 480 picture gives a client size of 670 x 530, while 1200 x 900 is held
// to 950 x 610. Width and height are decided separately. A 990-wide picture still gets 1020, wider
// than the workspace; setClientSize then has the main window bring the frame back into view.
void TMDIChild::PGImage1NewAutoSize(int newWidth, int newHeight) {
    QMdiSubWindow* sub = subWindow();
    if (!sub || sub->isMinimized() || sub->isMaximized() || newWidth <= 0 || newHeight <= 0) return;
    const QSize client = main_->ClientWindow->viewport()->size();
    const int w = newWidth < client.width() ? newWidth + 30 : client.width() - 50;
    const int h = newHeight < client.height() ? newHeight + 50 : client.height() - 90;
    setClientSize(QSize(w, h));
}

}  // namespace volmar::viewer
