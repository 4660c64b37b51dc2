// The desktop's web view: link resolution and extraction, and a card that fetches the stand-in's
// slot page once, lists its links as rows whose taps reach the listener, and reports a failed load.
#include "platform/WebView.h"

#include "App.h"
#include "engine/Engine.h"
#include "support/HttpWait.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

namespace {

TEST(WebViewLinks, ResolveAgainstThePage) {
    const std::string base = "http://a.example:8080/side/ads/page.html?x=1#top";
    struct Case { const char* ref; const char* want; };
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
    EXPECT_EQ(platform::urlHost("http://user@Ads.Example:81/x"), "ads.example");
    EXPECT_EQ(platform::urlHost("ads.example/x"), "");
}

TEST(WebViewLinks, TheAnchorsOfAPageInOrder) {
    const std::string html =
        "<p><A class=x HREF='one.html'>One <b>bold</b></A></p><a name=top>no link</a>"
        "<a href=\"javascript:void(0)\">js</a><abbr href=\"no\">not a link</abbr>"
        "<a href=two.html?a=1&amp;b=2>Two</a><a data-href=\"no\" href = \"#close\">閉じる</a><a href=\"";
    auto links = platform::pageLinks(html, "http://h.example/d/p.html");
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0].url, "http://h.example/d/one.html");
    EXPECT_EQ(links[0].text, "One bold");
    EXPECT_EQ(links[1].url, "http://h.example/d/two.html?a=1&b=2");
    EXPECT_EQ(links[2].url, "http://h.example/d/p.html#close");
    EXPECT_EQ(links[2].text, "閉じる");
    EXPECT_EQ(platform::pageLinks(html, "http://h.example/", 1).size(), 1u);
}

struct DesktopWebView : ::testing::Test {
    testsupport::TestApp t{};
    engine::Engine& engine = t.engine();
    platform::DesktopWebViews views{engine};
    std::vector<platform::WebRequest> heard;
    bool answer = true;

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
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].type, "other");
    ASSERT_TRUE(testsupport::pumpHttpUntil(engine.http, [&] { return !rows(*v).empty(); }));
    EXPECT_EQ(t.server().count("ads/slot.html"), 1u);
    auto list = rows(*v);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->name, t.server().url("store.php?app=1"));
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
    t.frames(3);
    EXPECT_EQ(t.server().count("ads/slot.html"), 1u);
    EXPECT_EQ(heard.size(), 3u);
}

TEST_F(DesktopWebView, AFailedLoadReachesTheListenerAsAnError) {
    auto v = open(t.server().url("ads/nothing-here.html"));
    ASSERT_TRUE(testsupport::pumpHttpUntil(engine.http, [&] { return heard.size() == 2; }));
    EXPECT_EQ(heard[1].errorCode, 404);
    auto gone = open("ftp://h.example/x");
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[3].errorCode, -1);
    // A view taken down while its page is on the way hears nothing more.
    auto late = open(t.server().url("ads/slot.html"));
    late->removeSelf();
    t.frames(5);
    EXPECT_EQ(heard.size(), 5u);
}

} // namespace
