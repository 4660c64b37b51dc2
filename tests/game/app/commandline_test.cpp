/*
 * Checks the two text inputs of a game run, command line options and headless scripts, along with
 * the number and file checks for such input. The parser tests hand over literal arguments or
 * script text, then look at either the parsed result or the exact error message. Refusals are
 * written as tables of cases run through a loop, so a changed bound or wording shows up as a
 * mismatch in its own row. The number tests call checkedNumber directly with text and with JSON,
 * and the file test builds real entries in a temporary folder.
 */
#include "CheckedInput.h"
#include "CommandLine.h"
#include "HeadlessScript.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sys/stat.h>

namespace {

TEST(CommandLine, ReadsTheDocumentedOptions) {
    std::string error;
    auto cl = parseCommandLine({"mikedama", "--headless", "--documents", "/tmp/d", "--wall", "1700000000", "--seed",
                                "7", "--script", "s.txt", "--set", "server_host=127.0.0.1:9", "--settings", "a.json"},
                               error);
    // An ASSERT rather than an EXPECT, because the lines below dereference cl and must not run
    // when parsing failed; the parser's message is printed then.
    ASSERT_TRUE(cl) << error;
    EXPECT_TRUE(cl->headless);
    EXPECT_EQ(cl->documents, "/tmp/d");
    EXPECT_EQ(*cl->wall, 1700000000);
    EXPECT_EQ(*cl->seed, 7u);
    EXPECT_EQ(cl->script, "s.txt");
    // The whole list is compared, so an extra or repeated entry fails as well as a wrong one. The
    // value keeps its own colon and equals sign unsplit.
    EXPECT_EQ(cl->assignments, std::vector<std::string>{"server_host=127.0.0.1:9"});
    EXPECT_EQ(cl->settingsFiles, std::vector<std::string>{"a.json"});
}

TEST(CommandLine, RefusesWhatItCannotRun) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // The leading "m" stands in the program name's place and is not parsed as an option. The first
    // three rows cover options that depend on each other: headless needs both a documents folder
    // and a script, and a script needs headless. The others fail on a single option, such as
    // "--documents" with nothing after it.
    for (const auto& [args, text] : {
             Case{{"m", "--headless", "--script", "s"}, "--headless needs --documents DIR"},
             Case{{"m", "--headless", "--documents", "d"}, "--headless needs --script FILE"},
             Case{{"m", "--script", "s"}, "--script only runs with --headless"},
             Case{{"m", "--set", "novalue"}, "--set needs key=value, not \"novalue\""},
             Case{{"m", "--wall", "soon"}, "--wall needs a number from 0 to 253402300799, not \"soon\""},
             Case{{"m", "--documents"}, "--documents needs a value"},
             Case{{"m", "--frobnicate"}, "unknown option --frobnicate"},
         }) {
        std::string error;
        EXPECT_FALSE(parseCommandLine(args, error));
        EXPECT_EQ(error, text);
    }
}

TEST(HeadlessScript, ParsesEveryStepAndIgnoresComments) {
    std::string error;
    auto steps = parseScript("# a game\nwait 1000\n\naway 3600 # an hour\ntap 320 500\npress 1\n"
                             "shot a.png\nstate s.json\nsuspend\nresume\nexit\n",
                             error);
    ASSERT_TRUE(steps) << error;
    // Stops the test if the count is off, since the indices up to 8 below would otherwise read
    // past the end.
    ASSERT_EQ(steps->size(), 9u);
    EXPECT_EQ((*steps)[0].kind, ScriptStep::Wait);
    EXPECT_EQ((*steps)[0].a, 1000);
    EXPECT_EQ((*steps)[1].line, 4);
    EXPECT_EQ((*steps)[2].b, 500);
    EXPECT_EQ((*steps)[4].file, "a.png");
    EXPECT_EQ((*steps)[8].kind, ScriptStep::Exit);
}

TEST(HeadlessScript, ABadLineIsReportedWithItsNumber) {
    struct Case {
        const char* script;
        const char* error;
    };
    for (auto [script, text] :
         {Case{"wait 10\njump 3", "line 2: unknown step \"jump\""},
          Case{"wait -5", "line 1: wait needs a number from 0 to 86400000"},
          Case{"\n\ntap 3", "line 3: tap needs X Y, each a number from -1000000 to 1000000"},
          Case{"press 0", "line 1: press needs a button: a whole number from 1 to 99"},
          Case{"shot", "line 1: shot needs a file"}, Case{"exit now", "line 1: unexpected text after exit"}}) {
        std::string error;
        EXPECT_FALSE(parseScript(script, error));
        EXPECT_EQ(error, text);
    }
}

