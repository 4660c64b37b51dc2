// The start-up script: everything the game does once at launch, in its fixed order, after the
// start-up settings (App). Afterwards it only lives on in its listeners.
#pragma once

class App;

namespace Startup {

// The steps of main: services, the player, the persistent screen parts, the tutorial, the
// physics world, then the game scene.
void main(App& app);

} // namespace Startup
