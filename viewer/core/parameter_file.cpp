/*
 * Converts a fractal record to and from a text file of 34 lines whose meaning depends only on
 * their position, and supplies the number formatting and parsing this needs. Saving builds the
 * whole text in memory and then hands it over to replace the file in one step. Loading runs a line
 * reader through small lambdas that share one flag, which decides whether the next guarded value
 * is read at all. Writer and loader must list the same fields in the same order, and both must
 * work with the same decimal separator.
 */
#include "parameter_file.h"

#include <QFile>
#include <QFileInfo>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "app_title.h"
#include "regular_file.h"
#include "volmar_platform.h"

namespace volmar::viewer {
namespace {

std::string caption() { return kProgramName.toStdString(); }
constexpr const char* kVersionLine = "version-1.8";
constexpr const char* kReservedLine = "reservedtitle";
constexpr const char* kReadError = "Error reading parameter file";

// For values that are not finite only: a finite one would come out as INF or -INF. The sign of a
// NaN is dropped.
std::string nonFinite(double value) {
    if (std::isnan(value)) return "NAN";
    return value > 0 ? "INF" : "-INF";
}

// Case-insensitive match of the non-finite texts that formatGeneral15 writes.
std::optional<double> parseNonFinite(const std::string& t) {
    // Upper-cases a to z by hand, so the result does not depend on the locale. Other spellings,
    // such as "INFINITY" or "-NAN", give nullopt, and parseReal then rejects them for lack of
    // digits.
    std::string u;
    for (char ch : t) u += static_cast<char>((ch >= 'a' && ch <= 'z') ? ch - 32 : ch);
    if (u == "NAN") return std::nan("");
    if (u == "INF" || u == "+INF") return HUGE_VAL;
    if (u == "-INF") return -HUGE_VAL;
    return std::nullopt;
}

// Strips spaces only. A tab stays in the text and makes the number parsers below reject it.
std::string trimBlanks(const std::string& text) {
    size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    size_t e = text.find_last_not_of(' ');
    return text.substr(b, e - b + 1);
}

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Decimal to double without regard to the process's C locale.
double cLocaleToDouble(const std::string& ascii) {
    // Created once, on the first call, and kept for the life of the process. strtod would follow
    // the process's locale and could stop at the '.' that parseReal puts into the text.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    return strtod_l(ascii.c_str(), nullptr, cLocale);
}

// Thrown for a line that is too long or does not convert; it ends the whole load, not just the one
// field.
struct ConversionFailure {};

// The longest line that is read: far beyond any line of a parameter file (the
// longest, a plug-in path, has 99 characters). A longer line is read no
// further and counts as a value that does not convert, so that no read grows
// with the file (one endless line, a file of NULs).
constexpr size_t kLongestLine = 4096;

// Lines of a file; past its end every line is empty. A line ends at LF, CR LF or CR.
class LineReader {
public:
    explicit LineReader(QFile& file) : file_(file) {}

    // The next line, keeping at most `keep` characters of it; `tooLong` tells
    // whether it goes on beyond kLongestLine (it is then read no further).
    // Throws ReadFailure when the file cannot be read.
    std::string next(size_t keep, bool& tooLong) {
        // Characters beyond `keep` are dropped but still counted in `length`, so a skipped or cut
        // line is held to the same limit as one that is kept whole. A line of exactly 4096
        // characters passes; the 4097th sets tooLong.
        std::string line;
        size_t length = 0;
        char ch;
        tooLong = false;
        while (file_.getChar(&ch)) {
            if (ch == '\n') return line;
            if (ch == '\r') {
                char after;
                // A lone CR also ends a line, so the character after it belongs to the next line
                // and is put back: "12", CR, "34" reads as two lines. The LF of a CR LF is
                // swallowed here, or it would show up as an extra empty line.
                if (file_.getChar(&after) && after != '\n') file_.ungetChar(after);
                return line;
            }
            if (++length > kLongestLine) {
                tooLong = true;
                return line;
            }
            if (line.size() < keep) line += ch;
        }
        // getChar returns false at the end of the file and on an error alike; only error() tells
        // them apart. Without this test a failed read would pass for missing lines and be filled
        // with defaults.
        if (file_.error() != QFileDevice::NoError) throw ReadFailure{};
        return line;
    }

