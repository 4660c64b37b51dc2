#include "View/shareView.h"

#include "App.h"
#include "Controller/sound.h"
#include "Model/shareModel.h"
#include "engine/Engine.h"

namespace View {

shareView::shareView(App& app) : app_(app) {
    app_.require<Model::shareModel>();
    app_.require<Controller::sound>();
}

std::shared_ptr<engine::Group> shareView::newIcon(engine::Group& group, double x, double y) {
    icons_.push_back(std::make_unique<waitIcon>(app_, group, x, y, app_.require<Model::shareModel>(), "shareModel-show",
                                                [this](bool ready) {
                                                    if (ready) dispatchEvent(Event("share"));
                                                    else app_.engine().showAlert({"", waitMessage, {"OK"}});
                                                }));
    icons_.back()->group()->name = "shareBtn";
    return icons_.back()->group();
}

} // namespace View
