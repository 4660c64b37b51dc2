// Numbers the Japanese way: groups of four digits with 万, 億, 兆, 京 and 垓 (or the letters m, o,
// c, k, d for digit images), comma grouping with fixed decimals, and rounding half up.
// Pure text: it saves nothing; digit-image rows are drawn by the display layer, not here.
#pragma once

#include <string>

class App;

namespace Module {

class number {
public:
    explicit number(App& app);

    // What every formatter returns for NaN and the infinities, at once.
    static constexpr const char* notFinite = "---";

    // Leading group with its unit, then the next lower group with its own (always written,
    // also when 0): 15000 → "1万5,000", 150000000 → "1億5,000万", letters → "1o5,000m".
    // Below 10000 and for every negative value: format_org(value, decimals).
    static std::string format(double value, int decimals = 2, bool letters = false);
    // Comma grouping with exactly decimals digits after the point, rounded half up once;
    // prefix in front; a negative value gets negative in front, or "(...)" when it is "()".
    static std::string format_org(double value, int decimals = 2, const std::string& prefix = "",
                                  const std::string& negative = "-");
    // The value's text form with commas every three digits of its leading run of digits.
    static std::string comma_value(double value);
    // floor(value × 10^decimals + 0.5) / 10^decimals: halves go up, also below zero.
    static double round(double value, int decimals = 0);

    // The unit of the k-th group of four digits (k from 1): 万 … 垓, past them "e".
    static std::string unit(int k, bool letters);

private:
    static std::string groups(double value, int decimals, bool letters, bool mayCarry);
};

} // namespace Module
