// Colouring of one pixel: blend methods, rounding, the triangle fold, channel
// orders, the all-zero black, and faults that end a draw without traps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "colouring.h"
#include "engine_api.h"
#include "scripted_platform.h"

using namespace volmar::viewer;

namespace {

// Each test gets a new default record and a 4 by 4 picture filled with (1, 2, 3). That fill is
// neither black nor a colour the tests expect to be painted, so an untouched pixel can be told
// from a written one.
class ColouringTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScriptedPlatform::install();
        rec = newRecord();
        picture = QImage(4, 4, QImage::Format_RGB32);
        picture.fill(QColor(1, 2, 3));
    }
    uint32_t pixel(int x = 0, int y = 0) const { return picturePixel(picture, x, y); }

    FractalParams rec{};
    // Carries the raw channels, the final channels, the fault and the memory of what was already
    // reported from one step to the next within a test.
    ColourState state;
    QImage picture;
};

// A tie goes to the even neighbour: 1.5 and 2.5 both give 2, and -0.5 gives 0. The last two cases
// are ties at the edge of the range: -2147483648.5 still rounds to the smallest int32, and
// 2147483646.5 stays one below the largest.
TEST(Rounding, HalvesGoToEven) {
    struct Case {
        long double in;
        int32_t out;
    };
    const Case cases[] = {{0.5L, 0},     {1.5L, 2},     {2.5L, 2},     {-0.5L, 0},     {-0.6L, -1},
                          {-1.5L, -2},   {255.5L, 256}, {256.5L, 256}, {511.4L, 511},  {0.49L, 0},
                          {-2147483648.5L, std::numeric_limits<int32_t>::min()},
                          {2147483646.5L, 2147483646}};
    for (const Case& c : cases) {
        // A start value that no case expects, so a call that reports success without storing a
        // result fails.
        int32_t r = 12345;
        ASSERT_TRUE(roundToInt32(c.in, r)) << static_cast<double>(c.in);
        EXPECT_EQ(c.out, r) << static_cast<double>(c.in);
    }
}

// 2147483647.5 is refused although its whole part fits, because the tie goes to the even
// 2147483648, one past the largest int32. A refused value must leave the output as it was, here 7.
TEST(Rounding, OutOfRangeAndNotANumberAreRefused) {
    const long double bad[] = {2147483647.5L, 3e9L, -2147483649.0L, std::numeric_limits<long double>::infinity(),
                               -std::numeric_limits<long double>::infinity(),
                               std::numeric_limits<long double>::quiet_NaN()};
    for (long double v : bad) {
        int32_t r = 7;
        EXPECT_FALSE(roundToInt32(v, r)) << static_cast<double>(v);
        EXPECT_EQ(7, r);
    }
}

// The fold has period 512: it rises from 0 to 255, holds 255 at 256 and falls back to 0 at 511. So
// 300 gives 511 - 300 = 211. Negative input follows the same wave: -255 is equivalent to 257 and
// gives 254.
TEST(TriangleFold, RisesFallsAndRepeats) {
    const int32_t in[] = {0, 1, 255, 256, 300, 511, 512, 767, 768, -1, -256, -255};
    const int32_t out[] = {0, 1, 255, 255, 211, 0, 0, 255, 255, 0, 255, 254};
    for (size_t i = 0; i < std::size(in); ++i) EXPECT_EQ(out[i], triangleFold(in[i])) << in[i];
}

struct BlendCase {
    int method;
    double x, y;
    double r, g, b;
};

