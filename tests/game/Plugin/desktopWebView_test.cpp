// The desktop's web view: link resolution, the page reader (title, picture, links, and its bounds
// on hostile pages), the address rule every view applies, and a card that fetches the stand-in's
// slot page once, lists its links as rows whose taps reach the listener, and reports a failed load.
#include "platform/WebView.h"

#include "engine/display/Text.h"

#include "App.h"
#include "platform/PageReader.h"
#include "support/HttpWait.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(WebViewLinks, ResolveAgainstThePage) {
    // The base has a port, a folder path, a query and a fragment, so the cases show which of these
    // parts a link keeps.
    const std::string base = "http://a.example:8080/side/ads/page.html?x=1#top";
    struct Case {
        const char* ref;
        const char* want;
    };
    // From /side/ads/ two steps up reach the root, and further ".." steps are dropped, so
    // "../../../../up.html" gives /up.html. "#close" keeps the page's query, while "?y=2" replaces
    // it and loses the fragment. A link with its own scheme comes back unchanged, capitals
    // included.
    const Case cases[] = {
        {"#close", "http://a.example:8080/side/ads/page.html?x=1#close"},
        {"other.html", "http://a.example:8080/side/ads/other.html"},
        {"../../store.php?app=1", "http://a.example:8080/store.php?app=1"},
        {"../../../../up.html", "http://a.example:8080/up.html"},
        {"/root.html", "http://a.example:8080/root.html"},
        {"?y=2", "http://a.example:8080/side/ads/page.html?y=2"},
        {"//b.example/x", "http://b.example/x"},
        {"HTTPS://C.example/Y", "HTTPS://C.example/Y"},
        {"mikedama://video?solt=1", "mikedama://video?solt=1"},
        {"  ./a/./b/../c.html ", "http://a.example:8080/side/ads/a/c.html"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::resolveUrl(base, c.ref), c.want) << c.ref;
    EXPECT_EQ(platform::resolveUrl("no-scheme.html", "x.html"), "");
}

TEST(WebViewLinks, TheAnchorsOfAPageInOrder) {
    // Five things here must not become links: an anchor with only a name, a javascript: address,
    // an abbr tag, a data-href attribute and a last tag cut off inside its value. Capital letters,
    // single quotes, missing quotes and blanks around the equals sign must not hide a real one.
    const std::string html =
        "<p><A class=x HREF='one.html'>One <b>bold</b></A></p><a name=top>no link</a>"
        "<a href=\"javascript:void(0)\">js</a><abbr href=\"no\">not a link</abbr>"
        "<a href=two.html?a=1&amp;b=2>Two</a><a data-href=\"no\" href = \"#close\">閉じる</a><a href=\"";
    auto links = platform::readPage(html, "http://h.example/d/p.html").links;
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0].url, "http://h.example/d/one.html");
    EXPECT_EQ(links[0].text, "One bold");
    // The entity is decoded before the address is stored, so "a=1&amp;b=2" becomes "a=1&b=2".
    EXPECT_EQ(links[1].url, "http://h.example/d/two.html?a=1&b=2");
    EXPECT_EQ(links[2].url, "http://h.example/d/p.html#close");
    EXPECT_EQ(links[2].text, "閉じる");
    EXPECT_EQ(platform::readPage(html, "http://h.example/", {.maxLinks = 1}).links.size(), 1u);
}

