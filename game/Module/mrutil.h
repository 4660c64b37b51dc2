// Small shared helpers: file names from paths, prefix tests, the leading folder of a path, a
// one-level table text, and random identifiers. Only random keeps state (its character lists and
// its generator, OS entropy unless a test injects one); it saves nothing and touches no file.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class App;

namespace Module {

// Everything up to the last "/" removed, then a trailing ".dds": "tex/cat.png.dds" gives "cat.png".
std::string basename(const std::string& path);
// True when text begins with prefix; the empty prefix always matches.
bool startsWith(const std::string& text, const std::string& prefix);
// The longest leading part of path that ends with the separator (a plain text), or nothing.
std::optional<std::string> getPath(const std::string& path, const std::string& separator = "/");
// A table as "{key=value,...}" one level deep in its own order (lists count from 1); anything
// else in the game's text form.
std::string my_tostring(const nlohmann::ordered_json& value);

class mrutil {
public:
    // 64 uniformly random bits a call.
    using Generator = std::function<uint64_t()>;

    explicit mrutil(App& app);

    // n characters drawn uniformly from a character class written as between brackets of a
    // text pattern ("%l%d", "a-f", "%x", "^%s"); "." is every byte value. An empty class or a
    // count of 0 or less gives "". A class that matches nothing is a programming error.
    std::string random(int n, const std::string& characterClass = ".");
    // Tests hand in a generator of their own; an empty one goes back to OS entropy.
    void setGenerator(Generator generator);

private:
    const std::vector<unsigned char>& characters(const std::string& characterClass);
    uint64_t below(uint64_t n); // uniform in [0, n)

    Generator generator_;
    std::unordered_map<std::string, std::vector<unsigned char>> classes_;
};

} // namespace Module
