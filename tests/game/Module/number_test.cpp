/*
 * Compares what the static functions of Module::number return with tables of expected results.
 * format splits a value at powers of 10,000 and names each part's unit, format_org and comma_value
 * use commas alone, and round returns a double. Most rows sit on an edge: a rounding that carries,
 * a sign, the limit on digits. The tests share no state, and SCOPED_TRACE names the value of a
 * failing row.
 */
#include "Module/number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Module::number;

// From 10,000 up, the highest unit and the one next below are shown and nothing lower: 150,000,000
// is 1億 and 5,000万, with no third part for the last four digits. A lower part of zero still shows,
// as in 1万0. The negative row isn't split at all.
TEST(NumberFormat, GroupsOfFourDigitsWithJapaneseUnits) {
    struct Case {
        double value;
        int decimals;
        bool letters;
        const char* text;
    };
    for (auto [value, decimals, letters, text] : {
             // Decimals apply to both parts: 12345.67 with one decimal gives 1.0万 and, from the
             // remaining 2345.67, 2,345.7. At the bottom edge the value before rounding decides:
             // 9999.5 gets no unit and prints as 10,000, not 1万0.
             Case{0, 0, false, "0"},
             {9999, 0, false, "9,999"},
             {9999.5, 0, false, "10,000"},
             {10000, 0, false, "1万0"},
             {15000, 0, false, "1万5,000"},
             {50000, 0, false, "5万0"},
             {99999999, 0, false, "9,999万9,999"},
             {1000000, 0, false, "100万0"},
             {150000000, 0, false, "1億5,000万"},
             {1500000000, 0, false, "15億0万"},
             {1600000000, 0, false, "16億0万"},
             {150000000, 0, true, "1o5,000m"},
             {50000, 1, false, "5.0万0.0"},
             {12345.67, 1, false, "1.0万2,345.7"},
             {1e12, 0, false, "1兆0億"},
             {1e16, 0, true, "1k0c"},
             {1e20, 0, false, "1垓0京"},
             {1e24, 0, false, "1e0垓"},
             {1e24, 0, true, "1e0d"},
             {1e28, 0, false, "1e0e"},
             {-50000, 0, false, "-50,000"},
             {12.25, 2, false, "12.25"},
             {12.5, 1, false, "12.5"},
             {3, 1, false, "3.0"},
             {19999.6, 0, false, "2万0"}, // the lower group carries instead of "1万10,000"
             {99999999.7, 0, false, "1億0万"},
         }) {
        SCOPED_TRACE(value);
        EXPECT_EQ(number::format(value, decimals, letters), text);
    }
    EXPECT_EQ(number::format(12.25), "12.25"); // two decimals when none are given
}

// Halves round away from zero here, so -0.5 gives -1, while number::round sends halves up. The
// fraction must keep its leading zeros, or 1.05 would read 1.5.
TEST(NumberFormat, CommaGroupingWithFixedDecimals) {
    struct Case {
        double value;
        int decimals;
        const char* prefix;
        const char* negative;
        const char* text;
    };
    for (auto [value, decimals, prefix, negative, text] : {
             Case{-10000, 2, "", "()", "(10,000.00)"},
             {-10000, 2, "", "-", "-10,000.00"},
             {1.95, 1, "", "-", "2.0"}, // rounded once: never "1.10"
             {0.999, 2, "", "-", "1.00"},
             {1.05, 2, "", "-", "1.05"},
             {1234567.891, 2, "$", "-", "$1,234,567.89"},
             {0.5, 0, "", "-", "1"},
             {-0.5, 0, "", "-", "-1"},
             {-0.001, 2, "", "-", "0.00"}, // no minus on a value that rounds to zero
             {7, 3, "", "-", "7.000"},
             {0.07, 2, "", "-", "0.07"},
             {1250, -2, "", "-", "1,300"}, // negative decimals round to hundreds
             {-1234, -1, "", "-", "-1,230"},
             {99999999999999, 0, "", "-", "99,999,999,999,999"},
             {1e14, 0, "", "-", "1e+14"}, // whole part past 14 digits: exponent form
         }) {
        SCOPED_TRACE(value);
        EXPECT_EQ(number::format_org(value, decimals, prefix, negative), text);
    }
}

// The sign doesn't count towards the 14 digits. The exponent form holds 14 significant digits, so
// 123456789012345 loses its final 5.
TEST(NumberFormat, CommaValueAndRounding) {
    struct C {
        double value;
        const char* text;
    };
    for (auto [value, text] : {C{0, "0"},
                               {999, "999"},
                               {1000, "1,000"},
                               {-1234567, "-1,234,567"},
                               {1500000.25, "1,500,000.25"},
                               {0.5, "0.5"},
                               {-0.25, "-0.25"},
                               {99999999999999, "99,999,999,999,999"}, // 14 digits: still in full
                               {-99999999999999, "-99,999,999,999,999"},
                               {1e14, "1e+14"},
                               {-1e14, "-1e+14"}, // 15 digits: exponent form
                               {123456789012345, "1.2345678901234e+14"},
                               {9007199254740992, "9.007199254741e+15"}, // 2^53
                               {1e20, "1e+20"}}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(number::comma_value(value), text);
    }
    // Halves go towards positive infinity, as floor(value * 10^decimals + 0.5) does: -150 to
    // hundreds is floor(-1.5 + 0.5) = -1, so -100, while -151 gives floor(-1.01) = -2, so -200.
    // The last two rows need care because 10^-400 is 0 and 10^400 is infinite in a double, and
    // dividing by such a scale would give NaN.
    struct R {
        double value;
        int decimals;
        double rounded;
    };
    for (auto [value, decimals, rounded] : {R{2.5, 0, 3},
                                            {-2.5, 0, -2},
                                            {1.005, 1, 1.0},
                                            {1.25, 1, 1.3},
                                            {-1.25, 1, -1.2},
                                            {1250, -2, 1300},
                                            {1249, -2, 1200},
                                            {-150, -2, -100},
                                            {-151, -2, -200},
                                            {5, -1, 10},
                                            {4.9, -1, 0},
                                            {123456, -3, 123000},
                                            {5, -400, 0},       // past every digit: 0, not NaN
                                            {1.5, 400, 1.5}}) { // more decimals than a double has
        SCOPED_TRACE(value);
        SCOPED_TRACE(decimals);
        EXPECT_DOUBLE_EQ(number::round(value, decimals), rounded);
    }
}

TEST(NumberFormat, ValuesThatAreNotFiniteReturnAtOnce) {
    for (double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(v);
        // The literal is pinned here; the lines below compare with the constant and would follow a
        // change to it.
        EXPECT_STREQ(number::notFinite, "---");
        EXPECT_EQ(number::format(v, 0), number::notFinite);
        EXPECT_EQ(number::format(v, 1, true), number::notFinite);
        EXPECT_EQ(number::format_org(v, 2), number::notFinite);
        EXPECT_EQ(number::comma_value(v), number::notFinite);
    }
}

} // namespace
