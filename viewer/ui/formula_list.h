// The formula list (TForm5): the entries of the formula plug-in ("FLL") or of
// the render plug-in ("RLL") of the fractal window it was filled from, numbered
// "i: description". A press of a mouse button in the list, or the pop-up item
// "Draw", makes the selected entry the record's formula or render entry and
// draws that window anew (not the active one, when another is active).
#pragma once

#include "VolmarShared.h"
#include "tool_window.h"

class QAction;
class QMenu;
class QTableWidget;
class QToolBar;
class QToolButton;

namespace volmar::viewer {

class TMDIChild;

class TForm5 : public ToolWindow {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);

    void InitHeader();
    // Fills the list from a record (its own plug-in files' entries, read from
    // its libraries without the engine, so also while a render runs); the
    // record becomes the list record.
    void UpdateListView(FractalParams* rec);
    void FLLButtonClick();
    void RLLButtonClick();
    // "Draw", and every mouse-button press in the list.
    void Select1Click();
    void ListView1MouseDown();

    // The record the list was filled from last; none once its window is gone.
    FractalParams* listRecord() const { return listRecord_; }
    void forgetRecord(const FractalParams* rec);

    QToolBar* ToolWindow971 = nullptr;
    QToolButton* FLLButton = nullptr;
    QToolButton* RLLButton = nullptr;
    QTableWidget* ListView1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Select1 = nullptr;  // "Draw"

private:
    void FormCreate();
    void fillList(FractalParams* rec);
    int selectedRow() const;

    FractalParams* listRecord_ = nullptr;
};

// The open fractal window whose record `rec` is (closing ones included).
TMDIChild* windowOfRecord(const FractalParams* rec);

}  // namespace volmar::viewer
