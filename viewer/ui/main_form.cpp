/*
 * Builds the main window: menus, toolbar, status bar, wallpaper and the MDI workspace holding the
 * fractal windows. Commands from menus and buttons arrive in the Click methods, which open a new
 * fractal window or pass the command to activeChild. children_ lists the open windows in order of
 * creation; a window leaves it as soon as it starts closing, and UpdateMenuItems and mergeMenus
 * must then run to bring buttons and menu bar into line. Engine work that cannot run at once waits
 * in pending_, and layout corrections wait for settledTimer_.
 */
#include "main_form.h"

#include <cmath>

#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShowEvent>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "app_title.h"
#include "color_controls.h"
#include "coordinates.h"
#include "forms.h"
#include "fractal_document.h"
#include "icons.h"
#include "mdi_child.h"
#include "picture_operations.h"
#include "picture_view.h"
#include "regular_file.h"
#include "tool_windows.h"
#include "volmar_platform.h"
#include "window_placement.h"
#include "zoom.h"

// Q_INIT_RESOURCE does not work inside a namespace, so this wrapper stands at global scope and the
// constructor calls it before a resource is needed.
static void initViewerResources() { Q_INIT_RESOURCE(volmaris); }

namespace volmar::viewer {
namespace {

using icons::Tool;

// The parent owns the action. Without a hint the status tip is left unset.
QAction* action(QObject* parent, const QString& text, const QString& hint = QString()) {
    auto* a = new QAction(text, parent);
    if (!hint.isEmpty()) a->setStatusTip(hint);
    return a;
}

constexpr TCoolOptions kMainOptions = coolOption(ocPaintWallpaper) | coolOption(ocTileWallpaper) |
                                      coolOption(oc3dMDIForm) | coolOption(ocWallpaperForMDIChildren) |
                                      coolOption(ocDragUsingClientArea);
// Pins the combined bits: changing the value of one of these options, or the selection, stops the
// build here.
static_assert(kMainOptions == 0x4609);

// Room for a window frame (borders and title bar) before the real one is known.
constexpr QSize kFrameAllowance(16, 56);

}  // namespace

TMainForm::TMainForm(QWidget* parent) : TMDICoolForm(parent) {
    initViewerResources();
    setWindowTitle(kProgramName);
    setWindowIcon(icons::programIcon());
    // At most the screen's free area, frame included, and inside it. Before
    // the window is shown its frame is not known: room is left for a usual
    // one, and the real one is looked at once the window shows.
    const QRect area = screenArea(nullptr);
    // On a free area of 1024 by 768 the limit is 1008 by 712, so the window becomes 1000 by 712
    // and moves to (4, 0) within the area.
    QSize first(1000, 720);
    if (area.isValid()) {
        first = first.boundedTo(area.size() - kFrameAllowance);
        move(area.topLeft() + QPoint((area.width() - first.width() - kFrameAllowance.width()) / 2,
                                     (area.height() - first.height() - kFrameAllowance.height()) / 2));
    }
    resize(first);
    // Remembers the size the program chose; fitIntoScreen leaves a window of another size alone.
    fittedSize_ = first;
    idleTimer_.setSingleShot(true);
    // While jobs are pending, the engine is looked at again after 20 ms.
    idleTimer_.setInterval(20);
    connect(&idleTimer_, &QTimer::timeout, this, [this] { runPending(); });
    settledTimer_.setSingleShot(true);
    // With interval 0 the timer fires when control is back in the event loop, and restarting it
    // before then folds several requests into one.
    settledTimer_.setInterval(0);
    connect(&settledTimer_, &QTimer::timeout, this, [this] { ToolWindow::stepOffTitleBars(this); });
    createMenus();
    createToolbar();
    StatusBar = statusBar();
    StatusBar->setSizeGripEnabled(true);
    // Comes last, because it updates actions that createMenus and createToolbar must have made.
    FormCreate();
}

TMainForm::~TMainForm() {
    // The fractal windows go first, while the main window is still whole; that
    // includes closed ones whose deletion is still pending.
    disconnect(ClientWindow, nullptr, this, nullptr);
    // The destroyed handlers touch children_ and the menus, so they are cut off before the
    // deletions below. findChildren is used instead of children_ because childClosing has already
    // taken closing windows out of that list.
    for (TMDIChild* child : ClientWindow->findChildren<TMDIChild*>()) disconnect(child, nullptr, this, nullptr);
    children_.clear();
    // QPointer turns null should a sub-window vanish while another is deleted, and deleting null
    // does nothing.
    QList<QPointer<QMdiSubWindow>> subs;
    for (QMdiSubWindow* sub : ClientWindow->findChildren<QMdiSubWindow*>()) subs.append(sub);
    for (const QPointer<QMdiSubWindow>& sub : subs) delete sub.data();
}

void TMainForm::FormCreate() {
    connect(ClientWindow, &QMdiArea::subWindowActivated, this,
            [this](QMdiSubWindow* w) { subWindowActivated(w); });
    // The built-in wallpaper goes in first; loadWallpaperFile replaces it only after a successful
    // read.
    Wallpaper = QPixmap(QStringLiteral(":/BMP_WALL"));
    // A missing "background.bmp" is no error: the built-in wallpaper stays.
    const QString background = QStringLiteral("background.bmp");
    // A relative name, so it is looked up in the current folder.
    if (QFileInfo::exists(background)) loadWallpaperFile(background);
    SetOptions(kMainOptions);
    UpdateMenuItems();
    mergeMenus();
}

// Replaces the wallpaper only once the image is decoded; on failure a message is shown and the old
// one stays. Nothing is repainted here, which is left to the caller.
bool TMainForm::loadWallpaperFile(const QString& path) {
    // Only a regular file: a FIFO of that name would block the read.
    QFile file;
    int64_t size = 0;
    QString why;
    QImage image;
    if (imaging::openRegularFile(path, file, size, why)) {
        // No format is given, so the reader goes by the content and not by the file's extension.
        QImageReader reader(&file);
        image = reader.read();
        if (image.isNull()) why = reader.errorString();
    }
    // One test serves both failures: a file that did not open leaves the image null just as an
    // unreadable one does.
    if (image.isNull()) {
        showMessage(QStringLiteral("Cannot read the bitmap file %1: %2").arg(QFileInfo(path).absoluteFilePath(), why));
        return false;
    }
    Wallpaper = QPixmap::fromImage(image);
    return true;
}

// Creates the main window's own menus and actions and connects them, but does not fill the menu
// bar. mergeMenus does that, and it puts this File menu there only while no fractal window is
// active.
void TMainForm::createMenus() {
    FileMenu = new QMenu(QStringLiteral("&File"), this);
    FileMenu->menuAction()->setStatusTip(QStringLiteral("File related commands"));
    FileNewItem = action(this, QStringLiteral("&New"), QStringLiteral("Create a new file"));
    FileOpenItem = action(this, QStringLiteral("&Open"), QStringLiteral("Open an existing file"));
    LoadFromParameterfile1 =
        action(this, QStringLiteral("Load From Parameter file"), QStringLiteral("Load from Parameter File"));
    SaveAs1 = action(this, QStringLiteral("Save As"));
    Background2 = action(this, QStringLiteral("Background"));
    FileExitItem = action(this, QStringLiteral("E&xit"), QStringLiteral("Exit the application"));
    FileNewItem->setIcon(icons::toolIcon(Tool::New));
    FileOpenItem->setIcon(icons::toolIcon(Tool::Open));
    LoadFromParameterfile1->setIcon(icons::toolIcon(Tool::LoadParameters));
    SaveAs1->setIcon(icons::toolIcon(Tool::SaveAs));
    FileMenu->addAction(FileNewItem);
    FileMenu->addAction(FileOpenItem);
    FileMenu->addAction(LoadFromParameterfile1);
    FileMenu->addSeparator();
    FileMenu->addAction(SaveAs1);
    FileMenu->addSeparator();
    FileMenu->addAction(Background2);
    FileMenu->addSeparator();
    FileMenu->addAction(FileExitItem);
    connect(FileNewItem, &QAction::triggered, this, [this] { FileNewItemClick(); });
    connect(FileOpenItem, &QAction::triggered, this, [this] { OpenClick(); });
    connect(LoadFromParameterfile1, &QAction::triggered, this, [this] { LoadFromParameterfile1Click(); });
    connect(SaveAs1, &QAction::triggered, this, [this] { SaveAs1Click(); });
    connect(Background2, &QAction::triggered, this, [this] { Background2Click(); });
    connect(FileExitItem, &QAction::triggered, this, [this] { FileExitItemClick(); });

    ViewMenu = new QMenu(QStringLiteral("View"), this);
    HideToolbar1 = action(this, QStringLiteral("Toolbar"));
    HideToolbar1->setCheckable(true);
    HideToolbar1->setChecked(true);
    StatusBar1 = action(this, QStringLiteral("Status Bar"));
    StatusBar1->setCheckable(true);
    StatusBar1->setChecked(true);
    FullScreen1 = action(this, QStringLiteral("Full Screen"));
    FullScreen1->setIcon(icons::toolIcon(Tool::FullScreen));
    ViewMenu->addAction(HideToolbar1);
    ViewMenu->addAction(StatusBar1);
    ViewMenu->addAction(FullScreen1);
    connect(HideToolbar1, &QAction::triggered, this, [this] { HideToolbar1Click(); });
    connect(StatusBar1, &QAction::triggered, this, [this] { StatusBar1Click(); });
    connect(FullScreen1, &QAction::triggered, this, [this] { FullScreenClick(); });

    WindowMenu = new QMenu(QStringLiteral("&Window"), this);
    WindowMenu->menuAction()->setStatusTip(QStringLiteral("Window related commands such as Tile and Cascade"));
    WindowCascadeItem = action(this, QStringLiteral("&Cascade"), QStringLiteral("Arrange windows to overlap"));
    WindowTileItem = action(this, QStringLiteral("&Tile"), QStringLiteral("Arrange windows without overlap"));
    WindowArrangeItem = action(this, QStringLiteral("&Arrange Icons"),
                               QStringLiteral("Arrange window icons at bottom of main window"));
    WindowMinimizeItem = action(this, QStringLiteral("&Minimize All"), QStringLiteral("Minimize all windows"));
    WindowMenu->addAction(WindowCascadeItem);
    WindowMenu->addAction(WindowTileItem);
    WindowMenu->addAction(WindowArrangeItem);
    WindowMenu->addAction(WindowMinimizeItem);
    connect(WindowCascadeItem, &QAction::triggered, this, [this] { WindowCascadeItemClick(); });
    connect(WindowTileItem, &QAction::triggered, this, [this] { WindowTileItemClick(); });
    connect(WindowArrangeItem, &QAction::triggered, this, [this] { WindowArrangeItemClick(); });
    connect(WindowMinimizeItem, &QAction::triggered, this, [this] { WindowMinimizeItemClick(); });
    // The window list is rebuilt whenever the menu opens, so captions and the check mark are
    // current without being tracked in between.
    connect(WindowMenu, &QMenu::aboutToShow, this, [this] { fillWindowMenu(); });

    HelpMenu = new QMenu(QStringLiteral("&Help"), this);
    HelpMenu->menuAction()->setStatusTip(QStringLiteral("Help topics"));
    HelpAboutItem = action(this, QStringLiteral("&About"));
    HelpAboutItem->setIcon(icons::toolIcon(Tool::About));
    HelpMenu->addAction(HelpAboutItem);
    connect(HelpAboutItem, &QAction::triggered, this, [this] { HelpAboutItemClick(); });
}

void TMainForm::createToolbar() {
    Toolbar971 = new QToolBar(QStringLiteral("Toolbar"), this);
    Toolbar971->setObjectName(QStringLiteral("Toolbar971"));
    Toolbar971->setIconSize(QSize(24, 24));
    Toolbar971->setToolButtonStyle(Qt::ToolButtonIconOnly);
    Toolbar971->setMovable(true);
    Toolbar971->setFloatable(true);
    Toolbar971->setAllowedAreas(Qt::AllToolBarAreas);
    addToolBar(Qt::TopToolBarArea, Toolbar971);

    // slot is a reference to the member pointer, so each call both creates the button and sets the
    // member that the code below connects.
    auto button = [this](QAction*& slot, const QString& text, const QString& hint, Tool icon) {
        slot = new QAction(icons::toolIcon(icon), text, this);
        slot->setToolTip(hint);
        slot->setStatusTip(hint);
        Toolbar971->addAction(slot);
        return slot;
    };
    button(ToolbarButton972, QStringLiteral("Load From Parameter File"), QStringLiteral("Load From Parameter File"),
           Tool::LoadParameters);
    button(New, QStringLiteral("New"), QStringLiteral("New"), Tool::New);
    button(Open, QStringLiteral("Open"), QStringLiteral("Open"), Tool::Open);
    button(ToolbarButton974, QStringLiteral("Save As"), QStringLiteral("Save As"), Tool::SaveAs);
    Toolbar971->addSeparator();
    button(ToolbarButton971, QStringLiteral("Color Controls"), QStringLiteral("Color Controls"), Tool::ColorControls);
    Toolbar971->addSeparator();
    button(Params, QStringLiteral("Fractal Parameters"), QStringLiteral("Fractal Parameters"), Tool::Parameters);
    button(Formulas, QStringLiteral("Formulas"), QStringLiteral("Formulas"), Tool::Formulas);
    button(Julia, QStringLiteral("J"), QStringLiteral("Julia Mode"), Tool::Julia);
    button(XYSize, QStringLiteral("XY Size"), QStringLiteral("XY Size"), Tool::XYSize);
    Toolbar971->addSeparator();
    button(Zoom, QStringLiteral("Zoom"), QStringLiteral("Zoom"), Tool::Zoom);
    button(Reset, QStringLiteral("Reset Coordinates"), QStringLiteral("Reset Coordinates"), Tool::Reset);
    button(Abort, QStringLiteral("Abort"), QStringLiteral("Abort"), Tool::Abort);
    button(NewView, QStringLiteral("New View On Zoom"), QStringLiteral("New View On Zoom"), Tool::NewView);
    button(FullScreen, QStringLiteral("Full Screen"), QStringLiteral("Full Screen"), Tool::FullScreen);
    Toolbar971->addSeparator();
    button(About, QStringLiteral("About"), QStringLiteral("About"), Tool::About);

    // Toggles stay down until clicked again; the group button "Zoom" stays down
    // once pressed.
    for (QAction* t : {ToolbarButton971, Params, Formulas, Julia, XYSize, NewView}) t->setCheckable(true);
    // An exclusive group with a single member: a click can press the button but not release it.
    Zoom->setCheckable(true);
    zoomGroup_ = new QActionGroup(this);
    zoomGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    zoomGroup_->addAction(Zoom);
    // Stays disabled until setAbortEnabled is called; UpdateMenuItems does not touch it.
    Abort->setEnabled(false);

    // triggered fires when the user activates an action, not on setChecked, so marks set by the
    // program do not run a command again. NewView has no handler, since newViewOnZoom reads its
    // state when needed.
    connect(ToolbarButton972, &QAction::triggered, this, [this] { LoadFromParameterfile1Click(); });
    connect(New, &QAction::triggered, this, [this] { FileNewItemClick(); });
    connect(Open, &QAction::triggered, this, [this] { OpenClick(); });
    connect(ToolbarButton974, &QAction::triggered, this, [this] { SaveAs1Click(); });
    connect(ToolbarButton971, &QAction::triggered, this, [this] { ToolbarButton971Click(); });
    connect(Params, &QAction::triggered, this, [this] { ParamsClick(); });
    connect(Formulas, &QAction::triggered, this, [this] { FormulasClick(); });
    connect(Julia, &QAction::triggered, this, [this] { JuliaClick(); });
    connect(XYSize, &QAction::triggered, this, [this] { XYSizeClick(); });
    connect(Zoom, &QAction::triggered, this, [this] { ZoomClick(); });
    connect(Reset, &QAction::triggered, this, [this] { ResetClick(); });
    connect(Abort, &QAction::triggered, this, [this] { AbortClick(); });
    connect(FullScreen, &QAction::triggered, this, [this] { FullScreenClick(); });
    connect(About, &QAction::triggered, this, [this] { HelpAboutItemClick(); });
}

// The buttons from left to right as createToolbar adds them, separators left out; a button added
// there belongs here too.
QList<QAction*> TMainForm::toolbarButtons() const {
    return {ToolbarButton972, New,    Open,  ToolbarButton974, ToolbarButton971, Params,     Formulas, Julia,
            XYSize,           Zoom,   Reset, Abort,            NewView,          FullScreen, About};
}

// The toggle buttons of the tool windows follow whether those are shown.
void TMainForm::followToolWindows() {
    // Forms that are still null are passed over and get no connection, so the tool windows have to
    // exist before this is called.
    const Forms& f = forms();
    if (f.Form3) connect(f.Form3, &ToolWindow::visibilityChanged, ToolbarButton971, &QAction::setChecked);
    if (f.Form4) connect(f.Form4, &ToolWindow::visibilityChanged, Params, &QAction::setChecked);
    if (f.XYSize) connect(f.XYSize, &ToolWindow::visibilityChanged, XYSize, &QAction::setChecked);
    if (f.Form5) connect(f.Form5, &ToolWindow::visibilityChanged, Formulas, &QAction::setChecked);
}

// ---- Fractal windows --------------------------------------------------------

TMDIChild* TMainForm::CreateChildWindow(const QString& name) {
    // The caption is more than a label: for opened files it holds the path that the new window
    // reads.
    auto* child = new TMDIChild(this);
    child->setWindowTitle(name);
    QMdiSubWindow* sub = ClientWindow->addSubWindow(child);
    // Closing the sub-window deletes it, and the fractal window inside goes with it.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(icons::programIcon());
    // Minimised, maximised or restored (not merely activated): laid out anew
    // once the workspace has placed it.
    connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates was, Qt::WindowStates now) {
        // The exclusive or leaves just the bits that changed. Normal to maximised passes; gaining
        // activation changes only the active bit, which the mask drops.
        if ((was ^ now) & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) settledTimer_.start();
    });
    // Listed before it is shown, since showing may activate the window, and activeChild accepts
    // only windows in this list.
    children_.append(child);
    connect(child, &QObject::destroyed, this, [this, child] {
        // By now the object is mostly taken apart, so its pointer is only compared, never
        // followed.
        children_.removeAll(child);
        // A later window could be created at the same address; clearing the pointer keeps it from
        // passing for the one already merged.
        if (mergedChild_ == child) mergedChild_ = nullptr;
        // The sub-window is still being taken apart: look again once it is gone.
        QTimer::singleShot(0, this, [this] {
            UpdateMenuItems();
            mergeMenus();
        });
    });
    sub->show();
    // The workspace placed the window at its first size; setting the client
    // size moves it back into view where needed, so it shows whole.
    child->setClientSize(QSize(194, 174));
    ClientWindow->setActiveSubWindow(sub);
    UpdateMenuItems();
    mergeMenus();
    return child;
}

