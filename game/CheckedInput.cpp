#include "CheckedInput.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Going through long long drops the decimals: to_string on the double itself would print 99 as
// "99.000000".
std::string figure(double v) {
    // The bounds are whole constants well inside a long long.
    return std::to_string(static_cast<long long>(v));
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number as written: [+-]digits[.digits][e[+-]digits], at least one digit before the
// exponent. No hexadecimal ("0x10", "0x1p4"), no "inf" or "nan", no blanks.
struct Decimal {
    bool negative = false;
    std::string digits;     // the significand's digits, the point removed
    long long exponent = 0; // of ten, applied to digits as a whole number
};

std::optional<Decimal> readDecimal(const std::string& text) {
    Decimal d;
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) d.negative = text[i++] == '-';
    size_t before = 0, after = 0;
    for (; i < text.size() && digit(text[i]); ++i, ++before) d.digits += text[i];
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && digit(text[i]); ++i, ++after) d.digits += text[i];
    if (before + after == 0) return std::nullopt;
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool minus = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) minus = text[i++] == '-';
        if (i == text.size()) return std::nullopt;
        for (; i < text.size() && digit(text[i]); ++i)
            exponent = std::min(exponent * 10 + (text[i] - '0'), 1000000000LL); // far past any bound
        if (minus) exponent = -exponent;
    }
    if (i != text.size()) return std::nullopt;
    d.exponent = exponent - static_cast<long long>(after);
    return d;
}

// The whole number d is, exactly, when it is one of at most 18 digits; nothing when it has a
// fraction or is larger (every whole bound is far below 10^18).
std::optional<long long> exactWhole(Decimal d) {
    const size_t first = d.digits.find_first_not_of('0');
    if (first == std::string::npos) return 0;
    std::string digits = d.digits.substr(first);
    long long exponent = d.exponent;
    while (digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    if (exponent < 0 || static_cast<long long>(digits.size()) + exponent > 18) return std::nullopt;
    digits.append(static_cast<size_t>(exponent), '0');
    const long long v = std::stoll(digits);
    return d.negative ? -v : v;
}

std::optional<double> withinWhole(long long v, const NumberBounds& bounds) {
    // Compared as integers: near 2^53 a double would round 2^53 + 1 down into the bounds.
    if (v < static_cast<long long>(std::ceil(bounds.low)) || v > static_cast<long long>(std::floor(bounds.high)))
        return std::nullopt;
    return static_cast<double>(v);
}

} // namespace

std::string NumberBounds::describe() const {
    return std::string(whole ? "a whole number" : "a number") + " from " + figure(low) + " to " + figure(high);
}

std::optional<double> checkedNumber(const std::string& text, const NumberBounds& bounds) {
    const auto d = readDecimal(text);
    if (!d) return std::nullopt;
    if (bounds.whole) {
        const auto v = exactWhole(*d);
        return v ? withinWhole(*v, bounds) : std::nullopt;
    }
    // The form is checked above; strtod reads the same text (the game keeps the C locale).
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return std::nullopt;
    return checkedNumber(nlohmann::json(v), bounds);
}

std::optional<double> checkedNumber(const nlohmann::json& value, const NumberBounds& bounds) {
    if (value.is_string()) return checkedNumber(value.get<std::string>(), bounds);
    if (value.is_number_unsigned()) {
        const auto u = value.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(LLONG_MAX)) return std::nullopt;
        return withinWhole(static_cast<long long>(u), bounds);
    }
    if (value.is_number_integer()) return withinWhole(value.get<long long>(), bounds);
    if (!value.is_number()) return std::nullopt;
    const double v = value.get<double>();
    // NaN fails every comparison, so it stays out with the infinities.
    if (!(v >= bounds.low && v <= bounds.high)) return std::nullopt;
    if (bounds.whole && std::floor(v) != v) return std::nullopt;
    return v;
}

std::optional<std::string> readInputFile(const std::filesystem::path& file, size_t maxBytes, std::string& error) {
    const std::string name = file.string();
    // Without blocking: a FIFO opens at once and is refused below instead of waiting for a writer.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = "cannot read " + name + ": " + std::strerror(errno);
        return std::nullopt;
    }
    const std::string tooLarge = name + " is larger than " + std::to_string(maxBytes) + " bytes";
    struct stat st {};
    std::optional<std::string> text;
    if (::fstat(fd, &st) != 0) {
        error = "cannot read " + name + ": " + std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        error = name + " is a folder, not a file";
    } else if (!S_ISREG(st.st_mode)) {
        error = name + " is not a regular file";
    } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        error = tooLarge;
    } else {
        // Read to the end, whatever fstat said: the file may have grown since, never past the cap.
        std::string content(std::min(maxBytes + 1, static_cast<size_t>(st.st_size) + 1), '\0');
        // The buffer starts one byte longer than the reported size: a 10-byte file gets 11, so the
        // read that finds the end needs no resize.
        size_t got = 0;
        for (;;) {
            if (got == content.size()) {
                // The buffer stops growing at maxBytes + 1, so filling it proves that the file is
                // over the cap.
                if (got > maxBytes) {
                    error = tooLarge;
                    break;
                }
                content.resize(std::min(maxBytes + 1, got + 4096));
            }
            const ssize_t n = ::read(fd, content.data() + got, content.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = "cannot read " + name + ": " + std::strerror(errno);
                break;
            }
            if (n == 0) {
                // Cuts off the unused zero bytes behind the last one read.
                content.resize(got);
                text = std::move(content);
                break;
            }
            got += static_cast<size_t>(n);
        }
    }
    ::close(fd);
    return text;
}
