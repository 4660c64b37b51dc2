/*
 * Exercises the file layer that game saves go through, on real folders of a temporary app. Reads
 * and writes are checked against the disk itself, including the temporary file a write goes
 * through before its rename. Links, folders in a file's place, a process that dies and unreadable
 * files are set up by hand to show what is refused, moved aside or kept. The last group of tests
 * turns on delayed saving, where writeTextSoon queues a text and a later frame, a look at the
 * folder, a suspend or the end of the app puts it on disk.
 */
#include "Module/library.h"

#include "engine/Engine.h"
#include "module_app.h"
#include "support/Unreadable.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using engine::Folder;

// Everything in a folder, temporary files included, so a test sees what a write left behind.
std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before tests compare
    // them.
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test its own app and folders. t has to be declared first, because lib and docs are
// initialised from it. lib is bound once, so a test that relaunches must ask the new app for its
// library.
struct Library : ::testing::Test {
    ModuleApp t;
    Module::library& lib = t.app->require<Module::library>();
    fs::path docs = t.documents();
};

TEST_F(Library, ReadsWholeFilesAndNothingForMissingOnes) {
    EXPECT_EQ(lib.readText("missing.json"), std::nullopt);
    t.dir.write("documents/empty.json", "");
    // An empty file is an empty string, a missing one is nullopt; callers can tell the two apart.
    EXPECT_EQ(lib.readText("empty.json"), std::string());
    t.dir.write("temporary/x.txt", "cached");
    EXPECT_EQ(lib.readText("x.txt", Folder::Temporary), "cached");
    // The folders are separate: a file in the temporary folder isn't found under the default one.
    EXPECT_EQ(lib.readText("x.txt"), std::nullopt);
    fs::create_directory(docs / "dir");
    // A folder under that name counts as nothing to read.
    EXPECT_EQ(lib.readText("dir"), std::nullopt);
}

TEST_F(Library, ReadingThousandsOfTimesKeepsNoFileOpen) {
    t.dir.write("documents/score.json", "{\"score\":1}");
    // 5000 is above the usual limit of open files for a process, so a descriptor kept by each read
    // would make a later one fail.
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(lib.readText("score.json"), "{\"score\":1}") << i;
}

TEST_F(Library, WriteReplacesTheWholeContentAndLeavesNoTemporaryFile) {
    ASSERT_TRUE(lib.writeText("stage.json", std::string(4096, 'x')));
    // The second text is far shorter than the first, so any of the old content left at the end
    // would show.
    ASSERT_TRUE(lib.writeText("stage.json", "[1]"));
    EXPECT_EQ(t.dir.read("documents/stage.json"), "[1]");
    ASSERT_TRUE(lib.writeText("stage.json", ""));
    EXPECT_EQ(lib.readText("stage.json"), "");
    // Nothing may appear beside the three folders of the app either.
    EXPECT_EQ(entries(docs / ".."), (std::vector<std::string>{"documents", "resource", "temporary"}));
    auto names = entries(docs);
    // The .platform entry isn't made by these writes, so it is left out of the comparison.
    names.erase(std::remove(names.begin(), names.end(), ".platform"), names.end());
    EXPECT_EQ(names, std::vector<std::string>{"stage.json"});
}

