// Every fixed text of the catalogues, letter for letter: the cats' names, the four books, the six
// tapping tools, the teasers and their cases. A typo in any of them fails here.
#include "Model/charaData.h"
#include "Model/spModel.h"
#include "Model/stageData.h"
#include "model_app.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Cats 1 and 2 are held against one shared table, so a book whose wording or picture departs for
// only one of them fails for that cat. Prices and level limits are not compared here.
TEST(CatalogueTexts, CatsOneAndTwoAndTheirFourBooks) {
    ModelApp m;
    const auto& cats = m.get<Model::charaData>().getCharas();
    // An ASSERT ends the test at this point; an EXPECT would go on and read cats[0] and cats[1]
    // out of a list that may be shorter.
    ASSERT_GE(cats.size(), 2u);
    EXPECT_EQ(cats[0].name, "パステルとりお");
    EXPECT_EQ(cats[1].name, "ぶちねこさん");

    struct Book {
        const char* name;
        const char* detail;
        const char* image;
    };
    // Rows stand in item order: row k belongs to the item at index k and its picture is numbered k
    // + 1, so row 2 names 3.png.
    const Book books[4] = {
        {"猫の書（赤）", "生産スピードが２倍にアップ！！", "local://Images/items/1.png"},
        {"猫の書（緑）", "生産スピードが20倍にアップ！！", "local://Images/items/2.png"},
        {"猫の書（黄）", "生産スピードが50倍にアップ！！", "local://Images/items/3.png"},
        {"猫の書（青）", "生産スピードが100倍にアップ！！", "local://Images/items/4.png"},
    };
    for (int id : {1, 2}) {
        const auto& cat = cats[static_cast<size_t>(id - 1)];
        ASSERT_EQ(cat.items.size(), 4u);
        for (size_t k = 0; k < 4; ++k) {
            SCOPED_TRACE("cat " + std::to_string(id) + " item " + std::to_string(k + 1));
            EXPECT_EQ(cat.items[k].name, books[k].name);
            EXPECT_EQ(cat.items[k].detail, books[k].detail);
            EXPECT_EQ(cat.items[k].image, books[k].image);
        }
    }
}

TEST(CatalogueTexts, TheSixTappingTools) {
    ModelApp m;
    const auto& tools = m.get<Model::stageData>().get();
    struct Tool {
        const char* name;
        const char* detail;
        const char* coinText;
    };
    // The space that opens the first name is part of the expected text, so trimming it makes tool
    // 1 fail. Price texts are compared as strings, so a changed numeric price goes unnoticed here.
    const Tool table[6] = {
        {" ノーマルステージ", "ノーマルステージノーマルステージノーマルステージノーマルステージ", "0"},
        {"ノーマルねこつまみ", "ねこつまみでねこを降らせる。1タップ20匹。", "5万"},
        {"レアねこつまみ", "ねこつまみでねこを降らせる。1タップ400匹。", "50万"},
        {"スーパーレアねこつまみ", "ねこつまみでねこを降らせる。1タップ10,000匹。", "5,000万"},
        {"ウルトラスーパーレアねこつまみ", "ねこつまみでねこを降らせる。1タップ1,000,000匹。", "50億"},
        {"レジェンドねこつまみ", "ねこつまみでねこを降らせる。1タップ100,000,000匹。", "5,000億"},
    };
    ASSERT_EQ(tools.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE("tool " + std::to_string(i + 1));
        EXPECT_EQ(tools[i].name, table[i].name);
        EXPECT_EQ(tools[i].detail, table[i].detail);
        EXPECT_EQ(tools[i].coinText, table[i].coinText);
    }
}

TEST(CatalogueTexts, TeasersAndTheirCases) {
    // Row k reads 1,000 x 10^k in Japanese units: row 4 is 1,000万, that is 10^7, and row 9 is 1兆,
    // that is 10^12.
    const char* const priceTexts[10] = {"1,000", "1万",  "10万",  "100万",   "1,000万",
                                        "1億",   "10億", "100億", "1,000億", "1兆"};
    // Both lists come from static calls, so this test builds no app.
    const auto& rows = Model::spModel::spItems();
    ASSERT_EQ(rows.size(), 10u);
    for (size_t k = 0; k < 10; ++k) {
        SCOPED_TRACE("teaser " + std::to_string(k + 1));
        EXPECT_EQ(rows[k].name, "ねこじゃらし");
        EXPECT_EQ(rows[k].detail, "1匹購入でゲームを閉じている時、イタズラ猫からねこを1度だけ守ってくれる。");
        EXPECT_EQ(rows[k].coinText, priceTexts[k]);
    }

    struct Case {
        const char* coinText;
        const char* detail;
    };
    // Row k raises the limit to 4 + 2k: row 0 gives 4 and row 3 gives 10.
    const Case cases[4] = {
        {"1,000", "ケースが大きくなってねこじゃらしの上限が4本に増える。"},
        {"10万", "ケースが大きくなってねこじゃらしの上限が6本に増える。"},
        {"400万", "ケースが大きくなってねこじゃらしの上限が8本に増える。"},
        {"16億", "ケースが大きくなってねこじゃらしの上限が10本に増える。"},
    };
    const auto& boxes = Model::spModel::spbox();
    ASSERT_EQ(boxes.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE("case " + std::to_string(k + 1));
        EXPECT_EQ(boxes[k].name, "ねこじゃらしケース");
        EXPECT_EQ(boxes[k].detail, cases[k].detail);
        EXPECT_EQ(boxes[k].coinText, cases[k].coinText);
    }

    // Neither list is involved: a default-constructed sp has to bring these texts by itself.
    const Model::sp first;
    EXPECT_EQ(first.name, "SP");
    EXPECT_EQ(first.detail, "邪魔者からすべてを守るもの");
}

} // namespace
