// The phone's web views as the ad services reach them: the desktop's placeholder cards unless a
// test put in its recording double (use) before the services made their first view.
#pragma once

#include "App.h"
#include "engine/Engine.h"
#include "platform/WebView.h"

#include <memory>

namespace Plugin {

class webViews {
public:
    explicit webViews(App& app) : views_(std::make_unique<platform::DesktopWebViews>(app.engine())) {}
    platform::WebViews& get() { return *views_; }
    void use(std::unique_ptr<platform::WebViews> views) { views_ = std::move(views); }

private:
    std::unique_ptr<platform::WebViews> views_;
};

} // namespace Plugin