TEST_F(Library, PrivateFilesAreOwnerOnlyFromTheStart) {
    // The mode is checked the moment the temporary file exists, before any content is in it.
    mode_t seen = 0777;
    // The hook gets the path of the temporary file while it still has that name, so it sees the
    // mode before the file can be found under its real one.
    lib.beforeRename = [&](const fs::path& temp) {
        struct stat st {};
        ASSERT_EQ(::stat(temp.c_str(), &st), 0);
        seen = st.st_mode & 0777;
    };
    ASSERT_TRUE(lib.writePrivateText("userInfo.text", "{\"uid\":1}"));
    EXPECT_EQ(seen, 0600u);
    struct stat st {};
    ASSERT_EQ(::stat((docs / "userInfo.text").c_str(), &st), 0);
    // The rename carries the mode over, and the finished file is still closed to others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Library, ACrashBeforeTheRenameLeavesTheOldContent) {
    ASSERT_TRUE(lib.writeText("scoreData.json", "{\"score\":100}"));
    // The writing process dies with the new content synced in its temporary file, not renamed.
    // (The default death-test style forks, so the child writes into this very folder.)
    EXPECT_EXIT(
        {
            lib.beforeRename = [](const fs::path&) { ::_exit(0); };
            lib.writeText("scoreData.json", "{\"score\":2");
        },
        ::testing::ExitedWithCode(0), "");
    // The hook was set in the forked child and died with it, so this process writes normally from
    // here on.
    EXPECT_EQ(lib.readText("scoreData.json"), "{\"score\":100}");
    size_t leftovers = 0;
    for (const auto& name : entries(docs))
        if (name.rfind(".scoreData.json.tmp-", 0) == 0) {
            ++leftovers;
            EXPECT_EQ(t.dir.read("documents/" + name), "{\"score\":2");
        }
    EXPECT_EQ(leftovers, 1u);
    // What the crash left is a separate file; the next write goes through and replaces the old.
    ASSERT_TRUE(lib.writeText("scoreData.json", "{\"score\":200}"));
    EXPECT_EQ(lib.readText("scoreData.json"), "{\"score\":200}");
    // The next start removes what the dead writer left; the save stays.
    t.relaunch();
    // Asking for the library is what loads it in the new app, and the cleanup comes with that.
    t.app->require<Module::library>();
    EXPECT_EQ(entries(docs), (std::vector<std::string>{".platform", "scoreData.json"}));
    EXPECT_EQ(t.dir.read("documents/scoreData.json"), "{\"score\":200}");
}

TEST_F(Library, AFolderInAFilesPlaceIsKeptAsideAndTheWriteGoesOn) {
    // The folder has something in it, so it can neither be replaced by a rename nor removed as
    // empty.
    fs::create_directories(docs / "ticket.json" / "keep");
    EXPECT_TRUE(lib.writeText("ticket.json", "{}"));
    EXPECT_EQ(t.dir.read("documents/ticket.json"), "{}");
    // The folder is renamed whole, contents included. The number is the time from the clock, which
    // stands still in these tests.
    EXPECT_TRUE(fs::is_directory(docs / "ticket.json.corrupt-1700000000" / "keep"));
}

TEST_F(Library, AFailedRenameReportsFailureAndCleansUp) {
    // A folder comes into the file's place while the write is under way: the rename can't replace it.
    lib.beforeRename = [&](const fs::path&) { fs::create_directories(docs / "ticket.json" / "keep"); };
    EXPECT_FALSE(lib.writeText("ticket.json", "{}"));
    EXPECT_TRUE(fs::is_directory(docs / "ticket.json" / "keep"));
    // A failed write must take its temporary file along, or each failure would leave one more
    // behind.
    for (const auto& name : entries(docs)) EXPECT_EQ(name.find(".ticket.json.tmp-"), std::string::npos) << name;
}

TEST_F(Library, AWriteCreatesTheFoldersOfItsPathThenRetriesOnce) {
    struct Case {
        const char* path;
        std::vector<const char*> folders;
    };
    // Two nested paths and one without folders; the dash, underscore and digit check that ordinary
    // folder names pass.
    for (auto [path, folders] : {Case{"a/b/c.json", {"a", "a/b"}},
                                 Case{"my-saves/x_1/c.json", {"my-saves", "my-saves/x_1"}}, Case{"flat.json", {}}}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(lib.writeText(path, "1"));
        for (const char* f : folders) EXPECT_TRUE(fs::is_directory(docs / f)) << f;
        EXPECT_EQ(lib.readText(path), "1");
        // Cleared so that the loop below sees the log of the second write alone.
        t.lines.clear();
        ASSERT_TRUE(lib.writeText(path, "2")); // the folders are there now: no creation
        EXPECT_EQ(lib.readText(path), "2");
        for (const auto& line : t.lines) EXPECT_EQ(line.find("createDirectory"), std::string::npos) << line;
    }
}