void TMainForm::keepInWorkspace(QMdiSubWindow* sub) {
    // The workspace decides where maximised and minimised windows stand, so only normal ones are
    // moved.
    if (!sub || sub->isMaximized() || sub->isMinimized()) return;
    const QWidget* workspace = ClientWindow->viewport();
    const QRect area = visibleArea(workspace);
    // The visible area comes in screen coordinates, while a sub-window's geometry counts from the
    // viewport.
    const QRect local(workspace->mapFromGlobal(area.topLeft()), area.size());
    QRect placed = keptInside(sub->geometry(), local);
    // Too wide: the right end, with the close button, stays in view.
    if (placed.width() > local.width()) placed.moveRight(local.right());
    // Only the position changes, not the size. In an area 800 wide a window of 900 ends up at x =
    // -100.
    if (placed != sub->geometry()) sub->move(placed.topLeft());
    layoutChanged();
}

// A tool window over a title bar steps aside, so that the title bar and its
// buttons show, once the workspace has settled: while a window grows, the
// workspace may show scroll bars for a moment, and a minimised window finds
// its place; changes made one after another are taken together.
void TMainForm::layoutChanged() { settledTimer_.start(); }

// Called while the closing window still exists. It leaves children_ first, so that activeChild,
// and the two updates at the end that rely on it, already see the remaining windows.
void TMainForm::childClosing(TMDIChild* child) {
    children_.removeAll(child);
    if (ClientWindow->currentSubWindow() == child->subWindow()) lastActive_ = nullptr;
    // A window enables Abort when it is made; one that closes before or while
    // it draws leaves nothing to abort, unless another window is drawing.
    const FractalDocument* running = FractalDocument::runningRender();
    // A render belonging to another window keeps the button enabled; no render, or this window's
    // own, switches it off.
    if (!running || running == child->doc.get()) setAbortEnabled(false);
    UpdateMenuItems();
    mergeMenus();
}

