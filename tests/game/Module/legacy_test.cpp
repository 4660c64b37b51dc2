// The older library functions nothing calls: each one's main path, and the download helpers that
// refuse on this desktop instead of blocking or reading globals the game never sets.
#include "Module/legacy.h"
#include "module_app.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace Module::legacy;

TEST(Legacy, TimeTexts) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(dayOfWeek(0), "木");          // 1970-01-01 was a Thursday
    EXPECT_EQ(dayOfWeek(3 * 86400), "日");
    struct Case {
        double seconds;
        const char* text;
    };
    for (const Case& c : {Case{65, "1:05"}, Case{0, "0:00"}, Case{3599, "59:59"}, Case{3600 + 70, "1:10"}})
        EXPECT_EQ(changeSeconds(c.seconds), c.text) << c.seconds;
    EXPECT_EQ(diffTime2("2024-03-09 07:05:59"), "03.09 07:05");
    EXPECT_EQ(diffTime3("2024-03-09 07:05:59"), "07:05");
    EXPECT_EQ(diffTime2("yesterday"), "");
}

TEST(Legacy, CountingHexAndRandomValues) {
    EXPECT_EQ(countSpecificCharacterInString("ねこねこねこ", "ねこ"), 3);
    EXPECT_EQ(countSpecificCharacterInString("aaaa", "aa"), 2); // never overlapping
    EXPECT_EQ(countSpecificCharacterInString(std::string(500, 'x'), "x"), 100);
    EXPECT_THROW(countSpecificCharacterInString("", "x"), std::logic_error);
    EXPECT_THROW(countSpecificCharacterInString("x", ""), std::logic_error);
    EXPECT_EQ(stringFromHex("e381ade38193"), "ねこ");
    EXPECT_EQ(stringFromHex("414zz2"), "A");
    std::mt19937_64 random(5);
    auto values = nlohmann::json::parse(_mrCreateInvalidValue(random));
    ASSERT_EQ(values.size(), 10u);
    for (const auto& v : values) EXPECT_TRUE(v.get<double>() >= 0 && v.get<double>() < 1);
}

TEST(Legacy, ScaleToCoverABox) {
    ModuleApp t;
    auto wide = t.app->engine().stage().newRect({.width = 200, .height = 100});
    mrscale(100, 100, *wide); // relatively wider: the height decides
    EXPECT_DOUBLE_EQ(wide->xScale, 1);
    EXPECT_DOUBLE_EQ(wide->yScale, 1);
    auto tall = t.app->engine().stage().newRect({.width = 50, .height = 200});
    mrscale(100, 100, *tall);
    EXPECT_DOUBLE_EQ(tall->xScale, 2);
    EXPECT_DOUBLE_EQ(tall->yScale, 2);
}

TEST(Legacy, DownloadsRefuseInsteadOfBlockingAndFilesStayInTheirFolder) {
    ModuleApp t;
    EXPECT_EQ(getFileWithURL("http://127.0.0.1:9/x.png"), "");
    EXPECT_FALSE(imageDownload());
    std::ofstream(t.documents() / "here.json") << "{}";
    EXPECT_TRUE(isDownlaodFile(*t.app, "here.json"));
    EXPECT_FALSE(isDownlaodFile(*t.app, "gone.json"));
    EXPECT_FALSE(isDownlaodFile(*t.app, "../outside.json"));
    EXPECT_FALSE(isDownlaodFile(*t.app, ""));
}
