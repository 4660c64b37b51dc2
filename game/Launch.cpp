#include "Launch.h"

#include "CheckedInput.h"
#include "HeadlessHost.h"
#include "HeadlessScript.h"
#include "SecondStart.h"
#include "Startup.h"
#include "engine/Engine.h"

#include "engine/Files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <unistd.h>

namespace fs = std::filesystem;

fs::path binaryFolder() {
    std::error_code ec;
    // The link names the binary itself, so the folder does not depend on where the game was
    // started from. The working directory serves only when the link can't be read.
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
}

namespace {

// 1 << 20 is 1048576 bytes; launch() passes it to readInputFile as the limit for the script.
constexpr size_t kMaxScriptBytes = 1 << 20;

fs::path defaultDocuments() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "mikedama";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local" / "share" / "mikedama";
    return fs::current_path() / "mikedama-data";
}

constexpr const char* kCacheName = ".cache";
constexpr const char* kLockName = ".lock";

fs::path documentsFolder(const CommandLine& cl) {
    return cl.documents.empty() ? defaultDocuments() : fs::absolute(cl.documents);
}

// The stamp of anything kept aside at start-up: the run's wall clock.
long long asideEpoch(const CommandLine& cl) {
    return static_cast<long long>(cl.wall ? *cl.wall : static_cast<double>(std::time(nullptr)));
}

bool makeFolder(const fs::path& p, std::string& error) {
    std::error_code ec;
    // The return value is false for a folder that already exists, which is no failure here, so ec
    // and the check for a directory decide instead.
    fs::create_directories(p, ec);
    if (ec || !fs::is_directory(p)) {
        error = "cannot make the folder " + p.string() + (ec ? ": " + ec.message() : "");
        return false;
    }
    return true;
}

// The settings that become integers: each is refused unless it is a whole number its use holds.
bool checkNumberSettings(const Settings& settings, std::string& error) {
    struct Rule {
        const char* key;
        const NumberBounds& bounds;
    };
    for (const Rule& r : {Rule{"seed", inputBounds::seed}, Rule{"window_width", inputBounds::windowSize},
                          Rule{"window_height", inputBounds::windowSize}}) {
        // A key that is not set passes. The check reads the raw JSON value, before any getter
        // converts it.
        if (!settings.has(r.key) || checkedNumber(settings.raw()[r.key], r.bounds)) continue;
        error = std::string("the setting ") + r.key + " needs " + r.bounds.describe() + ", not " +
                settings.raw()[r.key].dump();
        return false;
    }
    return true;
}

// A second start hands the running game its URL or push, or only brings it to the front. Returns
// the exit status when this start is done with that, nothing when it goes on as an ordinary start
// (no game running, and no push to hand over).
std::optional<int> handToRunningGame(const CommandLine& cl, const fs::path& socket) {
    std::optional<std::string> message;
    if (cl.push) {
        message = SecondStart::pushMessage(*cl.push);
        if (!message) {
            std::cerr << "mikedama: --push needs a JSON object with a text \"message\"\n";
            return 2;
        }
    } else if (!cl.openUrl.empty()) {
        message = SecondStart::openMessage(cl.openUrl);
    } else {
        message = SecondStart::frontMessage();
    }
    std::string error;
    switch (platform::sendToRunningGame(socket, *message, error)) {
    case platform::SendResult::Delivered: return 0;
    case platform::SendResult::NoGame:
        if (!cl.push) return std::nullopt;
        std::cerr << "mikedama: no running game to hand the push to\n";
        return 1;
    case platform::SendResult::Failed: break;
    }
    std::cerr << "mikedama: " << error << "\n";
    return 1;
}

} // namespace