TEST_F(Library, APathNeverLeavesItsFolder) {
    testsupport::TempDir outside("outside");
    outside.write("secret.txt", "outside");
    // Four ways out by link: a folder outside, a file outside, a target that doesn't exist, and a
    // relative link to the neighbouring resource folder, which belongs to the app but not to the
    // documents.
    fs::create_directory_symlink(outside.path(), docs / "out");
    fs::create_symlink(outside / "secret.txt", docs / "escape.json");
    fs::create_symlink(outside / "missing-dir", docs / "dangling");
    fs::create_symlink("../resource", docs / "sideways");
    // Besides the links, the list has an absolute path, two that climb with dots, and the empty
    // name. out/new.json names a file that doesn't exist yet, so the check can't rest on the file
    // itself being there.
    for (const char* path : {"/etc/passwd", "../resource/x.json", "a/../../x.json", "out/secret.txt", "out/new.json",
                             "dangling/x.json", "sideways/x.json", ""}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(lib.readText(path), std::nullopt);
        EXPECT_FALSE(lib.writeText(path, "written"));
        // checkDocument gives nullopt for the empty name and false for the others; value_or brings
        // both to false.
        EXPECT_EQ(lib.checkDocument(path).value_or(false), false);
    }
    EXPECT_EQ(outside.read("secret.txt"), "outside");
    EXPECT_EQ(entries(outside.path()), std::vector<std::string>{"secret.txt"});
    // A write or createDirectory that followed the dangling link would have made this folder.
    EXPECT_FALSE(fs::exists(outside / "missing-dir"));
    EXPECT_FALSE(lib.existsDirectory("out"));
    EXPECT_FALSE(lib.createDirectory("dangling"));
    EXPECT_FALSE(lib.deleteDocument("secret.txt", "out"));
    // A link that leads out can't be renamed either, so it stays in place for the checks below.
    EXPECT_FALSE(lib.renameDocument("escape.json", "mine.json"));
    EXPECT_TRUE(fs::exists(outside / "secret.txt"));

    // A link out in a file's place is read as nothing, and the next write moves it aside.
    EXPECT_EQ(lib.readText("escape.json"), std::nullopt);
    EXPECT_EQ(lib.checkDocument("escape.json"), false);
    EXPECT_TRUE(lib.writeText("escape.json", "written"));
    EXPECT_EQ(t.dir.read("documents/escape.json"), "written");
    // It is the link that was moved, not its target, and the new text went into an ordinary file.
    EXPECT_TRUE(fs::is_symlink(docs / "escape.json.corrupt-1700000000"));
    EXPECT_EQ(outside.read("secret.txt"), "outside");

    // A link that stays inside is an ordinary path.
    fs::create_directory(docs / "real");
    fs::create_directory_symlink("real", docs / "alias");
    // The rule is about where a link ends, not about links as such.
    ASSERT_TRUE(lib.writeText("alias/in.json", "ok"));
    EXPECT_EQ(t.dir.read("documents/real/in.json"), "ok");
}

TEST_F(Library, FolderFunctionsUseFullPathsAndKeepTheWorkingDirectory) {
    const fs::path cwd = fs::current_path();
    EXPECT_TRUE(lib.createDirectory("avatar"));
    EXPECT_TRUE(lib.createDirectory("avatar")); // an existing folder is no error
    EXPECT_TRUE(lib.existsDirectory("avatar"));
    EXPECT_FALSE(lib.existsDirectory("nothing"));
    // The parent x doesn't exist and isn't made along the way, unlike in writeText.
    EXPECT_FALSE(lib.createDirectory("x/y")); // one level at a time
    // The calls above must leave the working directory of the process as it was, since relative
    // paths elsewhere depend on it.
    EXPECT_EQ(fs::current_path(), cwd);
    EXPECT_TRUE(lib.createDirectory("cache", Folder::Temporary));
    EXPECT_TRUE(fs::is_directory(t.dir / "temporary/cache"));
}

