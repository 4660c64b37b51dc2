/*
 * Appends objects to a capped JSON-lines file and reads them back, leaving out lines that don't
 * parse as an object. Appending makes the folders, resolves the path, then opens the file and
 * judges it by its open descriptor.
 */
#include "platform/JsonLines.h"

#include "engine/Files.h"
#include "engine/data/Json.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

namespace platform {

bool appendJsonLine(const JsonLinesFile& file, const nlohmann::json& line) {
    const std::filesystem::path parent = std::filesystem::path(file.relative).parent_path();
    if (!parent.empty()) {
        std::string built;
        for (const auto& part : parent) {
            if (!built.empty()) built += '/';
            built += part.string();
            if (!engine::files::makeFolder(file.within, built)) return false;
        }
    }
    const auto full = engine::files::resolve(file.within, file.relative);
    if (!full) return false;
    // O_NONBLOCK makes opening a FIFO without a reader fail at once instead of waiting; O_NOFOLLOW
    // refuses a link as the last part.
    const int fd = ::open(full->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // The new line counts too: under a cap of 100 bytes, a file of 90 takes a line of 10 with its
    // newline, but not one of 11.
    ok = ok && static_cast<size_t>(st.st_size) + text.size() <= file.maxBytes;
    if (ok) {
        // One write of the whole line: with O_APPEND it lands after what is there.
        const ssize_t written = ::write(fd, text.data(), text.size());
        ok = written == static_cast<ssize_t>(text.size());
    }
    ::close(fd);
    return ok;
}

std::vector<nlohmann::json> readJsonLines(const JsonLinesFile& file) {
    std::vector<nlohmann::json> out;
    const auto read = engine::files::read(file.within, file.relative, file.maxBytes);
    if (read.state != engine::files::State::File) return out;
    std::istringstream in(read.text);
    std::string text;
    while (std::getline(in, text)) {
        auto value = engine::parseJson<nlohmann::json>(text);
        if (value.is_object()) out.push_back(std::move(value));
    }
    return out;
}

} // namespace platform