std::optional<AppConfig> makeAppConfig(const CommandLine& cl, const fs::path& binaryDir, std::string& error) {
    AppConfig cfg;
    // Settings: the default beside the binary, then --settings files, then --set lines.
    fs::path defaults = binaryDir / "settings.json";
    if (fs::exists(defaults) && !cfg.settings.mergeFile(defaults, &error)) return std::nullopt;
    for (const auto& f : cl.settingsFiles)
        if (!cfg.settings.mergeFile(f, &error)) return std::nullopt;
    for (const auto& a : cl.assignments) cfg.settings.mergeAssignment(a);
    if (cl.seed) cfg.settings.set("seed", *cl.seed);
    if (!checkNumberSettings(cfg.settings, error)) return std::nullopt;

    const fs::path docs = documentsFolder(cl);
    const fs::path temp = cl.temporary.empty() ? docs / kCacheName : fs::absolute(cl.temporary);
    if (!makeFolder(docs, error)) return std::nullopt;
    // The game's own cache is a real folder inside the documents: anything else in its place
    // (a file, a FIFO, a link, dangling or not) is kept aside, never written through.
    if (!cl.temporary.empty()) {
        if (!makeFolder(temp, error)) return std::nullopt;
    } else if (!engine::files::makeRealFolder(docs, kCacheName, asideEpoch(cl))) {
        error = "cannot make the folder " + temp.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }

    auto& e = cfg.engine;
    e.headless = cl.headless;
    e.handleSignals = true;
    e.folders.documents = docs;
    e.folders.temporary = temp;
    e.folders.resource =
        cfg.settings.has("resource_dir") ? fs::path(cfg.settings.text("resource_dir")) : binaryDir / "assets";
    e.title = "ころりんみけだま！";
    e.wallStart = cl.wall ? *cl.wall : static_cast<double>(std::time(nullptr));
    if (!cl.headless) {
        // A phone-shaped window that fits an ordinary desktop; the content is letterboxed.
        // Both checked above: whole numbers of at most 16384.
        e.windowWidth = static_cast<int>(cfg.settings.number("window_width", 450));
        e.windowHeight = static_cast<int>(cfg.settings.number("window_height", 800));
        e.renderer = cfg.settings.text("renderer", "auto");
    }
    e.drawChangedOnly = cfg.settings.flag("draw_changed_only", true);
    e.device.platformName = cfg.settings.text("platform", "Android");
    e.device.model = cfg.settings.text("model", "Linux desktop");
    e.device.version = cfg.settings.text("platform_ver", "1.0");
    std::string lang = cfg.settings.text("language");
    if (lang.empty()) {
        const char* env = std::getenv("LANG");
        lang = env && std::strlen(env) >= 2 ? std::string(env, 2) : "ja";
        if (lang == "C." || lang == "C" || lang == "PO") lang = "ja";
    }
    e.device.language = lang;
    e.openUrl = cl.openUrl;
    return cfg;
}

int launch(const std::vector<std::string>& args) {
    std::string error;
    auto cl = parseCommandLine(args, error);
    if (!cl) {
        std::cerr << "mikedama: " << error << "\n\n" << kUsage;
        return 2;
    }
    if (cl->help) {
        std::cout << kUsage;
        return 0;
    }
    // The windowed game is the one per user that a second start talks to; headless runs (tests,
    // screenshots) stay on their own.
    std::optional<fs::path> socket;
    if (!cl->headless) {
        if (auto dir = platform::runtimeFolder(error)) socket = *dir / platform::kSocketName;
        else std::cerr << "mikedama: no runtime folder for the game's socket: " << error << "\n";
        if (socket)
            if (auto status = handToRunningGame(*cl, *socket)) return *status;
        if (cl->push) return 1; // no socket to hand it through
    }
    std::vector<ScriptStep> steps;
    if (cl->headless) {
        auto text = readInputFile(cl->script, kMaxScriptBytes, error);
        if (!text) {
            std::cerr << "mikedama: the script: " << error << "\n";
            return 2;
        }
        auto parsed = parseScript(*text, error);
        if (!parsed) {
            std::cerr << "mikedama: " << cl->script << ": " << error << "\n";
            return 2;
        }
        steps = std::move(*parsed);
    }
    // One run per documents folder, window or headless: two games on one save would overwrite
    // each other's progress.
    const fs::path docs = documentsFolder(*cl);
    std::unique_ptr<engine::files::FolderLock> lock;
    if (!makeFolder(docs, error)) {
        std::cerr << "mikedama: " << error << "\n";
        return 1;
    }
    switch (engine::files::FolderLock::take(docs, kLockName, asideEpoch(*cl), lock, error)) {
    case engine::files::FolderLock::Result::Taken: break;
    case engine::files::FolderLock::Result::Busy:
        std::cerr << "mikedama: another game is running on the folder " << docs.string() << "\n";
        return 1;
    case engine::files::FolderLock::Result::Failed:
        std::cerr << "mikedama: cannot lock the folder " << docs.string() << ": " << error << "\n";
        return 1;
    }
    auto cfg = makeAppConfig(*cl, binaryFolder(), error);
    if (!cfg) {
        std::cerr << "mikedama: " << error << "\n";
        return 1;
    }
    std::unique_ptr<App> app;
    try {
        app = std::make_unique<App>(std::move(*cfg));
    } catch (const std::exception& e) {
        // The window backend says why it can't open (no display, no video driver).
        std::cerr << "mikedama: " << e.what() << "\n";
        return 1;
    }
    Startup::main(*app);
    if (!cl->headless) {
        std::unique_ptr<SecondStart::listener> second;
        if (socket) {
            if (auto l = platform::InstanceListener::open(*socket, error))
                second = std::make_unique<SecondStart::listener>(*app, std::move(l));
            else std::cerr << "mikedama: a second start can't reach this game: " << error << "\n";
        }
        return app->engine().run();
    }

    app->engine().advance(0); // the first frame: the game scene comes up
    HeadlessHost host(*app);
    if (!runScript(steps, host, error)) {
        std::cerr << "mikedama: " << cl->script << ": " << error << "\n";
        return 1;
    }
    return 0;
}
