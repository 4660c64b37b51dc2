// Opening URLs: which ones pass, the headless record, and a real launcher started by argument
// vector (a small script in a temporary folder stands in for xdg-open).
#include "engine/native/Native.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(NativeOpenURL, OpensOnlyHttpAndHttpsWithAHost) {
    struct Case {
        const char* url;
        bool ok;
    };
    // A host has to be there in its own right: a user name before the @ or a port after the colon
    // doesn't stand in for one. Spaces and control characters are refused anywhere in the text,
    // while the scheme may be in capitals.
    for (auto [url, ok] : {Case{"http://example.com", true},
                           {"https://example.com/store.php?uid=1&token=x#top", true},
                           {"HTTPS://Example.com/", true},
                           {"http://user@host:8080/p", true},
                           {"http://127.0.0.1/a;b$(c)'d", true}, // only characters: no shell
                           {"http://[::1]:8080/", true},
                           {"", false},
                           {"example.com", false},
                           {"ftp://example.com/", false},
                           {"file:///etc/passwd", false},
                           {"javascript:alert(1)", false},
                           {"line://msg/text/hi", false},
                           {"mailto:a@b.c", false},
                           {"http:/example.com", false},
                           {"http://", false},
                           {"http:///path", false},
                           {"https://?q", false},
                           {"http://user@/p", false},
                           {"http://:80/", false},
                           {" http://example.com", false},
                           {"http://exa mple.com", false},
                           {"http://example.com/\n", false},
                           {"http://example.com/\x7f", false},
                           {"-http://example.com", false}}) {
        SCOPED_TRACE(url);
        // A new object for each case, so the record holds one URL or none.
        engine::Native native;
        EXPECT_EQ(engine::Native::isOpenable(url), ok);
        EXPECT_EQ(native.openURL(url), ok);
        EXPECT_EQ(native.openedURLs().size(), ok ? 1u : 0u);
    }
    // Length is limited too: this URL is well formed but 9009 characters long.
    EXPECT_FALSE(engine::Native::isOpenable("http://a/" + std::string(9000, 'x')));
}

TEST(NativeOpenURL, HeadlessRecordsInOrderAndStartsNothing) {
    // The launcher path doesn't exist, so an attempt to start it would make openURL return false,
    // as in the test of the missing launcher.
    engine::Native native({.headless = true, .launcher = "/nonexistent/launcher"});
    EXPECT_TRUE(native.openURL("http://a.example/1"));
    EXPECT_FALSE(native.openURL("ftp://a.example/2"));
    EXPECT_TRUE(native.openURL("https://b.example/3"));
    EXPECT_EQ(native.openedURLs(), (std::vector<std::string>{"http://a.example/1", "https://b.example/3"}));
    native.clearOpenedURLs();
    EXPECT_TRUE(native.openedURLs().empty());
}

TEST(NativeOpenURL, HandsTheURLToTheLauncherAsOneArgument) {
    testsupport::TempDir dir("native");
    // Writes its argument count and first argument into a pipe the test reads: its end of file
    // is the event that the launcher is done.
    dir.write("launcher", "#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > \"$0.out\"\n");
    std::filesystem::permissions(dir / "launcher", std::filesystem::perms::owner_all);
    const std::string pipe = (dir / "launcher.out").string();
    // The script writes to its own path plus .out, so the FIFO needs exactly that name and has to
    // exist first: otherwise the shell's redirection would create an ordinary file there.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int fd = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK); // opens without a writer yet
    ASSERT_GE(fd, 0);
    engine::Native native({.headless = false, .launcher = (dir / "launcher").string()});
    // Full of characters a shell would act on: run through one, the part after the semicolon would
    // create a file named pwned. ${IFS} stands where a space would, since a URL with a space is
    // refused.
    const std::string url = "http://127.0.0.1/a;touch${IFS}pwned'\"`x`&b=$(id)";
    ASSERT_TRUE(native.openURL(url));

    std::string heard;
    // On Linux, poll on a FIFO that has had no writer yet just waits, so the loop doesn't end
    // before the launcher has opened its side.
    for (pollfd p{fd, POLLIN, 0}; ::poll(&p, 1, 20000) > 0;) { // the bound only guards a hang
        char chunk[256];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EAGAIN) continue;
        if (n <= 0) break; // 0: the launcher closed its end
        heard.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    native.pump();
    // The 1 is the script's argument count: the URL arrived whole and unsplit, with nothing added
    // beside it.
    EXPECT_EQ(heard, "1\n" + url);
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
    // A relative pwned would land in the launcher's working directory, so the test's own is
    // checked as well as the temporary folder.
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_EQ(native.openedURLs(), std::vector<std::string>{url});
}

TEST(NativeOpenURL, AMissingLauncherFailsAndRecordsNothing) {
    engine::Native native({.headless = false, .launcher = "/nonexistent/xdg-open"});
    // The URL itself would pass; what fails is the start, and openURL has to report that in its
    // own result and not record the URL.
    EXPECT_FALSE(native.openURL("https://example.com/"));
    EXPECT_TRUE(native.openedURLs().empty());
}

} // namespace
