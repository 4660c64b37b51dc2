/*
 * Runs the HTTP client against live servers started inside the test process and checks what each
 * side saw: the response handed to the callback, and the requests or bytes the server recorded. A
 * typical test scripts a path on the server, sends a request, pumps the client until the callback
 * has run, then inspects both ends and often the temporary folder as well. Nothing completes
 * without pumping, so tests either use the blocking fetch helpers or drive the client through
 * pumpHttpUntil with a condition. The later tests cover size caps, the parsing of a URL into its
 * origin, and certificate checks over TLS.
 */
#include "engine/net/Http.h"

#include "engine/net/Url.h"
#include "support/HttpWait.h"
#include "support/RawServer.h"
#include "support/TempDir.h"
#include "tools/game-server/Certificate.h"
#include "tools/game-server/GameServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <tuple>
#include <unistd.h>

namespace {

using testsupport::fetch;
using testsupport::fetchDownload;

// Member order matters: destruction runs in reverse, so the client goes first, while the server it
// talks to and the folder its downloads write into still exist.
struct HttpFixture : ::testing::Test {
    testsupport::TempDir dir{"http"};
    gameserver::GameServer server;
    engine::Http http;

    // A fatal failure here makes gtest skip the test body, so tests can use server.url() without
    // checking that the server started.
    void SetUp() override { ASSERT_TRUE(server.start()) << server.error(); }

