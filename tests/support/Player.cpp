/*
 * Registers a player through the game's own model and reads the id and token from the app's
 * profile.
 */
#include "support/Player.h"

#include "Model/userModel.h"
#include "Module/lua.h"

#include <gtest/gtest.h>

namespace testsupport {

RegisteredPlayer registerPlayer(TestApp& t) {
    t.app().require<Model::userModel>().register_();
    const auto& profile = t.app().g.userInfoData;
    const bool answered = t.pumpUntil([&] { return profile.contains("id") && profile.contains("token"); }, 600);
    EXPECT_TRUE(answered) << "no answer to the registration";
    // EXPECT_TRUE records the failure but lets the test run on, so absent fields must not be read
    // here.
    if (!answered) return {};
    return {lua::tostring(profile["id"]), lua::tostring(profile["token"])};
}

} // namespace testsupport
