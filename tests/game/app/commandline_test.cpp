#include "CommandLine.h"
#include "HeadlessScript.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, ReadsTheDocumentedOptions) {
    std::string error;
    auto cl = parseCommandLine({"mikedama", "--headless", "--documents", "/tmp/d", "--wall", "1700000000",
                                "--seed", "7", "--script", "s.txt", "--set", "server_host=127.0.0.1:9",
                                "--settings", "a.json"},
                               error);
    ASSERT_TRUE(cl) << error;
    EXPECT_TRUE(cl->headless);
    EXPECT_EQ(cl->documents, "/tmp/d");
    EXPECT_EQ(*cl->wall, 1700000000);
    EXPECT_EQ(*cl->seed, 7u);
    EXPECT_EQ(cl->script, "s.txt");
    EXPECT_EQ(cl->assignments, std::vector<std::string>{"server_host=127.0.0.1:9"});
    EXPECT_EQ(cl->settingsFiles, std::vector<std::string>{"a.json"});
}

TEST(CommandLine, RefusesWhatItCannotRun) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    for (const auto& [args, text] : {
             Case{{"m", "--headless", "--script", "s"}, "--headless needs --documents DIR"},
             Case{{"m", "--headless", "--documents", "d"}, "--headless needs --script FILE"},
             Case{{"m", "--script", "s"}, "--script only runs with --headless"},
             Case{{"m", "--set", "novalue"}, "--set needs key=value, not \"novalue\""},
             Case{{"m", "--wall", "soon"}, "--wall needs a number, not \"soon\""},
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
    for (auto [script, text] : {Case{"wait 10\njump 3", "line 2: unknown step \"jump\""},
                                Case{"wait -5", "line 1: wait needs a number of 0 or more"},
                                Case{"\n\ntap 3", "line 3: tap needs X Y"},
                                Case{"press 0", "line 1: press needs a button number from 1"},
                                Case{"shot", "line 1: shot needs a file"},
                                Case{"exit now", "line 1: unexpected text after exit"}}) {
        std::string error;
        EXPECT_FALSE(parseScript(script, error));
        EXPECT_EQ(error, text);
    }
}

} // namespace
