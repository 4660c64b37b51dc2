// How every model reads and writes its save file in the documents folder: whole JSON texts through
// the library's readFile and writeText. A file that exists but is not JSON, or not of the shape
// its model expects, or is no regular file of the folder (a folder, FIFO, link out, or beyond
// the size cap), is moved aside (never overwritten) and logged; the model then takes defaults.
// One that can't be read is left as it is and not written this run.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

class App;

namespace Model::saveFile {

// The whole text of a save, or nothing when it does not exist, can't be read (left as it is), or
// is no regular file of the folder (then it is kept aside).
std::optional<std::string> readText(App& app, const std::string& name);
// The decoded file, or nothing when it does not exist, can't be read, or does not decode (then
// it is kept aside).
std::optional<nlohmann::ordered_json> read(App& app, const std::string& name);
// The file exists but its content has the wrong shape: keep it aside and say why in the log.
void reject(App& app, const std::string& name, const std::string& why);
// Writes the whole value as compact JSON, soon when the game coalesces its saves (the library's
// writeTextSoon); landed, when given, hears whether the new content is in place.
void write(App& app, const std::string& name, const nlohmann::ordered_json& value,
           std::function<void(bool)> landed = {});
// The same, written before it returns: false when the new content is not in place.
bool writeNow(App& app, const std::string& name, const nlohmann::ordered_json& value);

// Field readers for records: the value when it has the type asked for, else nothing (the caller
// then takes the catalogue's value). Numbers must be finite; texts of numbers are read as numbers.
std::optional<double> number(const nlohmann::ordered_json& record, const char* key);
std::optional<int> whole(const nlohmann::ordered_json& record, const char* key); // integral numbers only
std::optional<bool> boolean(const nlohmann::ordered_json& record, const char* key);
std::optional<std::string> text(const nlohmann::ordered_json& record, const char* key);

} // namespace Model::saveFile
