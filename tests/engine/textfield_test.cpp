// The one-line text field, driven as the window backend drives it: a tap takes the keyboard,
// then injected text, IME composition and the two editing keys; its phases in order, the
// secure form's dots, the byte cap and a long text kept inside the box.
#include "engine/widget/TextField.h"

#include "EngineTest.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using enginetest::EngineTest;
using Phases = std::vector<std::string>;

// All fields from make report into one list, so with several fields the order of phases between
// them can be checked too.
struct TextFieldTest : EngineTest {
    std::vector<engine::TextFieldEvent> heard;
    std::shared_ptr<engine::TextField> make(engine::TextFieldDef def) {
        auto f = engine::TextField::make(e.textInput, stage, def);
        // A test may replace this handler later; the field then no longer writes to the list
        // unless the new handler does.
        f->onPhase = [this](const engine::TextFieldEvent& ev) { heard.push_back(ev); };
        return f;
    }
    Phases phases() const {
        Phases out;
        for (const auto& h : heard) out.push_back(h.phase);
        return out;
    }
    static engine::TextFieldDef at(double top, bool secure = false) {
        engine::TextFieldDef d;
        d.left = 40;
        d.top = top;
        d.width = 560;
        d.placeholder = "ID";
        d.isSecure = secure;
        return d;
    }
};

TEST_F(TextFieldTest, ATapTakesTheKeyboardAndTypingEditsUntilSubmitAndEnd) {
    auto id = make(at(200));
    e.textInput.text("ignored");
    EXPECT_EQ(id->text(), "") << "no text reaches a field without the keyboard";
    EXPECT_EQ(id->shown(), "ID") << "the placeholder while empty";

    e.tap(300, 232);
    ASSERT_TRUE(id->focused());
    e.textInput.text("neko");
    e.textInput.editing("にゃ");
    EXPECT_EQ(id->text(), "neko") << "a composition is not the text yet";
    EXPECT_EQ(id->composition(), "にゃ");
    // With a composition open this key changes nothing and reports no phase: the three editing
    // phases below come from the two commits and the later deletion.
    e.textInput.key(engine::TextInput::Key::Backspace);
    EXPECT_EQ(id->text(), "neko") << "the IME deletes inside its own composition";
    // Committing the text both adds it to the field and clears the composition.
    e.textInput.text("にゃ");
    EXPECT_EQ(id->composition(), "");
    e.textInput.key(engine::TextInput::Key::Backspace);
    EXPECT_EQ(id->text(), "nekoに") << "a deletion takes one whole character";
    e.textInput.key(engine::TextInput::Key::Return);
    id->blur();
    e.textInput.text("x");

    EXPECT_EQ(phases(), (Phases{"began", "editing", "editing", "editing", "submitted", "ended"}));
    // Entry 2 is the second commit: the old text \"neko\" plus the new characters gives the text
    // after the edit.
    EXPECT_EQ(heard[2].oldText, "neko");
    EXPECT_EQ(heard[2].newCharacters, "にゃ");
    EXPECT_EQ(heard[2].text, "nekoにゃ");
    // Counted in characters: the deleted ゃ takes three bytes in UTF-8 but counts as one.
    EXPECT_EQ(heard[3].numDeleted, 1u);
    EXPECT_EQ(heard[4].text, "nekoに");
    EXPECT_EQ(id->text(), "nekoに");
}

TEST_F(TextFieldTest, TheKeyboardMovesFromFieldToFieldAndARemovedFieldLosesIt) {
    auto id = make(at(200));
    auto pass = make(at(300, true));
    id->focus();
    pass->focus();
    EXPECT_FALSE(id->focused());
    EXPECT_TRUE(pass->focused());
    // The field that loses the keyboard ends before the next one begins.
    EXPECT_EQ(phases(), (Phases{"began", "ended", "began"}));
    e.textInput.text("秘密pw");
    EXPECT_EQ(pass->text(), "秘密pw");
    // Eight bytes in UTF-8, three for each of the two kanji and one for each letter, but four
    // characters.
    EXPECT_EQ(pass->shown(), "●●●●") << "a dot for every character, not every byte";
    pass->setSecure(false);
    EXPECT_EQ(pass->shown(), "秘密pw");

    // A field that hands the keyboard on as it ends: the other one gets it, once.
    auto third = make(at(400));
    pass->onPhase = [&](const engine::TextFieldEvent& ev) {
        heard.push_back(ev);
        // This runs while id->focus() is still under way, so the inner call asks for the keyboard
        // before the outer one has finished.
        if (ev.phase == "ended") third->focus();
    };
    heard.clear();
    id->focus();
    EXPECT_TRUE(third->focused());
    EXPECT_FALSE(id->focused());
    EXPECT_EQ(phases(), (Phases{"ended", "began"})) << "the last call holds: id never began";
    third->focus();
    // Otherwise pass would hand the keyboard to third whenever it ends, and the check for no
    // focused field below could not hold.
    pass->onPhase = nullptr;
    pass->focus();

    // The test still holds pass, so its text can be read after its group has left the stage.
    pass->group()->removeSelf();
    EXPECT_EQ(e.textInput.focused(), nullptr);
    e.textInput.text("more");
    EXPECT_EQ(pass->text(), "秘密pw");
}

TEST_F(TextFieldTest, TypedTextIsOneLineWithinItsCap) {
    auto def = at(200);
    // The steps below use 4 bytes for abcd, then 3 for ね, which leaves 1: こ does not fit, and only
    // the first z of two does.
    def.maxBytes = 8;
    auto f = make(def);
    f->focus();
    e.textInput.text("ab\ncd\t");
    EXPECT_EQ(f->text(), "abcd") << "control characters never enter the line";
    e.textInput.text("ねこ");
    EXPECT_EQ(f->text(), "abcdね") << "cut at a character's start, within 8 bytes";
    e.textInput.text("zz");
    EXPECT_EQ(f->text(), "abcdねz");
    e.textInput.text("z");
    EXPECT_EQ(f->text(), "abcdねz") << "nothing past the cap, and no editing phase for it";
    EXPECT_EQ(phases(), (Phases{"began", "editing", "editing", "editing"}));
}

TEST_F(TextFieldTest, ALongTextShowsItsEndInsideTheBox) {
    auto f = make(at(200));
    f->setText(std::string(200, 'W'));
    auto g = f->group();
    // Child 0 serves as the box, and every later visible child must lie within its left and right
    // edges.
    const auto box = g->child(0)->contentBounds();
    for (size_t i = 1; i < g->numChildren(); ++i) {
        auto c = g->child(i);
        // Hidden children draw nothing, so their bounds do not matter.
        if (!c->isVisible) continue;
        const auto b = c->contentBounds();
        EXPECT_GE(b.xMin, box.xMin);
        EXPECT_LE(b.xMax, box.xMax);
    }

    // The three looks side by side, for a person to check: GAMENET_SHOTS=DIR.
    auto pass = make(at(300, true));
    pass->setText("secret");
    auto typing = make(at(400));
    typing->focus();
    e.textInput.text("ねこ");
    e.textInput.editing("にゃー");
    auto empty = make(at(500));
    // The picture is written only when the variable is set; the checks below run either way.
    if (const char* out = std::getenv("GAMENET_SHOTS")) e.screenshot(std::string(out) + "/textfields.png");
    EXPECT_EQ(pass->shown(), "●●●●●●");
    EXPECT_EQ(empty->shown(), "ID");
}

} // namespace
