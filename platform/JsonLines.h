// What leaves the game on the desktop (shares, LINE addresses, analytics events) is appended to
// JSON-lines files in the platform's own folder, one object a line. A line is appended through
// the folder rules of engine/Files.h: inside its folder only, to a regular file only (no link, no
// FIFO, no device), opened without blocking, and only while the file stays below its cap.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

struct JsonLinesFile {
    std::filesystem::path within;      // no path leaves this folder
    std::string relative;              // the file inside it, e.g. ".platform/share_outbox.jsonl"
    size_t maxBytes = 4 * 1024 * 1024; // a longer file takes no further line
};

// Appends one line (the object's compact JSON, bad UTF-8 replaced), creating the file's folder
// and the file (owner only) when missing. False when the line could not be written.
bool appendJsonLine(const JsonLinesFile& file, const nlohmann::json& line);

// Every line of the file that parses as a JSON object, oldest first (tests and tools read this).
std::vector<nlohmann::json> readJsonLines(const JsonLinesFile& file);

} // namespace platform