    engine::HttpRequest get(const std::string& path) {
        engine::HttpRequest r;
        r.url = server.url(path);
        return r;
    }
    // Directory iteration order is unspecified, so the names are sorted to let tests compare
    // against a literal list. Dotfiles are included, which is how a leftover hidden temporary file
    // would show up. The folder must exist, or the iterator throws.
    std::vector<std::string> filesIn(const std::filesystem::path& folder) {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(HttpFixture, SendsMethodHeadersAndBodyAndReadsTheAnswer) {
    server.script("echo.php", gameserver::Script::reply(201, "{\"ok\":true}"));
    engine::HttpRequest req = get("echo.php");
    req.method = "PUT";
    req.headers = {{"X-Test", "neko"}, {"Content-Type", "text/plain"}};
    // The explicit length keeps the embedded null: 5 + 2 + 5 + 1 + 3 = 16 bytes. Without it the
    // string would end at "line2" and the test would no longer prove that bodies are binary-clean.
    req.body = std::string("line1\r\nline2\0end", 16);
    engine::HttpResponse r = fetch(http, req);
    EXPECT_FALSE(r.isError) << r.error;
    EXPECT_EQ(r.status, 201);
    EXPECT_EQ(r.body, "{\"ok\":true}");
    auto seen = server.requests("echo.php");
    // Fatal on purpose: the lines below index seen[0], which is out of bounds if nothing arrived.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "PUT");
    // Sent as "X-Test" but looked up in lower case, the form in which the server's record holds
    // header names.
    EXPECT_EQ(seen[0].headers["x-test"], "neko");
    EXPECT_EQ(seen[0].body, req.body);
    // No "100-continue" round trip is asked for.
    EXPECT_EQ(seen[0].headers.count("expect"), 0u);
}

TEST_F(HttpFixture, HttpErrorsAreAnswersNotTransferErrors) {
    for (int status : {404, 500, 503}) {
        SCOPED_TRACE(status);
        server.script("fail.php", gameserver::Script::reply(status, "nope"));
        engine::HttpResponse r = fetch(http, get("fail.php"));
        EXPECT_FALSE(r.isError);
        EXPECT_EQ(r.status, status);
        EXPECT_EQ(r.body, "nope");
    }
}

TEST_F(HttpFixture, NoAnswerGivesMinusOneAndIsError) {
    // A port that nobody listens on any more.
    gameserver::GameServer gone;
    ASSERT_TRUE(gone.start());
    // The URL is taken while the server runs, because it carries the port that was really bound.
    // After stop() that port refuses connections.
    std::string refused = gone.url("x.php");
    gone.stop();

    server.script("drop.php", gameserver::Script::dropped());
    server.script("late.php", gameserver::Script::held());

    struct Case {
        const char* what;
        std::string url;
        double timeoutMs;
    };
    // Just one row sets a timeout: "late.php" is held open without an answer, so 200 ms is what
    // ends it. The others have to fail by themselves with timeoutMs at 0. The file URL names a
    // path that exists on many systems, so a client that accepted the scheme would tend to return
    // content instead of an error.
    for (const Case& c : {Case{"refused", refused, 0}, Case{"dropped", server.url("drop.php"), 0},
                          Case{"timed out", server.url("late.php"), 200},
                          Case{"not the web", "file:///etc/hostname", 0}, Case{"malformed", "http://[::1", 0}}) {
        SCOPED_TRACE(c.what);
        engine::HttpRequest req;
        req.url = c.url;
        req.timeoutMs = c.timeoutMs;
        engine::HttpResponse r = fetch(http, req);
        EXPECT_TRUE(r.isError);
        EXPECT_EQ(r.status, -1);
        EXPECT_FALSE(r.error.empty());
        EXPECT_NE(r.error, "test bound");
    }
}

TEST_F(HttpFixture, OnlyATransferPastItsNameLookupIsConnecting) {
    // A frame that gives a server real time waits only for these.
    server.script("late.php", gameserver::Script::held());
    EXPECT_EQ(http.connecting(), 0u);
    // Captured by reference by a callback whose client outlives this local, so the request has to
    // be cancelled before the test returns.
    bool called = false;
    const engine::RequestId held = http.request(get("late.php"), [&](const engine::HttpResponse&) { called = true; });
    // Waiting for the count to reach 1 first gives the rest of the test a fixed baseline: any rise
    // to 2 must come from the second request.
    EXPECT_TRUE(testsupport::pumpHttpUntil(http, [&] { return http.connecting() == 1; }));
    // A name that resolves nowhere: running while it is looked up, never connecting.
    engine::HttpRequest nowhere;
    // The .invalid top-level domain is reserved, so the lookup is bound to fail and no connection
    // can follow.
    nowhere.url = "http://no-such-host.invalid/x";
    std::optional<engine::HttpResponse> failed;
    http.request(nowhere, [&](const engine::HttpResponse& r) { failed = r; });
    EXPECT_EQ(http.running(), 2u);
    EXPECT_TRUE(testsupport::pumpHttpUntil(
        http,
        [&] {
            // Checked on each poll rather than once at the end, so that even a brief moment in
            // which the failing request counted as connecting is caught.
            EXPECT_LE(http.connecting(), 1u);
            return failed.has_value();
        },
        2000));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, -1);
    // The failed lookup leaves the held transfer alone: it is still the one counted.
    EXPECT_EQ(http.connecting(), 1u);
    http.cancel(held);
    // No pump runs between the cancel and this check, so the count has to drop inside cancel()
    // itself.
    EXPECT_EQ(http.connecting(), 0u);
    EXPECT_FALSE(called);
}

TEST_F(HttpFixture, CompletionsComeOnlyFromPump) {
    // Even a request that fails before it starts reports through pump(), never from request().
    bool called = false;
    engine::HttpRequest bad;
    bad.url = server.url("x.php");
    // The line break would end the request line early and turn "X: y" into a header, so the
    // request is rejected before any transfer.
    bad.method = "GET\r\nX: y";
    http.request(bad, [&](const engine::HttpResponse& r) {
        called = true;
        EXPECT_EQ(r.status, -1);
    });
    EXPECT_FALSE(called);
    // Already doomed, yet still counted as running until its callback has been delivered; one pump
    // is then enough to deliver it.
    EXPECT_EQ(http.running(), 1u);
    http.pump();
    EXPECT_TRUE(called);
    EXPECT_EQ(http.running(), 0u);
}

TEST_F(HttpFixture, UnsafeMethodsAndHeadersNeverLeave) {
    // Each row has one flaw: a space in the method, a lower-case method, a line break in a header
    // name, a line break in a value, a colon in a name. The first row spells out std::tuple to fix
    // the element type for the plain braced rows after it.
    for (auto [method, name, value] : {std::tuple{"GET X", "A", "b"},
                                       {"get", "A", "b"},
                                       {"GET", "A\r\nB", "c"},
                                       {"GET", "A", "b\r\nInjected: 1"},
                                       {"GET", "A:B", "c"}}) {
        SCOPED_TRACE(std::string(method) + " " + name + " " + value);
        engine::HttpRequest req = get("inject.php");
        req.method = method;
        req.headers = {{name, value}};
        engine::HttpResponse r = fetch(http, req);
        EXPECT_TRUE(r.isError);
    }
    // An error alone could also come from the server rejecting the request. A count of zero shows
    // that none of the five was received.
    EXPECT_EQ(server.count("inject.php"), 0u);
}

TEST_F(HttpFixture, CancelledRequestNeverCallsBack) {
    server.script("slow.php", gameserver::Script::held().always());
    int calls = 0;
    engine::RequestId a = http.request(get("slow.php"), [&](const engine::HttpResponse&) { ++calls; });
    // Cancelling before the server has the request would test a transfer that had barely begun;
    // this makes sure it is in flight.
    ASSERT_TRUE(testsupport::pumpHttpUntil(http, [&] { return server.count("slow.php") == 1; }));
    http.cancel(a);
    EXPECT_EQ(http.running(), 0u);
    // Cancel is safe on anything: twice, 0, an unknown id.
    http.cancel(a);
    http.cancel(0);
    http.cancel(987654);
    // A later request runs to its end; the cancelled one stays silent all the while.
    engine::HttpResponse r = fetch(http, get("store.php"));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(calls, 0);
}

TEST_F(HttpFixture, CallbackMayStartAndCancelRequests) {
    server.script("slow.php", gameserver::Script::held().always());
    // Held open so that it is still running when the other callback cancels it; any call to this
    // callback fails the test.
    engine::RequestId held = http.request(get("slow.php"), [](const engine::HttpResponse&) { ADD_FAILURE(); });
    std::vector<long> statuses;
    // Runs inside pump(), so both the cancel and the new request change the client's set of
    // transfers while it is delivering results. The 200 is stored first, then missing.php adds
    // 404, which makes the two entries awaited below.
    http.request(get("store.php"), [&](const engine::HttpResponse& r) {
        statuses.push_back(r.status);
        http.cancel(held);
        http.request(get("missing.php"), [&](const engine::HttpResponse& r2) { statuses.push_back(r2.status); });
    });
    ASSERT_TRUE(testsupport::pumpHttpUntil(http, [&] { return statuses.size() == 2; }));
    EXPECT_EQ(statuses, (std::vector<long>{200, 404}));
    EXPECT_EQ(http.running(), 0u);
}

TEST_F(HttpFixture, DownloadLandsOnlyOnACompleteOkAnswer) {
    std::string picture = fetch(http, get("images/review.jpg")).body;
    // Guards the comparisons that follow: an empty or tiny body would let a broken download match
    // it.
    ASSERT_GT(picture.size(), 100u);
    auto dest = dir / "cache" / "review.jpg";
    std::filesystem::create_directories(dest.parent_path());

    engine::HttpResponse ok = fetchDownload(http, server.url("images/review.jpg"), dest);
    EXPECT_FALSE(ok.isError) << ok.error;
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.file, dest);
    EXPECT_EQ(dir.read("cache/review.jpg"), picture);
    // An exact listing, so a temporary file left beside the finished one fails here.
    EXPECT_EQ(filesIn(dest.parent_path()), (std::vector<std::string>{"review.jpg"}));

