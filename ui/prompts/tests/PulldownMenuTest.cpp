// The pull-down menu: parsing choice texts, opening with the selection in
// view, quick scrolling, arrows, closing and deleting.
#include "PromptTestSupport.h"
#include "ui/prompts/PulldownMenuControl.h"

namespace prompt_test {
namespace {

// Builds pull-down menus from script lines and drives them by calls, posted notifications and
// mouse clicks. The choice text becomes a list of items, each a control on the same prompt, and
// the menu's value picks the selected one. Opening places the items below the menu and shows as
// many as there are rows, with arrows when the list is longer. Scrolling then moves firstVisible.
class PulldownMenuTest : public PromptTest {
protected:
    void SetUp() override {
        PromptTest::SetUp();
        Screen(800, 600);
        UseBuilt("Scroll_arrow_up.bmp");
        UseBuilt("Scroll_arrow_down.bmp");
        prompt = Open("EPrompt a bg 0 0 9 9 0");
    }
    // A shown menu of the rows at (100, 100), 120 x 20, on the prompt.
    PulldownMenuControl* Menu(int rows, const std::string& choices, int value = 0) {
        // Uses the factory directly, because the value has to be set between making the menu and
        // OnAdded.
        auto* menu = dynamic_cast<PulldownMenuControl*>(
            ControlFactory(("pulldownmenu 6 0 0 ((m 100 100 220 120 0 0 0 0 1 1 0 1)" + std::to_string(rows) + " (" +
                            choices + ") none 1)")
                               .c_str()));
        if (!menu) return nullptr;
        prompt->AddControl(menu);
        // OnAdded comes after the value, which decides the item that is selected: in a list with
        // 3, 5 and 7, value 5 selects the second.
        menu->value = value;
        menu->OnAdded();
        return menu;
    }
    // Items(2) gives "((item0)=0)((item1)=1)", so an item's value is also its index.
    static std::string Items(int n) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += "((item" + std::to_string(i) + ")=" + std::to_string(i) + ")";
        return text;
    }
    std::vector<int> Shown(PulldownMenuControl* menu) {
        std::vector<int> shown;
        for (int i = 0; i < menu->ItemCount(); ++i)
            if (menu->items[static_cast<size_t>(i)]->IsVisible()) shown.push_back(i);
        return shown;
    }

    EPrompt* prompt = nullptr;
};

TEST_F(PulldownMenuTest, GroupsGiveItemsWithTheirValuesAndFlags) {
    PulldownMenuControl* menu = Menu(4, "((Red)=3)((Blue)=5,enable)((Grey)=7,disable)", 5);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->ItemCount(), 3);
    EXPECT_EQ(menu->selected, menu->items[1]);
    EXPECT_FALSE(menu->items[2]->IsEnabled());
    EXPECT_TRUE(menu->items[1]->IsEnabled());
    EXPECT_STREQ(menu->items[0]->inner->text.Text(), "Red");
    EXPECT_EQ(prompt->IndexOfControl(menu->items[2]), 0) << "each item goes to the front of the prompt";
    // Three items were put in front one after the other, so the last is at 0 and the menu itself
    // has moved back to 3.
    EXPECT_EQ(prompt->IndexOfControl(menu), 3);
}

