// The ad slot layout of each screen: which slots stand on the game screen, the cat list, the
// store and the status screen, and where (content units, top-left corners; the own network's
// panels read x, y as their centre). Every placing call takes all 16 slots down first and places
// nothing before the tutorial is done (step 4). Counts its placements: the 5th, 11th, 17th, ...
// brings an interstitial 100 ms later. Saves nothing; which service fills a slot is Plugin::ads'.
#pragma once

#include "engine/Timers.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

class App;

namespace View {

class ads {
public:
    static constexpr int lastStep = 4;          // the tutorial is done
    static constexpr int interstitialEvery = 6; // placements between two counted interstitials
    static constexpr int interstitialAt = 5;    // ... the first at the 5th
    static constexpr double interstitialDelayMs = 100;

    struct Slot {
        std::string ads_type;
        nlohmann::ordered_json option; // {x, y[, width, height][, service]}
    };

    explicit ads(App& app);
    ~ads();

    void live();         // the game screen's 13 slots, counted
    void idol();         // the cat list's footer, counted
    void shop();         // the store's footer, counted
    void status();       // the status screen's footer, not counted
    void remove();       // every slot down, at any step
    void interstitial(); // a full-screen ad at once, at any step, not counted
    void countUpInterstitail();
    bool getShowed() const { return showed_; }

    // The game screen's slots in their order, for the actual screen height.
    std::vector<Slot> gameSlots() const;
    // The cat list's, the store's and the status screen's footer.
    Slot footer(const std::string& ads_type) const;
    int placements() const { return count_; }

    // Every slot, in the order remove takes them down.
    static const std::vector<std::string>& allSlots();

private:
    bool finished() const;
    void place(const std::vector<Slot>& slots, bool counted);

    App& app_;
    int count_ = 0;
    bool showed_ = false;
    std::vector<engine::TimerId> timers_; // the counted interstitials still to come
};

} // namespace View