TEST_F(ColouringTest, BlendMethodsOnChosenPoints) {
    const BlendCase cases[] = {
        {1, 3, 4, 100, 130, 140},
        {2, 3, 4, 25, 17, 20.5},
        {3, 1, 2, 0.9, 0.19, 0.89},
        // r = x*x + y*y, g = sin(|5y|) + r, b = sin(|5x|) + r
        {5, -0.5, 2, 4.25, std::sin(10.0) + 4.25, std::sin(2.5) + 4.25},
        // The same with y below zero: g = sin(|-10|) + r.
        {5, 0.5, -2, 4.25, std::sin(10.0) + 4.25, std::sin(2.5) + 4.25},
        // r = |x*y| * 0.1, g = x*x*r * 0.1, b = y*y*r * 0.1, then r = (g + b) * 0.1
        {6, 2, 3, 0.078, 0.24, 0.54},
        {6, -2, 3, 0.078, 0.24, 0.54},
        // r = |x + y| * 0.2, g = (x*x*r + r) * 0.2, b = (y*y*r + r) * 0.2
        {8, 1, 2, 0.6, 0.24, 0.6},
        {8, -1, -2, 0.6, 0.24, 0.6},
    };
    // The state is shared by all cases, so each method has to overwrite the raw channels of the
    // one before. For method 6 at (2, 3), r = 6 * 0.1 = 0.6, g = 4 * 0.6 * 0.1 = 0.24, b = 9 * 0.6
    // * 0.1 = 0.54, and last r = 0.78 * 0.1 = 0.078.
    for (const BlendCase& c : cases) {
        rec.blendMethod = c.method;
        rec.renderX = c.x;
        rec.renderY = c.y;
        ASSERT_TRUE(BlendMethods(rec, state)) << c.method;
        EXPECT_DOUBLE_EQ(c.r, state.rawRed) << c.method;
        EXPECT_DOUBLE_EQ(c.g, state.rawGreen) << c.method;
        EXPECT_DOUBLE_EQ(c.b, state.rawBlue) << c.method;
        // With these points the methods must not write back to the record. Methods 5 and 9 do so
        // for other input, as the tests below show.
        EXPECT_EQ(c.x, rec.renderX);
        EXPECT_EQ(c.y, rec.renderY);
    }
    EXPECT_TRUE(ScriptedPlatform::messages.empty());
}

// The lift of cx from 0 to 1e-20 is stored in the record itself, while cy stays at 1. In numbers,
// g0 is about 1.7854 and r0 about 1.3927, which gives red 0.5571, green 0.4685 and blue 0.3114.
TEST_F(ColouringTest, MethodFourLiftsTinyCAndUsesArcTangents) {
    rec.blendMethod = 4;
    rec.renderX = 1;
    rec.renderY = 1;
    rec.cx = 0.0;
    rec.cy = 1.0;
    ASSERT_TRUE(BlendMethods(rec, state));
    EXPECT_EQ(1e-20, rec.cx);
    EXPECT_EQ(1.0, rec.cy);
    // b = (2 + atan(1e-20)) / 2 = 1, g = (2 + pi/2) / 2, r = (b + g) / 2, then the lifts.
    const double g0 = (2 + M_PI / 2) / 2, r0 = (1 + g0) / 2;
    // Red is lifted first, and green and blue then use the lifted red and not r0.
    const double r = 2 * r0 * 0.2;
    EXPECT_NEAR(r, state.rawRed, 1e-15);
    EXPECT_NEAR((g0 + r) * 0.2, state.rawGreen, 1e-15);
    EXPECT_NEAR((1 + r) * 0.2, state.rawBlue, 1e-15);
}

// A zero zx becomes 1e-20 in the record, but zy = -1 must stay, so a plain "smaller than 1e-20"
// comparison would be wrong. Green and blue build on the finished red: (2 + 1.200002) * 0.2 =
// 0.6400004 and (4 + 1.200002) * 0.2 = 1.0400004.
TEST_F(ColouringTest, MethodSevenLiftsTinyPixelPoint) {
    rec.blendMethod = 7;
    rec.renderX = 1;
    rec.renderY = 2;
    rec.zx = 0.0;
    rec.zy = -1.0;
    ASSERT_TRUE(BlendMethods(rec, state));
    EXPECT_EQ(1e-20, rec.zx);
    EXPECT_EQ(-1.0, rec.zy);
    // g = y*x*x = 2, b = x*y*y = 4, r = (atan(1e-20) + 1e-5 + 6) * 0.2
    EXPECT_DOUBLE_EQ(1.200002, state.rawRed);
    EXPECT_DOUBLE_EQ(0.6400004, state.rawGreen);
    EXPECT_DOUBLE_EQ(1.0400004, state.rawBlue);
}

