// The tables of formula01 and formula02: counts, description texts, the shared
// second text and the routines of each record.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "expect.h"

namespace {

using f0102::libraryPath;

// Expected description of each record of library 1, where the array index is the record number.
// The number that opens a text is index plus 21 and is part of the string, so a moved or dropped
// line shows up as a mismatch.
const char* const kTexts01[20] = {
    "21 init z = -1/(3*z);, z=z-(z*z2*c+z2+z+c)/(3*z2*c+2*z+1);",
    "22 init z = -.5;, z=z-(z2*z2*c+z2*z*c+z+c)/(4*z2*z*c+3*z2*c+1);",
    "23 init z = -.5/z;, z=z-(z2*z2*c+z2*z+z+c)/(4*z2*z*c+3*z2+1);",
    "24 init z = -z/3;, z=z-(z2*z+z2*c+c)/(3*z2+2*z*c);",
    "25 init z = -z/2;, z=z-(z2*z2+z2*z*c+c)/(4*z2*z+3*z*z*c);",
    "26 init z = -(3*z)/5;, z=z-(z4*z+z4*c+c)/(5*z4+4*z2*z*c);",
    "27 init z = -(5*z)/7;, z=z-(z5*z2+z5*z*c+c)/(7*z5*z+6*z5*c);",
    "28 init z = -(7*z)/9;, z=z-(z5*z4+z8*c+c)/(9*z8+8*z5*z2*c);",
    "29 init z = -(11*z)/13;, z=z-(z8*z4*z+z8*z4*c+c)/(13*z8*z4+12*z8*z2*z*c);",
    "30 init z = -(z*7)/9;, z=z-(z4*z4*z+z4*z4*c+c)/(9*z4*z4+8*z4*z3*c);",
    "31 init z = -(3*z)/5;, z=z-(z2*z2*z+z2*z2*c+z+c)/(5*z2*z2+4*z2*z*c+1);",
    "32 init z = -(2*z)/3;, z=z-(z4*z2+z4*z*c+z+c)/(6*z4*z + 5*z4*c+1);",
    "33 init z = -(5*z)/7;, z=z-(z4*z2*z+z4*z2*c+z+c)/(7*z4*z2+6*z4*z*c+1);",
    "34 init z = -(7*z)/9;, z=z-(z4*z4*z+z4*z4*c+z+c)/(9*z4*z4+8*z4*z2*z*c+1);",
    "35 init z = -11*z/13;, z=z-(z12*z+z12*c-z)/(13*z12+12*z4*z4*z2*z*c-1);",
    "36 z=z-(z3*z*c-z+c)/(4*z3*c);",
    "37 z=z-(z*z2-z+c)/(3*z2);",
    "38 z=z-(z*z2*c-z*c-1)/(3*z2*c);",
    "39 z=z-(z*z2*c-z*z*c-1)/(3*z2*c);",
    "40 z=z-(z*z2*c-1)/(3*z2*c); z=z*z*c+c;",
};

// Same layout for library 2, with the opening number equal to index plus 41. Several of these
// texts end in one or two spaces. The comparison covers the whole string, so an editor that trims
// trailing blanks inside the quotes would break the test.
const char* const kTexts02[20] = {
    "41 z=z-(z*z2*c-z-1)/(3*z2*c-z);",
    "42 z=z-(z*z2*c-z*c-1)/(3*z2*c-z);",
    "43 z=z-(z*z2*c-z2-1)/(3*z2*c-3*z2-3*z);",
    "44 z=z-(z*z2*c-z2*c-1)/(3*z2*c-z*c-z);",
    "45 z=(z-(z*z2-z)/(3*z2-1)); z=z*z*c;",
    "46 z=cos(z*c)*c;",
    "47 Tiradel 14, z=((sin(z*z)/2)^2)+c; ",
    "48 z=log(sin(z*z))+c ",
    "49 z=z*z*sin(__real__ z)+c*z*cos(__imag__ z)+c;  ",
    "50 init c=cos_c(); iterate z=sin(z)*c; ",
    "51 z=c*sin(z*z*z*z); ",
    "52 6th order NMSet, init z=-(3*z)/4; iterate z=z-(z4*z4+z4*z2*z1*c-z)/(8*z4*z2*z1+7*z4*z2*c - 1); ",
    "53 6th order NMSet, init z=-(2*z)/3, iterate z=z-(z4*z2+z4*z*c-1)/(6*z4*z+5*z2*z2*c); ",
    "54 15th order NMSet, init z = -(13*z)/15; iterate z=z-(z12*z2*z+z12*z2*c-z)/(15*z12*z2+14*z12*z*c-1);",
    "55 Newtons apple, init z = 1/(4*z); iterate z=z-(4*z2*z*c-3*z2-2*z)/(12*z2*c-6*z-2);",
    "56 25th order NMSet, init z = -(23*z)/25; iterate z=z-(z24*z+z24*c-z)/(25*z24+24*z12*z8*z2*z*c-1);",
    "57 38th order NMSet, init z = -(18*z)/19; iterate z=z-(z36*z2+z36*z*c-z)/(38*z36*z+37*z36*c-1); ",
    "58 50th order NMSet, init z = -(24*z)/25; iterate z=z-(z48*z2+z48*z*c-z)/(50*z48*z+49*z48*c-1);",
    "59 6th order NMSet, init z = -1/(2*z); iterate z=z-(6*z4*z*c+5*z4-1)/(30*z4*c+20*z2*z);",
    "60 19th order NMSet, init z = -4896/(5814*z); iterate z=z-(19*z16*z2*c+18*z16*z-z)/(342*z16*z*c + 306*z16-1);",
};

// The parameter is the library number, 1 or 2. It picks both the file to load and the text table
// to compare with.
class F0102Table : public ::testing::TestWithParam<int> {};

TEST_P(F0102Table, TwentyRecordsWithTheirTextsAndRoutines) {
    const int library = GetParam();
    const char* const* texts = library == 1 ? kTexts01 : kTexts02;
    PluginLibrary lib(libraryPath(library));
    ASSERT_TRUE(lib.loaded()) << lib.error();
    ASSERT_NE(nullptr, lib.info());
    ASSERT_EQ(20, lib.total());

    // Start and step routines go into one set. The size reaches 40 only if no routine is shared
    // between two records and none serves as both start and step, since a set drops repeated
    // pointers.
    std::set<PluginRoutine> routines;
    for (int i = 0; i < 20; ++i) {
        const PluginEntry& e = lib.entry(i);
        SCOPED_TRACE("record " + std::to_string(i));
        EXPECT_STREQ(texts[i], e.description);
        EXPECT_STREQ(" ", e.note);
        // One empty image routine and one second text for the whole library.
        EXPECT_EQ(lib.entry(0).ImageInit, e.ImageInit);
        // This compares addresses, not characters, so all records must point at one and the same
        // string. The text comparison above would accept separate copies.
        EXPECT_EQ(lib.entry(0).note, e.note);
        // Both pointers are asserted before they are inserted, because a null would otherwise
        // count as one more distinct routine.
        ASSERT_NE(nullptr, e.PixelInit);
        ASSERT_NE(nullptr, e.Iterate);
        routines.insert(e.PixelInit);
        routines.insert(e.Iterate);
    }
    // Every record has a start and a step routine of its own.
    EXPECT_EQ(40u, routines.size());
    // The shared image routine must not double as the start or step of any record.
    EXPECT_EQ(0u, routines.count(lib.entry(0).ImageInit));
}

INSTANTIATE_TEST_SUITE_P(Libraries, F0102Table, ::testing::Values(1, 2),
                         [](const auto& info) { return "formula0" + std::to_string(info.param); });

// Lengths are pinned as strlen counts them, without the terminator: 101 characters for record 13
// and 109 for record 19. The other eighteen texts stay within 100.
TEST(F0102Texts, TheTwoLongTextsOfFormula02) {
    PluginLibrary lib(libraryPath(2));
    ASSERT_TRUE(lib.loaded()) << lib.error();
    EXPECT_EQ(101u, std::strlen(lib.entry(13).description));
    EXPECT_EQ(109u, std::strlen(lib.entry(19).description));
    for (int i = 0; i < 20; ++i) {
        if (i == 13 || i == 19) continue;
        EXPECT_LE(std::strlen(lib.entry(i).description), 100u) << "record " << i;
    }
}

// The image routine is called with a filled state, and the state is then compared byte by byte, so
// a write to any field is caught.
TEST(F0102Texts, TheImageRoutineLeavesTheStateAlone) {
    for (int library = 1; library <= 2; ++library) {
        PluginLibrary lib(libraryPath(library));
        ASSERT_TRUE(lib.loaded()) << lib.error();
        IterState s = f0102::makeState(f0102::kZ0, f0102::kC0, 0);
        IterState before;
        // Copying raw bytes carries padding along with the fields. A plain assignment need not do
        // so, and the memcmp below could then differ although no field had changed.
        std::memcpy(&before, &s, sizeof s);
        lib.entry(0).ImageInit(&s);
        EXPECT_EQ(0, std::memcmp(&before, &s, sizeof s));
    }
}

}  // namespace