// Tries the workspace's current sub-window, then the one activated last, then the newest open
// window. The result is null only when children_ is empty.
TMDIChild* TMainForm::activeChild() const {
    QMdiSubWindow* sub = ClientWindow->currentSubWindow();
    if (!sub) sub = lastActive_;
    TMDIChild* child = sub ? qobject_cast<TMDIChild*>(sub->widget()) : nullptr;
    // A closing window may still be current in the workspace; the list lookup rejects it.
    if (child && children_.contains(child)) return child;
    // The platform may report none while another window has the focus.
    return children_.isEmpty() ? nullptr : children_.constLast();
}

void TMainForm::subWindowActivated(QMdiSubWindow* window) {
    // Qt reports null when no sub-window is active any more, so the last real one is kept for
    // activeChild.
    if (window) lastActive_ = window;
    UpdateMenuItems();
    mergeMenus();
    if (TMDIChild* child = activeChild()) child->UpdateMenuItems();
}

// The active fractal window's menu bar merged into the main window's: its
// "File" replaces the main "&File", its other menus stand before "View".
void TMainForm::mergeMenus() {
    TMDIChild* child = activeChild();
    // Rebuilding on each activation would be wasted work when the window is the same. mergedOnce_
    // lets the very first call through, where both pointers are null although the bar is still
    // empty.
    if (mergedOnce_ && child == mergedChild_) return;
    mergedOnce_ = true;
    mergedChild_ = child;
    QMenuBar* bar = menuBar();
    // Takes the menus off the bar without deleting them; the main window owns its four and adds
    // them again when needed.
    bar->clear();
    if (child) {
        for (QMenu* m : child->menus()) bar->addMenu(m);
    } else {
        bar->addMenu(FileMenu);
    }
    bar->addMenu(ViewMenu);
    bar->addMenu(WindowMenu);
    bar->addMenu(HelpMenu);
}

