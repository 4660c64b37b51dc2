// The address rules of the web views: how a link resolves against its page, and which pages a
// web view may load at all. One rule for every view: an absolute http or https URL with a host
// (read by engine::originOf, so user info, backslashes and bad ports are no address), or a page
// inside the resource folder, as a path relative to it or as a file:// URL of a file in it. That
// file is read through the file door (engine/Files): no link out, no FIFO, capped while read.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// ref resolved against base (RFC 3986 reference resolution, without percent-decoding); "" when
// base has no scheme and ref is relative.
std::string resolveUrl(const std::string& base, const std::string& ref);

// A page a web view may load.
struct PageSource {
    std::string url;      // what the view shows and resolves links against
    std::string resource; // for a page of the resource folder: its path relative to the folder
};

// The page url names, or nothing when a web view must refuse it.
std::optional<PageSource> pageSource(const std::string& url, const std::filesystem::path& resourceFolder);

} // namespace platform
