#include "Module/main_config.h"

#include "App.h"

#include <fstream>
#include <random>
#include <sstream>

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
        if (url.size() > scheme.size() && url.compare(0, scheme.size(), scheme) == 0)
            return url[scheme.size()] != '/';
    return false;
}

namespace {

// The device id lives in the platform's own data folder beside the documents, made once.
std::string deviceId(const std::filesystem::path& documents) {
    std::filesystem::path file = documents / ".platform" / "device_id";
    {
        std::ifstream in(file);
        std::string id;
        if (in && std::getline(in, id) && !id.empty()) return id;
    }
    std::random_device rd;
    static const char hex[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i) id.push_back(hex[rd() % 16]);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file);
    out << id << "\n";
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
    g.device_id = s.has("device_id") ? s.text("device_id") : deviceId(cfg.folders.documents);
    // https to a server whose certificate the system does not know (a local stand-in with --tls).
    if (!s.text("server_ca_file").empty()) app.engine().http.setCaFile(s.text("server_ca_file"));
}

} // namespace Module::main_config