TEST(WebViewLinks, TheTitleTheFirstPictureAndWhatIsNoMarkup) {
    // Anchors inside the script, the comment and the textarea are plain text to the reader. The
    // ">" inside the quoted title attribute must not end the tag early, or "y'>" would leak into
    // the link's text.
    const std::string html =
        "<!doctype html><html><head><title> 猫の &amp; ページ </title>"
        "<script>var s = '<a href=\"script.html\">no</a>';</script><style>a { color: red }</style></head><body>"
        "<!-- <a href=\"comment.html\">no</a> --><img alt=x><img SRC=' pics/cat.png '><img src=other.png>"
        "<a href=a.html title='x > y'>A<br>&lt;b&gt;</a><textarea><a href=area.html></textarea>"
        "<a href=\"&quot;q&quot;.html\">Q</a><title>second</title></body>";
    const platform::Page page = platform::readPage(html, "http://h.example/d/p.html");
    EXPECT_EQ(page.title, "猫の & ページ");
    // The first img has no src and is passed over. The second wins, with the blanks around its
    // address trimmed, and the third comes too late.
    EXPECT_EQ(page.picture, "http://h.example/d/pics/cat.png");
    ASSERT_EQ(page.links.size(), 2u);
    EXPECT_EQ(page.links[0].url, "http://h.example/d/a.html");
    // Tags are removed before entities are decoded: the br disappears, while "&lt;b&gt;" survives
    // as the visible text "<b>".
    EXPECT_EQ(page.links[0].text, "A<b>");
    EXPECT_EQ(page.links[1].url, "http://h.example/d/\"q\".html");
    EXPECT_EQ(platform::readPage("<p>no title", "http://h.example/").title, "");
}

