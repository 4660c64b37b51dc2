// A signed-in player made the way the game makes one: the player model registers with the
// stand-in server and keeps the profile it answers (userInfo.text and userInfoData).
#pragma once

#include "support/TestApp.h"

#include <string>

namespace testsupport {

struct RegisteredPlayer {
    std::string uid, token; // as the server gave them
};

// Registers through Model::userModel and waits (virtual frames) for the answer; a test failure
// and empty fields when it never came.
RegisteredPlayer registerPlayer(TestApp& t);

} // namespace testsupport
