/*
 * Drives a sprite button, a checkbox and a timed scroll list through their input and message
 * calls, then checks what reached a receiver element, the recording host and the headless
 * platform. Messages pass through the dispatcher's queue, so a test calls Deliver() before it
 * looks at the receiver. Sprites are solid bitmaps entered in the fixture's file table before a
 * control asks for them. Controls are destroyed before the base teardown, which uninstalls the
 * host.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/2d/tests/BmpBuilder.h"
#include "engine/GameMessage.h"
#include "game/data/Checkbox.h"
#include "game/data/ScrollListTimed.h"
#include "game/data/SpriteButton.h"
#include "game/data/tests/UIElementTestSupport.h"
#include "platform/headless.h"

namespace {

using namespace ui_test;

class Receiver : public UIElement {
public:
    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override {
        codes.push_back(code);
        // The first argument is a pointer to the bytes and the second their length. They are
        // copied into a string, so later checks do not depend on the message's buffer, and a
        // message without data leaves the earlier text in place.
        if (argument1 && argument2) data.assign(reinterpret_cast<const char*>(argument1), argument2);
    }
    std::vector<uint32_t> codes;
    std::string data;
};

class Controls : public UITest {
protected:
    void Solid(const std::string& name, int width, int height) {
        files[name + ".bmp"] = bmptest::Make({.width = width, .height = height}, [](int, int) { return 0x808080u; });
    }
    // Addresses the receiver by registry index and serial rather than by pointer. The length
    // leaves out the terminating zero, so "go" is sent as 2 bytes; without data the pointer, the
    // length and the last argument are all 0.
    GameMessage* MessageTo(const Receiver& r, uint32_t code, const char* data = nullptr) {
        return new GameMessage(r.RegistryIndex(), r.Serial(), code, reinterpret_cast<uintptr_t>(data),
                               data ? std::strlen(data) : 0, data ? 1 : 0);
    }
    void Deliver() { gEngineGlobals->dispatcher->DispatchObjectMessages(); }
    void SetUp() override {
        UITest::SetUp();
        receiverObject = std::make_unique<Receiver>(); // registers with this test's dispatcher
    }
    void TearDown() override {
        // The receiver goes while the base fixture, and the dispatcher it registered with, are
        // still up.
        receiverObject.reset();
        UITest::TearDown();
    }

    Receiver& receiver() { return *receiverObject; }

    std::unique_ptr<Receiver> receiverObject;
};

class Buttons : public Controls {
protected:
    void SetUp() override {
        Controls::SetUp();
        // The two sizes differ so that a test can tell which sprite decides the button's size.
        // With the corner at 100, 50, the point 105, 55 lies inside both sprites.
        Solid("ok", 20, 10);
        Solid("ok_down", 22, 12);
        button =
            std::make_unique<SpriteButton>(plat::Point{100, 50}, game->FindOrCreateSprite("ok", false),
                                           game->FindOrCreateSprite("ok_down", false), MessageTo(receiver(), 42, "go"));
        button->Show();
    }
    void TearDown() override {
        // Destroying a pressed button releases the mouse capture through the host, so it must
        // happen before the base teardown removes the host.
        button.reset();
        Controls::TearDown();
    }
    std::unique_ptr<SpriteButton> button;
    const plat::Point on{105, 55}, off{300, 300};
};

TEST_F(Buttons, TheButtonIsAsLargeAsItsLargerSprite) {
    EXPECT_EQ(button->Width(), 22);
    EXPECT_EQ(button->Height(), 12);
}

TEST_F(Buttons, AClickPostsACopyOfTheMessage) {
    EXPECT_EQ(button->OnLButtonDown(&on), 1);
    EXPECT_EQ(host.capture, button.get());
    EXPECT_EQ(button->OnLButtonUp(&on), 1);
    EXPECT_EQ(host.capture, nullptr);
    Deliver();
    EXPECT_EQ(receiver().codes, std::vector<uint32_t>{42});
    EXPECT_EQ(receiver().data, "go");
    // A second click shows that the first delivery did not use up the button's message.
    button->OnLButtonDown(&on);
    button->OnLButtonUp(&on);
    Deliver();
    EXPECT_EQ(receiver().codes.size(), 2u) << "the button keeps its own message";
}

TEST_F(Buttons, ReleasingOffTheButtonPostsNothingAndMovingBackOnPostsOnce) {
    button->OnLButtonDown(&on);
    // While it holds the capture the button takes moves even outside its area; leaving only lifts
    // the pressed look, and coming back restores it.
    EXPECT_EQ(button->OnMouseMove(&off), 1);
    EXPECT_FALSE(button->IsPressed());
    button->OnLButtonUp(&off);
    Deliver();
    EXPECT_TRUE(receiver().codes.empty());

    button->OnLButtonDown(&on);
    button->OnMouseMove(&off);
    button->OnMouseMove(&on);
    EXPECT_TRUE(button->IsPressed());
    button->OnLButtonUp(&on);
    Deliver();
    EXPECT_EQ(receiver().codes, std::vector<uint32_t>{42});
}

TEST_F(Buttons, AHiddenButtonOrAMissTakesNothing) {
    EXPECT_EQ(button->OnLButtonDown(&off), 0);
    EXPECT_EQ(button->OnMouseMove(&on), 0) << "without the capture";
    EXPECT_EQ(button->OnLButtonUp(&on), 0);
    button->Hide();
    EXPECT_EQ(button->OnLButtonDown(&on), 0);
    Deliver();
    EXPECT_TRUE(receiver().codes.empty());
}

TEST_F(Buttons, DeletingAPressedButtonReleasesTheCapture) {
    button->OnLButtonDown(&on);
    // The host keeps a plain pointer to the capturing element, which would dangle if the
    // destructor did not release it.
    button.reset();
    EXPECT_EQ(host.capture, nullptr);
}

class Checkboxes : public Controls {
protected:
    std::unique_ptr<Checkbox> Make(int spriteWidth, const char* name = "box") {
        Solid(name, spriteWidth, 16);
        // Emptied before the constructor runs, so that any box found afterwards comes from this
        // checkbox alone.
        plat::headless::ClearMessageBoxes();
        auto box = std::make_unique<Checkbox>(name, plat::Point{40, 60}, "Paintball", MessageTo(receiver(), 7));
        box->Show();
        return box;
    }
    const plat::Point onLabel{40 + 30, 60 + 10};
};

TEST_F(Checkboxes, AClickTogglesClicksAndPosts) {
    auto box = Make(48);
    EXPECT_EQ(box->CellWidth(), 16);
    EXPECT_EQ(box->GetState(), Checkbox::kClear);
    EXPECT_EQ(box->OnLButtonDown(&onLabel), 1);
    EXPECT_EQ(box->GetState(), Checkbox::kChecked);
    // This is x = 50, y = 67. The label starts 26 right of the checkbox's position and the hit
    // area one 16 pixel cell before that, so 50 is the first column that counts.
    const plat::Point onBox{40 + 26 - 16, 60 + 7};
    EXPECT_EQ(box->OnLButtonDown(&onBox), 1) << "the hit area reaches one cell left of the label";
    EXPECT_EQ(box->GetState(), Checkbox::kClear);
    Deliver();
    EXPECT_EQ(receiver().codes, (std::vector<uint32_t>{7, 7}));
    EXPECT_EQ(host.sounds, (std::vector<std::string>{"click", "click"}));
}

TEST_F(Checkboxes, ClicksOutsideTheHitAreaOrOnADisabledBoxDoNothing) {
    auto box = Make(48);
    // In order: x = 49, one column left of the hit area; x = 540, far to the right; y = 66, one
    // row above it; and y = 95, below it.
    const plat::Point misses[] = {{40 + 26 - 17, 67}, {40 + 500, 67}, {70, 60 + 6}, {70, 60 + 35}};
    for (const plat::Point& p : misses)
        EXPECT_EQ(box->OnLButtonDown(&p), 0) << p.x << "," << p.y;
    box->SetState(Checkbox::kDisabled);
    EXPECT_EQ(box->OnLButtonDown(&onLabel), 0);
    EXPECT_EQ(box->GetState(), Checkbox::kDisabled);
    Deliver();
    EXPECT_TRUE(receiver().codes.empty());
    EXPECT_TRUE(host.sounds.empty());
}

TEST_F(Checkboxes, ASpriteOfTheWrongWidthWarnsAndStillWorks) {
    // 50 is not a multiple of the 16 pixel cell as 48 is, yet the cell width must still come out
    // as 16.
    auto box = Make(50);
    const auto boxes = plat::headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Checkbox sprite 'box' width is incorrect");
    EXPECT_EQ(box->CellWidth(), 16);
    EXPECT_EQ(box->OnLButtonDown(&onLabel), 1);
    // Make() clears the recorded boxes first, so the empty list below speaks for this correct
    // sprite only.
    Make(48, "box2");
    EXPECT_TRUE(plat::headless::MessageBoxes().empty());
}

class TimedLists : public Controls {
protected:
    void SetUp() override {
        Controls::SetUp();
        // With the clock frozen at 1000, entries age only by what a test adds with AdvanceTime().
        plat::headless::FreezeClock(1000);
        UseGeneratedFont("Baz_12pt_WHITE");
        list = std::make_unique<TimedScrollList>("Baz_12pt_WHITE 0 0 255 0 255 0 3 12 2 200");
    }
    void TearDown() override {
        list.reset();
        Controls::TearDown();
    }
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (int32_t i = 0; i < list->GetItemCount(); ++i)
            out.emplace_back(list->GetItemText(i));
        return out;
    }
    std::unique_ptr<TimedScrollList> list;
};

TEST_F(TimedLists, EntriesExpireAfterTwentyFiveSecondsUnlessRefreshedOrPinned) {
    list->UpdateItem({"alpha", 0}, 1);
    list->UpdateItem({"bravo", 0}, 2);
    list->UpdateItem({"charlie", 0}, 3);
    list->SetPinned(3, true);
    // All three entries date from 1000. Refreshing the second at 21000 restarts its age, so at
    // 26000 the first is 25000 ms old and the second 5000. One more millisecond removes the first,
    // while the pinned third outlasts even the last minute.
    plat::headless::AdvanceTime(20000);
    list->UpdateItem({"bravo two", 0}, 2);
    plat::headless::AdvanceTime(5000);
    list->Update();
    EXPECT_EQ(Names(), (std::vector<std::string>{"alpha", "bravo two", "charlie"})) << "25000 ms is not yet expired";
    plat::headless::AdvanceTime(1);
    list->Update();
    EXPECT_EQ(Names(), (std::vector<std::string>{"bravo two", "charlie"}));
    plat::headless::AdvanceTime(60000);
    list->Update();
    EXPECT_EQ(Names(), std::vector<std::string>{"charlie"});
}

TEST_F(TimedLists, ARemovalFlagTakesTheEntryOutAndNamesAreCut) {
    list->UpdateItem({"a name much longer than thirty-one characters", 0}, 9);
    // The first 31 characters are kept, which ends the name just after the hyphen.
    EXPECT_EQ(Names(), std::vector<std::string>{"a name much longer than thirty-"});
    list->UpdateItem({"", 1}, 9);
    // Number 10 was never added; a removal for an unknown entry must not create one.
    list->UpdateItem({"", 1}, 10);
    EXPECT_TRUE(Names().empty());
}

TEST_F(TimedLists, EntriesExpireAcrossTheClocksWrap) {
    // Adding 0x2000 wraps the 32-bit clock to 0x1000. The unsigned difference is still 8192 ms, so
    // the entry stays; after 25000 more it is 33192 ms old and goes.
    plat::headless::SetTime(0xFFFFF000u);
    list->UpdateItem({"late", 0}, 1);
    plat::headless::AdvanceTime(0x2000);
    list->Update();
    EXPECT_EQ(Names().size(), 1u);
    plat::headless::AdvanceTime(25000);
    list->Update();
    EXPECT_TRUE(Names().empty());
}

TEST_F(TimedLists, ScrollCommandsAreClampedToTheItems) {
    for (uint32_t id = 0; id < 5; ++id)
        list->UpdateItem({"game", 0}, id);
    auto send = [&](const char* text) {
        list->HandleMessage(ScrollList::kCommandMessage, reinterpret_cast<uintptr_t>(text), std::strlen(text));
    };
    send(" scrollup ");
    EXPECT_EQ(list->FirstRow(), 0);
    // The last useful first row is 5 - 3 = 2, so the third and fourth commands must change
    // nothing.
    for (int i = 0; i < 4; ++i)
        send("scrolldown");
    EXPECT_EQ(list->FirstRow(), 2) << "five items, three rows";
    // Neither an unknown command text nor a message with another code may move the list.
    send("scrollsideways");
    list->HandleMessage(17001, 0, 0);
    EXPECT_EQ(list->FirstRow(), 2);
}

TEST_F(TimedLists, AClickSelectsTheRowUnderThePoint) {
    for (uint32_t id = 0; id < 2; ++id)
        list->UpdateItem({"game", 0}, id);
    list->Show();
    const int32_t row = list->RowHeight();
    EXPECT_EQ(row, host.GetFont("Baz_12pt_WHITE")->GetSpriteHeight()) << "the font decides the row height";
    // The points lie 3 pixels into the second row, 3 pixels into the third row, which is shown but
    // has no item, and to the right of the list.
    const plat::Point second{10, row + 3}, empty{10, 2 * row + 3}, outside{210, 3};
    EXPECT_EQ(list->OnLButtonDown(&second), 1);
    EXPECT_EQ(list->SelectedRow(), 1);
    EXPECT_EQ(list->OnLButtonDown(&empty), 1);
    EXPECT_EQ(list->SelectedRow(), -1) << "a shown row without an item";
    EXPECT_EQ(list->OnLButtonDown(&outside), 0);
    // The green channel goes from 255 to 127, or 0x7F, as the half is rounded down.
    EXPECT_EQ(list->FrameColour(), 0x007F00u) << "the hover colour halved";
}

} // namespace
