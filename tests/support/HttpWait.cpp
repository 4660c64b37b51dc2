/*
 * Turns callback-style transfers into blocking calls: runToEnd starts one, pumps until its
 * callback has stored a response, and returns that response.
 */
#include "support/HttpWait.h"

namespace testsupport {

bool pumpHttpUntil(engine::Http& http, const std::function<bool()>& pred, int maxRounds) {
    for (int i = 0; i < maxRounds; ++i) {
        http.pump();
        if (pred()) return true;
        http.wait(10);
    }
    // The last wait may end with socket activity not yet handled, so one more pump and check
    // follow.
    http.pump();
    return pred();
}

namespace {

engine::HttpResponse runToEnd(engine::Http& http, int maxRounds,
                              const std::function<engine::RequestId(engine::HttpCallback)>& start) {
    std::optional<engine::HttpResponse> got;
    engine::RequestId id = start([&](const engine::HttpResponse& r) { got = r; });
    if (!pumpHttpUntil(
            http, [&] { return got.has_value(); }, maxRounds)) {
        // The callback refers to the local variable got, which dies on return, so the unfinished
        // request must be cancelled first.
        http.cancel(id);
        engine::HttpResponse r;
        r.error = "test bound";
        return r;
    }
    return *got;
}

} // namespace

engine::HttpResponse fetch(engine::Http& http, engine::HttpRequest req, int maxRounds) {
    return runToEnd(http, maxRounds, [&](engine::HttpCallback cb) { return http.request(req, std::move(cb)); });
}

engine::HttpResponse fetchDownload(engine::Http& http, const std::string& url, const std::string& dest, int maxRounds) {
    return runToEnd(http, maxRounds, [&](engine::HttpCallback cb) { return http.download(url, dest, std::move(cb)); });
}

engine::HttpRequest formPost(const std::string& url, const FormFields& fields, const std::string& boundary) {
    engine::HttpRequest req;
    req.method = "POST";
    req.url = url;
    // Names and values go in unescaped, so a name must hold no quote and a value no boundary line.
    // A field a=1 becomes a boundary line, its header, a blank line and "1"; the closing boundary
    // ends with two extra dashes.
    for (const auto& [name, value] : fields)
        req.body +=
            "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    req.body += "--" + boundary + "--\r\n";
    req.headers = {{"Content-Type", "multipart/form-data; boundary=" + boundary}};
    return req;
}

} // namespace testsupport
