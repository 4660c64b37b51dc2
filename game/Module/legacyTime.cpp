// The old weekday, clock and "time since" texts, and the delayed debug call.
#include "Module/legacy.h"

#include "App.h"
#include "engine/Engine.h"

#include <cmath>
#include <ctime>
#include <regex>

namespace Module::legacy {

namespace {

// The parts of "Y-m-d H:M:S", or false.
bool dateParts(const std::string& date, std::smatch& m) {
    // Built once, as compiling a regex is costly. Only the shape is checked, so month 13 passes.
    // The matches in m point into date, which must outlive them.
    static const std::regex shape(R"(^(\d{4})-(\d{1,2})-(\d{1,2}) (\d{1,2}):(\d{1,2}):(\d{1,2})$)");
    return std::regex_match(date, m, shape);
}

} // namespace

std::string dayOfWeek(double epochSeconds) {
    static const char* const days[] = {"日", "月", "火", "水", "木", "金", "土"};
    // Rounds down and not towards zero, so that -0.5 falls in the second before the epoch.
    const std::time_t t = static_cast<std::time_t>(std::floor(epochSeconds));
    std::tm local{};
    localtime_r(&t, &local);
    // tm_wday counts from Sunday as 0, the order of the table. The day is that of the device's
    // time zone.
    return days[local.tm_wday % 7];
}

std::string changeSeconds(double seconds) {
    // The sign is dropped and whole hours fall away: 3725 becomes 125 and prints as "2:05".
    // Infinity and NaN are caught first, since converting them to an integer is undefined.
    const long long s = std::isfinite(seconds) ? static_cast<long long>(std::floor(std::fabs(seconds))) % 3600 : 0;
    const long long sec = s % 60;
    return std::to_string(s / 60) + ":" + (sec < 10 ? "0" : "") + std::to_string(sec);
}

std::string diffTime2(const std::string& date) {
    std::smatch m;
    // Digits are copied as written, without padding: "2024-03-05 09:07:00" gives "03.05 09:07".
    // Text of another shape gives an empty string.
    return dateParts(date, m) ? m[2].str() + "." + m[3].str() + " " + m[4].str() + ":" + m[5].str() : "";
}

std::string diffTime3(const std::string& date) {
    std::smatch m;
    return dateParts(date, m) ? m[4].str() + ":" + m[5].str() : "";
}

std::string diffTime(const std::string& date, double nowEpochSeconds) {
    std::smatch m;
    if (!dateParts(date, m)) return "";
    std::tm t{};
    // std::tm counts years from 1900 and months from 0.
    t.tm_year = std::stoi(m[1].str()) - 1900;
    t.tm_mon = std::stoi(m[2].str()) - 1;
    t.tm_mday = std::stoi(m[3].str());
    t.tm_hour = std::stoi(m[4].str());
    t.tm_min = std::stoi(m[5].str());
    t.tm_sec = std::stoi(m[6].str());
    // A negative value lets mktime work out whether summer time applied on that date; the text is
    // read as local time.
    t.tm_isdst = -1;
    const double elapsed = nowEpochSeconds - static_cast<double>(std::mktime(&t));
    auto whole = [](double v) { return std::to_string(static_cast<long long>(std::floor(v))); };
    // The limits must be tested in rising order. A date in the future gives a negative difference
    // and also ends up here.
    if (elapsed < 60) return translation("FewSeconds");
    if (elapsed < 3600) return whole(elapsed / 60) + translation("Minute");
    if (elapsed < 86400) return whole(elapsed / 3600) + translation("Hours");
    // Exactly ten days still reads as a count of days; anything beyond shows month and day, such
    // as "03.05".
    if (elapsed > 10 * 86400) return m[2].str() + "." + m[3].str();
    return whole(elapsed / 86400) + translation("Day");
}

void _mrCheckisBugFixed(App& app, std::function<void()> fn, double delayMs) {
    const std::string rule(50, '-');
    app.print({rule});
    app.print({"delay", delayMs, "function", fn ? "set" : "none"});
    app.print({rule});
    // fn is captured by value because it runs after this function has returned. Without fn only
    // the log lines appear.
    if (fn) app.engine().timers.after(delayMs, [fn](engine::TimerEvent&) { fn(); });
}

} // namespace Module::legacy
