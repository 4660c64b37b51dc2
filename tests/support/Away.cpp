#include "support/Away.h"

#include "App.h"
#include "Plugin/browser.h"

namespace testsupport {

bool tapBack(App& app) {
    auto* page = app.require<Plugin::browser>().page();
    if (!page) return false;
    const auto b = page->backButton()->contentBounds();
    app.engine().tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    app.engine().advance(0);
    return true;
}

void awayFor(App& app, double seconds) {
    auto& e = app.engine();
    if (app.require<Plugin::browser>().page()) {
        e.advance(0); // the page opened: the game goes away on it at this frame
        e.advance(seconds * 1000);
        tapBack(app);
        return;
    }
    e.suspend();
    e.clock.advanceWall(seconds);
    e.resume();
    e.advance(0);
}

} // namespace testsupport
