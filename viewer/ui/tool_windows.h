// The other windows that exist once: Parameters (TForm4), XY Size (TXYSize),
// the formula list (TForm5), the image Options dialog (TForm2), the full-screen
// window (TForm1) and the About box (TAboutBox).
#pragma once

#include "about_box.h"
#include "formula_list.h"
#include "full_screen.h"
#include "options_dialog.h"
#include "parameters_window.h"
#include "xy_size_window.h"
