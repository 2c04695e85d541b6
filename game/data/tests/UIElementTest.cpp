/*
 * Tests the base behaviour of interface elements: visibility, position, default input results, and
 * delivery of queued messages. A small element writes what it receives into a list of notes owned
 * by the fixture, so both the receivers and their order can be compared. Posting only queues a
 * message; nothing arrives until the dispatcher is told to deliver.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/GameMessage.h"
#include "engine/MessageDispatcher.h"
#include "engine/tests/SpineFixture.h"
#include "game/data/UIElement.h"

namespace {

// Notes every message and a few input slots; optionally takes every key.
class NoteElement : public UIElement {
public:
    NoteElement(std::vector<std::string>& notes, const char* name, bool takesKeys = false, const plat::Point& at = {})
        : UIElement(at), notes_(notes), name_(name), takesKeys_(takesKeys) {}
    void HandleMessage(uint32_t code, uintptr_t, uintptr_t) override {
        notes_.push_back(name_ + ":" + std::to_string(code));
    }
    int32_t OnKeyDown(uint32_t key, uint32_t) override {
        notes_.push_back(name_ + ":key" + std::to_string(key));
        return takesKeys_ ? 1 : 0;
    }

private:
    // Held by reference, so the list must outlive the element; the fixture's member does.
    std::vector<std::string>& notes_;
    std::string name_;
    bool takesKeys_;
};

// Offers a key to the elements in order until one takes it, as the layer list does.
void OfferKey(const std::vector<UIElement*>& layers, uint32_t key) {
    for (UIElement* element : layers)
        if (element->OnKeyDown(key, 0)) return;
}

// The target is named by slot and serial, not by address, so a message can stay queued after its
// element has been deleted.
void Post(const RegisteredObject& target, uint32_t code) {
    gEngineGlobals->dispatcher->PostObjectMessage(
        new GameMessage(target.RegistryIndex(), target.Serial(), code, 0, 0, 0));
}

class UIElements : public SpineTest {
protected:
    std::vector<std::string> notes;
};

TEST_F(UIElements, ANewElementIsHiddenAtItsConstructorsPosition) {
    NoteElement element(notes, "a", false, {12, -7});
    EXPECT_FALSE(element.IsVisible());
    EXPECT_EQ(element.X(), 12);
    EXPECT_EQ(element.Y(), -7);
    element.Show();
    EXPECT_TRUE(element.IsVisible());
    element.Hide();
    EXPECT_FALSE(element.IsVisible());
}

TEST_F(UIElements, BaseInputSlotsLetTheEventPass) {
    NoteElement element(notes, "a");
    const plat::Point p{1, 1};
    UIElement& base = element;
    // These slots are not overridden by the test element, so the base versions answer. Joining the
    // results with a bitwise or gives 0 only if each one is 0.
    EXPECT_EQ(base.OnLButtonDown(&p) | base.OnRButtonUp(&p) | base.OnMouseMove(&p) | base.OnWheelDown(&p) |
                  base.OnKeyUp(1, 0) | base.OnChar('a', 0) | base.Reserved(1, 2),
              0);
}

TEST_F(UIElements, APostedMessageReachesALiveElement) {
    NoteElement element(notes, "a");
    Post(element, 7);
    gEngineGlobals->dispatcher->DispatchObjectMessages();
    EXPECT_EQ(notes, std::vector<std::string>{"a:7"});
}

TEST_F(UIElements, AMessageToADestroyedElementDoesNotReachTheElementInItsReusedSlot) {
    auto* old = new NoteElement(notes, "old");
    const uint32_t slot = old->RegistryIndex();
    Post(*old, 5);
    delete old;
    NoteElement fresh(notes, "fresh");
    // The test means something only if the new element took over the old slot; then the serial
    // alone tells the two apart.
    ASSERT_EQ(fresh.RegistryIndex(), slot);
    gEngineGlobals->dispatcher->DispatchObjectMessages();
    EXPECT_TRUE(notes.empty());
    // The undeliverable message must be dropped, not kept for a later round.
    EXPECT_EQ(gEngineGlobals->dispatcher->QueuedCount(), 0);
}

TEST_F(UIElements, AnElementThatTakesAKeyEndsTheSearch) {
    NoteElement passes(notes, "passes"), takes(notes, "takes", true), after(notes, "after");
    OfferKey({&passes, &takes, &after}, 65);
    EXPECT_EQ(notes, (std::vector<std::string>{"passes:key65", "takes:key65"}));
}

TEST_F(UIElements, DestroyingAnElementAfterTheDispatcherIsGoneIsSafe) {
    auto* element = new NoteElement(notes, "late");
    delete gEngineGlobals->dispatcher;
    // Cleared as well as deleted, since the element's destructor would otherwise find a dangling
    // pointer.
    gEngineGlobals->dispatcher = nullptr;
    delete element;
    SUCCEED();
}

} // namespace