TEST(CheckedInput, ANumberCountsOnlyWholeAndInsideItsBounds) {
    const NumberBounds small{1, 99, true};
    const NumberBounds any{-10, 10, false};
    struct Case {
        const char* text;
        // Held by reference, so small and any must outlive the table; both are locals declared
        // ahead of it.
        const NumberBounds& bounds;
        std::optional<double> value;
    };
    // An empty {} means the text is refused. Wholeness is judged on the value and not the
    // spelling: with small, "1e1" gives 10, "990e-1" gives 99 and "7.000" gives 7, while "1.5"
    // fails. Spaces or letters around a number refuse it entirely instead of being skipped.
    for (const auto& c : {
             Case{"7", small, 7},
             Case{"99", small, 99},
             Case{"1e1", small, 10},
             Case{"0", small, {}},
             Case{"100", small, {}},
             Case{"1.5", small, {}},
             Case{"1e10", small, {}},
             Case{"1e300", small, {}},
             Case{"-5", small, {}},
             Case{"nan", any, {}},
             Case{"inf", any, {}},
             Case{"-inf", any, {}},
             Case{"", any, {}},
             Case{" 3", any, {}},
             Case{"3 ", any, {}},
             Case{"3x", any, {}},
             Case{"-2.5", any, -2.5},
             Case{"1e999", any, {}},
             // Decimal only: no hexadecimal integers or floats, whatever strtod would take.
             Case{"0x10", any, {}},
             Case{"0x1p3", any, {}},
             Case{"0X5", small, {}},
             Case{"+7", small, 7},
             Case{".5", any, 0.5},
             Case{"5.", small, 5},
             Case{"1e", any, {}},
             Case{"e5", any, {}},
             Case{".", any, {}},
             Case{"7.000", small, 7},
             Case{"990e-1", small, 99},
             Case{"99.0001", small, {}},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(checkedNumber(std::string(c.text), c.bounds), c.value);
    }
    // Settings hand in JSON: numbers, or texts holding one; nothing else.
    EXPECT_EQ(checkedNumber(nlohmann::json(42), small), 42);
    EXPECT_EQ(checkedNumber(nlohmann::json("42"), small), 42);
    // This is 2^64 - 1, far above the seed's upper bound of 2^53, so it must be refused and not
    // wrapped or clamped.
    EXPECT_EQ(checkedNumber(nlohmann::json(18446744073709551615ull), inputBounds::seed), std::nullopt);
    EXPECT_EQ(checkedNumber(nlohmann::json(true), small), std::nullopt);
    EXPECT_EQ(checkedNumber(nlohmann::json::array({1}), small), std::nullopt);
    EXPECT_EQ(checkedNumber(nlohmann::json(9007199254740992.0), inputBounds::seed), 9007199254740992.0);
    // One past 2^53 rounds to 2^53 as a double: it is refused, not taken as its neighbour.
    EXPECT_EQ(checkedNumber(nlohmann::json(9007199254740993ull), inputBounds::seed), std::nullopt);
    // The same neighbour given as text. Converting to double first and testing the bound
    // afterwards would see exactly 2^53 and let it through, so the digits themselves have to
    // matter.
    EXPECT_EQ(checkedNumber(nlohmann::json("9007199254740993"), inputBounds::seed), std::nullopt);
    EXPECT_EQ(checkedNumber(nlohmann::json(9007199254740992ull), inputBounds::seed), 9007199254740992.0);
    EXPECT_EQ(checkedNumber(nlohmann::json(-1), inputBounds::seed), std::nullopt);
    EXPECT_EQ(small.describe(), "a whole number from 1 to 99");
    EXPECT_EQ(any.describe(), "a number from -10 to 10");
}

TEST(CheckedInput, OnlyASmallRegularFileIsRead) {
    testsupport::TempDir dir("input-file");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read below.
    std::ofstream(dir / "ok.txt") << "wait 10\n";
    // One byte more than the limit of 100 passed to readInputFile.
    std::ofstream(dir / "big.txt") << std::string(101, 'x');
    std::filesystem::create_directories(dir / "folder");
    // Opening a FIFO for reading normally blocks until a writer appears, so a reader that opened
    // it plainly would hang this test.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::string error;
    EXPECT_EQ(readInputFile(dir / "ok.txt", 100, error), "wait 10\n") << error;
    struct Case {
        const char* path;
        std::string error;
    };
    for (const auto& c : {
             Case{"big.txt", "big.txt is larger than 100 bytes"},
             Case{"folder", "folder is a folder, not a file"},
             Case{"fifo", "fifo is not a regular file"}, // refused at once, no writer awaited
             Case{"/dev/zero", "/dev/zero is not a regular file"},
             Case{"missing", "cannot read"},
         }) {
        SCOPED_TRACE(c.path);
        // Emptied for each case, so that a message left from the previous one can't satisfy the
        // search below.
        error.clear();
        // Names starting with a slash are used as they stand; the others are looked up in the
        // temporary folder.
        const auto path = c.path[0] == '/' ? std::filesystem::path(c.path) : dir / c.path;
        EXPECT_FALSE(readInputFile(path, 100, error));
        // Only part of the message is compared, which leaves room for text around it such as a
        // folder before the name.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(CommandLine, NumbersThatDontFitAreRefused) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // Near 2^53 doubles are 2 apart, so both "9007199254740993" and "9007199254740992.5" would
    // round to the permitted maximum; they must be refused all the same. For the wall time,
    // 253402300800 is exactly one past the bound. The message repeats the argument as typed.
    for (const auto& [args, text] : {
             Case{{"m", "--seed", "1e30"}, "--seed needs a whole number from 0 to 9007199254740992, not \"1e30\""},
             Case{{"m", "--seed", "-5"}, "--seed needs a whole number from 0 to 9007199254740992, not \"-5\""},
             Case{{"m", "--seed", "2.5"}, "--seed needs a whole number from 0 to 9007199254740992, not \"2.5\""},
             Case{{"m", "--wall", "1e300"}, "--wall needs a number from 0 to 253402300799, not \"1e300\""},
             Case{{"m", "--wall", "nan"}, "--wall needs a number from 0 to 253402300799, not \"nan\""},
             Case{{"m", "--wall", "0x10"}, "--wall needs a number from 0 to 253402300799, not \"0x10\""},
             Case{{"m", "--wall", "253402300800"},
                  "--wall needs a number from 0 to 253402300799, not \"253402300800\""},
             Case{{"m", "--seed", "0x10"}, "--seed needs a whole number from 0 to 9007199254740992, not \"0x10\""},
             Case{{"m", "--seed", "9007199254740993"},
                  "--seed needs a whole number from 0 to 9007199254740992, not \"9007199254740993\""},
             Case{{"m", "--seed", "9007199254740992.5"},
                  "--seed needs a whole number from 0 to 9007199254740992, not \"9007199254740992.5\""},
         }) {
        std::string error;
        EXPECT_FALSE(parseCommandLine(args, error));
        EXPECT_EQ(error, text);
    }
    std::string error;
    // The seed's upper bound is itself allowed, and the wall time, unlike the seed, may have a
    // fraction.
    auto cl = parseCommandLine({"m", "--seed", "9007199254740992", "--wall", "1700000000.5"}, error);
    ASSERT_TRUE(cl) << error;
    EXPECT_EQ(*cl->seed, 9007199254740992ull);
    EXPECT_EQ(*cl->wall, 1700000000.5);
}

TEST(HeadlessScript, NumbersThatDontFitAreRefused) {
    struct Case {
        const char* script;
        const char* error;
    };
    // Each kind of step has its own range, and either coordinate of a tap can make the line fail:
    // "tap 1000001 5" breaks on the first, "tap 5 -1000001" on the second.
    for (auto [script, text] :
         {Case{"wait 1e18", "line 1: wait needs a number from 0 to 86400000"},
          Case{"wait nan", "line 1: wait needs a number from 0 to 86400000"},
          Case{"away 1e300", "line 1: away needs a number from 0 to 315360000"},
          Case{"press 1e10", "line 1: press needs a button: a whole number from 1 to 99"},
          Case{"press 1.5", "line 1: press needs a button: a whole number from 1 to 99"},
          Case{"tap 1e300 5", "line 1: tap needs X Y, each a number from -1000000 to 1000000"},
          Case{"tap 5 inf", "line 1: tap needs X Y, each a number from -1000000 to 1000000"},
          // Just past each bound, and hexadecimal.
          Case{"wait 86400001", "line 1: wait needs a number from 0 to 86400000"},
          Case{"wait 0x10", "line 1: wait needs a number from 0 to 86400000"},
          Case{"away 315360001", "line 1: away needs a number from 0 to 315360000"},
          Case{"press 100", "line 1: press needs a button: a whole number from 1 to 99"},
          Case{"press 0x1", "line 1: press needs a button: a whole number from 1 to 99"},
          Case{"tap 1000001 5", "line 1: tap needs X Y, each a number from -1000000 to 1000000"},
          Case{"tap 5 -1000001", "line 1: tap needs X Y, each a number from -1000000 to 1000000"}}) {
        std::string error;
        EXPECT_FALSE(parseScript(script, error));
        EXPECT_EQ(error, text);
    }
    std::string error;
    // The upper bounds of wait, away and press are inclusive. Tap coordinates may be negative and
    // fractional, where a press takes whole numbers only.
    auto steps = parseScript("wait 86400000\naway 315360000\npress 99\ntap -20.5 2000\n", error);
    ASSERT_TRUE(steps) << error;
    EXPECT_EQ((*steps)[3].a, -20.5);
}

} // namespace
