// A fractal window: holds one record and draws one picture through the
// engine. It learns its first command from the application title 100 ms after
// it was made (Timer1), shows a busy caption while it renders (Timer2), and
// carries the menus that the main window merges into its menu bar while the
// window is active.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCursor>
#include <QTimer>
#include <QWidget>

#include "fractal_document.h"
#include "parameter_file.h"
#include "zoom.h"

class QAction;
class QActionGroup;
class QLabel;
class QMdiSubWindow;
class QMenu;
class QStatusBar;

namespace volmar::viewer {

class FilterDialog;
class PictureView;
class TMainForm;
enum class FilterKind;
struct PictureResult;

class TMDIChild : public QWidget, public RenderHost {
    Q_OBJECT
public:
    explicit TMDIChild(TMainForm* mainForm);
    ~TMDIChild() override;

    // The window's state; shared so that a render outlives a window closed
    // while it waits in the event pump.
    std::shared_ptr<FractalDocument> doc;
    FractalParams& rec() { return doc->rec; }

    PictureView* PGImage1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* Panels[3] = {nullptr, nullptr, nullptr};
    QTimer Timer1;  // command mailbox, 100 ms
    QTimer Timer2;  // busy caption, 400 ms
    QCursor juliaCursor;
    QString savedCaption;
    bool autoFilter = false;
    // The brightness, contrast and gamma of the automatic filter: the values
    // of the last "Brightness, Contrast, Gamma..." that ended with OK.
    int filterBrightness = 0;
    double filterContrast = 1.0;
    double filterGamma = 1.0;
    // The status bar's simple text, set by the filters' progress; it does not
    // show while the status bar shows its panels.
    QString statusSimpleText;
    // The plane point under the mouse (its last move over the picture).
    double mouseCX = 0.0;
    double mouseCY = 0.0;
    // The four texts of the last parameter file read; the record points here.
    RecordTexts parameterTexts;

    QMdiSubWindow* subWindow() const;
    bool isClosing() const { return closing_; }
    // Client area of the window (its frame comes on top).
    void setClientSize(const QSize& size);

    // ---- Menus (merged into the main menu bar while active) ----------------
    QList<QMenu*> menus() const;
    QMenu* FileMenu = nullptr;
    QMenu* ImageMenu = nullptr;
    QMenu* DialogsMenu = nullptr;
    QMenu* FilterMenu = nullptr;
    QMenu* BlendMenu = nullptr;
    QMenu* RGBOrderMenu = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Open1 = nullptr;
    QAction* ChildClose = nullptr;
    QAction* LoadfromParameterFile1 = nullptr;
    QAction* SaveAs1 = nullptr;
    QAction* OpenNewFormulaFile1 = nullptr;
    QAction* OpenNewRenderFile1 = nullptr;
    QAction* Options1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* Background1 = nullptr;
    QAction* Draw1 = nullptr;
    QAction* ClearRectangle1 = nullptr;
    QAction* JuliaMode1 = nullptr;
    QAction* InsideOut1 = nullptr;
    QAction* AntiAlis211 = nullptr;
    QAction* AntiAlis311 = nullptr;
    QAction* AntiAlias411 = nullptr;
    QAction* Sharpen1 = nullptr;
    QAction* ConvertTo256Color1 = nullptr;
    QAction* AutoFilter = nullptr;
    QAction* ColorControls1 = nullptr;
    QAction* Parameters1 = nullptr;
    QAction* XYSize1 = nullptr;
    QAction* Formulas1 = nullptr;
    QList<QAction*> FilterItems;
    QAction* BlendItems[kBlendMethods] = {};
    QAction* RGBOrderItems[kRgbOrders] = {};
    QAction* Zoom1 = nullptr;         // pop-up "Zoom In (double click)"
    QAction* JuliaMode2 = nullptr;    // pop-up "Julia Mode"
    QAction* InsideOut2 = nullptr;    // pop-up "Inside Out"
    QAction* ClearRectangle2 = nullptr;

    // ---- Command mailbox -------------------------------------------------------
    void Timer1Timer();
    // The window defers one of its own picture operations to its command timer.
    void deferCommand(const QString& word);

    // ---- Engine, render, coordinates ---------------------------------------------
    void OpenNewFormulaFile1Click();
    void OpenNewRenderFile1Click();
    void UpdateFractal();
    void TP01Click();
    void Draw1Click();
    void Abort();
    void ResetAndRender();  // toolbar "Reset Coordinates"
    void Timer2Timer();

