// Start values and steps of the records, called directly on a state of the
// tests' own: known values of the maps, every record once, the Julia starts, the
// divisor guards, the replaced c, the helpers' clamps and the working
// variables that the records of one library share.
#include <dlfcn.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "numbered_fixture.h"

namespace {

using namespace numbered;

// The expected numbers in both tables below were worked out at this pair, so changing either
// constant invalidates them. All four parts are nonzero and distinct, which makes a dropped or
// exchanged part visible. Handy for checking rows: z*z = -0.4 - 0.42i and z^4 = -0.0164 + 0.336i.
constexpr Z2 kZ{0.3, -0.7};
constexpr Z2 kC{-0.4, 0.25};

// Holds steps + 1 values of z, so zs[i + 1] is the result of step i and zs[0] is the start.
struct Orbit {
    IterState state;
    std::vector<Z2> zs;  // z after PixelInit, then after each step
    Z2 c;                // the state's c at the end
};

// Calls the record's two routines directly, with no engine in between. PixelInit has to come
// first, because it sets the library's working variables that the steps read. Those variables stay
// behind after the return, and ReplacedC relies on that when it runs two orbits on one library.
Orbit run(const PluginLibrary& lib, int record, Z2 zv, Z2 cv, int julia, int steps) {
    Orbit r{stateAt(zv, cv, julia), {}, {}};
    lib.entry(record).PixelInit(&r.state);
    r.zs.push_back(zOf(r.state));
    for (int i = 0; i < steps; ++i) {
        // The caller supplies the step number, 0 for the first step.
        r.state.iter = i;
        lib.entry(record).Iterate(&r.state);
        r.zs.push_back(zOf(r.state));
    }
    // Kept so that a test can tell the state's own c from the working c, which some records
    // replace between steps.
    r.c = {r.state.cx, r.state.cy};
    return r;
}

// ---------------------------------------------------------------------------
// Known values of the maps (z = 0.3 - 0.7i, c = -0.4 + 0.25i
// unless a case says otherwise), to six significant digits.

struct KnownCase {
    // Also becomes the test's name, so it must be unique within the table and made of letters and
    // digits only.
    const char* name;
    const char* file;
    // Index within the library, from 0: formula 61 + record in formula06, 81 + record in
    // formula04, 101 + record in formula11.
    int record;
    int julia;
    // Start point of the row; c is not stored here, since the test passes kC for every row.
    Z2 z;
    // When false, start is left empty and the test demands that z come back bit for bit.
    bool hasStart;  // otherwise the start leaves z as it was
    Z2 start;
    // At most 2, the size of step. With 1, the second element stays zero and is not compared.
    int steps;
    Z2 step[2];
};

// F61 shows how to check a row by hand: from 0 the step gives c with its parts exchanged, 0.25 -
// 0.4i. The square of that is -0.0975 - 0.2i, adding c gives -0.4975 + 0.05i, and exchanging the
// parts yields the second value, 0.05 - 0.4975i. F98Guard divides z^4 = -0.4375 - 1.5i by 1e-24.
// F108Guard divides z*c = 0.275 - 0.45i by -1e-24 + 1e-24i, which gives -3.625e23 + 8.75e22i.
const KnownCase kKnownCases[] = {
    {"F61", "formula06.fll", 0, 0, kZ, true, {0, 0}, 2, {{0.25, -0.4}, {0.05, -0.4975}}},
    {"F61Julia", "formula06.fll", 0, 1, kZ, false, {}, 1, {{-0.17, -0.8}}},
    {"F64", "formula06.fll", 3, 0, kZ, false, {}, 1, {{0.156399, 0.137855}}},
    {"F73", "formula06.fll", 12, 0, kZ, false, {}, 1, {{-0.0222771, 0.16285}}},
    {"F79", "formula06.fll", 18, 0, kZ, true, {-0.272414, -0.168966}, 1, {{-0.257292, -0.906761}}},
    {"F81", "formula04.fll", 0, 0, kZ, false, {}, 2, {{-0.1164, -0.114}, {-0.100704, -0.449971}}},
    {"F83", "formula04.fll", 2, 0, kZ, false, {}, 1, {{-0.814, 0.404}}},
    {"F85", "formula04.fll", 4, 0, kZ, false, {}, 2, {{-0.4164, 0.586}, {0.0907381, -0.534066}}},
    {"F86", "formula04.fll", 5, 0, kZ, true, {0.517241, 1.2069}, 1, {{0.100865, -0.361409}}},
    {"F86Julia", "formula04.fll", 5, 1, kZ, true, {0.517241, 1.2069}, 1, {{0.100865, -0.361409}}},
    {"F90", "formula04.fll", 9, 0, kZ, false, {}, 1, {{1.9, 1.55}}},
    {"F90ZeroSum", "formula04.fll", 9, 0, {0.4, -0.25}, false, {}, 1, {{-2.0, -2.0}}},
    {"F91", "formula04.fll", 10, 0, kZ, true, {0.4, -0.25}, 1, {{-0.356, 0.6675}}},
    {"F91Julia", "formula04.fll", 10, 1, kZ, false, {}, 1, {{-0.45975, 0.9975}}},
    {"F92", "formula04.fll", 11, 0, kZ, true, {0.4, -0.25}, 1, {{0.844, -0.0825}}},
    {"F95", "formula04.fll", 14, 0, kZ, false, {}, 1, {{-0.241881, 0.770337}}},
    {"F97", "formula04.fll", 16, 0, kZ, false, {}, 1, {{-1.032, -0.025}}},
    {"F98", "formula04.fll", 17, 0, kZ, false, {}, 1, {{-0.51767, 0.445101}}},
    {"F98Guard", "formula04.fll", 17, 0, {-1.0, 0.5}, false, {}, 1, {{-4.375e23, -1.5e24}}},
    {"F99", "formula04.fll", 18, 0, kZ, false, {}, 1, {{2.41857, -0.360707}}},
    {"F100", "formula04.fll", 19, 0, kZ, false, {}, 1, {{-0.535356, -0.583728}}},
    {"F102", "formula11.fll", 1, 0, kZ, true, {0, 0}, 1, {{0.343672, -0.0504771}}},
    {"F103", "formula11.fll", 2, 0, kZ, true, {0, 0}, 1, {{0.603109, -0.0763244}}},
    {"F104", "formula11.fll", 3, 0, kZ, true, {1, 0}, 1, {{0.074375, 0.075}}},
    {"F105", "formula11.fll", 4, 0, kZ, true, {-0.1, 0.233333}, 1, {{-0.0455918, 0.0179699}}},
    {"F105Julia", "formula11.fll", 4, 1, kZ, true, {-0.1, 0.233333}, 1, {{-0.0455918, 0.0179699}}},
    {"F107", "formula11.fll", 6, 0, kZ, false, {}, 2, {{0.770928, -0.974703}, {1.04486, -0.82782}}},
    {"F108", "formula11.fll", 7, 0, kZ, false, {}, 1, {{-0.481193, 0.479358}}},
    {"F108Guard", "formula11.fll", 7, 0, {-1.0, 0.5}, false, {}, 1, {{-3.625e23, 8.75e22}}},
    {"F115", "formula11.fll", 14, 0, kZ, true, {-0.4, 0.25}, 2, {{-0.3025, 0.05}, {-0.413494, 0.14475}}},
};

// GoogleTest finds this overload by argument type and uses it to describe the parameter; without
// it the struct would be dumped as raw bytes. The other PrintTo functions serve the same purpose.
void PrintTo(const KnownCase& k, std::ostream* os) { *os << k.name; }

class KnownValues : public ::testing::TestWithParam<KnownCase> {};

// Each case loads the library for itself, so that working variables set by an earlier case do not
// carry over as long as nothing else holds the library.
TEST_P(KnownValues, StartAndStepsAgree) {
    const KnownCase& k = GetParam();
    PluginLibrary lib(binPath(k.file));
    ASSERT_TRUE(lib.loaded()) << lib.error();
    const Orbit r = run(lib, k.record, k.z, kC, k.julia, k.steps);
    // The tolerance is relative to the magnitude of the whole number, not of each part. For a
    // start of exactly 0, near falls back to an absolute tolerance of 6e-6.
    if (k.hasStart) {
        EXPECT_TRUE(near(r.zs[0], k.start, kSixDigits)) << "start";
    } else {
        // Exact equality is right here: a start that does not compute z has no rounding to excuse.
        EXPECT_EQ(k.z.re, r.zs[0].re);
        EXPECT_EQ(k.z.im, r.zs[0].im);
    }
    for (int i = 0; i < k.steps; ++i) EXPECT_TRUE(near(r.zs[i + 1], k.step[i], kSixDigits)) << "step " << i + 1;
    // Also compared exactly. A record that needs another c must change its working copy, never the
    // state.
    EXPECT_EQ(kC.re, r.c.re) << "no routine writes the state's c";
    EXPECT_EQ(kC.im, r.c.im);
}

INSTANTIATE_TEST_SUITE_P(Maps, KnownValues, ::testing::ValuesIn(kKnownCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Every record once, Mandelbrot start and first step, against an independent
// evaluation of the formulas in ordinary complex arithmetic (ten digits).

struct EveryCase {
    const char* file;
    int record;
    // Expected at the head of the record's description, and also used to name the test.
    int formula;
    bool hasStart;
    // Compared for every row, so a record whose start leaves z alone carries the reference point
    // 0.3 - 0.7i here.
    Z2 start;
    Z2 step;
};

// Some starts can be recognised: 86 begins at 1/z = (0.3 + 0.7i) / 0.58, 91 at -c, 105 at -z/3 and
// 115 at c. Formulas 101, 118, 119 and 120 share one first step, z*z + c = -0.8 - 0.17i, so this
// table alone does not tell them apart.
const EveryCase kEveryCases[] = {
    {"formula06.fll", 0, 61, true, {0, 0}, {0.25, -0.4}},
    {"formula06.fll", 1, 62, false, {0.3, -0.7}, {-0.443581947, 0.1473043707}},
    {"formula06.fll", 2, 63, false, {0.3, -0.7}, {0.009416430122, -0.221046001}},
    {"formula06.fll", 3, 64, false, {0.3, -0.7}, {0.1563988976, 0.1378549556}},
    {"formula06.fll", 4, 65, false, {0.3, -0.7}, {0.2203504175, 0.1519215065}},
    {"formula06.fll", 5, 66, false, {0.3, -0.7}, {-0.2239960374, -0.1787140681}},
    {"formula06.fll", 6, 67, false, {0.3, -0.7}, {-0.1769742983, -0.01773290186}},
    {"formula06.fll", 7, 68, false, {0.3, -0.7}, {0.1747165543, 0.1714061299}},
    {"formula06.fll", 8, 69, false, {0.3, -0.7}, {0.2727383367, -0.003022312373}},
    {"formula06.fll", 9, 70, false, {0.3, -0.7}, {0.2605120739, 0.2946492276}},
    {"formula06.fll", 10, 71, false, {0.3, -0.7}, {0.3095124689, 0.2948466205}},
    {"formula06.fll", 11, 72, false, {0.3, -0.7}, {0.3974146407, 0.1308662857}},
    {"formula06.fll", 12, 73, false, {0.3, -0.7}, {-0.0222770552, 0.1628495862}},
    {"formula06.fll", 13, 74, false, {0.3, -0.7}, {-0.1958101203, -0.4326104899}},
    {"formula06.fll", 14, 75, false, {0.3, -0.7}, {-0.1540406995, -0.1095948721}},
    {"formula06.fll", 15, 76, false, {0.3, -0.7}, {-0.2469347813, -0.1623464435}},
    {"formula06.fll", 16, 77, false, {0.3, -0.7}, {-0.2070924574, -0.05341240876}},
    {"formula06.fll", 17, 78, false, {0.3, -0.7}, {-0.324891649, -0.06712753874}},
    {"formula06.fll", 18, 79, true, {-0.2724137931, -0.1689655172}, {-0.2572918939, -0.9067607528}},
    {"formula06.fll", 19, 80, false, {0.3, -0.7}, {-1.05, -0.17}},
    {"formula04.fll", 0, 81, false, {0.3, -0.7}, {-0.1164, -0.114}},
    {"formula04.fll", 1, 82, false, {0.3, -0.7}, {0.2586, 2.111}},
    {"formula04.fll", 2, 83, false, {0.3, -0.7}, {-0.814, 0.404}},
    {"formula04.fll", 3, 84, false, {0.3, -0.7}, {-0.4164, 0.586}},
    {"formula04.fll", 4, 85, false, {0.3, -0.7}, {-0.4164, 0.586}},
    {"formula04.fll", 5, 86, true, {0.5172413793, 1.206896552}, {0.1008651096, -0.3614092495}},
    {"formula04.fll", 6, 87, false, {0.3, -0.7}, {0.003855289636, 0.0007676101699}},
    {"formula04.fll", 7, 88, false, {0.3, -0.7}, {0.09900219504, 0.1484594964}},
    {"formula04.fll", 8, 89, false, {0.3, -0.7}, {-0.3550155166, 0.9853197212}},
    {"formula04.fll", 9, 90, false, {0.3, -0.7}, {1.9, 1.55}},
    {"formula04.fll", 10, 91, true, {0.4, -0.25}, {-0.356, 0.6675}},
    {"formula04.fll", 11, 92, true, {0.4, -0.25}, {0.844, -0.0825}},
    {"formula04.fll", 12, 93, false, {0.3, -0.7}, {-0.7164, 1.286}},
    {"formula04.fll", 13, 94, false, {0.3, -0.7}, {-0.0171, 0.8751}},
    {"formula04.fll", 14, 95, false, {0.3, -0.7}, {-0.241881334, 0.770337295}},
    {"formula04.fll", 15, 96, false, {0.3, -0.7}, {-0.2664, 0.236}},
    {"formula04.fll", 16, 97, false, {0.3, -0.7}, {-1.032, -0.025}},
    {"formula04.fll", 17, 98, false, {0.3, -0.7}, {-0.5176697248, 0.4451009174}},
    {"formula04.fll", 18, 99, false, {0.3, -0.7}, {2.41856781, -0.3607069479}},
    {"formula04.fll", 19, 100, false, {0.3, -0.7}, {-0.5353556835, -0.5837282893}},
    {"formula11.fll", 0, 101, false, {0.3, -0.7}, {-0.8, -0.17}},
    {"formula11.fll", 1, 102, true, {0, 0}, {0.3436722299, -0.05047710823}},
    {"formula11.fll", 2, 103, true, {0, 0}, {0.6031088732, -0.07632442195}},
    {"formula11.fll", 3, 104, true, {1, 0}, {0.074375, 0.075}},
    {"formula11.fll", 4, 105, true, {-0.1, 0.2333333333}, {-0.04559183807, 0.01796989532}},
    {"formula11.fll", 5, 106, true, {-0.18, 0.42}, {0.05919238913, 0.09826821221}},
    {"formula11.fll", 6, 107, false, {0.3, -0.7}, {0.7709278039, -0.9747026904}},
    {"formula11.fll", 7, 108, false, {0.3, -0.7}, {-0.4811926606, 0.4793577982}},
    {"formula11.fll", 8, 109, false, {0.3, -0.7}, {-0.221802738, 0.4121325358}},
    {"formula11.fll", 9, 110, false, {0.3, -0.7}, {-0.3781449664, -0.06055480984}},
    {"formula11.fll", 10, 111, false, {0.3, -0.7}, {-0.3330905275, -0.3141105487}},
    {"formula11.fll", 11, 112, false, {0.3, -0.7}, {-0.5356877035, 0.2101064628}},
    {"formula11.fll", 12, 113, false, {0.3, -0.7}, {0.03280455103, 0.3826130272}},
    {"formula11.fll", 13, 114, false, {0.3, -0.7}, {-0.1955708554, 0.6059484084}},
    {"formula11.fll", 14, 115, true, {-0.4, 0.25}, {-0.3025, 0.05}},
    {"formula11.fll", 15, 116, false, {0.3, -0.7}, {0.1587448465, 0.2958021212}},
    {"formula11.fll", 16, 117, false, {0.3, -0.7}, {0.01253862463, -0.1489911347}},
    {"formula11.fll", 17, 118, false, {0.3, -0.7}, {-0.8, -0.17}},
    {"formula11.fll", 18, 119, false, {0.3, -0.7}, {-0.8, -0.17}},
    {"formula11.fll", 19, 120, false, {0.3, -0.7}, {-0.8, -0.17}},
};

void PrintTo(const EveryCase& k, std::ostream* os) { *os << k.file << " record " << k.record; }

class EveryRecord : public ::testing::TestWithParam<EveryCase> {};

TEST_P(EveryRecord, FirstStepFromTheReferencePoint) {
    const EveryCase& k = GetParam();
    PluginLibrary lib(binPath(k.file));
    ASSERT_TRUE(lib.loaded()) << lib.error();
    // atoi reads the leading digits and stops at the first other character; a description without
    // a leading number gives 0 and fails. Asserting this first means that a shifted record order
    // is reported as such, and not as a wrong value.
    ASSERT_EQ(k.formula, std::atoi(lib.entry(k.record).description));
    const Orbit r = run(lib, k.record, kZ, kC, 0, 1);
    // 1e-9 leaves room for the ten printed digits: 0.2333333333 in row 105 is about 3e-11 from
    // 7/30, while the tolerance there is about 2.5e-10.
    EXPECT_TRUE(near(r.zs[0], k.start, 1e-9)) << "start";
    EXPECT_TRUE(near(r.zs[1], k.step, 1e-9)) << "step";
}

INSTANTIATE_TEST_SUITE_P(Records, EveryRecord, ::testing::ValuesIn(kEveryCases),
                         [](const auto& info) { return "F" + std::to_string(info.param.formula); });

// ---------------------------------------------------------------------------
// Julia pictures keep the engine's z except where a start applies in both
// modes (86, 105, 106); no routine touches any field but z.

TEST(NumberedStarts, JuliaKeepsZAndOnlyZChanges) {
    struct Lib {
        const char* file;
        // Record indices, not formula numbers: 5 in formula04 is 86; 4 and 5 in formula11 are 105
        // and 106.
        std::set<int> bothModes;
    } libs[] = {{"formula06.fll", {}}, {"formula04.fll", {5}}, {"formula11.fll", {4, 5}}};
    for (const Lib& l : libs) {
        PluginLibrary lib(binPath(l.file));
        ASSERT_TRUE(lib.loaded()) << lib.error();
        for (int rec = 0; rec < 20; ++rec) {
            for (int julia : {0, 1}) {
                // This untouched copy is the reference for the byte comparison at the end of the
                // loop body.
                IterState before = stateAt(kZ, kC, julia);
                IterState s = before;
                lib.entry(rec).PixelInit(&s);
                if (julia && !l.bothModes.count(rec)) {
                    EXPECT_EQ(kZ.re, s.zx) << l.file << " record " << rec;
                    EXPECT_EQ(kZ.im, s.zy) << l.file << " record " << rec;
                }
                // Two steps, because several records replace their working c during the first one;
                // the second shows that the state's c survives that too.
                lib.entry(rec).Iterate(&s);
                lib.entry(rec).Iterate(&s);
                // Puts back the only two fields that may differ, so that the comparison of the
                // whole struct covers every other field without naming it.
                s.zx = before.zx;
                s.zy = before.zy;
                EXPECT_EQ(0, std::memcmp(&before, &s, sizeof s)) << l.file << " record " << rec;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Divisor guards of 98 (1 + z becomes 1e-24 + 0i) and 108 (each part 1e-24 in
// magnitude with the sign of the part, 0 as negative); both test only the real
// part of 1 + z.

struct GuardCase {
    const char* name;
    const char* file;
    int record;
    Z2 z;
    // The value of 1 + z after the guard, or 1 + z itself in the rows where no guard applies.
    Z2 divisor;  // what the step divides by
};

// The double next to -1 on the side of zero. Adding 1 is exact and leaves 2^-53, about 1.1e-16:
// tiny, but not zero.
const double kAlmostMinusOne = -1.0 + 0x1p-53;  // 1 + z keeps 2^-53: no guard

// The NotNeeded rows prove that the guard tests for exactly zero and not for a small value: their
// real part of 2^-53 must be divided by as it is, with the imaginary part kept. The Above and
// Below rows differ in the sign of the imaginary part, which 98 discards and 108 carries into its
// divisor.
const GuardCase kGuardCases[] = {
    {"F98Above", "formula04.fll", 17, {-1.0, 0.5}, {1e-24, 0.0}},
    {"F98Below", "formula04.fll", 17, {-1.0, -0.5}, {1e-24, 0.0}},
    {"F98NotNeeded", "formula04.fll", 17, {kAlmostMinusOne, 0.5}, {0x1p-53, 0.5}},
    {"F108Above", "formula11.fll", 7, {-1.0, 0.5}, {-1e-24, 1e-24}},
    {"F108Below", "formula11.fll", 7, {-1.0, -0.5}, {-1e-24, -1e-24}},
    {"F108ZeroImaginary", "formula11.fll", 7, {-1.0, 0.0}, {-1e-24, -1e-24}},
    {"F108NotNeeded", "formula11.fll", 7, {kAlmostMinusOne, -0.5}, {0x1p-53, -0.5}},
};

void PrintTo(const GuardCase& k, std::ostream* os) { *os << k.name; }

class DivisorGuard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(DivisorGuard, StepDividesByTheGuardedValue) {
    const GuardCase& k = GetParam();
    PluginLibrary lib(binPath(k.file));
    ASSERT_TRUE(lib.loaded()) << lib.error();
    const Orbit r = run(lib, k.record, k.z, kC, 0, 1);
    // Record 17 (formula 98) divides z^4, the other one (108) divides z*c; a row for a third
    // record would need its own numerator. For F108ZeroImaginary, z*c = 0.4 - 0.25i over -1e-24 -
    // 1e-24i gives -7.5e22 + 3.25e23i.
    const Z2 numerator = k.record == 17 ? power(k.z, 4) : mul(k.z, kC);
    const Z2 want = add(quo(numerator, k.divisor), kC);
    // In the guarded rows the quotient is so large that the added c is lost in rounding; the
    // NotNeeded rows are the ones where the size of the result stays ordinary.
    EXPECT_TRUE(near(r.zs[1], want, 1e-12));
    EXPECT_TRUE(std::isfinite(r.zs[1].re) && std::isfinite(r.zs[1].im));
}

INSTANTIATE_TEST_SUITE_P(Guards, DivisorGuard, ::testing::ValuesIn(kGuardCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Formulas 85, 98, 107 and 115 replace the working c during the pixel; the
// next pixel's start takes c from the state again.

struct ReplacedCase {
    const char* name;
    const char* file;
    // Must differ between all rows, even across libraries, since secondStep chooses the formula by
    // this index alone.
    int record;
};

const ReplacedCase kReplacedCases[] = {
    {"F85", "formula04.fll", 4},
    {"F98", "formula04.fll", 17},
    {"F107", "formula11.fll", 6},
    {"F115", "formula11.fll", 14},
};

// The second step from z1 with the c that the first step left (independent of
// the library; the step formulas of the four records).
Z2 secondStep(int record, Z2 z0, Z2 z1) {
    // z0 is the z after the start. In 85 and 98 it takes the place of c from the second step on;
    // for 85 that gives z1^4 + z0 = -0.209262 + 0.165934i + 0.3 - 0.7i = 0.0907381 - 0.534066i, as
    // in the F85 row.
    switch (record) {
        case 4: return add(power(z1, 4), z0);
        case 17: return add(quo(power(z1, 4), add({1.0, 0.0}, z1)), z0);
        case 6: {
            // With e = exp(im), (e + 1/e)/2 is cosh(im) and (e - 1/e)/2 is sinh(im), the two
            // factors of the complex sine.
            const double e = std::exp(z1.im);
            const Z2 s{std::sin(z1.re) * (e + 1.0 / e) / 2.0, std::cos(z1.re) * (e - 1.0 / e) / 2.0};
            // The first step of 107 subtracts c itself (0.370928 + 0.4 = 0.770928); from the
            // second step on, 1/(50*z1) is subtracted instead.
            return sub(s, quo({1.0, 0.0}, mul({50.0, 0.0}, z1)));
        }
        default: return add(mul(z1, z1), add(mul({0.5, 0.0}, kC), z1));  // 115, c := c/2 + z1
    }
}

void PrintTo(const ReplacedCase& k, std::ostream* os) { *os << k.name; }

class ReplacedC : public ::testing::TestWithParam<ReplacedCase> {};

TEST_P(ReplacedC, LastsForThePixelOnly) {
    const ReplacedCase& k = GetParam();
    PluginLibrary lib(binPath(k.file));
    ASSERT_TRUE(lib.loaded()) << lib.error();
    // Two steps are the minimum: the first still uses the state's c and leaves the replacement,
    // the second uses it. The expectation is built from the z1 actually reached, so rounding in
    // the first step does not count against the second.
    const Orbit first = run(lib, k.record, kZ, kC, 0, 2);
    EXPECT_TRUE(near(first.zs[2], secondStep(k.record, first.zs[0], first.zs[1]), 1e-12));
    // This must use the same library object, so that the replaced c is still in the working
    // variables. Had the start not fetched c again, 85 would give z^4 + z0 = 0.2836 - 0.364i here
    // instead of -0.4164 + 0.586i.
    const Orbit again = run(lib, k.record, kZ, kC, 0, 1);  // the next pixel, same point
    // Same inputs and same operations, so the results must be identical to the bit.
    EXPECT_EQ(first.zs[1].re, again.zs[1].re);
    EXPECT_EQ(first.zs[1].im, again.zs[1].im);
}

INSTANTIATE_TEST_SUITE_P(Records, ReplacedC, ::testing::ValuesIn(kReplacedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The helpers clamp (and csin_z lifts) their operand before the records use it.

double coshOf(double y) { return (std::exp(y) + std::exp(-y)) / 2.0; }
// Written with exp, like coshOf, so that a tiny operand gives exactly 0: exp(1e-24) and
// exp(-1e-24) both round to 1. Formula 116's expected divisor below depends on this kind of
// cancellation.
double sinhOf(double y) { return (std::exp(y) - std::exp(-y)) / 2.0; }
// sin(x + iy) = sin(x)cosh(y) + i*cos(x)sinh(y).
Z2 sineOf(Z2 w) { return {std::sin(w.re) * coshOf(w.im), std::cos(w.re) * sinhOf(w.im)}; }

TEST(NumberedHelpers, Formula95TakesTheSineOfTheClampedOnePlusC) {
    PluginLibrary lib(binPath("formula04.fll"));
    ASSERT_TRUE(lib.loaded()) << lib.error();
    const Z2 c{59.0, 0.25};  // 1 + c = 60 + 0.25i is clamped to 50 + 0.25i
    const Orbit r = run(lib, 14, kZ, c, 0, 1);
    // Only the operand of the sine is clamped; the c added at the end is still 59 + 0.25i.
    // Clamping matters to the result, since sin(50) is about -0.262 and sin(60) about -0.305.
    EXPECT_TRUE(near(r.zs[1], add(quo(power(kZ, 4), sineOf({50.0, 0.25})), c), 1e-12));
}

TEST(NumberedHelpers, Formula99StartsFromTheClampedZAndKeepsTheStatesZ) {
    PluginLibrary lib(binPath("formula04.fll"));
    ASSERT_TRUE(lib.loaded()) << lib.error();
    const Z2 z{0.3, 60.0};
    // The imaginary part of 60 lies beyond the clamp at 50, so the clamped and the unclamped z can
    // be told apart in the result.
    const Orbit r = run(lib, 18, z, kC, 0, 1);
    EXPECT_EQ(z.re, r.zs[0].re);
    EXPECT_EQ(z.im, r.zs[0].im);
    const Z2 clamped{0.3, 50.0};
    // The start's working value, z - sin(z), is formed entirely from the clamped z.
    Z2 z2 = sub(clamped, sineOf(clamped));
    // Dividing by 50i in place of 60i would make the quotient about a fifth larger, far outside
    // the tolerance.
    z2 = sub(add(kC, quo(z2, z)), z);  // the step works on the unclamped z
    EXPECT_TRUE(near(r.zs[1], add(mul(z, kC), quo(z2, kC)), 1e-12));
}

TEST(NumberedHelpers, Formula112TakesTheCosineOfTheClampedZ) {
    PluginLibrary lib(binPath("formula11.fll"));
    ASSERT_TRUE(lib.loaded()) << lib.error();
    const Orbit r = run(lib, 11, {0.0, 80.0}, kC, 0, 1);  // cos(0 + 50i) = cosh(50), about 2.59e21
    // The sine of the real part 0 removes the imaginary part of the cosine, which leaves c times a
    // real factor.
    EXPECT_TRUE(near(r.zs[1], mul(kC, {coshOf(50.0), 0.0}), 1e-12));
    // Checks the size of the expected value itself; without the clamp the factor would be
    // cosh(80), about 2.8e34.
    EXPECT_GT(coshOf(50.0), 2.5e21);
}

TEST(NumberedHelpers, Formula116LiftsAZeroZBeforeDividing) {
    PluginLibrary lib(binPath("formula11.fll"));
    ASSERT_TRUE(lib.loaded()) << lib.error();
    const Orbit r = run(lib, 15, {0.0, 0.0}, kC, 0, 1);  // sin(-1e-24 - 1e-24i) is -1e-24 + 0i
    // The quotient is 4e23 - 2.5e23i, and its square 9.75e46 - 2e47i is finite; an unlifted z
    // would have meant dividing by sin(0) = 0.
    const Z2 w = quo(kC, {-1e-24, 0.0});
    EXPECT_TRUE(near(r.zs[1], mul(w, w), 1e-12));
}

// ---------------------------------------------------------------------------
// The working variables are shared by the records of a library and are zero
// when it is loaded: a step run before any start of its own reads what
// another record's start left, or zero after a fresh load.

struct SharedCase {
    const char* name;
    const char* file;
    // May equal reader: 79 and 103 are checked against their own start, 93 and 83 against that of
    // another record.
    int setter;       // record whose start sets the variables
    Z2 setterZ, setterC;
    int reader;       // record whose step reads them
    Z2 readerZ;
    // For 93 this is 0.5^4 = 0.0625 alone, as both z2 and c are zero.
    Z2 fresh;         // the reader's step with every working variable zero
    // For 83 this is z^3 - t^3 + c = 0.125 - 125000 + 59, where t is 1 + 59 clamped to 50.
    Z2 afterSetter;   // the reader's step after the setter's start
};

// 93 reads z2 and c (81 sets both); 83 reads t and c (95 sets t to the clamped
// 1 + c); 79 reads A and b (set from z = 1: a = 2/3, A = 4/3, b = 7/27);
// 103 reads c1 and c2 (c = 2 gives c1 = 0, c2 = 1).
const SharedCase kSharedCases[] = {
    {"Formula93ReadsZ2AndCOf81", "formula04.fll", 0, {0.25, 0.5}, {-0.125, 0.75}, 12, {0.5, 0.0},
     {0.0625, 0.0}, {0.0625 - 0.25 - 0.125, -0.5 + 0.75}},
    {"Formula83ReadsTOf95", "formula04.fll", 14, {0.3, -0.7}, {59.0, 0.0}, 2, {0.5, 0.0},
     {0.125, 0.0}, {0.125 - 50.0 * 50.0 * 50.0 + 59.0, 0.0}},
    {"Formula79ReadsItsCoefficients", "formula06.fll", 18, {1.0, 0.0}, {-0.4, 0.25}, 18, {0.5, 0.0},
     {0.125, 0.0}, {0.125 - 4.0 / 3.0 * 0.5 + 7.0 / 27.0, 0.0}},
    {"Formula103ReadsC1AndC2", "formula11.fll", 2, {0.3, -0.7}, {2.0, 0.0}, 2, {0.5, 0.0},
     {(0.125 / 1.75) * (0.125 / 1.75), 0.0}, {0.25, 0.0}},
};

Z2 readerStep(const PluginLibrary& lib, const SharedCase& k) {
    // The 9 + 9i is deliberately far from every expected value, so a step that did read the
    // state's c would fail. PixelInit is not called, since it would overwrite the very variables
    // under test.
    IterState s = stateAt(k.readerZ, {9.0, 9.0}, 0);  // the state's c is not read by a step
    lib.entry(k.reader).Iterate(&s);
    return zOf(s);
}

bool stillLoaded(const std::string& path) {
    // RTLD_NOLOAD returns a handle only if the library is already in the process, so asking does
    // not load it.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    // A successful dlopen adds a reference even with RTLD_NOLOAD; unless it is given back, this
    // query itself would keep the library loaded.
    if (h) dlclose(h);
    return h != nullptr;
}

void PrintTo(const SharedCase& k, std::ostream* os) { *os << k.name; }

class SharedVariables : public ::testing::TestWithParam<SharedCase> {};

TEST_P(SharedVariables, SharedBetweenRecordsAndZeroAfterAReload) {
    const SharedCase& k = GetParam();
    const std::string path = binPath(k.file);
    // With another holder, the constructor below would get the instance already in memory, whose
    // working variables may no longer be zero.
    ASSERT_FALSE(stillLoaded(path)) << "another holder keeps the library loaded";
    {
        // The inner scope ends the library's life before the next check; held any longer, it could
        // not be unloaded and the reload would find the old variables.
        PluginLibrary lib(path);
        ASSERT_TRUE(lib.loaded()) << lib.error();
        // Must run before any start, since the first PixelInit ends the all-zero condition.
        EXPECT_TRUE(near(readerStep(lib, k), k.fresh, 1e-12)) << "fresh load";
        IterState s = stateAt(k.setterZ, k.setterC, 0);
        lib.entry(k.setter).PixelInit(&s);
        EXPECT_TRUE(near(readerStep(lib, k), k.afterSetter, 1e-12)) << "after the other start";
    }
    // Tells a library that stayed in memory apart from one that reloads with wrong initial values.
    ASSERT_FALSE(stillLoaded(path)) << "the library was not unloaded";
    PluginLibrary again(path);
    ASSERT_TRUE(again.loaded()) << again.error();
    // Uses the same expectation as the first load: what the setter left must be gone.
    EXPECT_TRUE(near(readerStep(again, k), k.fresh, 1e-12)) << "after the reload";
}

INSTANTIATE_TEST_SUITE_P(Libraries, SharedVariables, ::testing::ValuesIn(kSharedCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
