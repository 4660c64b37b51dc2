// The old text helpers: counting, hex decoding, the random JSON list, our own translations and
// the height of a wrapped text.
#include "Module/legacy.h"
#include "engine/data/Json.h"

#include "App.h"
#include "engine/Engine.h"
#include "engine/display/Text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

namespace Module::legacy {

// Counts matches that don't overlap, since each search resumes past the last match: "aa" is found
// twice in "aaaa". Counting stops at 100, so that result means 100 or more. An empty text or
// pattern throws std::logic_error.
int countSpecificCharacterInString(const std::string& text, const std::string& pattern) {
    if (text.empty()) throw std::logic_error("Not Found str!");
    if (pattern.empty()) throw std::logic_error("Not Found chara!");
    int count = 0;
    for (size_t at = text.find(pattern); at != std::string::npos && count < 100;
         at = text.find(pattern, at + pattern.size()))
        ++count;
    return count;
}

// Decodes two digits to a byte and stops at the first bad pair, keeping what came before:
// "4142zz43" gives "AB". A single digit left at the end is dropped.
std::string stringFromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        // Both digits are tested first because std::stoi throws on text without a number and
        // accepts a leading space or sign. The cast matters as isxdigit is undefined for negative
        // char values.
        if (!std::isxdigit(static_cast<unsigned char>(hex[i])) ||
            !std::isxdigit(static_cast<unsigned char>(hex[i + 1])))
            break;
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return out;
}

std::string _mrCreateInvalidValue(std::mt19937_64& random) {
    std::uniform_real_distribution<double> unit(0, 1);
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < 10; ++i) list.push_back(unit(random));
    return list.dump();
}

std::string translation(const std::string& key) {
    static const std::unordered_map<std::string, std::string> texts = {
        {"Loading", "読み込み中…"}, {"FewSeconds", "数秒前"}, {"Minute", "分前"}, {"Hours", "時間前"}, {"Day", "日前"}};
    auto it = texts.find(key);
    // An unknown key comes back unchanged, so a missing text shows up as its key.
    return it != texts.end() ? it->second : key;
}

// Estimates the height by measuring the text unwrapped: a width of 950 in lines of 300 makes 4
// rows, and with height 24 and size 20 the result is (24 + 4) * 4 = 112. A lineWidth of 0 or less
// counts as one row. Word breaks are not considered.
double getTextHeight(App& app, double lineWidth, const std::string& text, const std::string& font, double size) {
    auto probe = app.engine().stage().newText({.text = text, .size = size, .font = font});
    const double w = probe->width(), h = probe->height();
    probe->removeSelf();
    const double rows = (lineWidth > 0 ? std::ceil(w / lineWidth) : 1) + std::count(text.begin(), text.end(), '\n');
    return (h + 0.2 * size) * rows;
}

} // namespace Module::legacy
