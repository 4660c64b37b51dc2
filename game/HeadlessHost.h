// Plays a headless script against a running game: time, taps, alerts, screenshots and the
// game's state as JSON. The state holds what the models hold; later screens add to it.
#pragma once

#include "HeadlessScript.h"

#include <nlohmann/json.hpp>

class App;

// The game's state as the "state" step writes it.
nlohmann::ordered_json gameState(App& app);

class HeadlessHost : public ScriptHost {
public:
    explicit HeadlessHost(App& app) : app_(app) {}
    void wait(double ms) override;
    void away(double seconds) override;
    void tap(double x, double y) override;
    bool press(int button, std::string& error) override;
    bool shot(const std::string& file, std::string& error) override;
    bool state(const std::string& file, std::string& error) override;
    void suspend() override;
    void resume() override;
    void exit() override;
    bool finished() const override;

private:
    App& app_;
};
