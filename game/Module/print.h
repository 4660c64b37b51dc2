// The debug log: every line carries the caller's file name and line, and nothing at all is
// written unless the debug flag is on. Secrets never reach it: fields named token, password or
// uid, and the values of secret settings, are written as "***" whatever the flag says.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <initializer_list>
#include <source_location>
#include <span>
#include <string>
#include <vector>

class App;

namespace Module {

// One value of a print call: text, number, boolean, a JSON table, or missing (nullptr).
struct PrintValue {
    nlohmann::ordered_json value;
    bool missing = false;
    PrintValue(std::nullptr_t) : missing(true) {}
    PrintValue(const char* s) : value(s ? nlohmann::ordered_json(s) : nlohmann::ordered_json()), missing(!s) {}
    PrintValue(const std::string& s) : value(s) {}
    PrintValue(std::string_view s) : value(std::string(s)) {}
    PrintValue(bool b) : value(b) {}
    PrintValue(int v) : value(v) {}
    PrintValue(long v) : value(v) {}
    PrintValue(long long v) : value(v) {}
    PrintValue(unsigned v) : value(v) {}
    PrintValue(unsigned long v) : value(v) {}
    PrintValue(double v) : value(v) {}
    PrintValue(const nlohmann::ordered_json& j) : value(j) {}
    PrintValue(const nlohmann::json& j) : value(nlohmann::ordered_json::parse(j.dump())) {}
};

class print {
public:
    explicit print(App& app);

    // print(values…): one line "file:line:" + TAB + nine fields (a tenth value is dropped), or,
    // when the first value is a table, the prefix line and a dump of the table.
    void operator()(std::initializer_list<PrintValue> values,
                    std::source_location where = std::source_location::current()) const {
        write(std::span<const PrintValue>(values.begin(), values.size()), where);
    }
    // The same for values gathered at run time.
    void write(std::span<const PrintValue> values, std::source_location where = std::source_location::current()) const;
    // The dump of a table with the line prefix "### " (nothing unless debugging).
    void dump(const nlohmann::ordered_json& table) const;
    // The serialiser nothing in the game calls (kept for developers); secret fields show "***".
    static std::string serialize(const nlohmann::ordered_json& value, const std::string& indent = "");
    // "file:line:" of a call, the file without its folders.
    static std::string prefix(const std::source_location& where);

    // A value learnt at run time (the player's token) that must never be written either.
    void addSecret(const std::string& value);
    // The text as the log would write it: secret values and name=value pairs of token,
    // password and uid masked.
    std::string redact(std::string text) const;
    nlohmann::ordered_json redact(const nlohmann::ordered_json& v) const;

    bool isDebug = false;                        // _isDebug: the settings flag "debug"
    std::function<void(const std::string&)> out; // _print: where finished lines go (stderr)
    std::vector<std::string> secrets;            // values that are always masked, longest first

private:
    void dumpInto(const nlohmann::ordered_json& table, const std::string& linePrefix, int depth) const;
    static std::string serializeAt(const nlohmann::ordered_json& value, const std::string& indent, int depth);
};

} // namespace Module
