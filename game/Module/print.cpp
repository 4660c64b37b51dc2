/*
 * Writes debug lines to a replaceable sink and masks secrets on the way. Values enter through
 * write, which either builds one tab-separated line or, when the first value is a table, hands it
 * to dump for an indented listing. Both paths pass values through redact, which masks by field
 * name, by the secret texts gathered in the constructor and addSecret, and by name=value patterns
 * inside texts. A secret must therefore be registered before the first line that may hold it. The
 * serialize pair stands apart: it returns text and writes nothing.
 */
#include "Module/print.h"

#include "App.h"
#include "Module/lua.h"

#include <algorithm>
#include <cctype>
#include <iostream>

namespace Module {

namespace {

constexpr int kFields = 9;    // values per line after the prefix
constexpr int kMaxDepth = 32; // nested tables deeper than this are cut (JSON can't cycle)
// The text redact steps past this mask by a fixed 3, so its length and that step must change
// together.
const char* const kMask = "***";

// Works byte by byte, so the result keeps the length and positions of the input, which redact
// relies on; the cast is needed because tolower is undefined for negative chars.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// An underscore does not count, so the uid in "my_uid=5" still starts a word and its value is
// masked.
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// Field names whose values are never written: the player's id and token, and any password.
bool isSecretName(const std::string& key) {
    // "uid" must be the whole name, while the other two match anywhere: "accessToken" is secret,
    // "fluid" is not.
    const std::string k = lower(key);
    return k == "uid" || k.find("token") != std::string::npos || k.find("password") != std::string::npos;
}

bool isTable(const nlohmann::ordered_json& v) { return v.is_object() || v.is_array(); }

// A field's text as the log writes it: texts bare, numbers the game's way, missing empty.
std::string fieldText(const PrintValue& v) {
    if (v.missing || v.value.is_null()) return "";
    return lua::tostring(v.value);
}

// Table entries in their own order; a list's keys count from 1 as the game's tables do.
template <class F> void forEachEntry(const nlohmann::ordered_json& table, F&& f) {
    if (table.is_array()) {
        size_t i = 1;
        for (const auto& v : table) f(std::to_string(i++), v, true);
    } else {
        for (const auto& [k, v] : table.items()) f(k, v, false);
    }
}

} // namespace

print::print(App& app) {
    const Settings& s = app.settings();
    isDebug = s.flag("debug");
    out = [](const std::string& line) { std::cerr << line << '\n'; };
    for (const auto& [key, value] : s.raw().items()) {
        if (!Settings::isSecret(key) || value.is_null()) continue;
        // A secret that is not a text is registered in its JSON form, so the number 1234 is masked
        // as "1234".
        std::string text = value.is_string() ? value.get<std::string>() : value.dump();
        addSecret(text);
    }
}

void print::addSecret(const std::string& value) {
    // An empty secret would match at every position, and the replacing loop in redact would never
    // end.
    if (value.empty()) return;
    if (std::find(secrets.begin(), secrets.end(), value) == secrets.end()) secrets.push_back(value);
    // Longer secrets first, so one that contains another is masked whole.
    std::sort(secrets.begin(), secrets.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

std::string print::prefix(const std::source_location& where) {
    std::string file = where.file_name();
    auto slash = file.find_last_of('/');
    if (slash != std::string::npos) file = file.substr(slash + 1);
    return file + ":" + std::to_string(where.line()) + ":";
}

void print::write(std::span<const PrintValue> values, std::source_location where) const {
    if (!isDebug || !out) return;
    const std::string head = prefix(where);
    // Only the first value decides: when it is a table, the values after it are not written.
    if (!values.empty() && !values.front().missing && isTable(values.front().value)) {
        out(head + std::string(kFields, '\t'));
        dump(values.front().value);
        return;
    }
    std::string line = head;
    int n = 0;
    bool afterSecretName = false;
    for (const PrintValue& v : values) {
        if (n++ == kFields) break; // a tenth value is dropped
        line.push_back('\t');
        std::string text;
        if (!v.missing && isTable(v.value)) text = lua::tostring(redact(v.value));
        else text = fieldText(v);
        // print("token", t) or print("uid:", id): the value after such a name is masked too.
        if (afterSecretName && !text.empty()) text = kMask;
        std::string name = text;
        while (!name.empty() && (name.back() == ':' || name.back() == '=' || name.back() == ' ')) name.pop_back();
        afterSecretName = !v.missing && v.value.is_string() && isSecretName(name);
        line += redact(std::move(text));
    }
    // Pads short lines so each has nine tabs: two values give two filled fields and seven empty
    // ones.
    for (; n < kFields; ++n) line.push_back('\t');
    out(line);
}

void print::dump(const nlohmann::ordered_json& table) const {
    if (!isDebug || !out) return;
    // Masking the whole table first lets a secret field name hide a nested table too; dumpInto
    // masks each line again because redact leaves the keys themselves unchanged.
    dumpInto(redact(table), "### ", 0);
}

void print::dumpInto(const nlohmann::ordered_json& table, const std::string& linePrefix, int depth) const {
    forEachEntry(table, [&](const std::string& key, const nlohmann::ordered_json& v, bool) {
        if (isTable(v)) {
            // The outermost table is depth 0, so tables are opened down to depth 31 and one inside
            // that is written as {...}.
            if (depth + 1 >= kMaxDepth) {
                out(redact(linePrefix + key + ": {...}"));
                return;
            }
            out(redact(linePrefix + key));
            out(linePrefix + "{");
            dumpInto(v, linePrefix + "   ", depth + 1);
            out(linePrefix + "}");
        } else {
            out(redact(linePrefix + key + ": " + lua::tostring(v)));
        }
    });
}

std::string print::serialize(const nlohmann::ordered_json& value, const std::string& indent) {
    return serializeAt(value, indent, 0);
}

std::string print::serializeAt(const nlohmann::ordered_json& value, const std::string& indent, int depth) {
    // Each leaf is quoted, numbers included: a list holding the text a becomes [1] = "a" between
    // braces, and an object key is quoted inside its brackets.
    if (!isTable(value)) return "\"" + lua::tostring(value) + "\"";
    if (depth >= kMaxDepth) return "\"{...}\"";
    std::string s = indent + "{\n";
    const std::string inner = indent + "  ";
    bool first = true;
    forEachEntry(value, [&](const std::string& key, const nlohmann::ordered_json& v, bool numbered) {
        if (!first) s += ", \n";
        first = false;
        s += inner + "[" + (numbered ? key : "\"" + key + "\"") + "] = ";
        s += isSecretName(key) && !isTable(v) ? std::string("\"") + kMask + "\"" : serializeAt(v, inner, depth + 1);
    });
    s += "\n" + indent + "}";
    return s;
}

// Builds a masked copy and leaves the caller's value as it was; numbers and booleans under
// ordinary names come back unchanged.
nlohmann::ordered_json print::redact(const nlohmann::ordered_json& v) const {
    if (v.is_object()) {
        nlohmann::ordered_json r = nlohmann::ordered_json::object();
        for (const auto& [k, item] : v.items()) r[k] = isSecretName(k) ? nlohmann::ordered_json(kMask) : redact(item);
        return r;
    }
    if (v.is_array()) {
        nlohmann::ordered_json r = nlohmann::ordered_json::array();
        for (const auto& item : v) r.push_back(redact(item));
        return r;
    }
    if (v.is_string()) return redact(v.get<std::string>());
    return v;
}

std::string print::redact(std::string text) const {
    // Values of the secret settings, wherever they stand in the text.
    for (const std::string& secret : secrets) {
        size_t at = 0;
        while ((at = text.find(secret, at)) != std::string::npos) {
            text.replace(at, secret.size(), kMask);
            // Continues after the mask, so a secret made of asterisks can't match inside it again
            // and again.
            at += 3;
        }
    }
    // name=value, name: value and "name":"value" inside texts (query strings, JSON bodies).
    const std::string low = lower(text);
    // The result is pieced together from unchanged stretches and masks; copied marks the end of
    // what is already handled. For "uid=42&x=1" the value spans 4 to 6, so "uid=" and the mask are
    // appended, copied becomes 6, and the tail "&x=1" follows at the end.
    std::string outText;
    size_t copied = 0;
    size_t i = 0;
    while (i < text.size()) {
        size_t nameLen = 0;
        for (const char* name : {"password", "token", "uid"}) {
            const std::string n = name;
            if (low.compare(i, n.size(), n) == 0) {
                nameLen = n.size();
                break;
            }
        }
        // "uid" must start a word ("fluid" is not a name); token and password may end one
        // ("access_token", "user_password").
        if (nameLen == 3 && i > 0 && isWordChar(text[i - 1])) nameLen = 0;
        if (nameLen == 0) {
            ++i;
            continue;
        }
        size_t j = i + nameLen;
        while (j < text.size() && isWordChar(text[j])) ++j; // "tokens", "token2"
        // Length 3 means uid, which must also end its word: "uids=5" is passed over, while
        // "tokens=5" is masked.
        if (j != i + nameLen && nameLen == 3) {
            i = j;
            continue;
        }
        size_t k = j;
        // Steps over the closing quote of a JSON key, so "token":"ab" is recognised like token=ab.
        if (k < text.size() && text[k] == '"') ++k;
        while (k < text.size() && text[k] == ' ') ++k;
        if (k >= text.size() || (text[k] != '=' && text[k] != ':')) {
            i = j;
            continue;
        }
        ++k;
        while (k < text.size() && text[k] == ' ') ++k;
        bool quoted = k < text.size() && text[k] == '"';
        if (quoted) ++k;
        size_t end = k;
        while (end < text.size()) {
            char c = text[end];
            if (quoted ? c == '"'
                       : (c == '&' || c == ',' || c == ';' || c == '"' || c == '}' || c == ']' ||
                          std::isspace(static_cast<unsigned char>(c))))
                break;
            ++end;
        }
        // Empty values and ones already masked stay as they are.
        if (end > k && text.compare(k, end - k, kMask) != 0) {
            outText.append(text, copied, k - copied);
            outText += kMask;
            copied = end;
        }
        i = end;
    }
    // A masked value ends past position 0, so zero here means nothing was replaced.
    if (copied == 0) return text;
    outText.append(text, copied, std::string::npos);
    return outText;
}

} // namespace Module