    // The same for a line whose value is the whole line: one that is too
    // long throws ConversionFailure.
    std::string next(size_t keep = std::string::npos) {
        bool tooLong = false;
        std::string line = next(keep, tooLong);
        if (tooLong) throw ConversionFailure{};
        return line;
    }

    struct ReadFailure {};

private:
    QFile& file_;
};

}  // namespace

// A string and not a char, because a separator can take more than one byte in UTF-8; the callers
// therefore step by its size.
std::string decimalSeparator(const QLocale& locale) { return locale.decimalPoint().toStdString(); }

// Up to 15 significant digits without trailing zeros: plain notation for exponents from -4 to 14,
// otherwise with an E. Zero of either sign gives "0".
std::string formatGeneral15(double value, const std::string& separator) {
    if (!std::isfinite(value)) return nonFinite(value);
    if (value == 0.0) return "0";
    char buf[64];
    // One digit before the point and 14 after it make the 15. Rounding happens here, so 0.1 + 0.2
    // becomes "0.3", and a saved value can differ from the original in its last bits. The longest
    // result has 22 characters, well within the buffer.
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    std::string s(buf, r.ptr);  // "-d.dddddddddddddde-XX"
    std::string sign;
    if (s[0] == '-') {
        sign = "-";
        s.erase(0, 1);
    }
    size_t ePos = s.find('e');
    // Taken from the rounded text, not from the value: 999999999999999.875 rounds to
    // 1.00000000000000e+15 and so is written as "1E15".
    int exponent = std::atoi(s.c_str() + ePos + 1);
    // The digits without the point; their value is now carried by `exponent` alone. 1500 gives
    // "15" and 3, 0.00012 gives "12" and -4.
    std::string digits = s.substr(0, 1) + s.substr(2, ePos - 2);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = sign;
    if (exponent >= -4 && exponent <= 14) {
        if (exponent >= 0) {
            size_t intDigits = static_cast<size_t>(exponent) + 1;
            // No fraction left: zeros fill up the integer part. For 1500, "15" is padded to 4
            // digits. 123.45 takes the other branch and is split after 3 digits.
            if (digits.size() <= intDigits) {
                out += digits + std::string(intDigits - digits.size(), '0');
            } else {
                out += digits.substr(0, intDigits) + separator + digits.substr(intDigits);
            }
        } else {
            // The zero before the separator is not counted in the padding: exponent -4 puts three
            // zeros ahead of the digits, so "12" becomes 0.00012.
            out += "0" + separator + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
        }
    } else {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += separator + digits.substr(1);
        // The exponent has no plus sign and no leading zeros: 1.5E20, 1.2E-5.
        out += "E" + std::to_string(exponent);
    }
    return out;
}

std::string formatFixed(double value, int decimals, const std::string& separator) {
    if (!std::isfinite(value)) return nonFinite(value);
    // Large enough for any double in fixed notation.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string s(buf, r.ptr);
    // A negative value that rounds to nothing loses its sign: -0.004 with two decimals gives
    // "0.00", not "-0.00".
    if (s[0] == '-' && s.find_first_of("123456789") == std::string::npos) s.erase(0, 1);
    // With zero decimals there is no point to replace.
    size_t dot = s.find('.');
    if (dot != std::string::npos) s.replace(dot, 1, separator);
    return s;
}

// Checks the whole text itself and rebuilds it in C notation, so that strtod_l never meets
// anything unexpected. With "," as separator, "1,5" gives 1.5 while "1.5" is rejected, because the
// '.' is left over at the end. Grouping marks are not accepted.
std::optional<double> parseReal(const std::string& text, const std::string& separator) {
    const std::string t = trimBlanks(text);
    // The result can therefore be NaN or infinite. A magnification loaded as INF is stored as
    // such, and viewProblem turns it down before a render.
    if (auto special = parseNonFinite(t)) return special;
    std::string ascii;
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        if (t[i] == '-') ascii += '-';
        ++i;
    }
    size_t mantissaDigits = 0;
    while (i < t.size() && isDigit(t[i])) ascii += t[i++], ++mantissaDigits;
    if (!separator.empty() && t.compare(i, separator.size(), separator) == 0) {
        i += separator.size();
        ascii += '.';
        while (i < t.size() && isDigit(t[i])) ascii += t[i++], ++mantissaDigits;
    }
    // Digits on one side of the separator are enough: ".5" and "5." both pass with "." as
    // separator, a lone "." or "-" does not.
    if (mantissaDigits == 0) return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ascii += 'e';
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ascii += t[i++];
        size_t exponentDigits = 0;
        while (i < t.size() && isDigit(t[i])) ascii += t[i++], ++exponentDigits;
        if (exponentDigits == 0) return std::nullopt;
    }
    if (i != t.size()) return std::nullopt;
    double value = cLocaleToDouble(ascii);
    if (std::isinf(value)) return std::nullopt;  // too large for a double
    return value;
}

