// The prompt editor's keys and commands: Alt keys that start, leave and
// extend the editing on a prompt; Alt keys that move, size, reorder, delete
// the selected control or open its property sheet; and the prompt commands.
#include <filesystem>

#include "PromptTestSupport.h"
#include "platform/files.h"
#include "ui/prompts/ButtonControl.h"
#include "ui/prompts/TextControl.h"

namespace prompt_test {
namespace {

// Alt state and key release travel as bits 29 and 31 of the second argument of OnChar, the places
// they have in the data of a Windows character message.
constexpr uint32_t kAlt = 1u << 29;
constexpr uint32_t kUp = 1u << 31;

// Fixture with one full-screen prompt and one sprite control in it. The prompt is on the fake
// stack, so TearDown pops it; a test that deletes `control` must not use the pointer afterwards.
class PromptEditorTest : public PromptTest {
protected:
    void SetUp() override {
        PromptTest::SetUp();
        // Screen() deletes the game and starts a new one, so it has to run after the base set-up
        // and before a prompt is opened on that game.
        Screen(800, 600);
        // Must be set before Open and Add: a prompt opened while this is 0 comes up with editable
        // 0, and so does a control added to it, and the Alt keys would then be refused.
        ThePromptState().editingAllowed = 1;
        prompt = Open("EPrompt edited bg 0 0 800 600 0");
        // After the name come the four edges of the rectangle; the ninth number after the name is
        // the visible flag, 1 here.
        control = Add(prompt, "sprite 6 0 0 (c 10 20 30 40 0 0 0 0 1 1 0 1)");
    }
    // Enters edit mode by writing the state directly, without Alt+E, so no script line is
    // recorded. The focus doubles as the editor's selection.
    void Edit(SpriteControl* selected) {
        ThePromptState().editMode = 1;
        ThePromptState().focus = selected;
    }
    // Joins the control names from index 0 upwards. With one-letter names the result reads as the
    // order itself, such as "acbde".
    std::string Order() const {
        std::string names;
        for (int32_t i = 0; i < prompt->ControlCount(); ++i)
            names += prompt->Control(i)->name.Text();
        return names;
    }
    static bool Same(const plat::Rect& a, const plat::Rect& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }

    EPrompt* prompt = nullptr;
    SpriteControl* control = nullptr;
};

TEST_F(PromptEditorTest, MovesShiftTheControlByOnePixelAndKeepItsSize) {
    const struct {
        char key;
        int32_t dx, dy;
    } cases[] = {{'i', 0, -1}, {'m', 0, 1}, {'j', -1, 0}, {'k', 1, 0}};
    for (const auto& c : cases) {
        const plat::Point start{10, 20};
        // Position and rectangle are both put back for every key, so a case does not start from
        // where the one before left the control. For 'i' the rectangle goes from 10 20 30 40 to 10
        // 19 30 39.
        control->SetPosition(&start);
        control->SetRect(10, 20, 30, 40);
        Edit(control);
        EXPECT_EQ(prompt->OnChar(static_cast<uint32_t>(c.key), kAlt), 1) << c.key;
        EXPECT_TRUE(Same(control->rect, {10 + c.dx, 20 + c.dy, 30 + c.dx, 40 + c.dy})) << c.key;
        EXPECT_EQ(control->GetPosition().x, 10 + c.dx) << c.key;
        EXPECT_EQ(control->GetPosition().y, 20 + c.dy) << c.key;
    }
}

TEST_F(PromptEditorTest, SizeKeysMoveOneEdgeAndTheControlFollowsItsTopLeft) {
    // A lower-case letter pushes an edge outwards and a capital pulls one inwards: b and Y work on
    // the bottom, h and G on the right, y and B on the top, g and H on the left. In the last row
    // "s" gets a rectangle of zero width and widens it by one pixel on both sides, from 10..10 to
    // 9..11.
    const struct {
        char key;
        plat::Rect start, after;
    } cases[] = {
        {'b', {10, 20, 30, 40}, {10, 20, 30, 41}},
        {'h', {10, 20, 30, 40}, {10, 20, 31, 40}},
        {'Y', {10, 20, 30, 40}, {10, 20, 30, 39}},
        {'G', {10, 20, 30, 40}, {10, 20, 29, 40}},
        {'y', {10, 20, 30, 40}, {10, 19, 30, 40}},
        {'g', {10, 20, 30, 40}, {9, 20, 30, 40}},
        {'B', {10, 20, 30, 40}, {10, 21, 30, 40}},
        {'H', {10, 20, 30, 40}, {11, 20, 30, 40}},
        // The shrinking keys stop at one pixel, but are still the editor's.
        {'Y', {10, 20, 30, 21}, {10, 20, 30, 21}},
        {'B', {10, 20, 30, 21}, {10, 20, 30, 21}},
        {'G', {10, 20, 11, 40}, {10, 20, 11, 40}},
        {'H', {10, 20, 11, 40}, {10, 20, 11, 40}},
        // Without a sprite "s" only puts the rectangle in order.
        {'s', {30, 40, 10, 20}, {10, 20, 30, 40}},
        {'s', {10, 20, 10, 40}, {9, 20, 11, 40}},
    };
    for (const auto& c : cases) {
        // The position starts at the rectangle's top left as given, even for the reversed "s"
        // case, where it is 30 40 and has to end at 10 20 with the ordered rectangle.
        const plat::Point at{c.start.left, c.start.top};
        control->SetPosition(&at);
        control->SetRect(c.start.left, c.start.top, c.start.right, c.start.bottom);
        Edit(control);
        EXPECT_EQ(prompt->OnChar(static_cast<uint32_t>(c.key), kAlt), 1) << c.key;
        EXPECT_TRUE(Same(control->rect, c.after)) << c.key << ": " << control->rect.left << " " << control->rect.top
                                                  << " " << control->rect.right << " " << control->rect.bottom;
        EXPECT_EQ(control->GetPosition().x, c.after.left) << c.key;
        EXPECT_EQ(control->GetPosition().y, c.after.top) << c.key;
    }
}

TEST_F(PromptEditorTest, SWithASpriteTakesTheSizeOfOneFrame) {
    Sprite("pic", 48, 12);
    // Three frames share the 48 pixel wide strip, so one frame is 48 / 3 = 16 wide and 12 high.
    // The top left stays at 100 100, which puts the other corner at 116 112 whatever the old size
    // was.
    SpriteControl* pic = Add(prompt, "sprite 6 0 0 (pic 100 100 110 105 0 0 0 pic 1 3 0 1)");
    Edit(pic);
    prompt->Draw();
    EXPECT_EQ(prompt->OnChar('s', kAlt), 1);
    EXPECT_TRUE(Same(pic->rect, {100, 100, 116, 112}));
}

// Calls the controls directly, not through the prompt, so that the answer is the control's own.
// Selection, Alt, key release, the editable flag and edit mode are tried in turn, and lacking the
// right state in one of them is enough for a 0.
TEST_F(PromptEditorTest, OnlyTheSelectedEditableControlTakesAltKeysInEditMode) {
    SpriteControl* other = Add(prompt, "sprite 6 0 0 (other 10 20 30 40 0 0 0 0 1 1 0 1)");
    Edit(other);
    EXPECT_EQ(control->OnChar('k', kAlt), 0);
    EXPECT_EQ(other->OnChar('z', kAlt), 1); // meaningless, still the editor's
    EXPECT_EQ(other->OnChar('k', 0), 0);
    EXPECT_EQ(other->OnChar('k', kAlt | kUp), 0);
    other->editable = 0;
    EXPECT_EQ(other->OnChar('k', kAlt), 0);
    // Restored before edit mode goes off, so that the last refusal has edit mode as its single
    // cause.
    other->editable = 1;
    ThePromptState().editMode = 0;
    EXPECT_EQ(other->OnChar('k', kAlt), 0);
}

TEST_F(PromptEditorTest, DMarksTheControlAndThePromptDeletesItOnItsNextUpdate) {
    Edit(control);
    EXPECT_EQ(prompt->OnChar('D', kAlt), 1);
    // The key only marks the control. It still exists when its key handler returns, and the prompt
    // removes it in Update, clearing the focus that pointed at it. `control` dangles from then on.
    EXPECT_EQ(prompt->ControlCount(), 1);
    prompt->Update();
    EXPECT_EQ(prompt->ControlCount(), 0);
    EXPECT_EQ(FocusControl(), nullptr);
}

TEST_F(PromptEditorTest, BracketsReorderTheControl) {
    // Deleting a control also takes it out of its prompt. The order must consist of the five new
    // names alone, or the loop below would never see "abcde" and would not end.
    delete control;
    for (const char* name : {"a", "b", "c", "d", "e"})
        Add(prompt, (std::string("sprite 6 0 0 (") + name + " 10 20 30 40 0 0 0 0 1 1 0 1)").c_str());
    // The square brackets move c by one place, ']' towards the front and '[' towards the back. The
    // curly ones take it all the way, '}' to the front and '{' to the end.
    const struct {
        char key;
        const char* order;
    } cases[] = {{']', "acbde"}, {'[', "abdce"}, {'}', "cabde"}, {'{', "abdec"}};
    for (const auto& c : cases) {
        // Sending e, d, c, b and a to the front one after another leaves a first and e last. On
        // the first case the order is already right and the body is skipped.
        while (prompt->Control(0)->name.Text() != std::string("a") || Order() != "abcde") {
            // Back to a b c d e.
            for (const char* name : {"e", "d", "c", "b", "a"})
                prompt->ReorderControl(prompt->FindControl(name), 2);
        }
        Edit(prompt->FindControl("c"));
        EXPECT_EQ(prompt->OnChar(static_cast<uint32_t>(c.key), kAlt), 1);
        EXPECT_EQ(Order(), c.order) << c.key;
    }
}

TEST_F(PromptEditorTest, POpensThePropertySheetOfTheControlsKind) {
    SpriteControl* text = Add(prompt, "text 6 0 0 ((t 10 80 300 100 255 0 255 0 1 1 0 1)default_font (x) 0 0 0 0)");
    for (SpriteControl* c : {control, text}) {
        Edit(c);
        // Capture is set along with the focus so that the checks below can see both being released
        // when the sheet opens. The sheet finds its control through propertyTarget instead.
        ThePromptState().capture = c;
        EXPECT_EQ(prompt->OnChar('p', kAlt), 1);
        EXPECT_EQ(ThePromptState().propertyTarget, c);
        EXPECT_EQ(FocusControl(), nullptr);
        EXPECT_EQ(CaptureControl(), nullptr);
    }
    EXPECT_EQ(fake->lines, (std::vector<std::string>{"run edit_sprite_props.con", "run edit_text_props.con"}));
}

TEST_F(PromptEditorTest, AltEStartsEditModeOnlyWithEditingAllowed) {
    // Cleared before Open, because the fixture's own prompt was opened with editing allowed and is
    // already editable.
    ThePromptState().editingAllowed = 0;
    EPrompt* plain = Open("EPrompt plain bg 0 0 800 600 0");
    EXPECT_EQ(plain->editable, 0);
    // The capital is consumed although it changes nothing, while the small letter below is passed
    // on with 0.
    EXPECT_EQ(plain->OnChar('E', kAlt), 1);
    EXPECT_FALSE(PromptEditMode());
    EXPECT_EQ(plain->editable, 0);
    EXPECT_EQ(plain->OnChar('e', kAlt), 0);
    EXPECT_FALSE(PromptEditMode());
}

TEST_F(PromptEditorTest, AltEEntersEditModeThenOpensTheExitAndAltNTheNewControls) {
    // Both pointers start out set, so that the null checks after the key show that entering edit
    // mode drops them.
    ThePromptState().focus = control;
    ThePromptState().capture = control;
    EXPECT_EQ(prompt->OnChar('e', kAlt), 1);
    EXPECT_TRUE(PromptEditMode());
    EXPECT_EQ(FocusControl(), nullptr);
    EXPECT_EQ(CaptureControl(), nullptr);
    EXPECT_TRUE(fake->lines.empty());
    // Edit mode is on by now, so either case of the letter asks for the exit prompt instead; the
    // first press ran no script.
    EXPECT_EQ(prompt->OnChar('E', kAlt), 1);
    EXPECT_EQ(prompt->OnChar('e', kAlt), 1);
    EXPECT_EQ(prompt->OnChar('n', kAlt), 1);
    EXPECT_EQ(fake->lines,
              (std::vector<std::string>{"run edit_confexit.con", "run edit_confexit.con", "run edit_newctrl.con"}));
    // Without edit mode "n" is nobody's.
    ThePromptState().editMode = 0;
    EXPECT_EQ(prompt->OnChar('n', kAlt), 0);
}

TEST_F(PromptEditorTest, AltEOnAPromptThatIsNotEditableMakesItSoUnlessItIsTheEditorsOwn) {
    // Both prompts are opened while editing is not allowed, so they start with editable 0. Their
    // lines differ in the name alone, and the name is what keeps edit_sheet from being made
    // editable later.
    ThePromptState().editingAllowed = 0;
    EPrompt* late = Open("EPrompt late bg 0 0 800 600 0");
    SpriteControl* inside = Add(late, "sprite 6 0 0 (x 10 20 30 40 0 0 0 0 1 1 0 1)");
    EPrompt* sheet = Open("EPrompt edit_sheet bg 0 0 800 600 0");
    ThePromptState().editingAllowed = 1;
    EXPECT_EQ(late->OnChar('E', kAlt), 1);
    EXPECT_EQ(late->editable, 1);
    // Making the prompt editable reaches the controls already in it, without which they would
    // refuse the Alt keys.
    EXPECT_EQ(inside->editable, 1);
    EXPECT_TRUE(PromptEditMode());
    EXPECT_EQ(sheet->OnChar('E', kAlt), 1);
    EXPECT_EQ(sheet->editable, 0);
    // The second Alt+E arrives with edit mode already on, yet it does not ask for the exit prompt
    // either.
    EXPECT_TRUE(fake->lines.empty());
}

TEST_F(PromptEditorTest, TabInEditModeGoesToTheControls) {
    SpriteControl* second =
        Add(prompt, "edittext 6 0 0 (((e 100 100 300 120 24 32 48 0 1 1 0 1)default_font () 0 4 2 0)0 32)");
    Edit(control);
    prompt->OnChar('\t', 0);
    // The focus is the editor's selection, so Tab must not move it during editing. Outside edit
    // mode the same key moves on to the edit field.
    EXPECT_EQ(FocusControl(), control);
    ThePromptState().editMode = 0;
    prompt->OnChar('\t', 0);
    EXPECT_EQ(FocusControl(), second);
}

TEST_F(PromptEditorTest, ControlsAllShowThenSaveShowsEveryControlBeforeWriting) {
    const auto home = std::filesystem::current_path();
    // save() writes the prompt's name plus ".con" into the current directory, so the test works in
    // a folder of its own; the process id keeps parallel runs apart.
    const auto folder = std::filesystem::temp_directory_path() / ("prompt_editor_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    plat::SetCurrentDirectory(folder.string());
    Add(prompt, "sprite 6 0 0 (hidden 10 20 30 40 0 0 0 0 0 1 0 1)");
    // The commands run from left to right, so the control is visible by the time it is written.
    // Its ninth number is 0 in the line above and 1 in the saved script.
    prompt->RunPromptCommand(" controls(all show) save()");
    plat::SetCurrentDirectory(home.string());
    std::ifstream in(folder / "edited.con");
    const std::string script{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::filesystem::remove_all(folder);
    EXPECT_TRUE(prompt->FindControl("hidden")->IsVisible());
    EXPECT_NE(script.find("(hidden 10 20 30 40 0 0 0 0 1 1 0 1)"), std::string::npos) << script;
}

TEST_F(PromptEditorTest, LastPromptRunsItsArgumentInThePromptUnderneath) {
    control->Show();
    EPrompt* overlay = Open("EPrompt edit_over bg 0 0 100 100 0 1");
    SpriteControl* own = Add(overlay, "sprite 6 0 0 (own 10 20 30 40 0 0 0 0 1 1 0 1)");
    // The argument is itself a command list. It goes to the prompt below as a message, so nothing
    // changes until Deliver, and the overlay's own control stays visible.
    overlay->RunPromptCommand("lastprompt(controls(all hide))");
    EXPECT_TRUE(control->IsVisible()); // when the message arrives
    Deliver();
    EXPECT_FALSE(control->IsVisible());
    EXPECT_TRUE(own->IsVisible());
}

TEST_F(PromptEditorTest, ExitEditModeAndTheOtherWords) {
    Edit(control);
    // Command words match in any case, an empty console() adds no line and unknown words are
    // skipped. With a single prompt on the stack lastprompt has no prompt to reach.
    prompt->RunPromptCommand("CONSOLE(run a.con)console()xedit()unknown(x)lastprompt(controls(all hide))");
    EXPECT_EQ(fake->lines, std::vector<std::string>{"run a.con"});
    EXPECT_TRUE(PromptEditMode());
    ThePromptState().editingAllowed = 0;
    prompt->RunPromptCommand("exiteditmode()");
    EXPECT_TRUE(PromptEditMode());
    ThePromptState().editingAllowed = 1;
    // The parentheses may be left out. The same word was ignored above because editing was not
    // allowed at that moment.
    prompt->RunPromptCommand("exiteditmode");
    EXPECT_FALSE(PromptEditMode());
    EXPECT_EQ(FocusControl(), nullptr);
}

TEST_F(PromptEditorTest, ATextButtonsEditTextRequestOpensTheTextSheetOnItsInnerText) {
    auto* button = dynamic_cast<TextButtonControl*>(
        Add(prompt, "textbutton 6 0 0 (((tb 100 100 240 124 80 48 32 0 1 1 0 1)0 0 0 (0) (0) (0) () ())"
                    "((tb 100 100 240 124 255 0 255 0 1 1 0 1)default_font (Go) 1 0 4 0)default_font default_font "
                    "default_font)"));
    ASSERT_NE(button, nullptr);
    // The request carries no control; the sheet applies it to whatever propertyTarget holds.
    ThePromptState().propertyTarget = button;
    EPrompt* sheet = Open("EPrompt edit_textbutton_props bg 0 0 100 100 0 1");
    Add(sheet, "sprite 6 0 0 (field 10 20 30 40 0 0 0 0 1 1 0 1)");
    // The sheet handles the request and is popped by it.
    PostPromptNotify(sheet, kNotifyXEdit, " TextButton_Edit_Text ");
    Deliver();
    EXPECT_EQ(fake->stack.Top(), prompt);
    EXPECT_EQ(ThePromptState().propertyTarget, button->inner.get());
    // The order matters: the old sheet is popped before the next opens, and by then propertyTarget
    // is the button's inner text. The request matched despite its capitals and the spaces around
    // it.
    EXPECT_EQ(fake->lines, (std::vector<std::string>{"popprompts", "run edit_text_props.con"}));
    // An unknown word on the button and the right word on a plain sprite both do nothing, so the
    // count of lines stays at 2.
    button->EditProperty("something else");
    control->EditProperty("textbutton_edit_text");
    EXPECT_EQ(fake->lines.size(), 2u);
}

} // namespace
} // namespace prompt_test
