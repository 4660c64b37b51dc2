/*
 * Turns a request path into a ready ad page, a JSON body or nothing. adAnswer compares rel with
 * the known paths in turn, passes the request values it uses through plainWord, and builds the
 * html with link. The video page draws a fresh solt and gives it to videoReturn, which hashes it
 * with the session. Nothing is kept between requests, so a solt handed out here is not remembered.
 */
#include "tools/game-server/AdPages.h"

#include "tools/game-server/Digest.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <iterator>

namespace gameserver {

namespace {

// Slot names and session ids as the pages take them: letters, digits and "_" only, short.
bool plainWord(const std::string& s, size_t max) {
    // An empty string fails too. The lambda takes unsigned char because isalnum is undefined for
    // negative values, which bytes of UTF-8 text can be.
    return !s.empty() && s.size() <= max &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// Nothing is escaped here, so a request value must have passed plainWord before it goes into href
// or text.
std::string link(const std::string& href, const std::string& text) {
    return "<p><a href=\"" + href + "\">" + text + "</a></p>\n";
}

// The same address on the wall host: the stand-in answers on "localhost" too.
std::string onWallHost(const std::string& baseUrl) {
    std::string u = baseUrl;
    if (size_t at = u.find("127.0.0.1"); at != std::string::npos) u.replace(at, 9, "localhost");
    return u;
}

} // namespace

// Session and solt are hashed with nothing between them, so a check of the hash must join them in
// this same order.
std::string videoReturn(const std::string& session, const std::string& solt) {
    return "mikedama://video?solt=" + solt + "&hash=" + sha256Hex(session + solt) + "&session=" + session;
}

std::optional<AdAnswer> adAnswer(const std::string& rel, const std::function<std::string(const std::string&)>& field,
                                 const std::string& baseUrl) {
    // A slot name that fails the check counts as empty, not as an error, so the slot page still
    // shows an ad.
    const std::string slot = plainWord(field("slot"), 40) ? field("slot") : "";
    if (rel == "ads/get.php") {
        const std::string type = field("type");
        if (!plainWord(type, 40)) return AdAnswer{false, "", "", {{"result", false}, {"reason", "no type"}}};
        // The value sent as "type" comes back as the page's "slot". baseUrl must end in "/", as
        // the path is appended directly.
        return AdAnswer{false, "", "", {{"url", baseUrl + "ads/slot.html?slot=" + type}}};
    }
    if (rel == "ads/slot.html" || rel == "ads/banner.php" || rel == "ads/icon.php" || rel == "ads/vorel.php" ||
        rel == "ads/wall.php") {
        // An ad for one of our made-up apps, the same one for a slot every time: its name is the
        // page's title, its icon the page's first picture.
        static const char* apps[] = {"にゃんこパズル", "ねこのおみせ", "もふもふ農園", "ねこ島クルーズ"};
        size_t app = 0;
        // The byte sum picks the app: slot "a" is 97, and 97 % 4 = 1 gives the second name with
        // images/app2.png. An empty slot sums to 0 and gets app1.
        for (unsigned char c : slot) app += c;
        app %= std::size(apps);
        const std::string number = std::to_string(app + 1);
        return AdAnswer{true,
                        apps[app],
                        "<h1>" + std::string(apps[app]) + "</h1>\n<p><img src=\"" + baseUrl + "images/app" + number +
                            ".png\" width=\"100\" alt=\"\">無料</p>\n" +
                            link(baseUrl + "store.php?app=" + number, "いますぐあそぶ") + link("#more", "くわしく") +
                            link(onWallHost(baseUrl) + "ads/adwall.html?wall=1", "アプリをさがす"),
                        {}};
    }
    // The links are relative to the page's own folder, so "open.php" leads to "ads/open.php"
    // below.
    if (rel == "ads/adwall.html")
        return AdAnswer{true,
                        "アプリをさがす",
                        "<h1>アプリをさがす</h1>\n" + link("open.php?app=1", "にゃんこパズルをひらく") +
                            link("adwall.html?wall=0", "もどる"),
                        {}};
    if (rel == "ads/open.php") return AdAnswer{true, "にゃんこパズル", "<h1>にゃんこパズル</h1>", {}};
    // "../../" climbs out of ads/vorel/ to the base path, where store.php is addressed.
    if (rel == "ads/vorel/wall.html")
        return AdAnswer{true,
                        "おすすめ",
                        "<h1>おすすめのアプリ</h1>\n" + link("../../store.php?app=1", "にゃんこパズル") +
                            link("#close", "とじる"),
                        {}};
    if (rel == "ads/vorel/affiliate.html")
        return AdAnswer{true,
                        "おすすめ",
                        "<h1>おすすめ</h1>\n" + link("product.php?id=1", "にゃんこパズル") + link("#close", "とじる"),
                        {}};
    if (rel == "ads/vorel/product.php") return AdAnswer{true, "にゃんこパズル", "<h1>にゃんこパズル</h1>", {}};
    if (rel == "ads/vorel/interstitial.html" || rel == "ads/vorel/zunabi.html")
        return AdAnswer{true,
                        "おすすめ",
                        "<h1>にゃんこパズル</h1>\n" + link("../../store.php?app=1", "いますぐあそぶ") +
                            link("#close", "とじる"),
                        {}};
    if (rel == "ads/video.html" || rel == "ads/video.php") {
        const std::string session = field("session");
        if (!plainWord(session, 16))
            return AdAnswer{true, "動画広告", "<h1>動画広告</h1>\n<p>セッションがありません</p>", {}};
        unsigned char r[8];
        // 8 bytes make a solt of 16 hex digits. Without randomness the answer is empty, which a
        // caller can't tell from an unknown path.
        if (RAND_bytes(r, sizeof r) != 1) return std::nullopt;
        // The first link carries solt and hash, the second the session alone, and that is how a
        // watched video differs from a skipped one.
        return AdAnswer{true,
                        "動画広告",
                        "<h1>動画広告</h1>\n<p>見おわりました</p>\n" +
                            link(videoReturn(session, hex(r, sizeof r)), "ゲームにもどる") +
                            link("mikedama://video?session=" + session, "見ないでもどる"),
                        {}};
    }
    return std::nullopt;
}

} // namespace gameserver