TEST_F(Library, MissingNamesAreProgrammingErrors) {
    // Turns the thrown message into a string, so each call fits on one line; a call that doesn't
    // throw gives a text that matches none of the expected ones.
    auto text = [](auto f) {
        try {
            f();
        } catch (const std::logic_error& e) { return std::string(e.what()); }
        return std::string("no error");
    };
    EXPECT_EQ(text([&] { lib.createDirectory(""); }), "Error!: dirName is nil value");
    EXPECT_EQ(text([&] { lib.existsDirectory(""); }), "Error!: dirName is nil value");
    EXPECT_EQ(text([&] { lib.cleanDirectory(""); }), "Error!: dirName is nil value");
    EXPECT_EQ(text([&] { lib.checkDirectory(""); }), "Error!: dirName is nil value");
    EXPECT_EQ(text([&] { lib.deleteDocument(""); }), "Error!: docName is nil value");
    t.lines.clear();
    // checkDocument is the exception: an empty name gives nullopt and one log line instead of a
    // throw.
    EXPECT_EQ(lib.checkDocument(""), std::nullopt);
    ASSERT_EQ(t.lines.size(), 1u);
    EXPECT_NE(t.lines[0].find("\tdocName is nil value!!"), std::string::npos);
}

std::vector<std::string> messages(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) {
        // Takes the field between the first and second tab. Without a second tab the rest of the
        // line is taken, and without any tab the whole line, because npos + 1 wraps to 0.
        auto tab = l.find('\t');
        auto end = l.find('\t', tab + 1);
        out.push_back(l.substr(tab + 1, end - tab - 1));
    }
    return out;
}

TEST_F(Library, DeleteDocumentRemovesInsideASubFolderOfTheDocuments) {
    t.dir.write("documents/avatar/x.png", "png");
    t.lines.clear();
    EXPECT_TRUE(lib.deleteDocument("x.png", "avatar"));
    EXPECT_FALSE(fs::exists(docs / "avatar/x.png"));
    // Deleting again returns false and logs it; a missing file isn't an error that throws.
    EXPECT_FALSE(lib.deleteDocument("x.png", "avatar"));
    EXPECT_EQ(messages(t.lines),
              (std::vector<std::string>{"deleteDocument: file removed", "deleteDocument: file does not exist"}));
    t.dir.write("documents/murmura.txt", "login");
    // Without a folder argument the name is looked up in the documents folder itself.
    EXPECT_TRUE(lib.deleteDocument("murmura.txt"));
}

TEST_F(Library, CleanDirectoryEmptiesTheFolderAndFollowsNoLinkOut) {
    testsupport::TempDir outside("outside");
    outside.write("keep.png", "theirs");
    t.dir.write("documents/avatar/a.png", "a");
    t.dir.write("documents/avatar/b.png", "b");
    t.dir.write("documents/avatar/full/c.png", "c");
    // An empty folder is removed like a file, while one with contents makes its delete fail and
    // stays.
    fs::create_directory(docs / "avatar/empty");
    fs::create_symlink(outside / "keep.png", docs / "avatar/link.png");
    fs::create_directory_symlink(outside.path(), docs / "avatar/linkdir");
    t.lines.clear();
    lib.cleanDirectory("avatar");
    EXPECT_TRUE(fs::is_directory(docs / "avatar"));
    // Both links are gone from the folder, while the checks below show that what they pointed to
    // is still there.
    EXPECT_EQ(entries(docs / "avatar"), std::vector<std::string>{"full"}); // a full folder stays
    EXPECT_EQ(t.dir.read("documents/avatar/full/c.png"), "c");
    EXPECT_EQ(entries(outside.path()), std::vector<std::string>{"keep.png"});
    EXPECT_EQ(outside.read("keep.png"), "theirs");
    const auto m = messages(t.lines);
    EXPECT_EQ(std::count(m.begin(), m.end(), "Found file: a.png"), 1);
    // One delete reports failure, matching the one entry left behind.
    EXPECT_EQ(std::count(m.begin(), m.end(), "deleteDocument: file does not exist"), 1);

    // The folder itself a link out: nothing outside is touched.
    fs::create_directory_symlink(outside.path(), docs / "gone");
    lib.cleanDirectory("gone");
    // A folder that was never made is passed over without an error.
    lib.cleanDirectory("never-made");
    EXPECT_EQ(entries(outside.path()), std::vector<std::string>{"keep.png"});
}

