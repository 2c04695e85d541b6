// The prompt editor's variables: each reaches the property it names on the
// control whose sheet is open, codes by name or number, the follow-ups of
// the fields that need one, nothing without a selected control or for
// another kind, and the fixed test choices.
#include "ui/prompts/EditorVars.h"
#include "PromptTestSupport.h"
#include "ui/prompts/ButtonControl.h"
#include "ui/prompts/ContainerControl.h"
#include "ui/prompts/ProgressControl.h"
#include "ui/prompts/PulldownMenuControl.h"
#include "ui/prompts/TextControl.h"

namespace prompt_test {
namespace {

const char* const kButton = "button 6 0 0 ((b 10 50 60 70 255 0 255 0 1 3 0 1)0 0 0 (0) (0) (0) (Click) (Rollover))";
const char* const kText = "text 6 0 0 ((t 10 80 300 100 255 0 255 0 1 1 0 1)default_font (fine) 0 0 0 0)";
// The toggle and semaphore lines wrap a whole button description in one more pair of parentheses
// and put their own fields after it.
const char* const kToggle =
    "togglebutton 6 0 0 (((tg 10 10 50 30 255 0 255 0 1 3 0 1)0 0 0 (0) (0) (0) (Click) (Rollover))9 (off)0)";
const char* const kSemaphore =
    "semaphorebutton 6 0 0 (((sb 10 10 50 30 255 0 255 0 1 3 0 1)0 0 0 (0) (0) (0) (Click) (Rollover))0 7 (shown))";

class EditorVarsTest : public PromptTest {
protected:
    void SetUp() override {
        PromptTest::SetUp();
        Screen(800, 600);
        // Has to come before the first In or Out, which reach the variables by name.
        InstallEditorVars();
        prompt = Open("EPrompt edited bg 0 0 800 600 0");
    }
    // Selecting means setting propertyTarget, the control that the editor's variables act on.
    // Controls selected earlier stay in the prompt and can still be found by name.
    SpriteControl* Select(const char* line) {
        SpriteControl* c = Add(prompt, line);
        ThePromptState().propertyTarget = c;
        return c;
    }
    // Writes the property: each one is a pair of variables, with "_in" for writing and "_out" for
    // reading.
    void In(const char* base, const char* value) {
        Str cell(value);
        ExchangePromptVar((std::string(base) + "_in").c_str(), PromptVarSlot::Text(&cell));
    }
    std::string Out(const char* base) {
        // The starting text tells a variable that gave no answer from one that answered with an
        // empty text.
        Str cell("untouched");
        ExchangePromptVar((std::string(base) + "_out").c_str(), PromptVarSlot::Text(&cell));
        return cell.Text();
    }