TEST_F(PulldownMenuTest, WithoutValuesItemsCountFromZeroAndTheFirstIsSelected) {
    // Value 9 matches no item, and the selection falls back to the first.
    PulldownMenuControl* menu = Menu(4, "((a))((b))((c))", 9);
    ASSERT_EQ(menu->ItemCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(menu->items[static_cast<size_t>(i)]->value, i);
    EXPECT_EQ(menu->selected, menu->items[0]);
}

TEST_F(PulldownMenuTest, GapsAndTheOtherDelimiters) {
    PulldownMenuControl* menu = Menu(4, "");
    // The bytes 1 and 2 stand for the opening and closing parenthesis, which lets a text such as
    // "(two)" hold real ones. "&10" sets the gap for the items after it, not just the next:
    // "three" has it as well.
    menu->choiceText.Assign("\x01\x01one\x02=1\x02\x01&10\x02\x01\x01(two)\x02=2\x02\x01\x01three\x02\x02");
    menu->BuildItems();
    ASSERT_EQ(menu->ItemCount(), 3);
    EXPECT_STREQ(menu->items[1]->inner->text.Text(), "(two)");
    EXPECT_EQ(menu->items[0]->gap, 0);
    EXPECT_EQ(menu->items[1]->gap, 10);
    EXPECT_EQ(menu->items[2]->gap, 10);
    menu->Open();
    // The menu's box ends at 120, where the first item starts. Each item is 20 high, so the next
    // ones are at 120 + 20 + 10 = 150 and 150 + 20 + 10 = 180.
    EXPECT_EQ(menu->items[0]->Y(), 120);
    EXPECT_EQ(menu->items[1]->Y(), 150) << "10 pixels above the item";
    EXPECT_EQ(menu->items[2]->Y(), 180);
}

// A prompt file's gap of 2^31 - 1 and a row count beyond any list: the items
// are placed at the edge of the range, not at a sum that overflowed.
TEST_F(PulldownMenuTest, HugeGapsAndRowCountsStayInRange) {
    PulldownMenuControl* menu = Menu(2147483647, "(&2147483647)((a))((b))");
    ASSERT_NE(menu, nullptr);
    // The row count is held between 0 and 1000; -5 below becomes 0.
    EXPECT_EQ(menu->visibleRows, 1000);
    menu->Open();
    ASSERT_EQ(menu->ItemCount(), 2);
    EXPECT_EQ(menu->items[0]->Y(), 2147483647);
    EXPECT_EQ(menu->items[1]->Y(), 2147483647);
    EXPECT_EQ(Menu(-5, Items(3))->visibleRows, 0);
}

TEST_F(PulldownMenuTest, OpeningCentresTheSelectionWhereTheListAllows) {
    const struct {
        int selected;
        std::vector<int> shown;
    } cases[] = {{7, {5, 6, 7, 8}}, {9, {6, 7, 8, 9}}, {0, {0, 1, 2, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        PulldownMenuControl* menu = Menu(4, Items(10), c.selected);
        menu->Show();
        menu->Open();
        EXPECT_EQ(Shown(menu), c.shown);
        EXPECT_NE(menu->upArrow, nullptr);
        EXPECT_TRUE(menu->downArrow->IsVisible());
        // The next round starts with an empty prompt, and the count after the loop shows that
        // nothing was left on it.
        delete menu;
    }
    EXPECT_EQ(prompt->ControlCount(), 0) << "a deleted menu takes its items and arrows";
}

TEST_F(PulldownMenuTest, QuickScrollsSpeedUpAfterAsManyAsThereAreRows) {
    PulldownMenuControl* menu = Menu(4, Items(30), 0);
    menu->Show();
    menu->Open();
    std::vector<int> firsts;
    for (int i = 0; i < 6; ++i) {
        Advance(50);
        menu->Scroll(1);
        firsts.push_back(menu->firstVisible);
    }
    // The first scroll has none before it. The next four, 50 apart, are quick but still move one
    // row; after these four, as many as the menu has rows, a scroll moves 4 rows, from 5 to 9.
    EXPECT_EQ(firsts, (std::vector<int>{1, 2, 3, 4, 5, 9}));
    Advance(100);
    menu->Scroll(1);
    EXPECT_EQ(menu->firstVisible, 10) << "a pause starts again at one row";
    for (int i = 0; i < 20; ++i)
        menu->Scroll(1);
    // The last start that fills the menu is 30 - 4 = 26, and further scrolls stay there.
    EXPECT_EQ(menu->firstVisible, 26);
}

TEST_F(PulldownMenuTest, AShortListHasNoArrowsAndDoesNotScroll) {
    PulldownMenuControl* menu = Menu(4, Items(3));
    menu->Show();
    menu->Open();
    EXPECT_EQ(menu->upArrow, nullptr);
    menu->Scroll(1);
    EXPECT_EQ(menu->firstVisible, 0);
}

TEST_F(PulldownMenuTest, AClickOnAnItemSelectsItAndAClickElsewhereCloses) {
    PulldownMenuControl* menu = Menu(4, Items(3));
    menu->Show();
    const plat::Point first{150, 110};
    PostPromptNotify(prompt, kNotifyControlCommand, "m open");
    Deliver();
    ASSERT_TRUE(menu->isOpen);
    // The open list starts at 120 with items 20 high, so y = 150 falls in the second one, from 140
    // to 160, whose value is 1.
    const plat::Point second{150, 150};
    prompt->OnLButtonDown(&second);
    prompt->OnLButtonUp(&second);
    EXPECT_FALSE(menu->isOpen);
    EXPECT_EQ(menu->value, 1);
    prompt->OnLButtonDown(&first);
    prompt->OnLButtonUp(&first);
    EXPECT_TRUE(menu->isOpen) << "a click on the shown choice opens the list";
    const plat::Point outside{500, 500};
    // The press alone closes the list; no release is sent.
    prompt->OnLButtonDown(&outside);
    EXPECT_FALSE(menu->isOpen);
}

TEST_F(PulldownMenuTest, AnUnchangedChoiceTextKeepsTheSelection) {
    PulldownMenuControl* menu = Menu(4, Items(3));
    menu->selected = menu->items[2];
    const std::string same = menu->choiceText.Text();
    // The value 0 passed here would select the first item if the list were built again. Equal text
    // returns false and leaves the selection alone.
    EXPECT_FALSE(ReplaceMenuChoices(menu, same.c_str(), 0));
    EXPECT_EQ(menu->selected, menu->items[2]);
    EXPECT_TRUE(ReplaceMenuChoices(menu, "((x)=4)((y)=5)", 5));
    ASSERT_EQ(menu->ItemCount(), 2);
    EXPECT_EQ(menu->selected, menu->items[1]);
}

TEST_F(PulldownMenuTest, EnablingRebuildsAndDisablingANeverEnabledMenuDoesNothing) {
    PulldownMenuControl* menu = Menu(4, Items(2));
    menu->Disable();
    EXPECT_TRUE(menu->items[0]->IsEnabled());
    menu->Enable();
    menu->Disable();
    // The item is fetched from the list again and not kept from before, since Enable rebuilds the
    // items.
    EXPECT_FALSE(menu->items[0]->IsEnabled());
}

} // namespace
} // namespace prompt_test