TEST_F(Library, CheckDirectoryListsEntriesWithoutDotsOrLinksOut) {
    testsupport::TempDir outside("outside");
    outside.write("o.txt", "o");
    t.dir.write("documents/dl/b.txt", "b");
    t.dir.write("documents/dl/a.txt", "a");
    fs::create_directory_symlink(outside.path(), docs / "link");
    t.lines.clear();
    // Written as b, then a, but listed by name.
    EXPECT_EQ(lib.checkDirectory("dl"), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(messages(t.lines), (std::vector<std::string>{"Found file: a.txt", "Found file: b.txt"}));
    // A link out and a missing folder both give an empty list, so the result alone doesn't tell
    // them apart.
    EXPECT_TRUE(lib.checkDirectory("link").empty());
    EXPECT_TRUE(lib.checkDirectory("missing").empty());
}

TEST_F(Library, RenameAndCheckDocument) {
    t.dir.write("documents/old.json", "v");
    t.lines.clear();
    EXPECT_TRUE(lib.renameDocument("old.json", "new.json"));
    EXPECT_FALSE(lib.renameDocument("old.json", "other.json"));
    EXPECT_EQ(lib.checkDocument("new.json"), true);
    EXPECT_EQ(lib.checkDocument("old.json"), false);
    const auto m = messages(t.lines);
    // One line for each of the four calls, in call order, which is what the indexes below rest on.
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0], "file renamed");
    EXPECT_EQ(m[1], "file not renamed");
    // The system's reason is in a later field, so the whole line is searched, not the message.
    EXPECT_NE(t.lines[1].find("No such file"), std::string::npos);
    EXPECT_EQ(m[2], "File found -> new.json");
    EXPECT_EQ(m[3], "File does not exist -> old.json");
}

TEST_F(Library, KeepAsideMovesAnUnreadableSaveAwayWithTheTime) {
    t.dir.write("documents/tutorial.json", "five");
    EXPECT_EQ(lib.keepAside("tutorial.json"), "tutorial.json.corrupt-1700000000");
    EXPECT_FALSE(fs::exists(docs / "tutorial.json"));
    EXPECT_EQ(t.dir.read("documents/tutorial.json.corrupt-1700000000"), "five");
    t.dir.write("documents/tutorial.json", "six"); // twice in one second keeps both
    // The name with the time is already taken, so a counter is added instead of replacing the
    // first copy.
    EXPECT_EQ(lib.keepAside("tutorial.json"), "tutorial.json.corrupt-1700000000-2");
    // With nothing left to move, the empty string tells the caller that no copy was made.
    EXPECT_EQ(lib.keepAside("tutorial.json"), "");
}

} // namespace

TEST_F(Library, ResourceNamesAreResolvedOnceButALinkPlantedLaterInTheDocumentsIsSeen) {
    testsupport::TempDir outside("outside");
    const fs::path resource = docs / ".." / "resource";
    fs::create_directory(resource / "Images");
    fs::create_directory(docs / "saves");
    const auto picture = lib.resolve("Images/a.png", Folder::Resource);
    ASSERT_TRUE(picture);
    EXPECT_EQ(lib.resolve("Images/a.png", Folder::Resource), picture);
    EXPECT_EQ(lib.resolve("../x.png", Folder::Resource), std::nullopt);
    EXPECT_EQ(lib.resolve("", Folder::Resource, true), lib.resolve("", Folder::Resource, true));
    EXPECT_EQ(lib.resolve("", Folder::Resource), std::nullopt); // the folder itself only when asked
    // Resolved once while saves is a real folder, so an answer remembered from here would show up
    // as a wrong one after the swap below.
    ASSERT_TRUE(lib.resolve("saves/x.json", Folder::Documents));
    ASSERT_TRUE(lib.resolve("saves/x.json", Folder::Temporary));
    // The same names, now through links that lead out.
    for (const fs::path& root : {docs, docs / ".." / "temporary"}) {
        // remove_all accepts a missing path, which matters for the temporary folder, where saves
        // was never created.
        fs::remove_all(root / "saves");
        fs::create_directory_symlink(outside.path(), root / "saves");
    }
    EXPECT_EQ(lib.resolve("saves/x.json", Folder::Documents), std::nullopt);
    EXPECT_EQ(lib.resolve("saves/x.json", Folder::Temporary), std::nullopt);
    // The write has to check the path again too, not just resolve.
    EXPECT_FALSE(lib.writeText("saves/x.json", "written"));
    EXPECT_TRUE(fs::is_empty(outside.path()));
}