// Pages made to stall a reader: each is read whole and what comes out stays within the bounds.
TEST(WebViewLinks, HostilePagesGiveBoundedResults) {
    // Appends whole copies only, so the result never exceeds the byte count and never splits a
    // multi-byte character. For example "あ" has 3 bytes, so a limit of 200 gives 66 copies, or 198
    // bytes. The text must not be empty, because the loop ends only when the result grows.
    const auto repeat = [](const std::string& s, size_t bytes) {
        std::string out;
        while (out.size() + s.size() <= bytes) out += s;
        return out;
    };
    const size_t page = 512 * 1024;
    std::string manyAttributes = "<a ";
    // Stopping 100 bytes short leaves room for the last counter and the closing piece, so the
    // whole tag stays under 512 KB. The href then comes after tens of thousands of other
    // attributes and must still be found.
    for (int i = 0; manyAttributes.size() < page - 100; ++i) manyAttributes += "h" + std::to_string(i) + " ";
    manyAttributes += "href=far.html>far</a>";
    struct Case {
        const char* what;
        std::string html;
        size_t links;
        std::string firstText;
    };
    // These run with the default bounds: a page with thousands of links gives 32. A link completed
    // before an unclosed comment or script is kept, but a link whose own value never closes gives
    // nothing.
    const Case cases[] = {
        {"anchors without href", repeat("<a h>", page), 0, ""},
        {"one anchor and its text", "<a>" + std::string(page - 3, 'h'), 0, ""},
        {"deep nesting, then a link", repeat("<div>", page) + "<a href=deep.html>deep</a>", 0, ""},
        {"deep formatting", repeat("<b><i>", page) + "<a href=deep.html>deep</a>", 0, ""},
        {"many links", repeat("<a href=\"x.html\">x</a>", page), 32, "x"},
        {"a long link text", "<a href=x.html>" + repeat("あ", page), 1, repeat("あ", 200)},
        {"many attributes on one tag (the href counts, the rest are dropped)", manyAttributes, 1, "far"},
        {"a value never closed", "<a href=\"x.html>" + repeat("x", page), 0, ""},
        {"a comment never closed", "<a href=one.html>one</a><!--" + repeat("<a href=x>", page), 1, "one"},
        {"a script never closed", "<a href=one.html>one</a><script>" + repeat("<a href=x>", page), 1, "one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const platform::Page p = platform::readPage(c.html, "http://h.example/");
        ASSERT_EQ(p.links.size(), c.links);
        // With no links expected there is no first element to read, so the text is checked only
        // for the other cases.
        if (c.links) { EXPECT_EQ(p.links[0].text, c.firstText); }
        // The limit is in bytes, not characters, so Japanese link texts end after at most 66
        // characters.
        for (const auto& link : p.links) EXPECT_LE(link.text.size(), 200u);
    }
    // Past its byte bound a page is not read: a link there is not found.
    EXPECT_TRUE(
        platform::readPage(std::string(600 * 1024, ' ') + "<a href=x>x</a>", "http://h.example/").links.empty());
    // The title is held to the same 200 bytes. "ねこ" takes 6 bytes, so 33 copies (198 bytes)
    // remain, since one more character would need 201.
    EXPECT_EQ(platform::readPage("<title>" + repeat("ねこ", 1000) + "</title>", "http://h.example/").title,
              repeat("ねこ", 200));
}

// The one address rule of every web view, beside the one URL reader of the game (engine::originOf).
TEST(WebViewAddresses, HttpPagesWithAHostOrPagesOfTheResourceFolder) {
    testsupport::TempDir dir{"page-rule"};
    const auto root = dir / "resource";
    dir.write("resource/ads/p.html", "<a href=q.html>q</a>");
    dir.write("documents/secret.html", "secret");
    // The link lies inside the resource folder but its target does not. Both spellings of out.html
    // below must be refused, so the real location has to count and not the path as written.
    std::filesystem::create_symlink(dir / "documents" / "secret.html", root / "out.html");
    // This is the one form that every accepted address of the page must come out as, however it
    // was spelled.
    const std::string inside = "file://" + (root / "ads" / "p.html").string();
    struct Case {
        std::string url;
        const char* resource;
    }; // resource: nullptr when refused, "" for the web
    const Case cases[] = {
        {"http://ads.example/p.html", ""},
        {"HTTPS://Ads.Example:8443/p?x=1#y", ""},
        {"http://evil.example\\@wall.example/", nullptr},
        {"http://user@ads.example/", nullptr},
        {"http://ads.example:99999/", nullptr},
        {"http://ads.example:80x/", nullptr},
        {"http://ads example/", nullptr},
        {"http:/ads.example/", nullptr},
        {"http://", nullptr},
        {"file:///etc/passwd", nullptr},
        {"FILE:///proc/self/status", nullptr},
        {"file:" + (dir / "documents" / "secret.html").string(), nullptr},
        {"file://localhost" + (root / "ads" / "p.html").string(), nullptr},
        {"file://" + (root / ".." / "documents" / "secret.html").string(), nullptr},
        {"file://" + (root / "out.html").string(), nullptr},
        {inside, "ads/p.html"},
        {inside + "?slot=1#top", "ads/p.html"},
        {"ads/p.html?slot=1", "ads/p.html"},
        {"../documents/secret.html", nullptr},
        {"out.html", nullptr},
        {(dir / "documents" / "secret.html").string(), nullptr},
        {"", nullptr},
        {"javascript:alert(1)", nullptr},
        {"data:text/html,<a href=x>x</a>", nullptr},
        {"ftp://ads.example/p.html", nullptr},
        {"mikedama://video?solt=1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto source = platform::pageSource(c.url, root);
        ASSERT_EQ(source.has_value(), c.resource != nullptr);
        // Refused addresses have no source to look into; the assertion above has already checked
        // that refusal was expected.
        if (!source) continue;
        EXPECT_EQ(source->resource, c.resource);
        // A web address is handed on exactly as given. For a resource page the query and fragment
        // are dropped and a relative path is completed, so "ads/p.html?slot=1" ends as the same
        // file URL as the full form.
        EXPECT_EQ(source->url, *c.resource ? inside : c.url);
    }
    EXPECT_FALSE(platform::pageSource("ads/p.html", ""));
}

TEST(WebViewLinks, APagesTitleAndFirstPicture) {
    struct Case {
        const char* html;
        const char* title;
        const char* picture;
    };
    // A title element wins over a heading; without one the h1 text stands in, with its inner tags
    // removed. An unclosed title is read to the end of the page. Pictures count only through a
    // real src with a loadable address, and are resolved against /d/, so "../images/app1.png"
    // becomes /images/app1.png.
    const Case cases[] = {
        {"<html><head><title> ねこ &amp; パズル </title></head><body><h1>見出し</h1>"
         "<img alt=x src='../images/app1.png'><img src=\"two.png\"></body>",
         "ねこ & パズル", "http://h.example/images/app1.png"},
        {"<h1>見出し <b>だけ</b></h1><IMG SRC=/a.jpg>", "見出し だけ", "http://h.example/a.jpg"},
        {"<img data-src=\"no.png\"><img src=\"javascript:x\">", "", ""},
        {"<title>閉じない", "閉じない", ""},
    };
    for (const Case& c : cases) {
        const auto page = platform::readPage(c.html, "http://h.example/d/p.html");
        EXPECT_EQ(page.title, c.title) << c.html;
        EXPECT_EQ(page.picture, c.picture) << c.html;
    }
}

// The member order matters: engine refers into t, and views is built on engine, so t has to be
// made first and destroyed last. The tests follow the requests and errors through heard, which the
// listener fills.
struct DesktopWebView : ::testing::Test {
    testsupport::TestApp t{};
    engine::Engine& engine = t.engine();
    platform::DesktopWebViews views{engine};
    std::vector<platform::WebRequest> heard;
    // What the listener returns for a request: true lets it go on, false stops it. Tests change it
    // between taps.
    bool answer = true;

    // The listener is already called inside request(), so after open() returns heard holds at
    // least the entry for the page itself. The listener captures this, so a view must not report
    // after the fixture is gone.
    std::shared_ptr<platform::WebView> open(const std::string& url) {
        platform::WebViewDef def{320, 300, 600, 300, "footer", true};
        auto v = views.newWebView(engine.stage(), def, [this](const platform::WebRequest& r) {
            heard.push_back(r);
            return answer;
        });
        v->request(url);
        return v;
    }
    // The link rows on the card, by their URL.
    static std::vector<engine::DisplayObjectRef> rows(const platform::WebView& v) {
        std::vector<engine::DisplayObjectRef> out;
        auto g = v.group();
        auto rowGroup = std::dynamic_pointer_cast<engine::Group>(g->child(g->numChildren() - 1));
        for (const auto& c : rowGroup->children())
            if (c->name.rfind("http", 0) == 0) out.push_back(c);
        return out;
    }
};

TEST_F(DesktopWebView, TheCardListsThePagesLinksAndTapsReachTheListener) {
    const std::string page = t.server().url("ads/slot.html?slot=footer");
    auto v = open(page);
    // The listener is asked once for the page itself, before any answer from the server, and the
    // type "other" sets this apart from a tapped link.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].type, "other");
    // The page arrives while the engine's HTTP is pumped, so the rows have to be waited for and
    // not read straight after open().
    ASSERT_TRUE(testsupport::pumpHttpUntil(engine.http, [&] { return !rows(*v).empty(); }));
    EXPECT_EQ(t.server().count("ads/slot.html"), 1u);
    auto list = rows(*v);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->name.rfind(t.server().url("store.php?app="), 0), 0u) << list[0]->name;
    // The fragment is joined to the page's full address, query included, which is what lets the
    // card see it as a jump within the same page.
    EXPECT_EQ(list[1]->name, page + "#more");
    EXPECT_NE(list[2]->name.find("//localhost:"), std::string::npos);

    // A tap on a row: the listener hears it as a link; refused, nothing loads.
    answer = false;
    const auto b = list[0]->contentBounds();
    engine.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].type, "link");
    EXPECT_EQ(heard[1].url, list[0]->name);
    // Allowed, a jump inside the same page loads nothing new.
    answer = true;
    const auto b2 = list[1]->contentBounds();
    engine.tap((b2.xMin + b2.xMax) / 2, (b2.yMin + b2.yMax) / 2);
    // The frames give a mistaken second load time to reach the server before its counter is read.
    // The jump is still put to the listener, which makes three entries in heard.
    t.frames(3);
    EXPECT_EQ(t.server().count("ads/slot.html"), 1u);
    EXPECT_EQ(heard.size(), 3u);
}

