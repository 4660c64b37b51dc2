/*
 * Parses text and JSON values into bounded doubles, and reads whole regular files up to a byte
 * cap. The text form of checkedNumber parses and then hands the double to the JSON form, which
 * holds the range and wholeness tests; the JSON form sends strings back to the text form, so both
 * kinds of input meet the same rules. A refused number comes back as nullopt without a reason,
 * while readInputFile also fills error. No state is kept between calls.
 */
#include "CheckedInput.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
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

} // namespace

std::string NumberBounds::describe() const {
    return std::string(whole ? "a whole number" : "a number") + " from " + figure(low) + " to " + figure(high);
}

std::optional<double> checkedNumber(const std::string& text, const NumberBounds& bounds) {
    // strtod skips leading blanks by itself, so " 5" has to be refused before the call. The cast
    // is needed because isspace is undefined for negative chars.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // "12px" stops at the p and fails here, as does text with no number at all. Words such as
    // "inf" do parse and are left to the bounds.
    if (end != text.c_str() + text.size()) return std::nullopt;
    return checkedNumber(nlohmann::json(v), bounds);
}

std::optional<double> checkedNumber(const nlohmann::json& value, const NumberBounds& bounds) {
    if (value.is_string()) return checkedNumber(value.get<std::string>(), bounds);
    if (!value.is_number()) return std::nullopt;
    const double v = value.get<double>();
    // NaN fails every comparison, so it stays out with the infinities.
    if (!(v >= bounds.low && v <= bounds.high)) return std::nullopt;
    // 3.5 fails because its floor is 3, while 3.0 and the text "1e3" pass as whole.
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
