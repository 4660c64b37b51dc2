// The stand-in's share templates (the "share" of the ad configuration): per share type a comment,
// or a list of them to pick from at random. They use only "@score", the one placeholder every
// caller of the game fills; a cat's name and rarity are never handed to the sharing service.
#pragma once

#include <nlohmann/json.hpp>

namespace gameserver {

nlohmann::json shareTemplates();

} // namespace gameserver
