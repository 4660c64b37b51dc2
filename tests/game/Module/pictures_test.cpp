// The table of pictures made again and again, against real files: a remembered name gives the
// picture display::newImage gives, at the same place; a name that gave nothing (missing,
// refused) and a download are never remembered, so each use goes the whole way again.
#include "Module/pictures.h"

#include "App.h"
#include "Module/display.h"
#include "engine/Engine.h"
#include "support/Png.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using testsupport::TestApp;
using testsupport::writePng;

namespace {

struct Pictures : ::testing::Test {
    TestApp t;
    Module::pictures& pictures() { return t.app().require<Module::pictures>(); }
    engine::Group& stage() { return t.engine().stage(); }
    std::filesystem::path resource() const { return t.dir() / "resource"; }
    static std::shared_ptr<engine::Image> asImage(const engine::DisplayObjectRef& o) {
        return std::dynamic_pointer_cast<engine::Image>(o);
    }
};

} // namespace

TEST_F(Pictures, ARememberedNameGivesTheSamePictureAtTheSamePlaceAsTheWholeWay) {
    writePng(resource() / "Images/cat.png", 30, 20);
    auto whole = asImage(t.app().require<Module::display>().newImage(stage(), "local://Images/cat.png", 5, 7));
    auto first = asImage(pictures().newImage(stage(), "local://Images/cat.png", 5, 7));
    ASSERT_TRUE(whole && first);
    ASSERT_TRUE(pictures().known("local://Images/cat.png"));
    EXPECT_EQ(*pictures().known("local://Images/cat.png"), whole->path());
    for (const engine::Image* made :
         {first.get(), asImage(pictures().newImage(stage(), "local://Images/cat.png", 5, 7)).get()}) {
        ASSERT_TRUE(made);
        EXPECT_EQ(made->path(), whole->path());
        EXPECT_EQ(made->parent(), &stage());
        const engine::Bounds got = made->contentBounds(), want = whole->contentBounds();
        EXPECT_EQ(got.xMin, want.xMin);
        EXPECT_EQ(got.yMin, want.yMin);
        EXPECT_EQ(got.xMax, want.xMax);
        EXPECT_EQ(got.yMax, want.yMax);
    }
}

TEST_F(Pictures, ANameThatGaveNothingIsLookedForAgainAndADownloadIsNotRemembered) {
    writePng(t.dir() / "outside.png", 10, 10);
    for (const char* name : {"Images/later.png", "../outside.png"}) {
        SCOPED_TRACE(name);
        const size_t before = stage().numChildren();
        EXPECT_FALSE(pictures().newImage(stage(), name));
        EXPECT_FALSE(pictures().known(name));
        EXPECT_EQ(stage().numChildren(), before);
    }
    writePng(resource() / "Images/later.png", 12, 12); // the file comes: the next use shows it
    auto later = asImage(pictures().newImage(stage(), "Images/later.png"));
    ASSERT_TRUE(later);
    EXPECT_EQ(later->width(), 12);

    // A URL is the download cache's to answer every time, even once its file is there.
    const std::string url = t.server().url("images/cat.png");
    ASSERT_TRUE(pictures().newImage(stage(), url));
    ASSERT_TRUE(t.pumpUntil([&] { return asImage(pictures().newImage(stage(), url)) != nullptr; }, 600));
    EXPECT_FALSE(pictures().known(url));
}

TEST_F(Pictures, ANameRememberedInTheResourceFolderIsNoOtherFoldersName) {
    auto& display = t.app().require<Module::display>();
    writePng(resource() / "Images/cat.png", 30, 20);
    ASSERT_TRUE(pictures().newImage(stage(), "Images/cat.png"));
    ASSERT_TRUE(pictures().known("Images/cat.png"));
    struct Case {
        const char* name;
        engine::Folder folder;
        double width; // 0: no picture
    };
    // The documents folder has no such picture yet, then one of its own.
    for (auto [name, folder, width] : {Case{"Images/cat.png", engine::Folder::Documents, 0},
                                       {"Images/cat.png", engine::Folder::Temporary, 0},
                                       {"local://Images/cat.png", engine::Folder::Documents, 30}}) {
        SCOPED_TRACE(name);
        auto made = asImage(display.newImage(stage(), name, folder));
        EXPECT_EQ(made ? made->width() : 0, width);
    }
    writePng(t.engine().folders.documents / "Images/cat.png", 8, 8);
    for (int i = 0; i < 2; ++i) { // and again once the documents' picture was found
        auto own = asImage(display.newImage(stage(), "Images/cat.png", engine::Folder::Documents));
        ASSERT_TRUE(own);
        EXPECT_EQ(own->width(), 8);
        auto resource = asImage(display.newImage(stage(), "Images/cat.png"));
        ASSERT_TRUE(resource);
        EXPECT_EQ(resource->width(), 30);
    }
}
