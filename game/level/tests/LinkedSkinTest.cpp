// A skin linked to the body hangs at the body's grip in the test building:
// the body holds the grip (a hand), the linked skin its gripper.
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "engine/anim/GSkeleton.h"
#include "game/characters/Actor.h"

using namespace testworld;

namespace {

class LinkedSkinTest : public TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        ASSERT_TRUE(LoadScene());
    }
};

} // namespace

TEST_F(LinkedSkinTest, ALinkedSkinHangsAtTheBodysGripAndFollowsIt) {
    auto* holder = dynamic_cast<actor*>(SpawnServer("actor", {{"Origin", "128 36 128"}, {"Skin", "figure"}}));
    ASSERT_NE(holder, nullptr);
    holder->SetSkin(1, "held");
    holder->LinkSkin(1, 1);
    Step();
    auto* copy = dynamic_cast<actor*>(ClientCopy(*holder));
    ASSERT_NE(copy, nullptr);
    for (const char* move : {"first", "moved"}) {
        SCOPED_TRACE(move);
        copy->UpdateRenderObject(kFrame);
        NetVarSkin& body = copy->mSkins[0];
        GSkeleton* held = copy->mSkins[1].Skeleton();
        ASSERT_NE(held, nullptr);
        body.Deform();
        GVector grip{}, direction{};
        body.GetGripTransform(body.FindGrip("grip1"), &grip, &direction);
        // The held model's root sits where the hand's grip is, well off the body's feet.
        EXPECT_NEAR(held->placement.m[3][0], grip.x, 0.01f);
        EXPECT_NEAR(held->placement.m[3][1], grip.y, 0.01f);
        EXPECT_NEAR(held->placement.m[3][2], grip.z, 0.01f);
        GVector root{};
        body.GetBonePosition(1, root);
        const float dx = grip.x - root.x, dy = grip.y - root.y, dz = grip.z - root.z;
        EXPECT_GT(dx * dx + dy * dy + dz * dz, 100.0f) << "a hand, not the body's root bone";
        holder->mPos.value = {200.0f, 36.0f, 96.0f};
        holder->mPos.MarkChanged();
        Step();
    }
}