std::optional<int32_t> parseInteger(const std::string& text) {
    const std::string t = trimBlanks(text);
    const char* first = t.data();
    const char* last = t.data() + t.size();
    // from_chars does not accept a leading plus, so it is stepped over here.
    if (first != last && *first == '+') ++first;
    if (first == last || !(isDigit(*first) || *first == '-')) return std::nullopt;
    if (*first == '-' && first != t.data()) return std::nullopt;  // "+-5"
    int32_t value = 0;
    auto r = std::from_chars(first, last, value);
    // Rejects values outside 32 bits, such as 3000000000, a lone "-", and anything after the
    // digits, such as "12x" or "4.0".
    if (r.ec != std::errc() || r.ptr != last) return std::nullopt;
    return value;
}

void copyCut(char (&buffer)[kPathBufferSize], const char* text) {
    if (!text) {
        buffer[0] = '\0';
        return;
    }
    // One place is held back for the terminating NUL, so longer text is cut without notice.
    size_t n = ::strnlen(text, kPathBufferSize - 1);
    // memmove, unlike memcpy, stays correct when `text` points into `buffer` itself.
    std::memmove(buffer, text, n);
    buffer[n] = '\0';
}

QString parameterFileName(const QString& imagePath) {
    // Drops the directory, so the resulting name is relative to the current directory. The last
    // three characters are then exchanged: "spiral.bmp" gives "spiral.lmr".
    QString name = QFileInfo(imagePath).fileName();
    if (name.size() >= 3) name.chop(3);
    return name + QStringLiteral("lmr");
}