TEST_F(ColouringTest, MethodFiveLiftsZeroResultsSoThePixelIsNeverBlack) {
    rec.blendMethod = 5;
    // Four zeros would normally paint black. Method 5 raises the two render values to 1e-20 first,
    // so the black rule no longer applies, and what they add to the starts is lost in rounding.
    rec.renderX = rec.renderY = rec.fdimX = rec.fdimY = 0.0;
    ASSERT_TRUE(ColourStep(rec, state, picture, 0, 0));
    EXPECT_EQ(1e-20, rec.renderX);
    EXPECT_EQ(1e-20, rec.renderY);
    // Channels are the starts: 68, 100, 161.
    EXPECT_EQ(pixelColour(68, 100, 161), pixel());
}

// The negative y is replaced by its absolute value in the record, while x stays. The ramps cover 0
// to 255, 256 to 511 and 512 to 767, so x = 600 fills the first two and gives 600 - 512 = 88 in
// the third. The 100 from y goes to blue: 88 + 100 = 188.
TEST_F(ColouringTest, MethodNineRampsAndCrossMixing) {
    rec.blendMethod = 9;
    rec.renderX = 600;
    rec.renderY = -100;
    ASSERT_TRUE(BlendMethods(rec, state));
    EXPECT_EQ(600.0, rec.renderX);
    EXPECT_EQ(100.0, rec.renderY);
    // Ramps (255, 255, 88) and (100, 0, 0): r = 255, g = 255, b = 188 before mixing.
    EXPECT_DOUBLE_EQ(255 + 0.3 * 255 + 0.3 * 188, state.rawRed);
    // Mixing runs in sequence, each channel using those already mixed: red is 387.9, green is 255
    // + 0.3 * 188 + 0.3 * 387.9 = 427.77, and blue is 188 + 0.3 * 387.9 + 0.3 * 427.77 = 432.701.
    EXPECT_DOUBLE_EQ(427.77, state.rawGreen);
    EXPECT_DOUBLE_EQ(432.701, state.rawBlue);

    // With y = 0 the y ramps are (0, 0, 0), so r, g, b before mixing are the x ramps.
    const double xs[] = {0, 255, 256, 511, 512, 767.4, 768, 10000};
    // The values sit on both sides of each ramp boundary. 767.4 rounds to 767 and gives 255 in the
    // third ramp, and 768 and 10000 stay capped there.
    for (double x : xs) {
        rec.renderX = x;
        rec.renderY = 0;
        ASSERT_TRUE(BlendMethods(rec, state));
        const double v = std::round(x);
        const double p1 = v < 256 ? v : 255;
        const double q1 = v < 256 ? 0 : (v < 512 ? v - 256 : 255);
        const double s1 = v < 512 ? 0 : (v < 768 ? v - 512 : 255);
        const double r = p1 + 0.3 * q1 + 0.3 * s1;
        const double g = q1 + 0.3 * s1 + 0.3 * r;
        const double b = s1 + 0.3 * r + 0.3 * g;
        EXPECT_NEAR(r, state.rawRed, 1e-12) << x;
        EXPECT_NEAR(g, state.rawGreen, 1e-12) << x;
        EXPECT_NEAR(b, state.rawBlue, 1e-12) << x;
    }
}

