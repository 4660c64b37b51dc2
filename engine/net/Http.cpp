// Placeholder until the network layer lands.
#include "engine/net/Http.h"

namespace engine {
struct Http::Impl {};
Http::Http() : impl_(std::make_unique<Impl>()) {}
Http::~Http() = default;
RequestId Http::request(HttpRequest, HttpCallback) { return 0; }
RequestId Http::download(const std::string&, const std::filesystem::path&, HttpCallback) { return 0; }
void Http::cancel(RequestId) {}
void Http::pump() {}
size_t Http::running() const { return 0; }
void Http::wait(int) {}
} // namespace engine