// The numbers at the right are the line positions that loadParameterFile counts by; a field added,
// removed or moved here needs the same change there.
std::string parameterFileText(const FractalParams& rec, const QLocale& locale) {
    const std::string sep = decimalSeparator(locale);
    std::string out;
    // A null text still writes its empty line, otherwise all later lines would move up by one.
    auto text = [&](const char* t) { out += (t ? t : ""); out += "\r\n"; };
    auto integer = [&](int32_t v) { out += std::to_string(v) + "\r\n"; };
    auto real = [&](double v) { out += formatGeneral15(v, sep) + "\r\n"; };

    text(rec.formulaFile);          // 1
    text(rec.renderFile);           // 2
    text(kVersionLine);             // 3
    integer(rec.formulaIndex);      // 4
    integer(rec.renderIndex);       // 5
    // The loader discards this value but reads the line as a guarded one, so it must not be empty.
    integer(0);                     // 6
    text(rec.formulaDescription);   // 7
    text(rec.renderDescription);    // 8
    text(kReservedLine);            // 9
    real(rec.magnification);        // 10
    real(rec.xcenter);              // 11
    real(rec.xmax);                 // 12
    real(rec.ycenter);              // 13
    real(rec.ymax);                 // 14
    real(rec.RedStart);             // 15
    real(rec.GrnStart);             // 16
    real(rec.BluStart);             // 17
    real(rec.RedStep);              // 18
    real(rec.GrnStep);              // 19
    real(rec.BluStep);              // 20
    integer(rec.fractalType);       // 21
    integer(rec.Maxit);             // 22
    integer(rec.blendMethod);       // 23
    integer(rec.rgbOrder);          // 24
    real(rec.dFactor3);             // 25
    real(rec.dFactor4);             // 26
    real(rec.dFactor5);             // 27
    real(rec.epsilon);              // 28
    integer(rec.Bailout);           // 29
    integer(rec.juliaMode);         // 30
    integer(rec.juliaFixed);        // 31
    integer(rec.insideOut);         // 32
    real(rec.JuliaX);               // 33
    real(rec.JuliaY);               // 34
    return out;
}

ParameterSave saveParameterFile(const QString& imagePath, const FractalParams& rec,
                                const QLocale& locale) {
    // Tested before anything is built or written; the caller learns of it from the result alone,
    // as no message is shown here.
    if (!rec.formulaFile) return ParameterSave::NoFormulaFile;
    const QString name = parameterFileName(imagePath);
    const std::string bytes = parameterFileText(rec, locale);
    // Written beside the old file and put in its place only when whole: a
    // full disk or any other failure leaves the old file as it was.
    QString why;
    if (!imaging::replaceRegularFile(name, bytes.data(), bytes.size(), why)) {
        platform::messageBox("Cannot write the parameter file " + name.toStdString() + ": " + why.toStdString(),
                             caption());
        return ParameterSave::Failed;
    }
    return ParameterSave::Written;
}

