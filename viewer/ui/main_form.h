// The main window: the multiple-document frame with its menus, toolbar and
// status bar, the commands that make fractal windows, and the forwarders of
// the toolbar and the tool windows to the active fractal window.
#pragma once

#include <functional>

#include <QList>
#include <QPointer>
#include <QTimer>

#include "VolmarShared.h"
#include "cool_form.h"
#include "engine_binding.h"

class QAction;
class QActionGroup;
class QMdiSubWindow;
class QMenu;
class QStatusBar;
class QToolBar;

namespace volmar::viewer {

class TMDIChild;

class TMainForm : public TMDICoolForm {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // ---- Fractal windows --------------------------------------------------
    TMDIChild* CreateChildWindow(const QString& name);
    // The open fractal windows (closing ones left out), oldest first.
    QList<TMDIChild*> fractalWindows() const { return children_; }
    int fractalWindowCount() const { return static_cast<int>(children_.size()); }
    TMDIChild* activeChild() const;
    void childClosing(TMDIChild* child);
    // Moves a fractal window back inside the part of the workspace that shows
    // on the screen, where it fits; one that does not fit keeps its title bar
    // and close button in view. Its size is kept. Then as layoutChanged().
    void keepInWorkspace(QMdiSubWindow* window);
    // The program has laid the fractal windows out anew (made, sized,
    // arranged, minimised, maximised or restored one): tool windows over a
    // fractal window's title bar step aside once the workspace has settled.
    // A window the user drags moves none.
    void layoutChanged();

    // ---- Engine -------------------------------------------------------------
    bool InitializeMainDLL(FractalParams* rec, EngineSlots& entries);
    void GetDLLDescriptions(FractalParams* rec);
    void AdjustCoords(FractalParams* rec);
    // A job that uses the engine (a render or a plug-in load) runs now when the
    // engine is free, otherwise as soon as the running one has returned. The
    // job is dropped when `owner` is gone by then.
    void whenIdle(QObject* owner, std::function<void()> job);
    bool jobsPending() const { return !pending_.isEmpty(); }

    // ---- Commands -------------------------------------------------------------
    void FileNewItemClick();
    void OpenClick();
    void LoadFromParameterfile1Click();
    void SaveAs1Click();
    void Background2Click();
    void FileExitItemClick();
    void HideToolbar1Click();
    void StatusBar1Click();
    void FullScreenClick();
    void WindowCascadeItemClick();
    void WindowTileItemClick();
    void WindowArrangeItemClick();
    void WindowMinimizeItemClick();
    void HelpAboutItemClick();
    void UpdateMenuItems();

    // Forwarders to the active fractal window; nothing without one.
    void ToolbarButton971Click();
    void UpdateColors();
    void ParamsClick();
    void XYSizeClick();
    void FormulasClick();
    void JuliaClick();
    void ZoomClick();
    void ResetClick();
    void AbortClick();
    void UpdateFractal();
    void TP01();

    // ---- For the fractal windows and tool windows -------------------------------
    void setAbortEnabled(bool enabled);
    void setJuliaButtonDown(bool down);
    bool newViewOnZoom() const;
    void setStatusText(const QString& text);
    // Zoom hand-over into a new view, and its second half in the new window.
    void ZoomRectangle(FractalParams* rec);
    void GetTheZoomCoordinates(FractalParams* rec);

    // The toolbar's toggle buttons follow whether their tool windows are shown
    // (after the tool windows are made).
    void followToolWindows();

    // Loads the wallpaper from a bitmap file; reports a file that cannot be read.
    bool loadWallpaperFile(const QString& path);

    // ---- Menus -------------------------------------------------------------------
    QMenu* FileMenu = nullptr;  // "&File"
    QMenu* ViewMenu = nullptr;
    QMenu* WindowMenu = nullptr;
    QMenu* HelpMenu = nullptr;
    QAction* FileNewItem = nullptr;
    QAction* FileOpenItem = nullptr;
    QAction* LoadFromParameterfile1 = nullptr;
    QAction* SaveAs1 = nullptr;
    QAction* Background2 = nullptr;
    QAction* FileExitItem = nullptr;
    QAction* HideToolbar1 = nullptr;
    QAction* StatusBar1 = nullptr;
    QAction* FullScreen1 = nullptr;
    QAction* WindowCascadeItem = nullptr;
    QAction* WindowTileItem = nullptr;
    QAction* WindowArrangeItem = nullptr;
    QAction* WindowMinimizeItem = nullptr;
    QAction* HelpAboutItem = nullptr;

    // ---- Toolbar, left to right -----------------------------------------------------
    QToolBar* Toolbar971 = nullptr;
    QAction* ToolbarButton972 = nullptr;  // "Load From Parameter File"
    QAction* New = nullptr;
    QAction* Open = nullptr;
    QAction* ToolbarButton974 = nullptr;  // "Save As"
    QAction* ToolbarButton971 = nullptr;  // "Color Controls"
    QAction* Params = nullptr;            // "Fractal Parameters"
    QAction* Formulas = nullptr;
    QAction* Julia = nullptr;             // "Julia Mode", caption "J"
    QAction* XYSize = nullptr;
    QAction* Zoom = nullptr;
    QAction* Reset = nullptr;             // "Reset Coordinates"
    QAction* Abort = nullptr;
    QAction* NewView = nullptr;           // "New View On Zoom"
    QAction* FullScreen = nullptr;
    QAction* About = nullptr;
    QList<QAction*> toolbarButtons() const;

    QStatusBar* StatusBar = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void createMenus();
    void createToolbar();
    void mergeMenus();
    void fillWindowMenu();
    void subWindowActivated(QMdiSubWindow* window);
    void runPending();
    void fitIntoScreen();

    QList<TMDIChild*> children_;
    QPointer<QMdiSubWindow> lastActive_;
    TMDIChild* mergedChild_ = nullptr;
    bool mergedOnce_ = false;
    QList<QAction*> windowListActions_;
    QActionGroup* zoomGroup_ = nullptr;

    struct PendingJob {
        QPointer<QObject> owner;
        std::function<void()> job;
    };
    QList<PendingJob> pending_;
    QTimer idleTimer_;
    QTimer settledTimer_;  // the tool windows step aside when it fires
    // The size the main window was given to fit the screen; once the window
    // has been sized or placed otherwise, it is left alone.
    QSize fittedSize_;
    bool shownOnce_ = false;
};

}  // namespace volmar::viewer
