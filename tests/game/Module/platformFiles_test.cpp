// The platform's own files beside the saves (the device id, the local notification record) go
// through the same folder rules: a link out is never followed, a FIFO never hangs the start, a
// device never fills memory, and what stood there is kept aside for a fresh file of our own.
#include "Plugin/notification/localNotification.h"
#include "module_app.h"
#include "support/Unreadable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Content of the file outside the saves. A write through a planted link would change it, so the
// tests compare it afterwards.
const std::string kPasswd = "root:x:0:0:root:/root:/bin/bash\n";

// One thing to plant where a platform file belongs. make needs the parent folder of at to exist
// and at itself to be free, since creating a link or FIFO fails on a taken name; outside is where
// links may point.
struct Hostile {
    const char* what;
    std::function<void(const fs::path& at, const fs::path& outside)> make;
};

// The dangling link matters for writing: opening it to create a file would make "made" in the
// outside folder. The folder case holds a subfolder, so a plain remove can't clear it out of the
// way.
std::vector<Hostile> hostiles() {
    return {
        {"a link to a file outside",
         [](const fs::path& at, const fs::path& out) { fs::create_symlink(out / "passwd", at); }},
        {"a dangling link outside",
         [](const fs::path& at, const fs::path& out) { fs::create_symlink(out / "made", at); }},
        {"a FIFO", [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [](const fs::path& at, const fs::path&) { fs::create_symlink("/dev/zero", at); }},
        {"a folder", [](const fs::path& at, const fs::path&) { fs::create_directories(at / "x"); }},
    };
}

bool isHex32(const std::string& id) {
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(DeviceId, MadeOnceAndKeptInThePlatformFolder) {
    ModuleApp t;
    const std::string id = t.app->g.device_id;
    EXPECT_TRUE(isHex32(id)) << id;
    EXPECT_EQ(t.dir.read("documents/.platform/device_id"), id + "\n");
    t.relaunch();
    EXPECT_EQ(t.app->g.device_id, id);
}

TEST(DeviceId, WhatStandsInItsPlaceIsNeverFollowedButKeptAside) {
    auto cases = hostiles();
    // Every character of this one is a valid hex digit, so only its length tells it from an id.
    // The next case is short and fails by its characters.
    cases.push_back({"a file of 10 MB",
                     [](const fs::path& at, const fs::path&) { std::ofstream(at) << std::string(10 << 20, 'a'); }});
    cases.push_back({"a first line that is no id",
                     [](const fs::path& at, const fs::path&) { std::ofstream(at) << "has spaces in it\n"; }});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir outside("outside");
        outside.write("passwd", kPasswd);
        ModuleApp t;
        const fs::path at = t.documents() / ".platform" / "device_id";
        // The first start has already written an id here, so the name must be freed before make.
        fs::remove(at);
        c.make(at, outside.path());
        // symlink_status looks at the link itself, so even a dangling one has a type. It is taken
        // before the relaunch, which moves the thing away.
        const auto type = fs::symlink_status(at).type();
        t.relaunch();
        const std::string id = t.app->g.device_id;
        // The cut keeps a failure message short should the 10 MB file ever come back as the id.
        EXPECT_TRUE(isHex32(id)) << id.substr(0, 80);
        EXPECT_EQ(outside.read("passwd"), kPasswd);
        EXPECT_FALSE(fs::exists(outside / "made"));
        // The same type under the new name shows the thing itself was kept: a link is still a
        // link, not a copy of what it points to.
        EXPECT_EQ(fs::symlink_status(t.documents() / ".platform" / "device_id.corrupt-1700000000").type(), type);
        EXPECT_EQ(t.dir.read("documents/.platform/device_id"), id + "\n");
        t.relaunch();
        EXPECT_EQ(t.app->g.device_id, id);
    }
}

// Unreadable is handled unlike damaged: the run gets another id, but nothing is written or moved,
// so the old id returns once the file can be read.
TEST(DeviceId, OneThatCantBeReadIsLeftAsItWas) {
    ModuleApp t;
    const std::string id = t.app->g.device_id;
    const fs::path at = t.documents() / ".platform" / "device_id";
    {
        testsupport::Unreadable guard({at}, {t.documents(), t.documents() / ".platform"});
        // Permissions don't stop every user, root for one, and without a real read failure the
        // checks below would mean nothing.
        if (!guard.active()) GTEST_SKIP() << "can't make a file unreadable here";
        t.relaunch();
        EXPECT_TRUE(isHex32(t.app->g.device_id));
        EXPECT_NE(t.app->g.device_id, id);
    }
    EXPECT_EQ(t.dir.read("documents/.platform/device_id"), id + "\n");
    t.relaunch();
    EXPECT_EQ(t.app->g.device_id, id);
}

TEST(NotificationRecord, WhatStandsInItsPlaceIsNeverFollowedButKeptAside) {
    for (const auto& c : hostiles()) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir outside("outside");
        outside.write("passwd", kPasswd);
        ModuleApp t;
        // Nothing has been scheduled, so the name is still free and needs no remove. The thing is
        // planted before the plugin is first required, so no relaunch is needed to meet it.
        const fs::path at = t.documents() / ".platform" / "local_notifications.json";
        c.make(at, outside.path());
        const auto type = fs::symlink_status(at).type();
        auto& n = t.app->require<Plugin::localNotification>();
        EXPECT_TRUE(n.service().planned().empty());
        n.schedule(60, {{"alert", "一分後"}});
        EXPECT_EQ(outside.read("passwd"), kPasswd);
        EXPECT_FALSE(fs::exists(outside / "made"));
        EXPECT_EQ(
            fs::symlink_status(t.documents() / ".platform" / "local_notifications.json.corrupt-1700000000").type(),
            type);
        t.relaunch();
        // The one notification scheduled above came back from the fresh record, so that file was
        // both written and readable.
        ASSERT_EQ(t.app->require<Plugin::localNotification>().service().planned().size(), 1u);
    }
}

// The planned list is empty while the record can't be read, and saving that list plus the new
// entry would lose the old one. So the 30 second notification must not reach the file: its bytes
// stay equal, and after the next start only the first entry is there.
TEST(NotificationRecord, OneThatCantBeReadIsNotWrittenOver) {
    ModuleApp t;
    t.app->require<Plugin::localNotification>().schedule(60, {{"alert", "一分後"}});
    const fs::path at = t.documents() / ".platform" / "local_notifications.json";
    const std::string before = t.dir.read("documents/.platform/local_notifications.json");
    {
        testsupport::Unreadable guard({at}, {t.documents(), t.documents() / ".platform"});
        if (!guard.active()) GTEST_SKIP() << "can't make a file unreadable here";
        t.relaunch();
        auto& n = t.app->require<Plugin::localNotification>();
        EXPECT_TRUE(n.service().planned().empty());
        n.schedule(30, {{"alert", "三十秒後"}});
    }
    EXPECT_EQ(t.dir.read("documents/.platform/local_notifications.json"), before);
    t.relaunch();
    ASSERT_EQ(t.app->require<Plugin::localNotification>().service().planned().size(), 1u);
    EXPECT_EQ(t.app->require<Plugin::localNotification>().service().planned()[0].text, "一分後");
}

} // namespace
