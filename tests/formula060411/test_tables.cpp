// The tables of formula06, formula04 and formula11: record count, description
// texts byte for byte, the shared second text and ImageInit, a routine pair of
// its own for every record.
#include <set>

#include "numbered_fixture.h"

namespace {

using namespace numbered;

// Row i holds the text numbered 61 + i, and the test compares by position, so the order is part of
// the expectation. Spelling and spacing are compared too, so don't tidy an entry here without the
// same change in the plug-in.
const char* const kFormula06Texts[20] = {
    "61 z=z*z+c; swap real and imaginary",
    "62 z=((z*z2-z-1)/(z2*z-1)-z)*c; 3rd order NMSet",
    "63 z=((z2*z2-z2-1)/(4*z2-1)-z)*c;",
    "64 z=(z-(z*z2-1)/(3*z2-fabs(z)-1))*c;",
    "65 z=(z-(z*z2-1)/(3*z2-z-1))*c;",
    "66 z=((z*z3-z-1)/(4*z3-z-1)-z)*c;",
    "67 z=z-((z*z2-z)/((3*z2-1)))+c;",
    "68 z=(z-(z*z2-1)/(4*z2-z-1))*c;",
    "69 z=(z-(z*z2-1)/(3*z2-z))*c;",
    "70 z=(z-(z*z3-1)/(4*z3-z))*c;",
    "71 z=(z-(z*z3-1)/(3*z3-z))*c;",
    "72 z=(z-(z*z3-z-1)/(3*z3-z))*c;",
    "73 z=(z-(z*z2-z)/(3*z2-1));",
    "74 z=((1-z-z3*z)/(z-(4*z3))-z)*c;",
    "75 z=((z-z3*z)/(z-(3*z3))-z)*c;",
    "76 z=((z-z3)/(z-(3*z3))-z)*c;",
    "77 z=((z2*z-1)/(2*z2-1)-z)*c;",
    "78 z=((z*z2-z-1)/(3*z*z2-1)-z)*c;",
    "79 CBAP  F(z) = Z^3 - 3*(A^2)*Z + B(MOD 2)",
    "80 z  = z*z-.25+c;",
};
// The texts 90 and 99 end in a space after the last semicolon, and the comparison needs it.
const char* const kFormula04Texts[20] = {
    "81 z1=z; z=z*z*z*z+z2+c; z2=z1;",
    "82 z1=z; z=z*z*z*z+5*z2*c; z2=z1;",
    "83 init t=0; iterate z1=z; z=z*z*z-t*t*t+c; t=z1;",
    "84 init t=0; iterate z1=z; z=z*z*z*z-t*t*t*t+c; t=z1;",
    "85 z2=z; z=z*z*z*z+c; c=z2;",
    "86 init z=1/z; iterate z3=z*z*z; z=z-(z*z3-z)/(4*z3-1); z=z*z*c;",
    "87 z2=z*z; z=z-(z*z2-1)/(3*z2); z=z*z*z*c;",
    "88 z3=z*z*z; z=z-(z*z3-1)/(4*z3); z=z*z*z*z*c;",
    "89 z4=z*z*z*z; z=z-(z*z4-1)/(5*z4); z=z*z*z*z*z*c;",
    "90 z=z+c; if real(z) >= 0 real(z) -= 2 else real(z) += 2; ",
    "91 Iterations 108 CCAP",
    "92 Iterations 109 CFAP",
    "93 z1=z; z=z*z*z*z-z2+c; z2=z1;",
    "94 z=c*z*(2-z*z);",
    "95 init t=(1+c); t1=sin(t); iterate z=z*z*z*z/t1+c;",
    "96 init z2=z; iterate z1=z; z=z*z*z*z+z2/2+c; z2=z1;",
    "97 z=z*z+c*(1+z2);",
    "98 z=z*z*z*z/(1+z)+c; c=z1;",
    "99 init z2=sin(z); z2=z-z2; iterate z2=c+z2/z-z; z=z*c+z2/c; ",
    "100 __real__ z += sin(__real__ z); z=z*z+c;",
};
// Text 107 holds a real tab, written \t, between its two statements.
const char* const kFormula11Texts[20] = {
    "101 ",
    "102 z = (z*z+c-1)/(2*z+c-2); z=z*z; magneto 1",
    "103 z = (z*z2+3*c2*z+c1)/(3*z2+3*c2*z+c1+1); z = z*z; magneto 2",
    "104 z = (z*z+c)/(2*z); z=z*z;",
    "105 init z = -z/3; iterate z=z-((z*z2+z2*c-z)/(3*z2+2*z*c-1));",
    "106 init z = -z*3/5; iterate z=z-((z4*z+z2*z2*c-z)/(5*z4+4*z2*z*c-1));",
    "107 z = sin(z); z=z-c;\tc=1/(z*50); quartet",
    "108 z = (z*c)/(1+z)+c;",
    "109 z2 = z*z*c; z=(c+z2)/(1-z2);",
    "110 z = z*z; z=(c+z*z*z)/(1+z);",
    "111 z2 = z*z; z=z2/(1+c*z2);",
    "112 z = c*cos(z);",
    "113 z = c*sin(z);",
    "114 z = c*cexp_z();",
    "115 z = z*z+c; c=0.5*c+z; spider",
    "116 z = c/sin(z); z=z*z;",
    "117 z = c/cos(z); z=z*z;",
    "118 z = z*z+c;",
    "119 z = z*z+c;",
    "120 z = z*z+c;",
};

// Holds pointers only; the text arrays have static storage, so copies of a row stay valid for the
// whole run.
struct LibraryTexts {
    const char* file;
    const char* const* texts;
};

const LibraryTexts kLibraries[] = {
    {"formula06.fll", kFormula06Texts},
    {"formula04.fll", kFormula04Texts},
    {"formula11.fll", kFormula11Texts},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// LibraryTexts. Failure output then shows the file name instead of the raw bytes of the struct.
void PrintTo(const LibraryTexts& k, std::ostream* os) { *os << k.file; }

class NumberedTable : public ::testing::TestWithParam<LibraryTexts> {};

TEST_P(NumberedTable, TwentyRecordsWithTheirExactTexts) {
    PluginLibrary lib(binPath(GetParam().file));
    ASSERT_TRUE(lib.loaded()) << lib.error();
    // Fatal on purpose: the loop below indexes records 0 to 19.
    ASSERT_EQ(20, lib.total());
    for (int i = 0; i < 20; ++i) {
        // Wrapping both sides in std::string compares characters; two bare pointers would be
        // compared by address.
        EXPECT_EQ(std::string(GetParam().texts[i]), std::string(lib.entry(i).description)) << "record " << i;
        EXPECT_STREQ(" ", lib.entry(i).note);
        // Here the address is what counts: equal text in separate copies would pass the line above
        // but fail this one.
        EXPECT_EQ(lib.entry(0).note, lib.entry(i).note) << "one shared second text";
    }
}

TEST_P(NumberedTable, OneEmptyImageInitAndARoutinePairPerRecord) {
    PluginLibrary lib(binPath(GetParam().file));
    ASSERT_TRUE(lib.loaded()) << lib.error();
    // Both kinds of routine go into one set, so a PixelInit that equals some Iterate is caught as
    // well as a repeat within one kind.
    std::set<const void*> routines;
    for (int i = 0; i < 20; ++i) {
        const PluginEntry& e = lib.entry(i);
        EXPECT_EQ(lib.entry(0).ImageInit, e.ImageInit) << "record " << i;
        // Checked before the insert because a null pointer would count as one more distinct
        // address.
        ASSERT_NE(nullptr, e.PixelInit);
        ASSERT_NE(nullptr, e.Iterate);
        routines.insert(reinterpret_cast<const void*>(e.PixelInit));
        routines.insert(reinterpret_cast<const void*>(e.Iterate));
    }
    // 20 records times 2 routines gives 40; if two records shared one Iterate, the set would hold
    // 39.
    EXPECT_EQ(40u, routines.size());  // also formula11's four records of z*z + c

    // Calling record 0's routine is enough, as the loop has compared the other pointers with it.
    // The state must come back byte for byte unchanged.
    IterState before = stateAt({0.3, -0.7}, {-0.4, 0.25}, 0);
    IterState after = before;
    lib.entry(0).ImageInit(&after);
    EXPECT_EQ(0, std::memcmp(&before, &after, sizeof before));
}

// Test names can't contain a dot, so "formula06.fll" is cut to its first nine characters,
// "formula06". A new row needs a name that is still unique after the cut.
INSTANTIATE_TEST_SUITE_P(Libraries, NumberedTable, ::testing::ValuesIn(kLibraries),
                         [](const auto& info) { return std::string(info.param.file).substr(0, 9); });

TEST(NumberedTexts, Formula107CarriesATab) {
    PluginLibrary lib(binPath("formula11.fll"));
    ASSERT_TRUE(lib.loaded()) << lib.error();
    // Index 6 is text 107, since the numbering starts at 101. The search covers only the part
    // around the tab, so a tab turned into spaces fails here by itself.
    EXPECT_NE(nullptr, std::strstr(lib.entry(6).description, "z=z-c;\tc=1/(z*50);"));
    EXPECT_STREQ("101 ", lib.entry(0).description);
}

}  // namespace
