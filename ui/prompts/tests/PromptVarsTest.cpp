// The prompt variable table, its lookup and second pass, and the conventions
// the variables share.
#include <set>

#include "PromptTestSupport.h"
#include "ui/prompts/PulldownMenuControl.h"
#include "ui/prompts/TextControl.h"

namespace prompt_test {
namespace {

// Checks the prompt variable table and the calls that read and write through it. A name is looked
// up without regard to case, a handler set for its id may end the call there, and otherwise the
// name goes on to the handler of its family, with the number found in it. The later tests use the
// same variables through real controls, where a "#name" in a control's line binds it to a
// variable. Handlers are plain functions set for the whole program, so the tests count calls in
// static variables and clear those first.
class PromptVarsTest : public PromptTest {};

// The totals check each other: 204 + 51 ids make the 255, and 255 + 59 twins make 314 rows, the
// same as 120 in and 194 out. A new variable therefore changes several of these numbers at once.
TEST_F(PromptVarsTest, TheTableHoldsEveryIdWithItsTwinsAndDirections) {
    std::map<uint32_t, int> rows;
    int in = 0, out = 0;
    std::set<std::string> names;
    for (int32_t i = 0; i < kPromptVarCount; ++i) {
        const PromptVarDef& row = PromptVarTable[i];
        ++rows[row.id];
        (row.direction ? in : out)++;
        // Lookup ignores case, so two names that differ only in case would be the same name to it.
        std::string lower = row.name;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(names.insert(lower).second) << "two rows named " << row.name;
    }
    // One row past the count is the terminator: id 0, an empty name and direction 1. Reading the
    // table at kPromptVarCount is therefore allowed, and a failed lookup returns that index.
    EXPECT_EQ(PromptVarTable[kPromptVarCount].id, 0u);
    EXPECT_STREQ(PromptVarTable[kPromptVarCount].name, "");
    EXPECT_EQ(PromptVarTable[kPromptVarCount].direction, 1);
    int twins = 0;
    for (uint32_t id = 1; id <= 204; ++id)
        EXPECT_TRUE(rows.count(id)) << id;
    for (uint32_t id = 21001; id <= 21051; ++id)
        EXPECT_TRUE(rows.count(id)) << id;
    for (const auto& [id, count] : rows)
        twins += count == 2;
    EXPECT_EQ(rows.size(), 255u);
    EXPECT_EQ(twins, 59);
    EXPECT_EQ(in, 120);
    EXPECT_EQ(out, 194);
}

TEST_F(PromptVarsTest, LookupIgnoresCaseAndEndsOnTheTerminator) {
    const int32_t row = FindPromptVarRow("gameprefs.lanusername.out");
    // The row is used as an index next, so a miss has to stop the test here.
    ASSERT_LT(row, kPromptVarCount);
    EXPECT_EQ(PromptVarTable[row].id, 42u);
    EXPECT_EQ(FindPromptVarRow("GAMEPREFS.LANUSERNAME.OUT"), row);
    EXPECT_EQ(FindPromptVarRow("no such variable"), kPromptVarCount);
}

TEST_F(PromptVarsTest, NamesOutsideTheTableStillReachTheirFamily) {
    // Static, because the handlers capture nothing; cleared, because a static keeps its content if
    // the test runs again.
    static std::vector<std::pair<int, int>> calls;
    calls.clear();
    SetPromptVarFamily(kGroupDebriefDM, [](const PromptVarRef&, int32_t n, PromptVarSlot) { calls.push_back({0, n}); });
    SetPromptVarFamily(kGroupCustChatText, [](const PromptVarRef&, int32_t n, PromptVarSlot) {
        calls.push_back({1, n});
    });
    Str slot;
    // None of the numbers is a table row's: the family comes from the start of the name and the
    // number from its digits. In "012" the leading 0 is skipped, which gives 12, and in "stats12x"
    // the number ends at the x.
    ExchangePromptVar("debriefdm_name3", PromptVarSlot::Text(&slot));
    ExchangePromptVar("custchat_text_in_012", PromptVarSlot::Text(&slot));
    ExchangePromptVar("DEBRIEFDM_stats12x", PromptVarSlot::Text(&slot));
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 3}, {1, 12}, {0, 12}}))
        << "custom-chat numbers start at the first digit from 1 to 9";
    SetPromptVarFamily(kGroupDebriefDM, nullptr);
    SetPromptVarFamily(kGroupCustChatText, nullptr);
    const PromptVarRef ref = ResolvePromptVar("keymap_btn_key_fire");
    EXPECT_EQ(ref.row, kPromptVarCount);
    // groups is a bit set with one bit for each family, and this name sets a single bit.
    EXPECT_EQ(ref.groups, 1u << kGroupKeymapKey);
}