    // Failures keep what was there and leave nothing of their own.
    server.script("images/a.png", gameserver::Script::reply(404, "missing"));
    // (always: curl sends a request again, once, when a reused connection dies unanswered)
    server.script("images/b.png", gameserver::Script::dropped().always());
    server.script("images/c.png", gameserver::Script::withStatus(500));
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        SCOPED_TRACE(name);
        // Existing content at the destination shows whether a failed download truncates or
        // replaces it.
        dir.write(std::string("cache/") + name, "old");
        engine::HttpResponse r =
            fetchDownload(http, server.url(std::string("images/") + name), dest.parent_path() / name);
        EXPECT_TRUE(r.file.empty());
        // The two kinds of failure differ: a 404 or 500 is a complete answer with a bad status,
        // while a dropped connection is a transfer error. Neither may set r.file.
        EXPECT_TRUE(r.isError || r.status != 200);
        EXPECT_EQ(dir.read(std::string("cache/") + name), "old");
    }
    EXPECT_EQ(filesIn(dest.parent_path()), (std::vector<std::string>{"a.png", "b.png", "c.png", "review.jpg"}));

    // Into a folder that does not exist: an error through pump(), and nothing made.
    engine::HttpResponse nowhere =
        fetchDownload(http, server.url("images/review.jpg"), (dir / "no" / "x.jpg").string());
    EXPECT_TRUE(nowhere.isError);
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));
}