void TMainForm::fillWindowMenu() {
    for (QAction* a : windowListActions_) {
        WindowMenu->removeAction(a);
        // Removed from the menu at once, but deleted only when the event loop runs again.
        a->deleteLater();
    }
    windowListActions_.clear();
    if (children_.isEmpty()) return;
    // The separator joins the list as well, so the next opening removes it with the entries.
    windowListActions_.append(WindowMenu->addSeparator());
    TMDIChild* active = activeChild();
    int n = 0;
    for (TMDIChild* child : children_) {
        // The caption is put in last, so a "%1" within it stays plain text. The second window
        // reads "&2 Volmar-2" if that is its caption.
        QAction* a = WindowMenu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(child->windowTitle()));
        a->setCheckable(true);
        a->setChecked(child == active);
        // The window may be gone by the time the entry is chosen; the guarded pointer is then null
        // and the click does nothing.
        QPointer<TMDIChild> target(child);
        connect(a, &QAction::triggered, this, [this, target] {
            if (target && target->subWindow()) ClientWindow->setActiveSubWindow(target->subWindow());
        });
        windowListActions_.append(a);
    }
}

void TMainForm::UpdateMenuItems() {
    // These commands need at least one open window. Abort is not among them, because its state
    // follows the render.
    const bool any = !children_.isEmpty();
    for (QAction* a : {WindowCascadeItem, WindowTileItem, WindowArrangeItem, WindowMinimizeItem, SaveAs1, StatusBar1,
                       FullScreen, ToolbarButton971, Params, Zoom, Reset, NewView, ToolbarButton974, XYSize, Formulas,
                       Julia})
        a->setEnabled(any);
    if (any) {
        TMDIChild* child = activeChild();
        // Narrows the enabling above: Zoom also needs a selection in the active picture.
        Zoom->setEnabled(child && child->PGImage1->hasSelection());
    }
}

