// The server's base address and the request layer without one: no host set means no request.
#include "Module/main_config.h"
#include "Module/network.h"

#include "engine/Engine.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

namespace {

using Module::main_config::isServerUrl;
using Module::main_config::urlBaseFrom;

TEST(MainConfig, TheBaseAddressIsEmptyWithoutAHostAndNeverRelative) {
    // An empty host wins over a valid scheme and path. Keeping "/side/pawstack/" here would give
    // callers a relative address once they append a script name.
    EXPECT_EQ(urlBaseFrom("http", "", "/side/pawstack/"), "");
    EXPECT_EQ(urlBaseFrom("http", "127.0.0.1:8080", "/side/pawstack/"), "http://127.0.0.1:8080/side/pawstack/");
    // A missing scheme falls back to http, and a bare path gains a slash at both ends, so "side"
    // becomes "/side/".
    EXPECT_EQ(urlBaseFrom("", "example.test", "side"), "http://example.test/side/");
    struct Case {
        const char* url;
        bool server;
    };
    for (const auto& c : {
             Case{"http://127.0.0.1:8080/side/pawstack/user/init.php", true},
             Case{"https://example.test/x", true},
             Case{"user/register.php", false}, // what no host made of "user/register.php"
             Case{"/user/register.php", false},
             Case{"http:///user/register.php", false},
             Case{"http://", false},
             Case{"file:///etc/passwd", false},
             Case{"HTTP//example.test", false},
             Case{"", false},
         }) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(isServerUrl(c.url), c.server);
    }
}

TEST(MainConfig, WithoutAHostTheRequestLayerSendsNothingAndSaysSoOnce) {
    testsupport::TestAppOptions options;
    options.server = false; // the committed default: no server_host
    testsupport::TestApp t(options);
    ASSERT_EQ(t.app().g.urlBase, "");
    auto& net = t.app().require<Module::network>();
    int heard = 0;
    // With urlBase empty, the sum is the bare path, which isServerUrl rejects in the cases above.
    for (const char* path : {"user/register.php", "user/init.php", "ads/init.php"})
        net.request(t.app().g.urlBase + path, "POST", [&](const Module::NetworkEvent&) { ++heard; },
                    {{"device_id", "d"}});
    EXPECT_EQ(t.engine().http.running(), 0u);
    // Zero pending means the requests were dropped, not parked for a later retry.
    EXPECT_EQ(net.pending(), 0u);
    t.advance(60000); // no retry ever starts one either
    EXPECT_EQ(t.engine().http.running(), 0u);
    EXPECT_EQ(heard, 0);
    size_t lines = 0;
    // Each matching line adds one, so three refused requests must share a single message.
    for (const auto& l : t.log) lines += l.find("playing offline") != std::string::npos;
    EXPECT_EQ(lines, 1u);
}

} // namespace