    EPrompt* prompt = nullptr;
};

TEST_F(EditorVarsTest, EachFieldReadsBackWhatWasWrittenToIt) {
    // The values are compared as text, so numbers must come back in the same decimal form, with
    // the sign kept for the offset of -3.
    const struct {
        const char* control;
        const char* variable;
        const char* value;
    } cases[] = {
        {kButton, "ed_ctrl_name", "renamed"},
        {kButton, "ed_color", "65280"},
        {kButton, "ed_frames", "4"},
        {kButton, "ed_iframe", "2"},
        {kButton, "ed_btn_notc", "run x.con"},
        {kButton, "ed_btn_rnot", "consolecmd"},
        {kButton, "ed_btn_rnotc", "on"},
        {kButton, "ed_btn_ronot", "55"},
        {kButton, "ed_btn_ronotc", "off"},
        {kButton, "ed_btn_clicksnd", "Chirp"},
        {kButton, "ed_btn_rollsnd", "Beep"},
        {kText, "ed_txt_font", "Hel_11pt_gold"},
        {kText, "ed_txt_txt", "Changed text"},
        {kText, "ed_txt_just", "2"},
        {kText, "ed_txt_offx", "-3"},
        {kText, "ed_txt_offy", "5"},
        {kText, "ed_txt_password", "1"},
        {"edittext 6 0 0 (((e 100 100 300 120 24 32 48 0 1 1 0 1)default_font () 0 4 2 0)0 32)", "ed_etxt_dest",
         "#testin"},
        {"edittext 6 0 0 (((e 100 100 300 120 24 32 48 0 1 1 0 1)default_font () 0 4 2 0)0 32)", "ed_etxt_len", "9"},
        {"container 6 0 0 ((c 100 100 300 200 40 40 40 0 1 1 0 1)(0))", "ed_cont_which", "status"},
        {"container 6 0 0 ((c 100 100 300 200 40 40 40 0 1 1 0 1)(0))", "ed_cont_parms", "a b"},
        {"textbutton 6 0 0 (((tb 100 100 240 124 80 48 32 0 1 1 0 1)0 0 0 (0) (0) (0) () ())((tb 100 100 240 124 255 0 "
         "255 0 1 1 0 1)default_font (Go) 1 0 4 0)default_font default_font default_font)",
         "ed_tbtn_sfont", "Hel_11pt_gold"},
        {"pulldownmenu 6 0 0 ((pd 100 100 260 122 40 40 40 0 1 1 0 1)4 (((a)=1)) 0 1 0 default_font default_font "
         "default_font 4 2)",
         "ed_pd_num", "6"},
        {"pulldownmenu 6 0 0 ((pd 100 100 260 122 40 40 40 0 1 1 0 1)4 (((a)=1)) 0 1 0 default_font default_font "
         "default_font 4 2)",
         "ed_pd_dst", "#testin"},
        {kSemaphore, "ed_sbtn_sem", "#testout"},
        {"progress 6 0 0 ((g 100 100 300 120 255 0 255 0 1 1 0 1)255 255 255 0 160 0 32 32 32)", "ed_prg_border",
         "255"},
        {"progress 6 0 0 ((g 100 100 300 120 255 0 255 0 1 1 0 1)255 255 255 0 160 0 32 32 32)", "ed_prg_left", "3"},
        {"progress 6 0 0 ((g 100 100 300 120 255 0 255 0 1 1 0 1)255 255 255 0 160 0 32 32 32)", "ed_prg_right", "7"},
    };
    for (const auto& c : cases) {
        // Every case gets a new control, so no value carries over from the case before. A line
        // that yields no control stops the test, as the variables would have nothing to act on.
        ASSERT_NE(Select(c.control), nullptr) << c.variable;
        In(c.variable, c.value);
        EXPECT_EQ(Out(c.variable), c.value) << c.variable;
    }
}

TEST_F(EditorVarsTest, CodesAreReadByNameOrAsNumbers) {
    auto* button = dynamic_cast<ButtonControl*>(Select(kButton));
    const struct {
        const char* in;
        int32_t stored;
        // A known name is matched in any case and comes back in lower case: "PROMPTCMD" is stored
        // as 100002 and read as "promptcmd". A number without a name, such as 100003 or -5, comes
        // back as digits, and a word that is neither becomes 0.
        const char* out;
    } cases[] = {{"PROMPTCMD", 100002, "promptcmd"},
                 {"100003", 100003, "100003"},
                 {"abc", 0, "0"},
                 {"xedit", 100001, "xedit"},
                 {"-5", -5, "-5"}};
    for (const auto& c : cases) {
        In("ed_btn_not", c.in);
        // Looks at the member itself, since the text alone would not show which number a name was
        // turned into.
        EXPECT_EQ(button->clickCode, c.stored) << c.in;
        EXPECT_EQ(Out("ed_btn_not"), c.out) << c.in;
    }
}

TEST_F(EditorVarsTest, FieldsWithAFollowUpApplyIt) {
    Sprite("wide", 40, 10);
    SpriteControl* button = Select(kButton);
    In("ed_sprite", "WIDE");
    EXPECT_STREQ(button->spriteName.Text(), "wide"); // a button keeps its sprite name in lower case
    // Setting the name must also load the sprite and refit the source rectangle: "wide" is 40
    // across, so the right edge becomes 40.
    EXPECT_NE(button->sprite, 0u);
    EXPECT_EQ(button->sourceRect.right, 40);

    auto* text = dynamic_cast<TextControl*>(Select(kText));
    In("ed_txt_txt", "Changed");
    EXPECT_STREQ(text->text.Text(), "Changed");

    auto* field = dynamic_cast<EditTextControl*>(
        Select("edittext 6 0 0 (((e 100 100 300 120 24 32 48 0 1 1 0 1)default_font (abcdef) 0 4 2 0)0 32)"));
    // The buffer is cut at once to one character less than the length, so 4 leaves "abc" of
    // "abcdef".
    In("ed_etxt_len", "4");
    EXPECT_STREQ(field->Buffer(), "abc");

    auto* box = dynamic_cast<ContainerControl*>(Select("container 6 0 0 ((c 100 100 300 200 40 40 40 0 1 1 0 1)(0))"));
    // An empty parameter is stored as "0", the form an unset one has in the control's own line.
    In("ed_cont_parms", "");
    EXPECT_STREQ(box->parameter.Text(), "0");
    // Naming the kind must build the element straight away, not just store the word.
    In("ed_cont_which", "status");
    EXPECT_NE(box->Element(), nullptr);
}

TEST_F(EditorVarsTest, VisibilityIsOnForAnyNonZeroNumber) {
    SpriteControl* c = Select(kButton);
    In("ed_vis", "0");
    EXPECT_FALSE(c->IsVisible());
    EXPECT_EQ(Out("ed_vis"), "0");
    // Any number but 0 is reduced to a flag, so 2 is read back as 1. That is why this field is not
    // in the table of values that come back unchanged.
    In("ed_vis", "2");
    EXPECT_TRUE(c->IsVisible());
    EXPECT_EQ(Out("ed_vis"), "1");
}

TEST_F(EditorVarsTest, SemaphoreAndToggleShareTheirSecondMessageFields) {
    for (const char* line : {kToggle, kSemaphore}) {
        Select(line);
        // Each field is written under one name and read under the other, in both directions. The
        // second value differs from the first, so a leftover cannot pass for a new one.
        In("ed_sbtn_pnot", "controlcmd");
        EXPECT_EQ(Out("ed_tbtn_not"), "controlcmd") << line;
        In("ed_tbtn_not", "42");
        EXPECT_EQ(Out("ed_sbtn_pnot"), "42") << line;
        In("ed_sbtn_pnotc", "first");
        EXPECT_EQ(Out("ed_tbtn_notc"), "first") << line;
        In("ed_tbtn_notc", "second");
        EXPECT_EQ(Out("ed_sbtn_pnotc"), "second") << line;
    }
    // The semaphore is selected by now, so the toggle is looked up by name. It still holds the
    // last values of its own round, 42 and "second".
    auto* toggle = dynamic_cast<ToggleButtonControl*>(prompt->FindControl("tg"));
    EXPECT_EQ(toggle->offCode, 42);
    EXPECT_STREQ(toggle->offText.Text(), "second");
}

TEST_F(EditorVarsTest, NothingChangesWithoutASelectedControlOrForAnotherKind) {
    // Added without Select, which would make it the target; the first part needs a control that
    // exists but is not selected.
    SpriteControl* text = Add(prompt, kText);
    ThePromptState().propertyTarget = nullptr;
    In("ed_ctrl_name", "renamed");
    EXPECT_STREQ(text->name.Text(), "t");
    EXPECT_EQ(Out("ed_ctrl_name"), "untouched");
    ThePromptState().propertyTarget = text;
    // A text control has no click command, so the write is ignored and the read leaves the cell as
    // it was. The same goes for a progress bar's field.
    In("ed_btn_notc", "run x.con");
    EXPECT_EQ(Out("ed_btn_notc"), "untouched");
    EXPECT_EQ(Out("ed_prg_left"), "untouched");
    // A sheet field of another form is left alone.
    int32_t number = 7;
    // The selected control does have a name, so the integer slot is the one thing that keeps the
    // variable from answering.
    ExchangePromptVar("ed_ctrl_name_out", PromptVarSlot::Integer(&number));
    EXPECT_EQ(number, 7);
}

TEST_F(EditorVarsTest, TestChoicesAreFixed) {
    Str cell;
    // The test selects no control, because these choices do not depend on one.
    ExchangePromptVar("testpd", PromptVarSlot::Text(&cell));
    EXPECT_STREQ(cell.Text(), "(choice1 choice2 choice3 choice4)");
}

} // namespace
} // namespace prompt_test