// ---- Engine ---------------------------------------------------------------------

bool TMainForm::InitializeMainDLL(FractalParams* rec, EngineSlots& entries) {
    // The full qualification matters: the plain name would find this method again and recurse
    // without end. The next two methods follow the same pattern.
    return volmar::viewer::InitializeMainDLL(rec, entries);
}

void TMainForm::GetDLLDescriptions(FractalParams* rec) {
    volmar::viewer::GetDLLDescriptions(rec);
}

void TMainForm::AdjustCoords(FractalParams* rec) { volmar::viewer::AdjustCoords(rec); }

// Runs the job at once when the engine is free, otherwise queues it with its owner and starts the
// timer. Queued jobs keep their order among themselves.
void TMainForm::whenIdle(QObject* owner, std::function<void()> job) {
    if (!engineInUse()) {
        job();
        return;
    }
    pending_.append({QPointer<QObject>(owner), std::move(job)});
    idleTimer_.start();
}

// Works off the queue for as long as the engine stays free. It is asked again before each job,
// since the previous one may have put it to use; the rest then waits for the timer.
void TMainForm::runPending() {
    while (!pending_.isEmpty()) {
        if (engineInUse()) {
            idleTimer_.start();
            return;
        }
        // Taken off the list before it runs, so a job may queue further jobs or clear the list
        // without disturbing the loop.
        PendingJob next = pending_.takeFirst();
        // A job whose owner is gone is dropped unrun, and so is one queued with a null owner.
        if (next.owner) next.job();
    }
}

