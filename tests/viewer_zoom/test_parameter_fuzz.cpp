// The parameter file reader fed with thousands of random, mangled and cut
// files (fixed seed): it never crashes, never leaves a text without its end
// inside its buffer, and reports every failed read.
#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "parameter_file.h"
#include "scripted_platform.h"

namespace volmar::viewer {
namespace {

// Feeds the parameter file reader with 4000 generated files and checks its result, record and text
// buffers after each. The generator splits one valid file into lines once, then returns damaged
// copies of them, or plain noise, from a single random sequence. The test writes each file to the
// same path, loads it into a fresh record with buffers that hold no end of text, and sorts the
// outcome into loaded or failed. Because the sequence is shared, file i depends on all the draws
// before it.
class ParameterFuzz {
public:
    explicit ParameterFuzz(uint32_t seed) : rng_(seed) {
        FractalParams rec{};
        rec.formulaFile = "/plugins/formula01.fll";
        rec.renderFile = "/plugins/render01.rll";
        rec.formulaDescription = "z^2+c ";
        rec.renderDescription = "smooth";
        rec.formulaIndex = 3;
        rec.renderIndex = 1;
        rec.magnification = 12.5;
        rec.xcenter = -0.75;
        rec.xmax = 1.25e-3;
        rec.ycenter = 0.1;
        rec.ymax = 2.0;
        rec.RedStart = 68;
        rec.GrnStart = 100;
        rec.BluStart = 161;
        rec.RedStep = rec.GrnStep = rec.BluStep = 1.0;
        rec.fractalType = 1;
        rec.Maxit = 100;
        rec.blendMethod = 2;
        rec.rgbOrder = 1;
        rec.dFactor3 = 1;
        rec.dFactor4 = 2;
        rec.dFactor5 = 3;
        rec.epsilon = 0.05;
        rec.Bailout = 4;
        rec.JuliaX = 0.285;
        rec.JuliaY = -0.01;
        const std::string text = parameterFileText(rec, QLocale::c());
        // Keeps the text before each line end; anything after the last one is dropped, so
        // "a\r\nb\r\n" gives the two lines a and b.
        for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines_.push_back(text.substr(start, end - start));
    }

