// The client's account, login, rankings and timeline post; its screens are in murmuraScreens.cpp.
#include "Plugin/murmura/murmura.h"

#include "App.h"
#include "engine/Engine.h"
#include "Module/display.h"
#include "Module/library.h"
#include "Module/mrutil.h"
#include "Module/network.h"
#include "Module/textutil.h"
#include "Plugin/murmura/class_MultipartFormDataBinary.h"
#include "engine/Files.h"
#include "engine/data/Json.h"
#include "engine/display/Capture.h"
#include "engine/net/Url.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>

namespace Plugin::murmura {

namespace {

// 16 << 20 is 16,777,216 bytes; a file of exactly this size still passes.
constexpr uintmax_t kUploadMaxBytes = 16u << 20; // a voice or picture held whole in memory

// The base as given when it is https, or http to this machine; else "" (nothing is sent).
std::string checkedBase(const std::string& base) {
    auto u = engine::originOf(base);
    if (!u) return "";
    const bool loopback = u->host == "127.0.0.1" || u->host == "localhost" || u->host == "[::1]";
    if (u->scheme == "https" || (u->scheme == "http" && loopback)) {
        // Trailing slashes go because callers append paths that begin with one: a base ending in
        // "/api//" comes back ending in "/api".
        std::string b = base;
        while (!b.empty() && b.back() == '/') b.pop_back();
        return b;
    }
    return "";
}

// Uses the error_code forms, so a missing file or a failed size query gives false instead of an
// exception. Folders are refused, and the file is opened once to see that it can be read.
bool readable(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    const auto size = std::filesystem::file_size(path, ec);
    return !ec && size <= kUploadMaxBytes && std::ifstream(path, std::ios::binary).good();
}

} // namespace

// audio and popup are modules owned by the app and held by reference, so they must outlive the
// client.
murmura::murmura(App& app) : audio(app.require<mraudio>()), popup(app.require<popup_view>()), app_(app) {
    const auto& s = app.settings();
    // Login, uploads and the timeline use these two bases; the ranking calls use app_.g.urlBase
    // instead.
    appBase_ = checkedBase(s.text("murmura_app_base"));
    apiBase_ = checkedBase(s.text("murmura_api_base"));
    if (appBase_.empty() || apiBase_.empty())
        say("the service bases must be https (or http to this machine); nothing goes to the service");
    // The phone's language on Android, its interface language elsewhere: here both are the
    // device's language setting.
    language = app.engine().device().language.empty() ? "ja" : app.engine().device().language;
    // The client listens to itself, so results dispatched below also reach eventHandler.
    own_ = makeListener([this](Event& e) { eventHandler(e); });
    addEventListener(own_);
}

murmura::~murmura() {
    *alive_ = false;
    // The frame listener captures this object, so it must be gone from the runtime before the
    // object is.
    if (counter_) app_.engine().runtime.removeEnterFrame(counter_);
}

void murmura::say(const std::string& line) { app_.print({"murmura: " + line}); }

void murmura::toast(const std::string& text, bool multi) {
    popupShowOptions o;
    o.type = "center";
    o.text = text;
    o.multi = multi;
    popup.show(o);
}

// --- account ---

void murmura::set(const nlohmann::ordered_json& record) {
    // Merges into the account in memory; nothing reaches the file before save. A record with just
    // a token replaces the token and keeps id and alias. One that isn't an object changes nothing
    // beyond making the account an object.
    if (!account.is_object()) account = nlohmann::ordered_json::object();
    for (const char* k : {"id", "token", "alias"})
        if (record.is_object() && record.contains(k)) account[k] = record[k];
}

// Answers -1 and writes nothing unless id, token and alias are all present and not null. logined_
// isn't touched in that case.
int murmura::save() {
    for (const char* k : {"id", "token", "alias"})
        if (!account.contains(k) || account[k].is_null()) return -1;
    app_.require<Module::library>().writePrivateText(kAccountFile, engine::dumpJson(account));
    logined_ = true;
    return 0;
}

// Unlike save, this doesn't ask for the three fields, so a loaded account may lack some;
// accountField answers null for those.
int murmura::load() {
    auto text = app_.require<Module::library>().readText(kAccountFile);
    if (!text) return -1;
    auto decoded = engine::parseJson(*text);
    // Only an object is an account; anything else leaves the account as it was.
    if (!decoded.is_object()) return -1;
    account = std::move(decoded);
    return 0;
}

void murmura::init(std::function<void()> onNoAccount) {
    if (load() == -1) {
        if (onNoAccount) onNoAccount();
        return;
    }
    // A stored account is enough to count as logged in; no request is made to check it.
    logined_ = true;
}

void murmura::reset() {
    // An empty object rather than null, so later lookups find the fields missing.
    account = nlohmann::ordered_json::object();
    app_.require<Module::library>().deleteDocument(kAccountFile);
    // Without an account the client is logged out: the rankings ask for a login again.
    logined_ = false;
}

void murmura::reload() {
    save();
    // Goes out whatever save answered, with the account as it stands in memory.
    dispatchEvent(Event("murmura-reload-finish", {{"data", account}}));
}

nlohmann::ordered_json murmura::accountField(const char* key) const {
    // contains has to come first: indexing a const JSON object with a missing key is undefined
    // behaviour.
    return account.is_object() && account.contains(key) ? account[key] : nlohmann::ordered_json();
}

// The one way out for the client's plain form posts. Callers may capture this without a check of
// their own, because onReply isn't called once the client is gone. onReply must not be empty, as
// it is called untested.
void murmura::request(const std::string& url, const nlohmann::ordered_json& fields,
                      std::function<void(const nlohmann::ordered_json&)> onReply) {
    std::weak_ptr<bool> alive = alive_;
    app_.require<Module::network>().request(
        url, "POST",
        [alive, onReply](const Module::NetworkEvent& e) {
            if (!alive.expired()) onReply(e.reply);
        },
        fields, "L04");
}

// A missing input answers at once, -1 for the id and -2 for the password, both as return value and
// as event. None means no result yet: the request's outcome comes later in the event's "res", 0
// for success and -3 for anything else.
std::optional<int> murmura::login() {
    if (!idText) {
        dispatchEvent(Event("murmura-login-finish", {{"res", -1}}));
        return -1;
    }
    if (!passwordText) {
        dispatchEvent(Event("murmura-login-finish", {{"res", -2}}));
        return -2;
    }
    if (appBase_.empty()) {
        say("login: no service base set, nothing sent");
        return std::nullopt;
    }
    request(appBase_ + "/account/check_login.php", {{"alias", *idText}, {"password", *passwordText}},
            [this](const nlohmann::ordered_json& reply) {
                Event e("murmura-login-finish");
                // is_object is tested first because value throws on other JSON types. A reply that
                // can't be used therefore ends as -3 too.
                if (reply.is_object() && reply.value("result", nlohmann::ordered_json()) == "success") {
                    e["res"] = 0;
                    // The service's "uid" goes on as "id", the name the account uses. Nothing is
                    // stored here; id and token only travel in the event.
                    e["id"] = reply.value("uid", nlohmann::ordered_json());
                    e["token"] = reply.value("token", nlohmann::ordered_json());
                } else {
                    e["res"] = -3;
                }
                dispatchEvent(e);
            });
    return std::nullopt;
}

// --- rankings ---

void murmura::rankingRequest() {
    request(app_.g.urlBase + "ranking/ranking.php", {{"uid", accountField("id")}, {"token", accountField("token")}},
            [this](const nlohmann::ordered_json& reply) {
                // An unreadable reply becomes null, so listeners never receive a discarded value
                // as data.
                dispatchEvent(Event("murmura-getRanking-finish", {{"data", reply.is_discarded() ? nullptr : reply}}));
            });
}

void murmura::showRankingBoard() {
    // Only asks for the data; the reply comes as the "murmura-getRanking-finish" event.
    if (logined_) rankingRequest();
    else showNoLeaderboard();
}

void murmura::setHighScore(double score) {
    if (!logined_) {
        // The continuation runs only when no account file loads, so this call never posts:
        // with a stored account the client is logged in now and the next call posts.
        init([this, score] {
            if (!accountField("id").is_null() && !accountField("token").is_null()) setHighScore(score);
        });
        return;
    }
    request(app_.g.urlBase + "ranking/post_score.php",
            {{"uid", accountField("id")}, {"token", accountField("token")}, {"score", score}},
            [this](const nlohmann::ordered_json& reply) {
                // Other replies dispatch nothing, so a listener can't wait for a failure event.
                if (reply.is_object() && reply.value("result", nlohmann::ordered_json()) == "success")
                    dispatchEvent(Event("murmura-postScore-finish"));
            });
}

// --- timeline post ---

void murmura::copyPicture(const std::string& filename, engine::Folder baseDir) {
    auto& engine = app_.engine();
    // Each post has a picture of its own, so a chain still running keeps the one it showed.
    const std::string name = "Picture-" + app_.require<Module::mrutil>().random(7, "%l%d") + ".jpg";
    const std::filesystem::path to = engine.folders.path(name, engine::Folder::Temporary);
    std::error_code ec;
    // Clears a leftover of the same name; the error code is ignored because there is usually
    // nothing to remove.
    std::filesystem::remove(to, ec);
    // Set before anything is written. If no picture gets made, the path names no file, and
    // uploadPicture finds that out through readable.
    picturePath_ = to.string();
    if (app_.g.platform == "Android") {
        // The picture as the image constructor draws it, at full size, saved as a JPEG; the
        // copy below replaces it whenever the file itself can be read.
        auto shown = app_.require<Module::display>().newImage(engine.stage(), filename, engine::Folder::Resource);
        if (shown) {
            if (!engine::saveJpeg(engine.display, *shown, engine.folders.root(engine::Folder::Temporary), name))
                say("the picture could not be saved as a JPEG");
            // The image was put on the stage only to be captured and would stay visible otherwise.
            shown->removeSelf();
        }
    }
    // A path inside its folder; one that would climb out of it counts as missing.
    const auto from = engine::files::resolve(engine.folders.root(baseDir), filename);
    std::ifstream in;
    if (from && std::filesystem::is_regular_file(*from, ec)) in.open(*from, std::ios::binary);
    if (!in.is_open()) {
        say("File does not exist: " + filename);
        return;
    }
    // Opened only once the source is open, because trunc empties the target: with a missing
    // source, the JPEG saved above on Android survives.
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    if (!out) {
        say("writeFileName open error!");
        return;
    }
    char buf[1 << 14];
    // The last read usually comes up short and sets the fail bit, yet its bytes still count, so
    // only bad() is an error and gcount() is what gets written. 40000 bytes go out as 16384, 16384
    // and 7232.
    while (in) {
        in.read(buf, sizeof buf);
        if (in.bad()) {
            say("read error!");
            return;
        }
        if (!out.write(buf, in.gcount())) {
            say("write error!");
            return;
        }
    }
}

// Of several images or URLs only the first is used, and without a tag the single tag "Murmura"
// stands in. After a login the whole post runs again, so the picture is copied a second time under
// a new name and picturePath_ moves to it.
void murmura::post(const postOptions& options) {
    const postImage image = options.image.empty() ? postImage{} : options.image.front();
    copyPicture(image.filename, image.baseDir);
    tags_ = {options.tags.value_or("Murmura")};
    postUrl_ = options.url.empty() ? "" : options.url.front();
    if (logined_) {
        showShare();
        return;
    }
    // init runs its argument only when no account file loads: with a stored account the
    // client only becomes logged in here, and the share screen opens at the next post.
    init([this, options] { showLogin([this, options] { post(options); }); });
}

void murmura::record() {
    auto& engine = app_.engine();
    const std::string ext = app_.g.platform == "Android" ? ".wav" : ".m4a";
    voicePath_ =
        engine.folders.path(app_.require<Module::mrutil>().random(7, "%l%d") + ext, engine::Folder::Temporary).string();
    // Says only that a recording was asked for. Whether there is a file to send is tested in
    // uploadVoice.
    recorded_ = true;
    audio.startRecord(voicePath_, 44100, 1);
    // Both ends are rounded down before they are subtracted, so the label counts whole clock
    // seconds: a start at 100.7 seen at 102.2 shows 2. The wall clock can be set back, hence the
    // floor of 0 below.
    recordStart_ = std::floor(engine.clock.wallSeconds());
    // A second record without a stop keeps the running counter and doesn't add another; it reads
    // the new recordStart_.
    if (!counter_) {
        counter_ = std::make_shared<std::function<void(const engine::FrameEvent&)>>([this](const engine::FrameEvent&) {
            // The share screen may be gone: the count only goes to a label that still stands.
            if (!duration || duration->removed()) return;
            const double s = std::floor(app_.engine().clock.wallSeconds()) - recordStart_;
            duration->setText(std::to_string(static_cast<long long>(std::max(0.0, s))));
        });
        engine.runtime.addEnterFrame(counter_);
    }
    // The buttons belong to the share screen and may not exist, so each is tested before use.
    if (recordBtn) recordBtn->isVisible = false;
    if (stopBtn) stopBtn->isVisible = true;
}

// Also reached from share while a recording runs. voicePath_ and recorded_ stay, so the voice can
// still be sent.
void murmura::stop() {
    audio.stopRecord();
    if (recordBtn) recordBtn->isVisible = true;
    if (stopBtn) stopBtn->isVisible = false;
    if (counter_) {
        app_.engine().runtime.removeEnterFrame(counter_);
        // Emptied so that the next record makes and adds a new counter.
        counter_.reset();
    }
}

void murmura::share() {
    if (!recorded_) {
        toast("音声を録音しないとシェアできません", true);
        return;
    }
    // A recording still running ends here: the voice sent is the one heard so far.
    if (audio.isRecording()) stop();
    // The chain takes copies of all it needs, so a new recording or post while the uploads run
    // doesn't change what is being sent. Each callback holds the chain, which keeps it alive from
    // step to step.
    auto chain = std::make_shared<Chain>();
    // Tags "a" and "b" become "a, b".
    for (size_t i = 0; i < tags_.size(); ++i) chain->tags += (i ? ", " : "") + tags_[i];
    chain->voice = voicePath_;
    chain->picture = picturePath_;
    chain->url = postUrl_;
    hideShare();
    toast("シェアしています");
    // Starts the first of three steps: voice, picture, timeline entry. Each begins in the callback
    // of the one before, since the last needs the addresses the first two return.
    uploadVoice(chain);
}

// The reason goes to the debug print, while the player sees one general message. Files not yet
// removed stay in the temporary folder.
void murmura::endChain(const std::string& why) {
    say("post ended: " + why);
    toast("シェアできませんでした");
}

// One upload of the post's chain: the form's body and headers, a minute at most; the answer is
// dropped when the client is gone meanwhile.
void murmura::postUpload(const std::string& url, class_MultipartFormDataBinary& form,
                         std::function<void(const engine::HttpResponse&)> done) {
    engine::HttpRequest req;
    req.method = "POST";
    req.url = url;
    req.body = form.getBody();
    for (auto& [k, v] : form.getHeaders()) req.headers.emplace_back(k, v);
    req.timeoutMs = 60000;
    std::weak_ptr<bool> alive = alive_;
    app_.engine().http.request(std::move(req), [alive, done = std::move(done)](const engine::HttpResponse& r) {
        // Guards this object for the upload callbacks, which capture it as a plain pointer.
        if (!alive.expired()) done(r);
    });
}

void murmura::uploadVoice(std::shared_ptr<Chain> chain) {
    // Checked before the form is built, because the file becomes part of a body held in memory.
    if (!readable(chain->voice)) {
        say("voice file can't be read: " + Module::basename(chain->voice));
        return endChain("no voice");
    }
    if (apiBase_.empty()) return endChain("no service base");
    class_MultipartFormDataBinary form;
    form.addField("userId", accountField("id"));
    form.addField("token", accountField("token"));
    form.addField("language", language);
    std::string userImage = app_.settings().text("murmura_user_image");
    if (userImage.empty()) {
        // With no picture set, a default one on the app base's server is named; only scheme, host
        // and port are taken, so any path in the base drops out.
        if (auto u = engine::originOf(appBase_))
            userImage = u->scheme + "://" + u->host + ":" + std::to_string(u->port) + "/upload/userimages/default.png";
    }
    form.addField("userImage", userImage);
    form.addField("userName", Module::url_encode("murmura"));
    form.addField("time", std::floor(app_.engine().clock.wallSeconds()));
    form.addField("effect", "no");
    form.addField("thread", 0.0);
    form.addField("bucket", "timelinemr");
    form.addFile("voice", chain->voice, "audio/aac", "original.m4a");
    postUpload(apiBase_ + "/voice/upload.php", form, [this, chain](const engine::HttpResponse& r) {
        // On a network error or a reply that isn't JSON the chain ends before the removal below,
        // and the voice file stays.
        if (r.isError) return endChain("voice: network error");
        auto reply = engine::parseJson(r.body);
        if (reply.is_discarded()) return endChain("voice: not JSON");
        // The service has answered for this voice, taken or not: its file here has served.
        std::error_code ec;
        std::filesystem::remove(chain->voice, ec);
        if (!reply.is_object() || reply.value("status", nlohmann::ordered_json()) != "OK")
            return endChain("voice: refused");
        // The type is tested before get, which would throw on a non-string. An address of another
        // type becomes "" and the chain goes on, whereas a missing duration ends it.
        const auto address = reply.value("abs_url", nlohmann::ordered_json());
        chain->status = address.is_string() ? address.get<std::string>() : "";
        const auto d = reply.value("duration", nlohmann::ordered_json());
        if (!d.is_number()) return endChain("voice: no duration");
        chain->duration = d.get<double>();
        // Judged by the length the service measured, not by the counter on the share screen. A
        // voice of exactly kShortestVoice passes.
        if (chain->duration < kShortestVoice) return endChain("voice: too short");
        uploadPicture(chain);
    });
}

void murmura::uploadPicture(std::shared_ptr<Chain> chain) {
    // An earlier failure to copy the picture shows up here, after the voice has already been
    // uploaded.
    if (!readable(chain->picture)) return endChain("no picture");
    class_MultipartFormDataBinary form;
    form.addField("token", accountField("token"));
    form.addField("userId", accountField("id"));
    form.addField("language", language);
    form.addField("time", std::floor(app_.engine().clock.wallSeconds()));
    form.addFile("data", chain->picture, "image/jpeg", "Picture.jpg");
    postUpload(appBase_ + "/upload/postPictureTimeline.php", form, [this, chain](const engine::HttpResponse& r) {
        // A network error is turned into a discarded value, which is no object, so the single test
        // below covers it along with bad JSON and refusals.
        auto reply =
            r.isError ? nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded) : engine::parseJson(r.body);
        // The order matters: value throws on a non-object, and indexing a missing key here would
        // insert it.
        if (!reply.is_object() || reply.value("status", nlohmann::ordered_json()) != "OK" ||
            !reply.contains("abs_url") || !reply["abs_url"].is_string())
            return endChain("picture: refused");
        chain->subStatus = reply["abs_url"].get<std::string>();
        std::error_code ec;
        // Removed only once the service has given an address for it; after a refusal the file
        // stays.
        std::filesystem::remove(chain->picture, ec);
        updateTimeline(chain);
    });
}

// Joins the two uploads into one entry: status is the voice's address, sub_status the picture's,
// and duration the length the voice upload answered with.
void murmura::updateTimeline(std::shared_ptr<Chain> chain) {
    nlohmann::ordered_json fields = {
        {"uid", accountField("id")},  {"token", accountField("token")}, {"language", language},  {"type", 3},
        {"status", chain->status},    {"sub_status", chain->subStatus}, {"micType", "side_app"}, {"tags", chain->tags},
        {"duration", chain->duration}};
    // Without a link the field is left out altogether rather than sent empty.
    if (!chain->url.empty()) fields["url"] = chain->url;
    request(appBase_ + "/timeline/update.php", fields, [this](const nlohmann::ordered_json&) {
        toast("シェアしました");
        dispatchEvent(Event("murmura-post-finish"));
    });
}

} // namespace Plugin::murmura