// ---- Commands ---------------------------------------------------------------------

void TMainForm::FileNewItemClick() {
    // An open colour window is put away before the new fractal window takes over.
    if (!children_.isEmpty() && forms().Form3 && forms().Form3->isVisible()) forms().Form3->hide();
    // With a window count of 2 the caption becomes "Volmar-3".
    CreateChildWindow(QStringLiteral("Volmar-") + QString::number(fractalWindowCount() + 1));
    setApplicationTitle(QStringLiteral("NEW"));
}

void TMainForm::OpenClick() {
    // The dialog takes byte strings, so the path goes out in the local 8-bit encoding and the
    // chosen name comes back through the same one.
    const std::string initial = (QDir::currentPath() + QLatin1Char('/')).toLocal8Bit().toStdString();
    std::string chosen;
    if (!volmar::platform::openFileDialog("", kOpenImageFilter.toStdString(), initial, chosen)) return;
    // The new window reads the file named by its caption.
    setApplicationTitle(QStringLiteral("OPEN"));
    CreateChildWindow(QString::fromLocal8Bit(chosen.c_str()));
}

void TMainForm::LoadFromParameterfile1Click() {
    if (!children_.isEmpty() && forms().Form3 && forms().Form3->isVisible()) {
        forms().Form3->hide();
        ToolbarButton971->setChecked(false);
    }
    // The dialog starts in the current folder, where Save As writes the files.
    const std::string initial = (QDir::currentPath() + QLatin1Char('/')).toLocal8Bit().toStdString();
    std::string chosen;
    // A false result ends the command before the title or the windows change.
    if (!volmar::platform::openFileDialog("*.lmr", "Parameter files|*.lmr||", initial, chosen)) return;
    setApplicationTitle(QStringLiteral("PARAM"));
    CreateChildWindow(QString::fromLocal8Bit(chosen.c_str()));
}

void TMainForm::SaveAs1Click() {
    if (TMDIChild* child = activeChild()) child->SaveAs1Click();
}

