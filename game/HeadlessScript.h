// The headless script: one step a line, "#" starts a comment. Parsing is separate from playing,
// so a bad line is reported with its number before anything runs.
//   wait MS | away S | tap X Y | press N | shot FILE | state FILE | suspend | resume | exit
#pragma once

#include <optional>
#include <string>
#include <vector>

struct ScriptStep {
    enum Kind { Wait, Away, Tap, Press, Shot, State, Suspend, Resume, Exit } kind = Wait;
    double a = 0, b = 0; // ms, seconds, x y, button number
    std::string file;    // shot, state
    int line = 0;
};

// Parses a whole script; on the first bad line returns nothing and sets error to
// "line N: reason".
std::optional<std::vector<ScriptStep>> parseScript(const std::string& text, std::string& error);

// What a script drives; the game's headless runner implements it.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    virtual void wait(double ms) = 0;
    virtual void away(double seconds) = 0;
    virtual void tap(double x, double y) = 0;
    virtual bool press(int button, std::string& error) = 0; // false: no such alert or button
    virtual bool shot(const std::string& file, std::string& error) = 0;
    virtual bool state(const std::string& file, std::string& error) = 0;
    virtual void suspend() = 0;
    virtual void resume() = 0;
    virtual void exit() = 0;
    virtual bool finished() const = 0; // the game ended (exit)
};

// Plays the steps in order; stops at the first failing step (error "line N: reason") or
// when the game has ended. Returns whether every step ran.
bool runScript(const std::vector<ScriptStep>& steps, ScriptHost& host, std::string& error);