// Links planted where a download writes (under every name a temporary file could once be
// guessed by, and at the destination itself) change nothing outside the folder.
TEST_F(HttpFixture, ADownloadNeverWritesThroughALink) {
    std::string picture = fetch(http, get("images/review.jpg")).body;
    testsupport::TempDir outside("outside");
    outside.write("victim.txt", "keep me");
    auto cache = dir / "cache";
    std::filesystem::create_directories(cache);
    // Two name patterns times 64 numbers gives 128 links. The second pattern uses this process's
    // id because the client runs in the same process.
    for (int n = 0; n < 64; ++n) {
        std::filesystem::create_symlink(outside / "victim.txt", cache / (".review.jpg.part-" + std::to_string(n)));
        std::filesystem::create_symlink(
            outside / "victim.txt",
            cache / (".review.jpg.tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n)));
    }
    std::filesystem::create_symlink(outside / "victim.txt", cache / "review.jpg");
    // The target does not exist, so writing through this link would create made.txt outside the
    // folder; the final listing of that folder would reveal it.
    std::filesystem::create_symlink(outside / "made.txt", cache / "dangling.jpg");
    for (const char* name : {"review.jpg", "dangling.jpg"}) {
        SCOPED_TRACE(name);
        engine::HttpResponse r = fetchDownload(http, server.url("images/review.jpg"), cache / name);
        EXPECT_FALSE(r.isError) << r.error;
        // symlink_status looks at the entry itself. A plain is_regular_file on the path would
        // follow the link and pass even if it had not been replaced.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(cache / name)));
        EXPECT_EQ(dir.read(std::string("cache/") + name), picture);
    }
    EXPECT_EQ(outside.read("victim.txt"), "keep me");
    EXPECT_EQ(filesIn(outside.path()), std::vector<std::string>{"victim.txt"});
}

TEST_F(HttpFixture, CancelledDownloadLeavesNothing) {
    server.script("images/slow.png", gameserver::Script::held());
    auto dest = dir / "slow.png";
    engine::RequestId id =
        http.download(server.url("images/slow.png"), dest, [](const engine::HttpResponse&) { ADD_FAILURE(); });
    ASSERT_TRUE(testsupport::pumpHttpUntil(http, [&] { return server.count("images/slow.png") == 1; }));
    http.cancel(id);
    // Read straight after cancel() with no pump between, so the cleanup cannot be left for a later
    // pump.
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

TEST_F(HttpFixture, DestroyingHttpMidTransferLeavesNoTemporaryFile) {
    server.script("images/slow.png", gameserver::Script::held());
    {
        // A client of its own, so that the closing brace destroys it mid-transfer while the server
        // and folder live on for the check below.
        engine::Http local;
        local.download(server.url("images/slow.png"), dir / "slow.png",
                       [](const engine::HttpResponse&) { ADD_FAILURE(); });
        ASSERT_TRUE(testsupport::pumpHttpUntil(local, [&] { return server.count("images/slow.png") == 1; }));
    }
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

TEST_F(HttpFixture, RedirectsAreAnswersAndNeverFollowed) {
    // A post that is sent on would carry its body (a player's uid and token) to the other place.
    for (int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        // The redirect points at the fixture's server, which records what it receives, so a
        // followed redirect would show up in the check after the loop.
        testsupport::RawServer elsewhere(testsupport::RawAnswer::redirect(status, server.url("user/register.php")));
        engine::HttpRequest req =
            testsupport::formPost(elsewhere.url("side/pawstack/user/init.php"), {{"uid", "u1"}, {"token", "secret"}});
        engine::HttpResponse r = fetch(http, req);
        EXPECT_FALSE(r.isError) << r.error;
        EXPECT_EQ(r.status, status);
        EXPECT_EQ(r.body, "moved");
        EXPECT_EQ(elsewhere.connections(), 1u);
    }
    EXPECT_EQ(server.allRequests().size(), 0u);
}

TEST_F(HttpFixture, AReplyLongerThanItsCapIsNoAnswer) {
    const std::string body(2000, 'b');
    server.script("big.php", gameserver::Script::reply(200, body, "text/plain").always());
    struct Case {
        size_t cap;
        bool whole;
    };
    // The cap is inclusive: a 2000-byte body passes at 2000 and fails at 1999. Zero means no body
    // bytes are allowed, not that the cap is off. The last row shows that kHttpReplyCap leaves
    // room for this body.
    for (Case c : {Case{2000, true}, Case{1999, false}, Case{0, false}, Case{engine::kHttpReplyCap, true}}) {
        SCOPED_TRACE(c.cap);
        engine::HttpRequest req = get("big.php");
        req.maxBytes = c.cap;
        engine::HttpResponse r = fetch(http, req);
        EXPECT_EQ(r.isError, !c.whole) << r.error;
        EXPECT_EQ(r.status, c.whole ? 200 : -1);
        // An over-long reply yields an empty body, not the first bytes up to the cap, so callers
        // cannot mistake a cut reply for a whole one.
        EXPECT_EQ(r.body, c.whole ? body : "");
        if (!c.whole) { EXPECT_NE(r.error.find("longer than"), std::string::npos) << r.error; }
    }
}

TEST_F(HttpFixture, AnEndlessBodyIsCutAtItsCapWithinAFewPumps) {
    testsupport::RawServer endless(testsupport::RawAnswer::endlessJson());
    engine::HttpRequest req;
    req.url = endless.url("user/init.php");
    // 1 << 20 is 1048576, the number the error text must quote below.
    req.maxBytes = size_t{1} << 20;
    std::optional<engine::HttpResponse> got;
    http.request(req, [&](const engine::HttpResponse& r) { got = r; });
    int pumps = 0;
    // Each round is one pump, as a frame has; the bound would be out long before 256 MB passed.
    ASSERT_TRUE(testsupport::pumpHttpUntil(
        http, [&] { return ++pumps, got.has_value(); }, 1000));
    EXPECT_TRUE(got->isError);
    EXPECT_EQ(got->status, -1);
    EXPECT_TRUE(got->body.empty());
    EXPECT_NE(got->error.find("longer than 1048576 bytes"), std::string::npos) << got->error;
    EXPECT_LT(pumps, 200);
    // What the server got out before the client left: the cap and what the sockets buffer.
    EXPECT_LT(endless.bytesSent(), size_t{64} << 20);

    // A download has its own cap, and over it nothing is left behind.
    auto dest = dir / "endless.png";
    std::optional<engine::HttpResponse> file;
    // The last argument is the download's cap: 4 << 20 is 4194304, again the figure expected in
    // the error.
    http.download(
        endless.url("images/endless.png"), dest, [&](const engine::HttpResponse& r) { file = r; }, size_t{4} << 20);
    ASSERT_TRUE(testsupport::pumpHttpUntil(
        http, [&] { return file.has_value(); }, 1000));
    EXPECT_EQ(file->status, -1);
    EXPECT_NE(file->error.find("longer than 4194304 bytes"), std::string::npos) << file->error;
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

TEST(Url, OriginsAreReadStrictly) {
    struct Case {
        const char* url;
        std::optional<engine::Origin> origin;
    };
    using O = engine::Origin;
    // Accepted rows show the normal form: scheme and host in lower case, one trailing dot dropped,
    // IPv6 brackets kept, and port 80 or 443 filled in when it is missing or empty. The authority
    // ends at "?" or "#", so an "@" after that belongs to the query or fragment and the host stays
    // a.example. Before that point an "@" refuses the URL, as do an escaped, spaced or empty host,
    // a port above 65535 such as 99999, and a port with a letter in it.
    const Case cases[] = {
        {"http://example.com/a/b.png", O{"http", "example.com", 80}},
        {"HTTPS://Example.COM./x?y#z", O{"https", "example.com", 443}},
        {"http://127.0.0.1:8080", O{"http", "127.0.0.1", 8080}},
        {"http://127.0.0.1:/p", O{"http", "127.0.0.1", 80}},
        {"http://[::1]:9/p", O{"http", "[::1]", 9}},
        {"http://a.example?@b.example/", O{"http", "a.example", 80}},
        {"http://a.example#@b.example/", O{"http", "a.example", 80}},
        {"http://a.example@b.example/", std::nullopt},
        {"http://a.example:80@b.example/", std::nullopt},
        {"http://a%2eexample/", std::nullopt},
        {"http://a.example\\@b.example/", std::nullopt},
        {"http://a .example/", std::nullopt},
        {"http://a.example:99999/", std::nullopt},
        {"http://a.example:8o/", std::nullopt},
        {"http:///p", std::nullopt},
        {"http://:80/p", std::nullopt},
        {"http://[::1/p", std::nullopt},
        {"ftp://a.example/", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"a.example/p", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(engine::originOf(c.url), c.origin);
    }
}

struct HttpsFixture : ::testing::Test {
    testsupport::TempDir dir{"https"};
    // Held by pointer because its configuration names certificate files that do not exist until
    // SetUp has written them.
    std::unique_ptr<gameserver::GameServer> server;
    engine::Http http;

    void SetUp() override {
        std::string why;
        ASSERT_TRUE(gameserver::writeSelfSignedCertificate(dir / "cert.pem", dir / "key.pem", &why)) << why;
        gameserver::GameServerConfig c;
        c.certFile = dir / "cert.pem";
        c.keyFile = dir / "key.pem";
        server = std::make_unique<gameserver::GameServer>(c);
        ASSERT_TRUE(server->start()) << server->error();
        // rfind with position 0 is a starts-with test. Without it, a server that came up in plain
        // HTTP would let the certificate test below pass without any TLS.
        ASSERT_EQ(server->baseUrl().rfind("https://", 0), 0u);
    }
};

TEST_F(HttpsFixture, TrustedCertificateAnswers) {
    // The certificate is self-signed, so the same file serves as the authority that vouches for
    // it.
    http.setCaFile(dir / "cert.pem");
    engine::HttpRequest req;
    req.url = server->url("store.php");
    engine::HttpResponse r = fetch(http, req);
    EXPECT_FALSE(r.isError) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_NE(r.body.find("<html"), std::string::npos);
}

TEST_F(HttpsFixture, UntrustedCertificateIsRefused) {
    // The system's store does not know the stand-in's certificate: checks are on, so no answer.
    engine::HttpRequest req;
    req.url = server->url("store.php");
    engine::HttpResponse r = fetch(http, req);
    EXPECT_TRUE(r.isError);
    EXPECT_EQ(r.status, -1);
    // Verification fails during the handshake, before any request is sent, so the server has
    // nothing to count.
    EXPECT_EQ(server->count("store.php"), 0u);

    // A trusted certificate that names another host is refused too.
    std::string why;
    ASSERT_TRUE(
        gameserver::writeSelfSignedCertificate(dir / "other.pem", dir / "other-key.pem", &why, "DNS:elsewhere.invalid"))
        << why;
    gameserver::GameServerConfig c;
    c.certFile = dir / "other.pem";
    c.keyFile = dir / "other-key.pem";
    gameserver::GameServer other(c);
    ASSERT_TRUE(other.start());
    // With this certificate accepted as an authority, the host name is the one thing left to
    // object to. That separates this case from the unknown issuer above.
    http.setCaFile(dir / "other.pem");
    req.url = other.url("store.php");
    r = fetch(http, req);
    EXPECT_TRUE(r.isError);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(other.count("store.php"), 0u);
}

} // namespace