void TMainForm::Background2Click() {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Background"), QString(), QStringLiteral("Bitmap files (*.bmp)"));
    if (path.isEmpty()) return;
    if (!loadWallpaperFile(path)) return;
    // The wallpaper shows in the workspace and can show in the fractal windows, so both are
    // repainted.
    ClientWindow->viewport()->update();
    for (TMDIChild* child : children_) child->update();
}

void TMainForm::FileExitItemClick() { close(); }

void TMainForm::closeEvent(QCloseEvent* event) {
    // A render waiting in its event pump ends at its next pixel.
    for (TMDIChild* child : children_) child->doc->abortFlag = -1;
    // Queued jobs are dropped, so the timer finds nothing to start for windows about to close.
    pending_.clear();
    TMDICoolForm::closeEvent(event);
}

void TMainForm::showEvent(QShowEvent* event) {
    TMDICoolForm::showEvent(event);
    // Show events come again, for instance after restoring; the fit to the screen belongs to the
    // first one only.
    if (shownOnce_) return;
    shownOnce_ = true;
    // The window manager tells the frame once it has framed the window.
    QTimer::singleShot(0, this, [this] { fitIntoScreen(); });
    // A second look, for frames that arrive late; it changes nothing if the window already fits.
    QTimer::singleShot(300, this, [this] { fitIntoScreen(); });
}

void TMainForm::fitIntoScreen() {
    // A size other than the one set by the program was chosen elsewhere and is respected, as are
    // the maximised, full-screen and minimised states.
    if (size() != fittedSize_ || isMaximized() || isFullScreen() || isMinimized()) return;
    const QRect area = screenArea(this);
    const QRect outer = frameGeometry();
    if (!area.isValid() || area.contains(outer)) return;
    // The difference between the outer and inner size is the real frame. With a frame of 16 by 80
    // on an area of 1024 by 768, a window of 1000 by 712 shrinks to 1000 by 688.
    const QSize frame = outer.size() - size();
    const QSize inner = size().boundedTo(area.size() - frame);
    if (inner != size()) resize(inner);
    // Recorded so that the second look does not take this size for one chosen by the user.
    fittedSize_ = inner;
    // Computed from the new inner size, not read back, as the window manager may apply the resize
    // later.
    const QRect placed = keptInside(QRect(outer.topLeft(), inner + frame), area);
    if (placed.topLeft() != outer.topLeft()) move(placed.topLeft());
}

void TMainForm::HideToolbar1Click() {
    Toolbar971->setVisible(!Toolbar971->isVisible());
    // The click has already flipped the checkable action, hence the explicit reset.
    HideToolbar1->setChecked(true);  // the mark does not change
}

void TMainForm::StatusBar1Click() {
    TMDIChild* child = activeChild();
    if (!child) return;
    // This is the status bar of the active fractal window; the main window's own StatusBar is not
    // affected.
    const bool visible = !child->StatusBar1->isVisible();
    child->StatusBar1->setVisible(visible);
    StatusBar1->setChecked(visible);
}

void TMainForm::FullScreenClick() {
    if (TMDIChild* child = activeChild()) child->FullScreen1Click();
}

void TMainForm::WindowCascadeItemClick() {
    ClientWindow->cascadeSubWindows();
    layoutChanged();
}

// Tile (horizontal): windows side by side in rows, top to bottom.
void TMainForm::WindowTileItemClick() {
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : ClientWindow->subWindowList(QMdiArea::CreationOrder))
        if (w->isVisible() && !w->isMinimized()) windows.append(w);
    const int n = static_cast<int>(windows.size());
    if (n == 0) return;
    const QRect area = ClientWindow->viewport()->rect();
    // Up to three windows get a row each; beyond that the count is the square root rounded up.
    // Five windows give three rows.
    const int rows = n <= 3 ? n : static_cast<int>(std::ceil(std::sqrt(double(n))));
    int index = 0;
    for (int r = 0; r < rows; ++r) {
        // The remainder goes to the first rows, one window each: five windows in three rows make
        // 2, 2 and 1.
        const int inRow = n / rows + (r < n % rows ? 1 : 0);
        // Each edge is computed from the full height, so neighbouring rows share it and rounding
        // leaves no gap: a height of 100 in three rows splits at 33 and 66.
        const int top = area.top() + area.height() * r / rows;
        const int bottom = area.top() + area.height() * (r + 1) / rows;
        for (int c = 0; c < inRow; ++c, ++index) {
            const int left = area.left() + area.width() * c / inRow;
            const int right = area.left() + area.width() * (c + 1) / inRow;
            QMdiSubWindow* w = windows[index];
            // Restored first, because a maximised window would not take its place in the grid.
            if (w->isMaximized()) w->showNormal();
            // A QRect built from two points includes both corners, hence the -1.
            w->setGeometry(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
        }
    }
    layoutChanged();
}