// The same fixture with delayed saving turned on; frame moves the engine on by one sixtieth of a
// second, enough for queued saves to be written.
struct CoalescedSaves : Library {
    void SetUp() override { lib.coalesceWrites(); }
    void frame() { t.app->engine().advance(1000.0 / 60); }
};

TEST_F(CoalescedSaves, EachFileIsWrittenOnceWithItsLastTextInTheNextFrame) {
    std::vector<bool> landed;
    lib.writeTextSoon("score.json", "1", [&](bool ok) { landed.push_back(ok); });
    lib.writeTextSoon("stage.json", "[1]");
    lib.writeTextSoon("score.json", "2", [&](bool ok) { landed.push_back(ok); });
    // Three calls but two files: the second text for score.json took the place of the first.
    EXPECT_EQ(lib.pendingWrites(), 2u);
    std::vector<std::string> order; // of the last saves: the price after the thing it bought
    // Drops the leading dot of the temporary name and keeps five letters, so .score.json.tmp- and
    // what follows become score.
    lib.beforeRename = [&](const fs::path& temp) { order.push_back(temp.filename().string().substr(1, 5)); };
    EXPECT_FALSE(fs::exists(docs / "score.json"));
    t.app->engine().advance(0); // the frame that asked: nothing on disk yet
    EXPECT_FALSE(fs::exists(docs / "score.json"));
    frame();
    EXPECT_EQ(t.dir.read("documents/score.json"), "2");
    EXPECT_EQ(t.dir.read("documents/stage.json"), "[1]");
    // score.json was asked for first, but its later save moved it behind stage.json. The order on
    // disk follows the last request for each file.
    EXPECT_EQ(order, (std::vector<std::string>{"stage", "score"}));
    // The replaced save is told as well, with the result of the write that took its place.
    EXPECT_EQ(landed, (std::vector<bool>{true, true}));
    EXPECT_EQ(lib.pendingWrites(), 0u);
    frame();
    EXPECT_EQ(order.size(), 2u); // nothing written again
}

// Each entry looks at the folder in a different way right after a save was queued. The queued text
// has to be on disk first, or the look would find the old one.
TEST_F(CoalescedSaves, APendingSaveLandsBeforeAnythingLooksAtTheFolder) {
    struct Look {
        const char* what;
        std::function<void(Module::library&)> look;
    };
    const std::vector<Look> looks = {
        {"read", [](Module::library& l) { EXPECT_EQ(l.readText("s.json"), "new"); }},
        {"probe", [](Module::library& l) { EXPECT_EQ(l.checkDocument("s.json"), true); }},
        {"list", [](Module::library& l) { EXPECT_EQ(l.checkDirectory("sub"), std::vector<std::string>{}); }},
        {"rename", [](Module::library& l) { EXPECT_TRUE(l.renameDocument("s.json", "t.json")); }},
        {"write at once", [](Module::library& l) { EXPECT_TRUE(l.writeText("s.json", "newer")); }},
        {"keep aside", [](Module::library& l) { EXPECT_EQ(l.keepAside("s.json"), "s.json.corrupt-1700000000"); }},
    };
    fs::create_directory(docs / "sub");
    for (const auto& c : looks) {
        SCOPED_TRACE(c.what);
        // Clears what an earlier entry left, since the search for the file below goes by which of
        // these names exists.
        fs::remove(docs / "t.json");
        fs::remove(docs / "s.json.corrupt-1700000000");
        t.dir.write("documents/s.json", "old");
        lib.writeTextSoon("s.json", "new");
        c.look(lib);
        EXPECT_EQ(lib.pendingWrites(), 0u);
        // The rename and keep aside entries move the file, so the text is read from wherever it
        // went.
        const std::string where = fs::exists(docs / "t.json") ? "documents/t.json"
                                  : fs::exists(docs / "s.json.corrupt-1700000000")
                                      ? "documents/s.json.corrupt-1700000000"
                                      : "documents/s.json";
        // Writing at once must end with its own text; the queued one may not land after it.
        EXPECT_EQ(t.dir.read(where), std::string(c.what) == "write at once" ? "newer" : "new");
    }
}