ParameterLoadResult loadParameterFile(const QString& path, FractalParams& rec, RecordTexts& texts,
                                      const QLocale& locale) {
    // Only a regular file: a FIFO would block the open, a device never ends.
    QFile file;
    int64_t size = 0;
    QString why;
    if (!imaging::openRegularFile(path, file, size, why)) {
        platform::messageBox("Cannot open the parameter file " + path.toStdString() + ": " + why.toStdString(),
                             caption());
        return {ParameterLoad::CannotOpen, false};
    }
    // Must match the separator the file was saved with: "0,05" read with "." does not convert and
    // ends the load, while whole numbers read either way.
    const std::string sep = decimalSeparator(locale);
    const std::string defaultsMessage = "error with parameter file: " + path.toStdString() + " using defaults";
    LineReader lines(file);
    bool flag = true;

    // Plain text read: always reads, an empty line is fine. The text is the
    // line's first 99 characters; a line too long to be skipped to its end
    // is a failed read after the text was taken.
    auto readText = [&](char (&buffer)[kPathBufferSize], const char*& field) {
        bool tooLong = false;
        std::string line = lines.next(kPathBufferSize - 1, tooLong);
        copyCut(buffer, line.c_str());
        // The record points into `texts` and owns nothing, so `texts` must live as long as the
        // record uses these fields.
        field = buffer;
        if (tooLong) throw ConversionFailure{};
    };
    auto skipText = [&] { lines.next(0); };
    // Guarded read: reads only while the flag is up; an empty line lowers it.
    auto guarded = [&]() -> std::optional<std::string> {
        // While the flag is down no line is consumed and no further message appears; the reader
        // stays where it is.
        if (!flag) return std::nullopt;
        std::string line = lines.next();
        // Only a truly empty line, or the end of the file, counts as missing. A line of spaces
        // goes on to the conversion and fails there.
        if (line.empty()) {
            platform::messageBox(defaultsMessage, caption());
            flag = false;
            return std::nullopt;
        }
        return line;
    };
    auto toInt = [](const std::string& s) {
        auto v = parseInteger(s);
        if (!v) throw ConversionFailure{};
        return *v;
    };
    auto toReal = [&](const std::string& s) {
        auto v = parseReal(s, sep);
        if (!v) throw ConversionFailure{};
        return *v;
    };
    // Lines 4 to 22: a missing value keeps the field.
    auto keepInt = [&](int32_t& field) {
        // The conversion comes before the assignment, so a line that does not convert leaves its
        // field untouched.
        if (auto s = guarded()) field = toInt(*s);
    };
    auto keepReal = [&](double& field) {
        if (auto s = guarded()) field = toReal(*s);
    };
    // Lines 23 to 34: a missing value gives the default and raises the flag again.
    auto defaultInt = [&](int32_t& field, int32_t fallback) {
        if (auto s = guarded()) {
            field = toInt(*s);
        } else {
            field = fallback;
            flag = true;
        }
    };
    auto defaultReal = [&](double& field, double fallback) {
        if (auto s = guarded()) {
            field = toReal(*s);
        } else {
            field = fallback;
            flag = true;
        }
    };

    try {
        // An empty line gives a pointer to an empty text, not null, so the record then passes the
        // null test in saveParameterFile.
        readText(texts.formulaFile, rec.formulaFile);                 // 1
        readText(texts.renderFile, rec.renderFile);                   // 2
        skipText();                                                   // 3
        keepInt(rec.formulaIndex);                                    // 4
        keepInt(rec.renderIndex);                                     // 5
        // Read only to move past the line; its content is not converted, so any text is accepted.
        guarded();                                                    // 6
        readText(texts.formulaDescription, rec.formulaDescription);   // 7
        readText(texts.renderDescription, rec.renderDescription);     // 8
        skipText();                                                   // 9
        keepReal(rec.magnification);                                  // 10
        keepReal(rec.xcenter);                                        // 11
        keepReal(rec.xmax);                                           // 12
        keepReal(rec.ycenter);                                        // 13
        keepReal(rec.ymax);                                           // 14
        keepReal(rec.RedStart);                                       // 15
        keepReal(rec.GrnStart);                                       // 16
        keepReal(rec.BluStart);                                       // 17
        keepReal(rec.RedStep);                                        // 18
        keepReal(rec.GrnStep);                                        // 19
        keepReal(rec.BluStep);                                        // 20
        keepInt(rec.fractalType);                                     // 21
        keepInt(rec.Maxit);                                           // 22
        defaultInt(rec.blendMethod, 1);                               // 23
        defaultInt(rec.rgbOrder, 1);                                  // 24
        defaultReal(rec.dFactor3, 2.0);                               // 25
        defaultReal(rec.dFactor4, 2.0);                               // 26
        defaultReal(rec.dFactor5, 8.0);                               // 27
        defaultReal(rec.epsilon, 0.05);                               // 28
        defaultInt(rec.Bailout, 4);                                   // 29
        defaultInt(rec.juliaMode, 0);                                 // 30
        defaultInt(rec.juliaFixed, 0);                                // 31
        defaultInt(rec.insideOut, 0);                                 // 32
        defaultReal(rec.JuliaX, 0.0);                                 // 33
        defaultReal(rec.JuliaY, 0.0);                                 // 34
    } catch (const ConversionFailure&) {
        platform::messageBox(kReadError, caption());
        return {ParameterLoad::ReadError, flag};
    } catch (const LineReader::ReadFailure&) {
        platform::messageBox(kReadError, caption());
        return {ParameterLoad::ReadError, flag};
    }
    // With juliaMode and juliaFixed both nonzero, setPixelPoint leaves cx and cy alone, so the
    // constant of a loaded Julia picture has to be put there now.
    rec.cx = rec.JuliaX;
    rec.cy = rec.JuliaY;
    return {ParameterLoad::Loaded, flag};
}

}  // namespace volmar::viewer
