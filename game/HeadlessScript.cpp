/*
 * Turns script text into a list of steps and plays such a list on a ScriptHost. parseScript checks
 * each line completely, words, bounds and leftovers, so runScript can pass the values on without
 * testing them again. The two share the ScriptStep records, whose line number lets a failure
 * during play name its place in the script.
 */
#include "HeadlessScript.h"

#include "CheckedInput.h"

#include <sstream>

namespace {

// The next word as a number within bounds.
bool readNumber(std::istringstream& in, const NumberBounds& bounds, double& out) {
    // On failure out becomes 0, so callers must go by the return value and not by out.
    std::string word;
    if (!(in >> word)) return false;
    auto v = checkedNumber(word, bounds);
    out = v.value_or(0);
    return v.has_value();
}

// Eats a word when there is one, so it belongs after a step's last argument has been read.
bool atEnd(std::istringstream& in) {
    std::string rest;
    return !(in >> rest);
}

} // namespace

std::optional<std::vector<ScriptStep>> parseScript(const std::string& text, std::string& error) {
    std::vector<ScriptStep> steps;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Counted before blank and comment lines are skipped, so the number matches the line in
        // the script's text.
        ++number;
        // The cut falls at the first "#" wherever it stands, even inside a file name: "shot
        // a#b.png" leaves the file "a".
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream in(line);
        std::string word;
        if (!(in >> word)) continue;
        ScriptStep step;
        step.kind = ScriptStep::Wait;
        step.line = number;
        bool ok = true;
        std::string why;
        if (word == "wait" || word == "away") {
            step.kind = word == "wait" ? ScriptStep::Wait : ScriptStep::Away;
            const NumberBounds& bounds = word == "wait" ? inputBounds::waitMs : inputBounds::awaySeconds;
            ok = readNumber(in, bounds, step.a);
            why = word + " needs " + bounds.describe();
        } else if (word == "tap") {
            step.kind = ScriptStep::Tap;
            ok = readNumber(in, inputBounds::coordinate, step.a) && readNumber(in, inputBounds::coordinate, step.b);
            why = "tap needs X Y, each " + inputBounds::coordinate.describe();
        } else if (word == "press") {
            step.kind = ScriptStep::Press;
            ok = readNumber(in, inputBounds::button, step.a);
            why = "press needs a button: " + inputBounds::button.describe();
        } else if (word == "shot" || word == "state") {
            step.kind = word == "shot" ? ScriptStep::Shot : ScriptStep::State;
            // A file name is one word. "shot my pic.png" reads "my" and then fails below on the
            // text left over.
            ok = static_cast<bool>(in >> step.file);
            why = word + " needs a file";
        } else if (word == "suspend" || word == "resume" || word == "exit") {
            step.kind = word == "suspend"  ? ScriptStep::Suspend
                        : word == "resume" ? ScriptStep::Resume
                                           : ScriptStep::Exit;
        } else {
            ok = false;
            why = "unknown step \"" + word + "\"";
        }
        // Runs just for steps still good, so an earlier reason is not overwritten. It is also what
        // refuses arguments after suspend, resume and exit.
        if (ok && !atEnd(in)) {
            ok = false;
            why = "unexpected text after " + word;
        }
        if (!ok) {
            error = "line " + std::to_string(number) + ": " + why;
            return std::nullopt;
        }
        steps.push_back(step);
    }
    // A script of blank lines and comments gives an empty list, which is a success and not
    // nullopt.
    return steps;
}

bool runScript(const std::vector<ScriptStep>& steps, ScriptHost& host, std::string& error) {
    for (const ScriptStep& s : steps) {
        // Asked before each step, so the steps after an exit are skipped and the result is still
        // true.
        if (host.finished()) break;
        std::string why;
        bool ok = true;
        switch (s.kind) {
        case ScriptStep::Wait: host.wait(s.a); break;
        case ScriptStep::Away: host.away(s.a); break;
        case ScriptStep::Tap: host.tap(s.a, s.b); break;
        case ScriptStep::Press: ok = host.press(static_cast<int>(s.a), why); break;
        case ScriptStep::Shot: ok = host.shot(s.file, why); break;
        case ScriptStep::State: ok = host.state(s.file, why); break;
        case ScriptStep::Suspend: host.suspend(); break;
        case ScriptStep::Resume: host.resume(); break;
        case ScriptStep::Exit: host.exit(); break;
        }
        if (!ok) {
            error = "line " + std::to_string(s.line) + ": " + why;
            return false;
        }
    }
    return true;
}