    // One file: the valid lines mangled in a few ways, or noise.
    std::string next() {
        std::vector<std::string> lines = lines_;
        const int kind = pick(0, 9);
        if (kind == 0) return noise(pick(0, 4000));
        const int edits = pick(1, 6);
        for (int i = 0; i < edits; ++i) {
            const size_t at = size_t(pick(0, int(lines.size()) - 1));
            switch (pick(0, 7)) {
            case 0: lines[at] = noise(pick(0, 40)); break;
            case 1: lines[at] = number(); break;
            case 2: lines[at].clear(); break;
            case 3: lines.erase(lines.begin() + long(at)); break;
            case 4: lines.insert(lines.begin() + long(at), number()); break;
            case 5: lines[at] = std::string(size_t(pick(90, 20000)), char(pick(32, 126))); break;
            case 6: lines[at] += noise(pick(1, 5)); break;
            // The eighth way cuts the file off before line `at`; with `at` 0 nothing is left.
            default: lines.resize(at); break;
            }
            // The next edit picks a line from 0 to size - 1, which needs at least one line: an
            // empty list would ask for the invalid range 0 to -1.
            if (lines.empty()) lines.push_back(std::string());
        }
        static const char* const endings[] = {"\r\n", "\n", "\r", "\n\r"};
        const char* ending = endings[pick(0, 3)];
        std::string out;
        // About one line in 31 draws its own ending, so a file can mix several kinds.
        for (const auto& l : lines) out += l + (pick(0, 30) == 0 ? endings[pick(0, 3)] : ending);
        // One file in four is cut. Both bounds are included, so it can end up empty or still
        // whole.
        if (pick(0, 3) == 0) out.resize(size_t(pick(0, int(out.size()))));  // cut anywhere
        return out;
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    std::string noise(int n) {
        std::string s;
        // All byte values can occur, so noise can hold a zero byte or a line end and split the
        // line it stands in.
        for (int i = 0; i < n; ++i) s += char(pick(0, 255));
        return s;
    }

    // Number-like texts, good and bad.
    std::string number() {
        static const char* const fixed[] = {
            "0", "-0", "+1", "1e308", "1e309", "-1e-400", "1E-5", "2.5E20", "nan", "INF", "-inf", "1,5", "1.5.5",
            "--1", "+-1", "1e", "1e+", ".5", "5.", ".", "-", "2147483647", "2147483648", "-2147483648",
            "-2147483649", "99999999999999999999", " 7 ", "\t7", "0x10", "1_000", "१२", "1e-2147483648"};
        if (pick(0, 2) == 0) return fixed[pick(0, int(std::size(fixed)) - 1)];
        static const char alphabet[] = "0123456789.,eE+- ";
        std::string s;
        const int n = pick(1, pick(0, 10) == 0 ? 400 : 25);
        // sizeof counts the closing zero byte: 18 for 17 characters, so the last index drawn is
        // 16.
        for (int i = 0; i < n; ++i) s += alphabet[pick(0, int(sizeof alphabet) - 2)];
        return s;
    }

    std::mt19937 rng_;
    std::vector<std::string> lines_;
};

bool inside(const char* p, const char (&buffer)[kPathBufferSize]) { return p == buffer; }

TEST(ParameterFileFuzz, ManyBrokenFilesReadWithoutHarm) {
    ScriptedPlatform::install();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fuzz.lmr"));
    ParameterFuzz fuzz(20240611u);
    // Counted so that the test cannot pass with files that all end the same way.
    int loaded = 0, failed = 0;
    for (int i = 0; i < 4000; ++i) {
        const std::string bytes = fuzz.next();
        {
            // The inner block closes the file, and so flushes it, before the reader opens the same
            // path.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes.data(), qint64(bytes.size()));
        }
        ScriptedPlatform::reset();
        // The text pointers start as null, so one that is set below came from this read.
        FractalParams rec{};
        RecordTexts texts;
        for (char* b : {texts.formulaFile, texts.renderFile, texts.formulaDescription, texts.renderDescription})
            std::memset(b, 'x', kPathBufferSize);  // no end of text until the reader puts one
        const ParameterLoadResult result = loadParameterFile(path, rec, texts, QLocale::c());
        SCOPED_TRACE(i);
        ASSERT_LE(ScriptedPlatform::messages.size(), 14u);
        // Lines 1 and 2 are always read, unless the read fails on them (a line
        // longer than any the reader takes); every text the record holds ends
        // inside its buffer.
        if (result.outcome == ParameterLoad::Loaded) {
            ASSERT_TRUE(rec.formulaFile && rec.renderFile);
        }
        // Checked after failed reads too, which may have filled some of the texts before they
        // stopped.
        if (rec.formulaFile) {
            ASSERT_TRUE(inside(rec.formulaFile, texts.formulaFile));
            // strnlen stops at the buffer size, so a text without an end yields exactly
            // kPathBufferSize and fails here without reading beyond the buffer.
            ASSERT_LT(::strnlen(rec.formulaFile, kPathBufferSize), size_t(kPathBufferSize));
        }
        if (rec.renderFile) {
            ASSERT_TRUE(inside(rec.renderFile, texts.renderFile));
            ASSERT_LT(::strnlen(rec.renderFile, kPathBufferSize), size_t(kPathBufferSize));
        }
        if (rec.formulaDescription) {
            ASSERT_TRUE(inside(rec.formulaDescription, texts.formulaDescription));
            ASSERT_LT(::strnlen(rec.formulaDescription, kPathBufferSize), size_t(kPathBufferSize));
        }
        if (rec.renderDescription) {
            ASSERT_TRUE(inside(rec.renderDescription, texts.renderDescription));
            ASSERT_LT(::strnlen(rec.renderDescription, kPathBufferSize), size_t(kPathBufferSize));
        }
        if (result.outcome == ParameterLoad::Loaded) {
            ++loaded;
            ASSERT_TRUE(result.draw);
            // Bytes are compared because a NaN is unequal to itself under ==.
            ASSERT_EQ(0, std::memcmp(&rec.JuliaX, &rec.cx, sizeof(double)));
            ASSERT_EQ(0, std::memcmp(&rec.JuliaY, &rec.cy, sizeof(double)));
        } else {
            ASSERT_EQ(ParameterLoad::ReadError, result.outcome);
            ++failed;
            ASSERT_FALSE(ScriptedPlatform::messages.empty());
            ASSERT_EQ("Error reading parameter file", ScriptedPlatform::messages.back().text);
        }
    }
    // Both ways out were taken many times.
    EXPECT_GT(loaded, 100);
    EXPECT_GT(failed, 100);
}

}  // namespace
}  // namespace volmar::viewer
