// The own ad network (service "vorel" of the ad dispatcher): the pages the server names for
// each kind, shown as a full-screen "wall" that slides in, an "affiliate" panel, an
// "interstitial" panel over a dimmed screen, and the small "zunabi" panel of the game screen.
// Tapped links act by words in their URLs ("store", "product", "html#", "close"); every other
// request loads inside the panel. Each form reports Event(kind, {type "vorelAds", phase "showed"
// or "closed", name kind}); "closed" goes out only for a panel that was up. It saves nothing.
#pragma once

#include "Plugin/adService.h"
#include "platform/WebView.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

class App;

namespace engine {
class Group;
}

namespace Plugin {

class vorelAds : public adService {
public:
    static constexpr double wallMs = 200;  // the wall slides in and out
    static constexpr double panelMs = 230; // the panels grow, fade and shrink

    explicit vorelAds(App& app);
    ~vorelAds() override;

    // kind to URL, replacing the whole table.
    void init(const nlohmann::ordered_json& urls) override;
    // "wall", "affiliate", "interstitial" or "zunabi"; a missing kind is a programming error
    // ("ads_typeを指定して下さい"), another one is refused ("ads_typeが対応していません").
    void show(const std::string& kind, const nlohmann::ordered_json& options) override;
    void remove(const std::string& kind) override;

    void showMrWall(const nlohmann::ordered_json& options = nlohmann::ordered_json::object());
    void showAffiliate(const nlohmann::ordered_json& options = nlohmann::ordered_json::object());
    void showInterstitial(const nlohmann::ordered_json& options = nlohmann::ordered_json::object());
    void showZunabi(const nlohmann::ordered_json& options = nlohmann::ordered_json::object());
    void removeAffiliate();
    bool removeInterstitial();
    bool removeZunabi();

    // A panel's rectangle: its centre and size.
    struct Rect {
        double x = 0, y = 0, width = 0, height = 0;
    };
    bool is_shown_interstitial = false;
    bool is_shown_zunabi = false;
    Rect interstitial, zunabi; // options given to show stay for later showings
    nlohmann::ordered_json urls = nlohmann::ordered_json::object();

    // What is up now (for tests and screens): the forms' groups and their web views.
    std::shared_ptr<engine::Group> wallView() const;
    std::shared_ptr<engine::Group> affiliatePanel() const;
    std::shared_ptr<engine::Group> interstitialPanel() const;
    std::shared_ptr<engine::Group> zunabiPanel() const;

private:
    std::string urlOf(const std::string& kind) const;
    void send(const std::string& kind, const char* phase);
    std::shared_ptr<platform::WebView> page(engine::Group& parent, const std::string& kind, double x, double y,
                                            double width, double height, bool transparent);
    void closeButton(const std::string& image, engine::Group& group, double x, double y, std::function<void()> action);
    void closeWall(bool slide);
    bool onWall(const platform::WebRequest& r);
    bool onAffiliate(const platform::WebRequest& r);
    bool onInterstitial(const platform::WebRequest& r);
    bool onZunabi(const platform::WebRequest& r);

    App& app_;
    // The panels' web views, kept while their groups are up.
    std::shared_ptr<platform::WebView> wall_, affiliateView_, interstitialView_, zunabiView_;
    std::shared_ptr<engine::Group> affiliate_, interstitial_, zunabi_;
    double wallStartX_ = 0, wallStartY_ = 0;
    bool wallClosing_ = false;
};

} // namespace Plugin
