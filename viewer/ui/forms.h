// The program's windows that exist once: created hidden at start-up in this
// order (the main window first), destroyed with the main window.
#pragma once

namespace volmar::viewer {

class TMainForm;
class TAboutBox;
class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TXYSize;
class TForm5;

struct Forms {
    TMainForm* MainForm = nullptr;
    TAboutBox* AboutBox = nullptr;  // "About Volmaris"
    TForm1* Form1 = nullptr;        // full screen
    TForm2* Form2 = nullptr;        // "Options"
    TForm3* Form3 = nullptr;        // "Color Controls"
    TForm4* Form4 = nullptr;        // "Parameters"
    TXYSize* XYSize = nullptr;      // "XYSize"
    TForm5* Form5 = nullptr;        // formula list
};

Forms& forms();

// Creates the main window and the tool windows in start-up order.
void createApplicationForms();
void destroyApplicationForms();

}  // namespace volmar::viewer
