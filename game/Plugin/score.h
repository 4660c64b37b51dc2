// The score store: one value kept as text in a file of the documents folder ("score.txt" unless
// told otherwise). Nothing in the game loads it; it stands ready for a host that does.
#pragma once

#include <optional>
#include <string>

class App;

namespace Plugin {

class score {
public:
    explicit score(App& app) : app_(app) {}

    void setFilePath(const std::string& name) { filename = name; }
    // Whether the file opens for reading.
    bool exist() const;
    // Writes the value as text (a number as the game writes numbers); false when it failed.
    bool save(double value) const;
    bool save(const std::string& value) const;
    // The file's text, or nothing (the original's false) when there is none.
    std::optional<std::string> get() const;
    // Deletes the file when it exists.
    void remove() const;

    std::string filename = "score.txt";

private:
    App& app_;
};

} // namespace Plugin