    // ---- Colouring ---------------------------------------------------------------------
    void ApplyColors();
    void ColorControlsOnApplyClick();
    void ColorControls1Click();
    void BlendClick(int method);
    void RGBOrderClick(int order);

    // ---- Window ----------------------------------------------------------------------------
    void UpdateMenuItems();
    void ChildCloseClick();
    void Exit1Click();

    // ---- Tool windows ----------------------------------------------------------------------
    void Parameters1Click();
    void XYSize1Click();
    void Formulas1Click();
    void Options1Click();
    void FullScreen1Click();

    // ---- Zoom, selection and Julia ----------------------------------------------------------
    void Zoom1Click();
    void JuliaMode1Click();
    void InsideOut1Click();
    void ClearRectangle1Click();
    void ClearRectangle2Click();
    void PGImage1PicBoxOnMouseMove(int col, int row);
    void PGImage1PicBoxOnMouseUp();
    void PGImage1MouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    void PGImage1PicBoxOnDblClick();
    void PGImage1SelectionChange();
    void CloseTheForms();

    // ---- Parameter file and picture operations ------------------------------------------------
    void SaveAs1Click();
    void LoadfromParameterFile1Click();
    // Reads the parameter file named by the caption; false when it could not
    // be opened or read (a message was shown).
    bool LoadParameters();
    void Open1Click();
    void AntiAlis211Click();
    void AntiAlis311Click();
    void AntiAlias411Click();
    void Sharpen1Click();
    void ConvertTo256Color1Click();
    void Alias211();
    void Alias311();
    void Alias411();
    void Sharpen();
    void AutoFilterClick();
    void ApplyFilter();
    void PGImage1NewAutoSize(int newWidth, int newHeight);

    // ---- Filter menu ---------------------------------------------------------------------------------------
    void RGB1Click();
    void CMY1Click();
    void YCbCr1Click();
    void HLS1Click();
    void HSV1Click();
    void BrightnessContrastGamma1Click();
    void Grayscale1Click();
    void Negative1Click();
    void Sharpen2Click();
    void Detail1Click();
    void Smooth1Click();
    void Blur1Click();
    void Contour1Click();
    // The window's dialog of a filter (made when first used; it keeps its values).
    FilterDialog* filterDialog(FilterKind kind);
    // Progress of the convolution filters' pictures.
    void PGImage1PixelGraphicProgressStart();
    void PGImage1PixelGraphicProgress(int position, int count);
    void PGImage1PixelGraphicProgressEnd();
    // The clock of the progress display in milliseconds; empty: the system's
    // tick count.
    std::function<qint64()> progressClock;

    // RenderHost
    void pullParameters(FractalParams& rec) override;
    void updateMenuItems() override { UpdateMenuItems(); }
    void renderStarting() override;
    void renderRunning() override;
    void processEvents() override;
    void pictureChanged() override;
    void renderEnded(bool completed) override;

signals:
    void commandDone(const QString& word);
    void rendered(volmar::viewer::RenderResult result);
    void recoloured();
    // A picture operation or filter gave the view a new picture.
    void pictureReplaced();

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void createMenus();
    void runCommand(const QString& word);
    void newCommand();
    void paramCommand();
    void zoomCommand();
    void openCommand();
    // InitializeMainDLL for this window's record; the plug-in paths it loaded
    // are then the window's own copies.
    void bindEngine();
    void reducePicture(int n);
    void runFilterDialog(FilterKind kind);
    // Gives the view the operation's new picture, which becomes `picture`;
    // false (with a message) when the operation failed.
    bool takePicture(PictureResult&& result);
    // A job that needs the engine: the window's own running render ends first,
    // another window's render is waited for.
    void engineJob(std::function<void()> job);
    // The picture that a new picture replaces, given back when the render is
    // refused before its first pixel.
    struct KeptPicture {
        QImage picture;
        int width;
        int height;
    };
    void renderNow(const KeptPicture* kept = nullptr);
    void newPictureAndRender();
    void updatePictureCursor();
    // The selection that a zoom goes to: as reshaped at the last mouse up, which
    // may reach past the picture's edges where the view shows it cut.
    SelectionRect zoomSelection() const;
    void selectionOff();

    TMainForm* main_;
    bool closing_ = false;
    bool deferred_ = false;
    int deferredCursorSteps_ = 0;  // display-count steps raised by deferred commands not yet run
    FilterDialog* filterDialogs_[13] = {};  // one for each FilterKind, made when first used
    qint64 lastProgressDisplay_ = 0;
    std::optional<SelectionRect> reshaped_;
};

}  // namespace volmar::viewer
