#include "Module/legacy.h"

#include "App.h"
#include "Module/library.h"

#include <cctype>
#include <cmath>
#include <ctime>
#include <regex>
#include <stdexcept>

namespace Module::legacy {

namespace {

// The parts of "Y-m-d H:M:S", or false.
bool dateParts(const std::string& date, std::smatch& m) {
    static const std::regex shape(R"(^(\d{4})-(\d{1,2})-(\d{1,2}) (\d{1,2}):(\d{1,2}):(\d{1,2})$)");
    return std::regex_match(date, m, shape);
}

} // namespace

std::string dayOfWeek(double epochSeconds) {
    static const char* const days[] = {"日", "月", "火", "水", "木", "金", "土"};
    const std::time_t t = static_cast<std::time_t>(std::floor(epochSeconds));
    std::tm local{};
    localtime_r(&t, &local);
    return days[local.tm_wday % 7];
}

std::string changeSeconds(double seconds) {
    const long long s = std::isfinite(seconds) ? static_cast<long long>(std::floor(std::fabs(seconds))) % 3600 : 0;
    const long long sec = s % 60;
    return std::to_string(s / 60) + ":" + (sec < 10 ? "0" : "") + std::to_string(sec);
}

int countSpecificCharacterInString(const std::string& text, const std::string& pattern) {
    if (text.empty()) throw std::logic_error("Not Found str!");
    if (pattern.empty()) throw std::logic_error("Not Found chara!");
    int count = 0;
    for (size_t at = text.find(pattern); at != std::string::npos && count < 100; at = text.find(pattern, at + pattern.size()))
        ++count;
    return count;
}

std::string stringFromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        if (!std::isxdigit(static_cast<unsigned char>(hex[i])) || !std::isxdigit(static_cast<unsigned char>(hex[i + 1])))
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

std::string diffTime2(const std::string& date) {
    std::smatch m;
    return dateParts(date, m) ? m[2].str() + "." + m[3].str() + " " + m[4].str() + ":" + m[5].str() : "";
}

std::string diffTime3(const std::string& date) {
    std::smatch m;
    return dateParts(date, m) ? m[4].str() + ":" + m[5].str() : "";
}

void mrscale(double width, double height, engine::DisplayObject& object) {
    const double w = object.width(), h = object.height();
    if (!(w > 0) || !(h > 0) || !(width > 0) || !(height > 0)) return;
    // Relatively wider than the box: the height decides, else the width.
    const double factor = w / h > width / height ? height / h : width / w;
    object.xScale = factor;
    object.yScale = factor;
}

std::string getFileWithURL(const std::string&) { return ""; }

bool isDownlaodFile(App& app, const std::string& name) {
    return !name.empty() && app.require<library>().checkDocument(name).value_or(false);
}

bool imageDownload() { return false; }

} // namespace Module::legacy
