// The game's command line: where the documents are, which settings apply, and whether to run
// in a window or headless from a script. Parsing only; main.cpp acts on the result.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct CommandLine {
    bool headless = false;
    std::string documents; // empty: the user's data folder (XDG)
    std::string temporary; // empty: beside the documents
    std::vector<std::string> settingsFiles;
    std::vector<std::string> assignments; // key=value
    std::optional<double> wall;           // epoch seconds the wall clock starts at (headless)
    std::optional<unsigned long long> seed;
    std::string script;              // headless script file
    std::string openUrl;             // a URL the game was opened with
    std::optional<std::string> push; // --push: a push message for the running game
    bool help = false;
};

// Parses argv; on a bad argument returns nothing and sets error.
std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args, std::string& error);

extern const char* const kUsage;
