#include "Module/main_config.h"

#include "App.h"
#include "engine/Engine.h"
#include "Module/textutil.h"
#include "engine/Files.h"

#include <algorithm>
#include <random>

namespace Module::main_config {

std::string urlBaseFrom(const std::string& scheme, const std::string& host, const std::string& path) {
    if (host.empty()) return "";
    std::string s = scheme.empty() ? "http" : scheme;
    std::string p = path.empty() ? "/" : path;
    if (p.front() != '/') p.insert(p.begin(), '/');
    if (p.back() != '/') p.push_back('/');
    return s + "://" + host + p;
}

bool isServerUrl(const std::string& url) {
    for (const std::string scheme : {"http://", "https://"})
        if (url.size() > scheme.size() && url.compare(0, scheme.size(), scheme) == 0) return url[scheme.size()] != '/';
    return false;
}

namespace {

constexpr const char* kDeviceIdFile = ".platform/device_id";
constexpr size_t kDeviceIdMaxBytes = 4096;
constexpr size_t kDeviceIdMaxLength = 128;

// An id as we make them (hex) or any short printable word; anything else is not one.
bool plausibleId(const std::string& id) {
    if (id.empty() || id.size() > kDeviceIdMaxLength) return false;
    return std::all_of(id.begin(), id.end(), [](unsigned char c) { return c > ' ' && c < 0x7f; });
}

// The device id lives in the platform's own data folder beside the documents, made once. What
// stands there in its place (a folder, a FIFO, a link out, garbage) is kept aside; a file that
// can't be read stays as it is, and this run goes with a new id it does not store.
std::string deviceId(App& app) {
    const std::filesystem::path& documents = app.engine().config().folders.documents;
    const auto stored = engine::files::read(documents, kDeviceIdFile, kDeviceIdMaxBytes);
    if (stored.state == engine::files::State::File) {
        const std::string id = stored.text.substr(0, stored.text.find('\n'));
        if (plausibleId(id)) return id;
    }
    std::random_device rd;
    unsigned char bytes[16];
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(rd());
    const std::string id = toHex(bytes, sizeof bytes);
    if (stored.state == engine::files::State::Unreadable) {
        app.print({"device id can't be read: left as it is, not replaced", kDeviceIdFile});
        return id;
    }
    const long long now = app.engine().clock.wallEpoch();
    if (stored.state != engine::files::State::Missing) {
        const std::string aside = engine::files::keepAside(documents, kDeviceIdFile, now);
        app.print({"device id unusable, kept aside", engine::files::describe(stored.state), aside});
    }
    engine::files::makeFolder(documents, ".platform");
    engine::files::WriteSetup setup;
    setup.asideEpoch = now;
    if (engine::files::write(documents, kDeviceIdFile, id + "\n", setup) != engine::files::WriteResult::Written)
        app.print({"device id not stored", kDeviceIdFile});
    return id;
}

} // namespace

void apply(App& app) {
    Globals& g = app.g;
    const Settings& s = app.settings();
    const auto& cfg = app.engine().config();
    g.platform = s.text("platform", "Android");
    g.W = cfg.contentWidth;
    g.H = cfg.contentHeight;
    // Letterboxed content: a band above and below on tall screens; a fixed offset on Android.
    g.SH = g.platform == "Android" ? 45 : (g.H - 1136) * 0.5;
    g.urlBase = g.apiDeveloped ? ""
                               : urlBaseFrom(s.text("server_scheme", "http"), s.text("server_host"),
                                             s.text("server_path", "/side/pawstack/"));
    g.device_id = s.has("device_id") ? s.text("device_id") : deviceId(app);
    // https to a server whose certificate the system does not know (a local stand-in with --tls).
    if (!s.text("server_ca_file").empty()) app.engine().http.setCaFile(s.text("server_ca_file"));
}

} // namespace Module::main_config
