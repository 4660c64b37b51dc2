// Texts as a player reads them: lines broken where Japanese allows (no line opens with a closing
// mark or ends with an opening one, a hashtag kept whole), characters the Japanese font lacks
// drawn from another font or left out, and a bounded set of open fonts whatever sizes are asked.
#include "EngineTest.h"

#include <fontconfig/fontconfig.h>

#include <filesystem>

using enginetest::EngineTest;
using namespace engine;

namespace {

std::vector<std::string> linesOf(const Text& t) {
    std::vector<std::string> out;
    for (const auto& l : t.lines()) out.push_back(t.text().substr(l.start, l.length));
    return out;
}

bool startsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

size_t openDescriptors() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

bool someFontHas(uint32_t codePoint) {
    FcPattern* pat = FcPatternCreate();
    FcCharSet* chars = FcCharSetCreate();
    FcCharSetAddChar(chars, codePoint);
    FcPatternAddCharSet(pat, FC_CHARSET, chars);
    FcObjectSet* os = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* set = FcFontList(nullptr, pat, os);
    const bool has = set && set->nfont > 0;
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(os);
    FcCharSetDestroy(chars);
    FcPatternDestroy(pat);
    return has;
}

} // namespace

TEST_F(EngineTest, JapaneseLinesBreakWhereTheLineBreakingRulesAllow) {
    // Each box is as wide as `fits`: the next character would overflow, and the rules decide
    // where the line ends instead.
    struct Case {
        const char* text;
        const char* fits;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // An exclamation mark never starts a line: its word goes down with it.
        {"シェアしてフィーバー鈴をGETしよう！",
         "シェアしてフィーバー鈴をGETしよう",
         {"シェアしてフィーバー鈴をGETしよ", "う！"}},
        {"シェアしてフィーバー鈴をGETしよう！！",
         "シェアしてフィーバー鈴をGETしよう！",
         {"シェアしてフィーバー鈴をGETしよ", "う！！"}},
        // Nor a full stop or a closing bracket; an opening bracket never ends one.
        {"ねこが来た。", "ねこが来た", {"ねこが来", "た。"}},
        {"「みけ」だよ", "「みけ", {"「み", "け」だ", "よ"}},
        {"ねこ「みけ」", "ねこ「", {"ねこ", "「み", "け」"}},
        // A hashtag stays whole: the line breaks at the space before it.
        {"「ころりんみけだま！」 #ころりんみけだま",
         "「ころりんみけだま！」 #ころりん",
         {"「ころりんみけだま！」 ", "#ころりんみけだま"}},
        // Latin words break at spaces only.
        {"tap the cat to collect", "tap the cat", {"tap the cat ", "to collect"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TextDef d;
        d.text = c.fits;
        d.size = 28;
        d.width = std::floor(e.display.measureText(d).width);
        d.text = c.text;
        auto t = stage.newText(d);
        EXPECT_EQ(linesOf(*t), c.lines);
        for (const auto& l : t->lines()) EXPECT_LE(l.width, d.width);
    }
}

TEST_F(EngineTest, TheShareInvitationWrapsWithNoLineOpeningOnAMark) {
    // Every width from the whole line down to three characters.
    TextDef d;
    d.text = "シェアしてフィーバー鈴をGETしよう！！";
    d.size = 28;
    const double whole = e.display.measureText(d).width;
    for (double w = whole; w >= 3 * 28; w -= 7) {
        d.width = w;
        auto t = stage.newText(d);
        for (const auto& line : linesOf(*t)) {
            SCOPED_TRACE(w);
            EXPECT_FALSE(startsWith(line, "！")) << line;
        }
        t->removeSelf();
    }
    // What a player sees: the alert's box.
    d.width = 330;
    d.left = 20;
    d.top = 20;
    d.color = {30, 30, 30, 255};
    stage.newRect(rect(0, 0, 640, 200, {250, 250, 250, 255}));
    auto t = stage.newText(d);
    ASSERT_EQ(t->lines().size(), 2u);
    EXPECT_TRUE(e.screenshot((dir / "share_invitation.png").string()));
    if (const char* shots = std::getenv("MIKEDAMA_SHOTS"))
        e.screenshot((std::filesystem::path(shots) / "share_invitation.png").string());
}

TEST_F(EngineTest, ACharacterNoFontHasIsLeftOutAndOneAnotherFontHasIsDrawn) {
    TextDef plain;
    plain.text = "ねこ";
    plain.size = 28;
    const double bare = e.display.measureText(plain).width;
    struct Case {
        const char* text;
        uint32_t codePoint;
    };
    for (auto [text, codePoint] :
         {Case{"ね\U0010FFFDこ", 0x10FFFD}, {"ね\U0001F600こ", 0x1F600}, {"ね\U0001F408こ", 0x1F408}}) {
        SCOPED_TRACE(codePoint);
        TextDef d = plain;
        d.text = text;
        const double w = e.display.measureText(d).width;
        if (someFontHas(codePoint)) EXPECT_GT(w, bare + 5);
        else EXPECT_DOUBLE_EQ(w, bare) << "no box for what no font has";
    }
    // A broken byte is left out too.
    TextDef broken = plain;
    broken.text = "ね\xE3\x81こ";
    EXPECT_DOUBLE_EQ(e.display.measureText(broken).width, bare);

    // Drawn: the emoji's place is lit when a font has it, and nothing is where no font has one.
    if (!someFontHas(0x1F600)) GTEST_SKIP() << "no installed font has an emoji";
    TextDef d = plain;
    d.text = "\U0001F600";
    d.size = 40;
    d.left = 100;
    d.top = 100;
    stage.newText(d);
    d.text = "\U0010FFFD";
    d.left = 300;
    stage.newText(d);
    const std::string path = (dir / "emoji.png").string();
    ASSERT_TRUE(e.screenshot(path));
    enginetest::Picture p(path);
    EXPECT_GT(p.litIn(100, 100, 150, 150), 100);
    EXPECT_EQ(p.litIn(290, 90, 360, 160), 0);
}

TEST_F(EngineTest, SizesAreBroughtIntoRange) {
    struct Case {
        double size;
        int px;
    };
    for (auto [size, px] : {Case{std::nan(""), Fonts::kMinPx},
                            {-5, Fonts::kMinPx},
                            {0, Fonts::kMinPx},
                            {24.4, 24},
                            {24.5, 25},
                            {1e9, Fonts::kMaxPx},
                            {HUGE_VAL, Fonts::kMaxPx}}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(Fonts::pixelSize(size), px);
    }
}

TEST_F(EngineTest, ThousandsOfTextSizesKeepABoundedSetOfFontsOpen) {
    const size_t before = openDescriptors();
    std::vector<std::shared_ptr<Text>> texts;
    for (int i = 0; i < 3000; ++i) {
        TextDef d;
        d.text = "ねこ";
        d.size = 4 + i * 0.1; // a font of its own every ten texts, up to the largest size
        auto t = stage.newText(d);
        EXPECT_GT(t->width(), 0);
        if (i < 10) texts.push_back(t);
        else t->removeSelf();
    }
    e.advance(16);
    auto& fonts = e.display.resources().fonts;
    EXPECT_LE(fonts.openCount(), Fonts::kMaxOpen);
    EXPECT_LE(openDescriptors(), before + Fonts::kMaxOpen);
    // A text whose font was closed lays out and draws again with a font opened anew.
    const double w = texts[0]->width();
    texts[0]->setText("ねこねこ");
    EXPECT_GT(texts[0]->width(), 1.5 * w);
    texts[0]->setFillColor({255, 0, 0, 255});
    EXPECT_TRUE(e.screenshot((dir / "sizes.png").string()));
    EXPECT_LE(fonts.openCount(), Fonts::kMaxOpen);
}
