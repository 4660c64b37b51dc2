// tools/check-includes on a small tree of its own: inside game/ an include may name its own folder
// or one below it (Module < Plugin < Model < View < Controller < game/ itself), App.h and what it
// includes from everywhere; an include beside its file counts as its own folder; tests/ is free.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Checked {
    int status = -1;
    std::set<std::string> refused; // each refusal up to its reason: file:line: #include "x"
    std::string output;
};

// Runs the check on dir; each refusal's "file:line: #include "x"" part, and the whole output.
Checked check(const testsupport::TempDir& dir) {
    const std::string command =
        std::string("bash ") + MIKEDAMA_SOURCE_DIR + "/tools/check-includes '" + dir.path().string() + "' 2>&1";
    Checked run;
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return run;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;) run.output.append(buf, n);
    const int raw = ::pclose(out);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        const auto end = line.find("\": ");
        if (end != std::string::npos) run.refused.insert(line.substr(0, end + 1));
    }
    return run;
}

TEST(CheckIncludes, AGameFileNamesOnlyItsOwnFolderOrOneBelowIt) {
    testsupport::TempDir dir("includes");
    for (const char* folder : {"engine", "platform", "tools/game-server", "tools/assetgen", "bench"})
        std::filesystem::create_directories(dir / folder);
    // One header per layer, and App.h resting on a settings header beside it.
    for (const char* header : {"game/Module/m.h", "game/Plugin/p.h", "game/Plugin/sub/beside.h", "game/Model/mo.h",
                               "game/View/v.h", "game/Controller/c.h", "game/Startup.h", "game/Settings.h"})
        dir.write(header, "#pragma once\n");
    dir.write("game/App.h", "#pragma once\n#include \"Settings.h\"\n#include \"Module/m.h\"\n");
    struct Case {
        const char* file;
        const char* include;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"game/Module/a.cpp", "Module/m.h", false},
        {"game/Module/b.cpp", "m.h", false}, // beside it
        {"game/Module/c.cpp", "App.h", false},
        {"game/Module/d.cpp", "Settings.h", false}, // App.h includes it
        {"game/Plugin/a.cpp", "Module/m.h", false},
        {"game/Plugin/sub/a.cpp", "beside.h", false},
        {"game/Model/a.cpp", "Plugin/p.h", false},
        {"game/View/a.cpp", "Model/mo.h", false},
        {"game/Controller/a.cpp", "View/v.h", false},
        {"game/Startup.cpp", "Controller/c.h", false},
        {"game/Startup.cpp", "Startup.h", false},
        {"tests/game/Module/a_test.cpp", "Controller/c.h", false}, // the tests reach every layer
        {"game/Module/e.cpp", "Plugin/p.h", true},
        {"game/Plugin/b.cpp", "Model/mo.h", true},
        {"game/Plugin/sub/b.cpp", "Model/mo.h", true},
        {"game/Model/b.cpp", "View/v.h", true},
        {"game/View/b.cpp", "Controller/c.h", true},
        {"game/Controller/b.cpp", "Startup.h", true},
        {"game/Module/f.cpp", "Startup.h", true},
    };
    std::set<std::string> expected;
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        std::string text = dir.read(c.file);
        text += "#include \"" + std::string(c.include) + "\"\n";
        dir.write(c.file, text);
        if (c.refused) // named as in the tree given, with its line
            expected.insert(std::string(c.file) + ":" + std::to_string(std::count(text.begin(), text.end(), '\n')) +
                            ": #include \"" + c.include + "\"");
    }
    const Checked run = check(dir);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(run.refused, expected) << run.output;
    EXPECT_NE(run.output.find("game/Model/b.cpp:1: #include \"View/v.h\": Model/ is below View/ and may include from "
                              "game/ only: Module/ Plugin/ Model/ App.h Settings.h"),
              std::string::npos)
        << run.output;
}

TEST(CheckIncludes, ATreeThatKeepsItsLayersPasses) {
    testsupport::TempDir dir("includes");
    for (const char* folder : {"engine", "platform", "tools/game-server", "tools/assetgen", "tests", "bench"})
        std::filesystem::create_directories(dir / folder);
    dir.write("game/App.h", "#pragma once\n");
    dir.write("game/Module/m.h", "#pragma once\n#include \"App.h\"\n");
    dir.write("game/View/v.cpp", "#include \"Module/m.h\"\n#include \"App.h\"\n");
    const Checked run = check(dir);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");
}

} // namespace
