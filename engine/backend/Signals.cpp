// SIGINT and SIGTERM set a flag and nothing else; the engine turns it into
// "applicationExit" at its next frame. The previous handlers come back when the watch ends.
#include "engine/backend/Backend.h"

#include <atomic>
#include <csignal>

namespace engine {

namespace {
std::atomic<int> exitSignals{0}; // written only by the signal handler
struct sigaction oldInt, oldTerm;
int watchers = 0; // engines watching, on the game thread only

void onSignal(int) { exitSignals.fetch_add(1, std::memory_order_relaxed); }
} // namespace

SignalWatch::SignalWatch() {
    if (watchers++ > 0) return;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &oldInt);
    sigaction(SIGTERM, &sa, &oldTerm);
}

SignalWatch::~SignalWatch() {
    if (--watchers > 0) return;
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
}

bool SignalWatch::take() { return exitSignals.exchange(0, std::memory_order_relaxed) > 0; }

} // namespace engine
