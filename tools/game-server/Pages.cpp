/*
 * Answers the paths that lead to HTML pages or image bytes, and holds the picture cache behind the
 * latter. servePage compares the relative path with fixed names, then with the image pattern, and
 * returns false with res untouched so that the caller can try its other routes. It reaches request
 * fields and pictures through two callbacks; GameServer::route passes GameServer::picture as the
 * second, which draws on a miss.
 */
#include "tools/game-server/Pages.h"

#include "tools/game-server/GameServer.h"
#include "tools/game-server/Picture.h"

#include <httplib.h>

#include <cctype>

namespace gameserver {

namespace {

// Works on UTF-8 bytes, not characters: "あ" is E3 81 82 and becomes "%E3%81%82". The loop variable
// is unsigned because isalnum and the digit index must not get a negative value.
std::string percentEncode(const std::string& s) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// One plain name under "images/": no sub-folder, so nothing outside the pictures is named.
bool pictureName(const std::string& rel) {
    return rel.rfind("images/", 0) == 0 && rel.find('/', 7) == std::string::npos &&
           (rel.ends_with(".jpg") || rel.ends_with(".png"));
}

} // namespace

// One pass over the input, so the ampersand of an entity just written is not escaped again.
std::string htmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

void sendPage(httplib::Response& res, const std::string& title, const std::string& inner) {
    res.status = 200;
    res.set_content("<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\">"
                    "<meta name=\"viewport\" content=\"width=device-width\"><title>" +
                        htmlEscape(title) + "</title></head>\n<body>\n" + inner + "\n</body></html>\n",
                    "text/html; charset=utf-8");
}

bool servePage(const std::string& rel, const FieldOf& field, const PictureOf& picture, httplib::Response& res) {
    if (rel == "store.php") {
        sendPage(res, "ほかのゲーム",
                 "<h1>ほかのゲーム</h1>\n<ul><li><img src=\"images/app1.png\" width=\"100\" alt=\"\">"
                 "にゃんこパズル（無料）</li></ul>");
    } else if (rel == "download.php") {
        sendPage(res, "ころりんみけだま",
                 "<h1>ころりんみけだま</h1>\n<p><img src=\"images/app0.png\" width=\"100\" alt=\"\"></p>\n"
                 "<p>ねこがころころ生まれる、ゆるい放置ゲーム。</p>\n<p>無料でダウンロード</p>");
    } else if (rel == "line.php") {
        std::string message = field("line_message");
        // The message goes in twice: escaped as page text, and percent-encoded in the link so that
        // a "&" or a space stays part of the message.
        sendPage(res, "LINEで送る",
                 "<p>" + htmlEscape(message) + "</p>\n<p><a href=\"line://msg/text/" +
                     htmlEscape(percentEncode(message)) + "\">LINEで送る</a></p>");
    } else if (pictureName(rel)) {
        std::string name = rel.substr(7);
        std::string bytes = picture(name);
        if (bytes.empty()) {
            res.status = 500;
            res.set_content(R"({"result":false,"reason":"no picture"})", "application/json; charset=utf-8");
        } else {
            res.status = 200;
            res.set_content(bytes, name.ends_with(".png") ? "image/png" : "image/jpeg");
        }
    } else {
        return false;
    }
    return true;
}

std::string GameServer::picture(const std::string& name) {
    constexpr size_t kPicturesKept = 32; // the game shows a handful; any other name is drawn again
    // Held while drawing too, so two requests for the same new name draw it once and the second
    // finds it stored.
    std::lock_guard lock(pictureMutex_);
    auto it = pictures_.find(name);
    if (it != pictures_.end()) {
        // Marks the name as most recently used; splice keeps the iterator stored in the map valid.
        pictureOrder_.splice(pictureOrder_.begin(), pictureOrder_, it->second.second);
        return it->second.first;
    }
    bool png = name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0;
    std::string bytes = name == "review.jpg"
                            ? drawReviewInvitation()
                            : drawPicture(200, 200, static_cast<unsigned>(std::hash<std::string>{}(name)),
                                          png ? PictureFormat::Png : PictureFormat::Jpeg);
    // A failed drawing is not kept, so the next request tries again.
    if (bytes.empty()) return bytes;
    pictureOrder_.push_front(name);
    pictures_.emplace(name, std::pair{bytes, pictureOrder_.begin()});
    if (pictures_.size() > kPicturesKept) {
        // One entry goes in per call, so removing one is enough: the 33rd name pushes out the
        // least recently used. The map entry goes first, because its key is read from the list's
        // last element.
        pictures_.erase(pictureOrder_.back());
        pictureOrder_.pop_back();
    }
    return bytes;
}

} // namespace gameserver
