// The player leaving the game for a while and coming back, as the game's own roads make it: on
// the page card the game opened (the engine away on it for the time, then "もどる"), or, with no
// page up, by the system's suspend and resume.
#pragma once

class App;

namespace testsupport {

// seconds of wall time away; ends with the frame after the return.
void awayFor(App& app, double seconds);
// Taps "もどる" on the page card that is up; false when none is.
bool tapBack(App& app);

} // namespace testsupport