TEST_F(DesktopWebView, AnIconCardShowsTheAdsNameAndPictureAndATapFollowsItsFirstLink) {
    platform::WebViewDef def{63, 63, 126, 126, "icon_top_left", true};
    auto v = views.newWebView(engine.stage(), def, [this](const platform::WebRequest& r) {
        heard.push_back(r);
        return r.type != "link"; // its own page loads; a tapped link is the ad's business
    });
    v->request(t.server().url("ads/slot.html?slot=icon_top_left"));
    // Collects what a player could read on the card: direct text children that are visible. Hidden
    // texts are left out.
    const auto shown = [&] {
        std::vector<std::string> out;
        for (const auto& c : v->group()->children())
            if (auto text = std::dynamic_pointer_cast<engine::Text>(c); text && text->isVisible)
                out.push_back(text->text());
        return out;
    };
    // The picture shows up as a child group that has children of its own. Waiting for it means the
    // page has been read and the picture fetched before the texts are checked.
    ASSERT_TRUE(testsupport::pumpHttpUntil(engine.http, [&] {
        for (const auto& c : v->group()->children())
            if (auto g = std::dynamic_pointer_cast<engine::Group>(c); g && g->numChildren() > 0)
                return true; // the picture
        return false;
    }));
    const auto texts = shown();
    ASSERT_FALSE(texts.empty());
    // Neither an address nor the name of the slot may show on the card.
    for (const std::string& text : texts) {
        EXPECT_EQ(text.find("http"), std::string::npos) << text;
        EXPECT_EQ(text.find("icon_"), std::string::npos) << text;
    }
    EXPECT_EQ(texts[0], "ねこのおみせ"); // the made-up app this slot always shows
    engine.tap(63, 63);
    // One entry is the card's own page and one is the tap. The listener refuses the link, so the
    // tap loads nothing.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].type, "link");
    EXPECT_EQ(heard[1].url.rfind(t.server().url("store.php?app="), 0), 0u);
}