// Minimised windows in a row along the bottom of the client area.
void TMainForm::WindowArrangeItemClick() {
    const QRect area = ClientWindow->viewport()->rect();
    int x = area.left();
    // -1 means that no row has begun; the first minimised window found sets the height of the
    // bottom row.
    int y = -1;
    for (QMdiSubWindow* w : ClientWindow->subWindowList(QMdiArea::CreationOrder)) {
        if (!w->isMinimized()) continue;
        const QSize s = w->size();
        if (y < 0) y = area.bottom() - s.height() + 1;
        // Starts a new row above when the window would pass the right edge, unless the row is
        // still empty, so an overwide window does not leave an empty row. At width 500, icons 160
        // wide stand at 0, 160 and 320, and the fourth moves up.
        if (x + s.width() > area.right() && x > area.left()) {
            x = area.left();
            y -= s.height();
        }
        w->move(x, y);
        x += s.width();
    }
    layoutChanged();
}

void TMainForm::WindowMinimizeItemClick() {
    // The stacking order lists the topmost window last, so the reverse walk minimises from the top
    // down. The list is a copy and is not affected by the changes.
    const auto windows = ClientWindow->subWindowList(QMdiArea::StackingOrder);
    // Each window minimised lays the workspace out anew.
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) (*it)->showMinimized();
}

void TMainForm::HelpAboutItemClick() {
    if (forms().AboutBox) forms().AboutBox->exec();
}

// ---- Forwarders -----------------------------------------------------------------------

void TMainForm::ToolbarButton971Click() {
    if (TMDIChild* child = activeChild()) child->ColorControls1Click();
    // The click itself has flipped the button; its state is now taken from the tool window, so a
    // request that showed nothing releases it again. ParamsClick, XYSizeClick and FormulasClick do
    // the same.
    ToolbarButton971->setChecked(forms().Form3 && forms().Form3->isVisible());
}

void TMainForm::UpdateColors() {
    if (TMDIChild* child = activeChild()) child->ColorControlsOnApplyClick();
}

void TMainForm::ParamsClick() {
    if (TMDIChild* child = activeChild()) child->Parameters1Click();
    Params->setChecked(forms().Form4 && forms().Form4->isVisible());
}

void TMainForm::XYSizeClick() {
    if (TMDIChild* child = activeChild()) child->XYSize1Click();
    XYSize->setChecked(forms().XYSize && forms().XYSize->isVisible());
}

void TMainForm::FormulasClick() {
    if (TMDIChild* child = activeChild()) child->Formulas1Click();
    Formulas->setChecked(forms().Form5 && forms().Form5->isVisible());
}

void TMainForm::JuliaClick() {
    TMDIChild* child = activeChild();
    if (child) child->JuliaMode1Click();
    // The button follows the record after the command, not the click, and comes up when there is
    // no window.
    Julia->setChecked(child && child->doc->rec.juliaMode == 1);
}

void TMainForm::ZoomClick() {
    if (TMDIChild* child = activeChild()) child->Zoom1Click();
}

void TMainForm::ResetClick() {
    if (TMDIChild* child = activeChild()) child->ResetAndRender();
}

void TMainForm::AbortClick() {
    if (TMDIChild* child = activeChild()) child->Abort();
}

void TMainForm::UpdateFractal() {
    if (TMDIChild* child = activeChild()) child->UpdateFractal();
}

void TMainForm::TP01() {
    if (TMDIChild* child = activeChild()) child->TP01Click();
}

// ---- For the windows ----------------------------------------------------------------------

void TMainForm::setAbortEnabled(bool enabled) { Abort->setEnabled(enabled); }

// Does not emit triggered, so a window can show its state here without running JuliaClick.
void TMainForm::setJuliaButtonDown(bool down) { Julia->setChecked(down); }

// The button's down state is the whole setting; no copy is kept elsewhere in this class.
bool TMainForm::newViewOnZoom() const { return NewView->isChecked(); }

void TMainForm::setStatusText(const QString& text) { StatusBar->showMessage(text); }

// Passes a zoom to a new window through the program-wide hand-over, which GetTheZoomCoordinates
// copies into a record. It must be filled before the window is created. If it is not ready, no
// window opens, and a message appears only for a status that has a text.
void TMainForm::ZoomRectangle(FractalParams* rec) {
    const ZoomStatus status = fillZoomHandOver(programZoomHandOver(), *rec);
    if (status != ZoomStatus::Ready) {
        if (const char* text = zoomMessage(status)) showMessage(QString::fromLatin1(text));
        return;
    }
    CreateChildWindow(zoomWindowCaption(fractalWindowCount()));
    setApplicationTitle(QStringLiteral("ZOOM"));
}

void TMainForm::GetTheZoomCoordinates(FractalParams* rec) { takeZoomHandOver(*rec, programZoomHandOver()); }

}  // namespace volmar::viewer