// With both factors at 1 the values stay at 0.5 and -0.5, and as ties they round to the even 0.
// The render results then count as zero, and with both fdim values zero the pixel is black,
// although the default starts are not.
TEST_F(ColouringTest, MethodNineBlackWhenWeightedValuesAreAtMostAHalf) {
    rec.blendMethod = 9;
    rec.dFactor3 = 1.0;
    rec.dFactor5 = 1.0;
    rec.renderX = 0.5;
    rec.renderY = -0.5;
    rec.fdimX = rec.fdimY = 0.0;
    ASSERT_TRUE(ColourStep(rec, state, picture, 1, 1));
    EXPECT_EQ(0u, pixel(1, 1));
}

TEST_F(ColouringTest, ChannelSumsRoundHalvesToEvenAndFold) {
    rec.RedStep = rec.GrnStep = rec.BluStep = 1.0;
    rec.RedStart = rec.GrnStart = rec.BluStart = 0.0;
    // Not zero, so that the all-zero rule does not turn the pixel black and hide the channels
    // under test.
    rec.renderX = 1.0;
    struct Case {
        double value;
        int32_t channel;
    } cases[] = {{255.5, 255}, {256.5, 255}, {511.4, 0}, {-0.6, 0}, {254.5, 254}, {100.2, 100}};
    // With step 1 and start 0 a channel is just its blend value, rounded and then folded. 256.5
    // rounds to 256 and folds to 255, 511.4 rounds to 511 and folds to 0, and -0.6 rounds to -1
    // and folds to 0.
    for (const Case& c : cases) {
        rec.blendRed = rec.blendGreen = rec.blendBlue = c.value;
        ASSERT_TRUE(ApplyColor(rec, state, picture, 2, 2));
        EXPECT_EQ(c.channel, state.channelRed) << c.value;
        EXPECT_EQ(pixelColour(c.channel, c.channel, c.channel), pixel(2, 2)) << c.value;
    }
}

TEST_F(ColouringTest, AllFourResultsZeroPaintBlackWhateverTheStarts) {
    rec.blendMethod = 2;
    rec.renderX = rec.renderY = 0.0;
    // Negative zero has to count as zero too, so the black rule must compare values and not bits.
    rec.fdimX = -0.0;
    rec.fdimY = 0.0;
    ASSERT_TRUE(ColourStep(rec, state, picture, 3, 0));
    EXPECT_EQ(0u, pixel(3, 0));
    EXPECT_EQ(triangleFold(68), state.channelRed);  // the channels are still computed
}

// Three different channel values make each order recognisable. Order 3, for example, puts green in
// the red place, blue in the green place and red in the blue place: (20, 30, 10).
TEST_F(ColouringTest, EachChannelOrder) {
    rec.renderX = 1.0;
    rec.blendRed = 10;
    rec.blendGreen = 20;
    rec.blendBlue = 30;
    rec.RedStep = rec.GrnStep = rec.BluStep = 1.0;
    rec.RedStart = rec.GrnStart = rec.BluStart = 0.0;
    const uint32_t expected[6] = {pixelColour(10, 20, 30), pixelColour(10, 30, 20), pixelColour(20, 30, 10),
                                  pixelColour(20, 10, 30), pixelColour(30, 10, 20), pixelColour(30, 20, 10)};
    for (int order = 1; order <= 6; ++order) {
        rec.rgbOrder = order;
        ASSERT_TRUE(ApplyColor(rec, state, picture, 0, 1));
        EXPECT_EQ(expected[order - 1], pixel(0, 1)) << order;
    }
    rec.rgbOrder = 1;
    ASSERT_TRUE(ApplyColor(rec, state, picture, 0, 1));
    // Read through Qt's own accessors, because pixelColour and picturePixel could agree with each
    // other on a wrong byte layout.
    const QRgb c = picture.pixel(0, 1);
    EXPECT_EQ(10, qRed(c));
    EXPECT_EQ(20, qGreen(c));
    EXPECT_EQ(30, qBlue(c));
}

