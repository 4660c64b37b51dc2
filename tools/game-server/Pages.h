// The stand-in's pages and pictures that the game opens rather than reads: "store.php" (the
// other-games page), "download.php" (the game's own download page, the link of its shares),
// "line.php" (hands a text on to LINE) and "images/<name>.jpg" or ".png"
// (pictures drawn once per name, the review prompt's "review.jpg" among them). The ad pages
// share the page frame.
#pragma once

#include <functional>
#include <string>

namespace httplib {
struct Response;
}

namespace gameserver {

// A field of the request by name (form first, then query; empty when absent).
using FieldOf = std::function<std::string(const std::string&)>;
// The bytes of a picture by file name (empty when it could not be drawn).
using PictureOf = std::function<std::string(const std::string&)>;

// rel: the path under the base path. True when it names one of these, with res answered.
bool servePage(const std::string& rel, const FieldOf& field, const PictureOf& picture, httplib::Response& res);

// A small HTML page in UTF-8 with the title escaped; inner goes in as it is.
void sendPage(httplib::Response& res, const std::string& title, const std::string& inner);
std::string htmlEscape(const std::string& s);

} // namespace gameserver
