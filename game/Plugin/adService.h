// What the ad dispatcher asks of a service that shows pages it was given (slot to URL): the
// web-view ads ("nend", "wallora") and the own ad network ("vorel"). Such a service attaches to
// the dispatcher (Plugin::ads::attach); its events reach the dispatcher's listeners unchanged.
#pragma once

#include "Module/object.h"

#include <nlohmann/json.hpp>

#include <string>

namespace Plugin {

class adService : public Module::object {
public:
    // The slots' pages, slot to URL, from the ad configuration; called once when it arrives.
    virtual void init(const nlohmann::ordered_json& urls) = 0;
    virtual void show(const std::string& ads_type, const nlohmann::ordered_json& ads_option) = 0;
    virtual void remove(const std::string& ads_type) = 0;
    virtual void prepare(const std::string&) {}
    virtual void reveal(const std::string&) {}
    virtual void unreveal(const std::string&) {}
};

} // namespace Plugin