TEST_F(DesktopWebView, AFailedLoadReachesTheListenerAsAnError) {
    auto v = open(t.server().url("ads/nothing-here.html"));
    // The first entry is the request and the second the failure, which carries the HTTP status as
    // its error code.
    ASSERT_TRUE(testsupport::pumpHttpUntil(engine.http, [&] { return heard.size() == 2; }));
    EXPECT_EQ(heard[1].errorCode, 404);
    auto gone = open("ftp://h.example/x");
    // Two more entries without pumping: an ftp address is refused inside request(), so the error
    // is there when open() returns. No server answered, so the code is -1 and not an HTTP status.
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[3].errorCode, -1);
    // A view taken down while its page is on the way hears nothing more.
    auto late = open(t.server().url("ads/slot.html"));
    late->removeSelf();
    t.frames(5);
    // Only the request of the late view was added to the four before. The frames leave its page
    // time to arrive, which would show up as a further entry if the removed view still reported.
    EXPECT_EQ(heard.size(), 5u);
}

TEST_F(DesktopWebView, PagesOfTheResourceFolderAreReadThroughTheFileDoorAndNothingElse) {
    const auto resource = engine.folders.resource;
    t.dir().write("resource/ads/p.html", "<a href=\"q.html\">q</a>");
    // One byte over the limit, the smallest page that must fail.
    t.dir().write("resource/ads/big.html", std::string(platform::DesktopWebViews::maxPageBytes + 1, ' '));
    // Nothing ever writes to this FIFO, so a plain blocking open for reading would hang the test
    // instead of failing.
    ASSERT_EQ(::mkfifo((resource / "ads" / "fifo.html").c_str(), 0600), 0);
    auto v = open("ads/p.html");
    auto g = v->group();
    auto list = std::dynamic_pointer_cast<engine::Group>(g->child(g->numChildren() - 1));
    ASSERT_FALSE(list->children().empty());
    EXPECT_EQ(list->children()[0]->name, "file://" + (resource / "ads" / "q.html").string());
    EXPECT_EQ(v->url(), "file://" + (resource / "ads" / "p.html").string());
    EXPECT_EQ(heard.size(), 1u) << "read at once, no error";
    // Refused before anything is read; a FIFO or an overlong file fails without blocking.
    for (const std::string& url : {std::string("file:///etc/passwd"), std::string("file:///proc/self/status"),
                                   "file://" + (resource / "ads" / "fifo.html").string(), std::string("ads/big.html"),
                                   std::string("../documents/x.html")}) {
        SCOPED_TRACE(url);
        // Clearing first makes the count the same for each address: one request and one error,
        // both present as soon as open() returns.
        heard.clear();
        open(url);
        ASSERT_EQ(heard.size(), 2u);
        EXPECT_EQ(heard[1].errorCode, -1);
    }
}

} // namespace
