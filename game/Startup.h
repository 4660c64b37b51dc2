// The start-up script: everything the game does once at launch, in its fixed order, after the
// start-up settings (App). Afterwards it only lives on in its listeners.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>

class App;
struct Event;

namespace Startup {

// What start-up takes from the ad configuration's answer "hidden_wall" {result, share}: the
// developed flag (a missing result or false is false, any other value true; a true flag also
// asks for the "interstitial" at once) and the share templates (null when the answer has
// none). Nothing for events of other names.
struct AdConfiguration {
    bool developed = false;
    nlohmann::json share;
};
std::optional<AdConfiguration> readAdConfiguration(const Event& e);

// What the own-network listener does with an event of the ads: the own network's full-screen
// ad ("interstitial" of type "vorelAds") takes the home screen's slots down while it shows
// ("showed") and puts them back when it closes ("closed"); every other event changes nothing.
enum class OwnAdStep { None, RemoveSlots, PlaceSlots };
OwnAdStep ownAdStep(const Event& e);

// The steps of main: services, the player, the persistent screen parts, the tutorial, the
// physics world, then the game scene.
void main(App& app);

} // namespace Startup
