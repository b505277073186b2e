// The parameter file: 34 text lines from which a fractal window draws its
// picture again, written after Save As and read by "Load From Parameter file".
// Also the number texts that the viewer shows and stores (locale decimal
// separator) and the fixed 100-character text buffers of a record.
#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

#include "VolmarShared.h"

namespace volmar::viewer {

// ---- Number texts -----------------------------------------------------------

// The decimal separator of `locale` as 8-bit (UTF-8) text.
std::string decimalSeparator(const QLocale& locale);

// General format with at most 15 significant digits: fixed notation from
// 0.0001 up to 15 digits before the separator, otherwise "1E-5", "2.5E20".
// Non-finite values give "NAN", "INF", "-INF".
std::string formatGeneral15(double value, const std::string& separator);

// Fixed notation with `decimals` digits after the separator ("%1.13f", "%f").
// A value that shows only zeros carries no minus sign.
std::string formatFixed(double value, int decimals, const std::string& separator);

// Strict conversions of one line: optional blanks around the number, an
// optional sign; reals take `separator` (and no other) before the fraction and
// an optional exponent. Nothing else is accepted: std::nullopt.
std::optional<double> parseReal(const std::string& text, const std::string& separator);
std::optional<int32_t> parseInteger(const std::string& text);

// ---- Text buffers -------------------------------------------------------------

// Four buffers of 100 characters that a record's texts point into after a
// parameter file read or a zoom hand-over.
struct RecordTexts {
    char formulaFile[kPathBufferSize] = {};
    char renderFile[kPathBufferSize] = {};
    char formulaDescription[kPathBufferSize] = {};
    char renderDescription[kPathBufferSize] = {};
};

// Copies `text` into `buffer`, cut to 99 characters and a NUL; none gives an
// empty text. `text` may point into `buffer` itself.
void copyCut(char (&buffer)[kPathBufferSize], const char* text);

// ---- Writing ------------------------------------------------------------------

// The parameter file's name for a saved image file: the name without its
// folder, its last three characters replaced by "lmr" (fewer than three
// characters: all kept, "lmr" appended). It is meant for the current folder.
QString parameterFileName(const QString& imagePath);

// The 34 lines of `rec`, each ended by CR LF.
std::string parameterFileText(const FractalParams& rec, const QLocale& locale = QLocale::system());

enum class ParameterSave {
    Written,
    NoFormulaFile,  // `formulaFile` is none: no parameter file for this picture
    Failed,         // the file could not be created or written; a message was shown
};

// Writes the parameter file for the picture just saved as `imagePath` into the
// current folder (an existing file is overwritten). Call it after the image
// has been saved.
ParameterSave saveParameterFile(const QString& imagePath, const FractalParams& rec,
                                const QLocale& locale = QLocale::system());

// ---- Reading ------------------------------------------------------------------

enum class ParameterLoad {
    Loaded,       // all 34 lines taken (some maybe by default); c := Julia point
    ReadError,    // a value did not convert: "Error reading parameter file" was shown;
                  // lines before it are stored, the rest kept
    CannotOpen,   // the file could not be opened or is not a regular file (a FIFO,
                  // a device, a folder); a message was shown, nothing changed
};

struct ParameterLoadResult {
    ParameterLoad outcome;
    // The reading flag at the end: the window's `goFlag` (-1 when true, 0 when
    // false); the "PARAM" command binds the engine and draws only when it is set.
    bool draw;
};

// Reads the parameter file `path` into `rec`; the four texts are cut into
// `texts` and the record's text fields point there. No line is read beyond
// 4096 characters: a longer one fails like a value that does not convert. `path` is also the window
// caption named by the messages. After Loaded the window sets its
// `lastFormulaIndex` to `rec.formulaIndex`.
ParameterLoadResult loadParameterFile(const QString& path, FractalParams& rec, RecordTexts& texts,
                                      const QLocale& locale = QLocale::system());

}  // namespace volmar::viewer
