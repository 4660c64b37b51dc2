// Running real transfers to their end in a test: pump the engine's Http and wait briefly on its
// sockets, for a bounded number of rounds (never a time limit, never a sleep). Also a plain
// multipart/form-data writer of the tests' own, independent of the game's builders.
#pragma once

#include "engine/net/Http.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Pumps until pred() holds; false when the bound ran out first. Each round waits up to 10 ms
// for socket activity.
bool pumpHttpUntil(engine::Http& http, const std::function<bool()>& pred, int maxRounds = 3000);

// One request run to its completion (status -1 and "test bound" when the bound ran out).
engine::HttpResponse fetch(engine::Http& http, engine::HttpRequest req, int maxRounds = 3000);
engine::HttpResponse fetchDownload(engine::Http& http, const std::string& url, const std::string& dest,
                                   int maxRounds = 3000);

using FormFields = std::vector<std::pair<std::string, std::string>>;

// A POST of fields as multipart/form-data with a fixed boundary.
engine::HttpRequest formPost(const std::string& url, const FormFields& fields,
                             const std::string& boundary = "test-boundary-7578");

} // namespace testsupport