TEST_F(CoalescedSaves, SuspendAndExitWriteAtOnceAndTheLastSavesOfARunLand) {
    auto& e = t.app->engine();
    lib.writeTextSoon("a.json", "1");
    e.suspend();
    // No frame has run since the call, so it was the suspend that wrote the file.
    EXPECT_EQ(t.dir.read("documents/a.json"), "1");
    lib.writeTextSoon("a.json", "2"); // while suspended: at once
    EXPECT_EQ(t.dir.read("documents/a.json"), "2");
    e.resume();
    lib.writeTextSoon("a.json", "3");
    // After resume, saves wait for a frame again.
    EXPECT_EQ(t.dir.read("documents/a.json"), "2");
    e.exit(); // a signal's clean exit comes this way too
    EXPECT_EQ(t.dir.read("documents/a.json"), "3");
    lib.writeTextSoon("a.json", "4"); // after the exit: at once
    EXPECT_EQ(t.dir.read("documents/a.json"), "4");

    // A run that ends without its exit event still writes what it was asked to.
    t.relaunch();
    // The old reference belonged to the app before the relaunch, and delayed saving has to be
    // turned on again for the new library.
    auto& next = t.app->require<Module::library>();
    next.coalesceWrites();
    bool told = false;
    next.writeTextSoon("a.json", "5", [&](bool) { told = true; });
    // Destroying the app writes what is still queued, but doesn't run the callbacks, whose
    // captures may no longer exist.
    t.app.reset();
    EXPECT_EQ(t.dir.read("documents/a.json"), "5");
    EXPECT_FALSE(told); // its caller is gone by then
}

TEST_F(CoalescedSaves, AFailedSaveIsToldAndAFileThatCantBeReadIsNotWrittenOver) {
    t.dir.write("documents/held.json", "progress");
    ASSERT_EQ(lib.readText("held.json"), "progress");
    std::map<std::string, bool> landed;
    {
        testsupport::Unreadable guard({docs / "held.json"}, {docs});
        // Some accounts, such as root, can read a file whatever its mode, and then there is
        // nothing to test.
        if (!guard.active()) GTEST_SKIP() << "the file stays readable here";
        EXPECT_EQ(lib.readText("held.json"), std::nullopt); // unreadable: held for the run
        lib.writeTextSoon("held.json", "defaults", [&](bool ok) { landed["held.json"] = ok; });
        lib.writeTextSoon("fine.json", "1", [&](bool ok) { landed["fine.json"] = ok; });
        // The frame runs while the guard still holds, so both saves are tried with the file
        // unreadable.
        frame();
    }
    // The refused save reports false and doesn't hold up the other one in the same frame.
    EXPECT_EQ(landed, (std::map<std::string, bool>{{"fine.json", true}, {"held.json", false}}));
    // The defaults didn't replace progress that merely couldn't be read at that moment.
    EXPECT_EQ(t.dir.read("documents/held.json"), "progress");
    EXPECT_EQ(t.dir.read("documents/fine.json"), "1");
}
