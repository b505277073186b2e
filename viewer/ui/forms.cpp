#include "forms.h"

#include "color_controls.h"
#include "cursors.h"
#include "main_form.h"
#include "tool_windows.h"

namespace volmar::viewer {

Forms& forms() {
    static Forms f;
    return f;
}

void createApplicationForms() {
    registerProgramCursors();
    Forms& f = forms();
    f.MainForm = new TMainForm;
    f.AboutBox = new TAboutBox(f.MainForm);
    f.Form1 = new TForm1(f.MainForm);
    f.Form2 = new TForm2(f.MainForm);
    f.Form3 = new TForm3(f.MainForm);
    f.Form4 = new TForm4(f.MainForm);
    f.XYSize = new TXYSize(f.MainForm);
    f.Form5 = new TForm5(f.MainForm);
    f.MainForm->followToolWindows();
}

void destroyApplicationForms() {
    Forms& f = forms();
    // The fractal windows first (the main window's destructor), while the tool
    // windows that they reach still exist; those go with the main window.
    delete f.MainForm;
    f = Forms{};
}

}  // namespace volmar::viewer