TEST_F(PromptVarsTest, ACaseThatEndsTheCallSkipsTheSecondPass) {
    static int family = 0;
    family = 0;
    const uint32_t id = PromptVarTable[FindPromptVarRow("gameprefs.lanusername.out")].id;
    // Returning false from a case handler ends the exchange. Two variables are exchanged below,
    // yet the family counter stands at 1, from MP_Loading_name1.
    SetPromptVarCase(id, [](const PromptVarRef&, uint32_t, uint8_t, PromptVarSlot) { return false; });
    SetPromptVarFamily(kGroupMPLoading, [](const PromptVarRef&, int32_t, PromptVarSlot) { ++family; });
    Str slot;
    ExchangePromptVar("gameprefs.lanusername.out", PromptVarSlot::Text(&slot));
    ExchangePromptVar("MP_Loading_name1", PromptVarSlot::Text(&slot));
    EXPECT_EQ(family, 1);
    SetPromptVarCase(id, nullptr);
    SetPromptVarFamily(kGroupMPLoading, nullptr);
}

TEST_F(PromptVarsTest, ActionsActOnlyOnANonZeroSlot) {
    int32_t value = 0;
    EXPECT_FALSE(TakePromptAction(PromptVarSlot::Integer(&value)));
    EXPECT_EQ(value, 0);
    // Taking an action also puts the slot back to 0, so one click acts once even if the slot is
    // exchanged again.
    value = 1;
    EXPECT_TRUE(TakePromptAction(PromptVarSlot::Integer(&value)));
    EXPECT_EQ(value, 0);
    Str text;
    EXPECT_FALSE(TakePromptAction(PromptVarSlot::Text(&text))) << "a slot of another form";
}

TEST_F(PromptVarsTest, ToggleStatesTwoAndFiveAreOn) {
    for (int32_t state = 0; state < 7; ++state)
        EXPECT_EQ(PromptToggleIsOn(state), state == 2 || state == 5) << state;
}

TEST_F(PromptVarsTest, ASpriteOfTheSameNameKeepsItsHandle) {
    Sprite("face", 4, 4);
    Sprite("Face2", 4, 4);
    uint32_t handle = 0;
    SetPromptVarSprite(PromptVarSlot::Sprite(&handle), "face", "default");
    const uint32_t first = handle;
    // Without this, two failed lookups that both left 0 would pass as a kept handle.
    ASSERT_NE(first, 0u);
    SetPromptVarSprite(PromptVarSlot::Sprite(&handle), "face", "default");
    EXPECT_EQ(handle, first);
    SetPromptVarSprite(PromptVarSlot::Sprite(&handle), "missing", "Face2");
    char name[32];
    game->GetSpriteName(handle, name, sizeof name);
    EXPECT_STREQ(name, "Face2") << "the fallback when no image has the name";
}

TEST_F(PromptVarsTest, TheTestTextCrossesPrompts) {
    EPrompt* first = Open("EPrompt one bg 0 0 9 9 0");
    Add(first, "edittext 6 0 0 (((e 0 0 200 20 0 0 0 0 1 1 0 1)default_font (typed) 0 0 0 0)#testin 20)");
    PostPromptNotify(first, kNotifyControlCommand, "e commit");
    // The commit is only posted, so it has to be delivered before the second prompt's text is made
    // and reads #testout.
    Deliver();
    EPrompt* second = Open("EPrompt two bg 0 0 9 9 0");
    auto* shown = dynamic_cast<TextControl*>(
        Add(second, "text 6 0 0 ((t 0 0 200 20 0 0 0 0 1 1 0 1)default_font (#testout) 0 0 0)"));
    ASSERT_NE(shown, nullptr);
    EXPECT_STREQ(shown->text.Text(), "typed");
}

TEST_F(PromptVarsTest, BindingsSyncOnlyWhileTheirPromptIsOnTop) {
    static int syncs = 0;
    syncs = 0;
    SetPromptVarExchange([](const PromptVarRef&, PromptVarSlot) { ++syncs; });
    EPrompt* below = Open("EPrompt one bg 0 0 9 9 0");
    SpriteControl* bound = Add(below, "sprite 6 0 0 (s 0 0 9 9 0 0 0 0 1 1 #frame 1)");
    // Loading the control may sync as well, so the test counts from here and not from 0.
    const int atLoad = syncs;
    bound->Update();
    EXPECT_EQ(syncs, atLoad + 1);
    Open("EPrompt two bg 0 0 9 9 0");
    bound->Update();
    EXPECT_EQ(syncs, atLoad + 1);
}

} // namespace
} // namespace prompt_test
