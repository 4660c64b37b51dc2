/*
 * Turns the argument list into a CommandLine in one pass from left to right, then tests the
 * combinations that can only be judged once every option has been read. Two local helpers fetch an
 * option's value and check its number; they fill in error themselves, so the loop only has to
 * return nothing when they fail. No file is opened and no setting applied here.
 */
#include "CommandLine.h"

#include "CheckedInput.h"

const char* const kUsage =
    "usage: mikedama [--documents DIR] [--settings FILE] [--set key=value]... [URL]\n"
    "       mikedama --headless --documents DIR [--wall EPOCH] [--seed N] --script FILE\n"
    "       mikedama --push JSON\n"
    "\n"
    "  --documents DIR   where the saves live (default: $XDG_DATA_HOME/mikedama)\n"
    "  --temporary DIR   the download cache (default: a folder beside the documents)\n"
    "  --settings FILE   settings merged over the defaults beside the binary\n"
    "  --set key=value   one setting (server_host=127.0.0.1:PORT, server_scheme=https, ...)\n"
    "  --headless        no window: a virtual clock driven by the script\n"
    "  --wall EPOCH      wall clock start, in epoch seconds (headless)\n"
    "  --seed N          seed of the game's random draws (headless)\n"
    "  --script FILE     the steps to play, one a line (see README)\n"
    "  --push JSON       hand a push {\"message\": ..., \"additionalData\": {...}} to the running game\n"
    "  URL               opened by the running game when there is one, else by a new start\n";

std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args, std::string& error) {
    CommandLine cl;
    // Takes i by reference and moves it onto the value, so the loop's own ++i goes on behind it.
    // With {"mikedama", "--seed", "7"} the flag is at 1, the value at 2, and the loop ends at 3.
    // The next argument is taken whatever it looks like, even when it starts with "--".
    auto value = [&](size_t& i, const std::string& flag) -> std::optional<std::string> {
        if (i + 1 >= args.size()) {
            error = flag + " needs a value";
            return std::nullopt;
        }
        return args[++i];
    };
    auto number = [&](const std::string& text, const std::string& flag,
                      const NumberBounds& bounds) -> std::optional<double> {
        auto v = checkedNumber(text, bounds);
        if (!v) error = flag + " needs " + bounds.describe() + ", not \"" + text + "\"";
        return v;
    };
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--headless") {
            cl.headless = true;
        } else if (a == "--help" || a == "-h") {
            cl.help = true;
        } else if (a == "--documents" || a == "--temporary" || a == "--settings" || a == "--set" || a == "--script" ||
                   a == "--wall" || a == "--seed" || a == "--push") {
            auto v = value(i, a);
            if (!v) return std::nullopt;
            if (a == "--documents") cl.documents = *v;
            else if (a == "--temporary") cl.temporary = *v;
            else if (a == "--settings") cl.settingsFiles.push_back(*v);
            else if (a == "--script") cl.script = *v;
            else if (a == "--push") cl.push = *v;
            else if (a == "--set") {
                // An empty text has no '=', so the first test answers before front() could read
                // from it. "key=" passes with an empty value; "=x" does not.
                if (v->find('=') == std::string::npos || v->front() == '=') {
                    error = "--set needs key=value, not \"" + *v + "\"";
                    return std::nullopt;
                }
                cl.assignments.push_back(*v);
            } else {
                // The bounds differ in kind: 1.5 is a valid wall time but no seed, which must be
                // whole. The cast below relies on that check, since a whole number from 0 to 2^53
                // converts without loss or overflow.
                const bool wall = a == "--wall";
                auto n = number(*v, a, wall ? inputBounds::wall : inputBounds::seed);
                if (!n) return std::nullopt;
                if (wall) cl.wall = *n;
                else cl.seed = static_cast<unsigned long long>(*n);
            }
        } else if (a.rfind("--", 0) == 0) {
            error = "unknown option " + a;
            return std::nullopt;
        } else if (cl.openUrl.empty()) {
            cl.openUrl = a;
        } else {
            error = "unexpected argument " + a;
            return std::nullopt;
        }
    }
    // Help skips the combination tests below, so "--headless --help" works without a script; a bad
    // option has already failed in the loop.
    if (cl.help) return cl;
    // The optional itself is tested, not its text, so an empty push still counts as one.
    if (cl.push && (cl.headless || !cl.openUrl.empty())) {
        error = "--push goes alone (with no URL and not headless)";
        return std::nullopt;
    }
    if (cl.headless) {
        if (cl.documents.empty()) {
            error = "--headless needs --documents DIR";
            return std::nullopt;
        }
        if (cl.script.empty()) {
            error = "--headless needs --script FILE";
            return std::nullopt;
        }
    } else if (!cl.script.empty()) {
        error = "--script only runs with --headless";
        return std::nullopt;
    }
    return cl;
}