// A wrong method or order number is not a fault: the step still returns true, and only the first
// of the five steps reports each message.
TEST_F(ColouringTest, WrongNumbersAreReportedOncePerPicture) {
    rec.renderX = 1.0;
    rec.blendMethod = 10;
    state.rawRed = 5;
    state.rawGreen = 6;
    state.rawBlue = 7;
    rec.rgbOrder = 0;
    const uint32_t before = pixel(1, 0);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(ColourStep(rec, state, picture, 1, 0));
        // Every step is to start from the same value, whatever the previous one left in the
        // record.
        rec.renderX = 1.0;
    }
    EXPECT_EQ(5.0, state.rawRed);  // the raw channels keep their values
    EXPECT_EQ(7.0, state.rawBlue);
    EXPECT_EQ(before, pixel(1, 0));  // no pixel set under a wrong order
    EXPECT_EQ(1, ScriptedPlatform::count("Wrong blendingmethod number"));
    EXPECT_EQ(1, ScriptedPlatform::count("Wrong coloringorder number"));
    // Starting a picture clears the memory of reported messages, so the next step reports the
    // wrong method a second time.
    state.startPicture();
    ASSERT_TRUE(ColourStep(rec, state, picture, 1, 0));
    EXPECT_EQ(2, ScriptedPlatform::count("Wrong blendingmethod number"));
}

// 1e200 times 1e200 is 1e400, far past the largest double of about 1.8e308. The step must return
// false, name the fault and leave the pixel unpainted.
TEST_F(ColouringTest, OverflowOfAStoredValueIsAFault) {
    rec.renderX = 1e200;
    rec.dFactor3 = 1.0;
    rec.dFactor5 = 1e200;
    const uint32_t before = pixel();
    EXPECT_FALSE(ColourStep(rec, state, picture, 0, 0));
    EXPECT_EQ(ColourFault::Overflow, state.fault);
    EXPECT_EQ(before, pixel());
    EXPECT_EQ(QStringLiteral("Floating point overflow."), faultText(state.fault));
}

// 3e9 is an ordinary double but does not fit an int32, so the fault is Invalid and not Overflow.
TEST_F(ColouringTest, ChannelOutOfIntegerRangeIsAFault) {
    rec.renderX = 1.0;
    rec.blendRed = 3e9;
    rec.RedStep = 1.0;
    EXPECT_FALSE(ApplyColor(rec, state, picture, 0, 0));
    EXPECT_EQ(ColourFault::Invalid, state.fault);
    EXPECT_EQ(QStringLiteral("Invalid floating point operation."), faultText(state.fault));

    // A new state, because the other one already holds the Invalid fault and would prove nothing.
    // The NaN is in green alone, so checking red is not enough.
    ColourState fresh;
    rec.blendRed = 1.0;
    rec.blendGreen = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(ApplyColor(rec, fresh, picture, 0, 0));
    EXPECT_EQ(ColourFault::Invalid, fresh.fault);
}

TEST_F(ColouringTest, PixelsOutsideThePictureAreIgnored) {
    rec.renderX = 1.0;
    rec.blendRed = rec.blendGreen = rec.blendBlue = 1.0;
    const QImage before = picture.copy();
    // Inside, the colour differs from what the picture holds, so a stray write shows.
    QImage inside = picture.copy();
    ASSERT_TRUE(ApplyColor(rec, state, inside, 1, 1));
    ASSERT_NE(before.pixel(1, 1), inside.pixel(1, 1));

    // One past the last column of a row is the first pixel of the next row in
    // memory, one before the first column the last pixel of the row above.
    const QPoint outside[] = {{4, 0}, {-1, 2}, {0, 400}};
    // Ignored means that the call still returns true. With 4 pixels a row, (4, 0) would land on
    // (0, 1) and (-1, 2) on (3, 1), so a check of the memory range alone would let both through.
    for (const QPoint& p : outside) {
        EXPECT_TRUE(ApplyColor(rec, state, picture, p.x(), p.y())) << p.x() << "," << p.y();
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                ASSERT_EQ(before.pixel(x, y), picture.pixel(x, y))
                    << "pixel " << x << "," << y << " after setting " << p.x() << "," << p.y();
    }
}

}  // namespace
