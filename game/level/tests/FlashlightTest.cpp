// The flashlight beam of a character seen on a client, in the test building:
// its colour, sizes and sprites come from the gun in the hand, and the corona
// and the spots are drawn with the character while the light is on.
#include <cmath>

#include "ItemWorldSupport.h"
#include "engine/scene/GLight.h"
#include "game/characters/GunItem.h"
#include "game/data/SpriteDataTable.h"

using namespace testworld;

namespace {

class FlashlightTest : public ItemWorld {
protected:
    void SetUp() override {
        ItemWorld::SetUp();
        // A gun whose light is blue-violet, narrow and drawn with other sprites than the rifle's.
        AddLines("guns.dat", "Guns",
                 "    lamp 1.0 1 0.1 0.8 s s 0 0 (rifle556,3,30) () rifle_dry 30 1 6 (0,1.5,12) 100 0 1 1 1 1 "
                 "(0.5,0.25,1,10,30,default,corona_small) 1 0 L\n");
        AddLines("VSK_data.dat", "InventoryItems", "    lamp 0 0 0 0 0 0 0 0 0 0 0\n");
        ASSERT_TRUE(LoadRooms());
    }
    // The officer's copy on the client, the gun in his hand with its light on, after a frame.
    Char* LitCopy(const char* gunName) {
        officer = Person("VSK", "1");
        if (!officer) return nullptr;
        CharInventory& inv = officer->Inventory();
        GunItem* gun = AsGunItem(inv.FindItem(gunName));
        if (!gun) return nullptr;
        gun->SetCount(30);
        inv.SetCurrentItem(inv.FindItemIndex(gunName));
        gun->Link();
        inv.ToggleFlashlight();
        Step(2);
        return AsChar(ClientCopy(*officer));
    }
    static int32_t Sprite(const char* name) {
        int32_t index = -1;
        GetSpriteData(name, &index);
        return index;
    }
    Char* officer = nullptr;
};

} // namespace

TEST_F(FlashlightTest, TheBeamTakesTheGunsColourSizesAndSprites) {
    struct Case {
        const char* gun;
        GVector colour;
        float nearSize, farSize;
        const char* spot;
        const char* corona;
    } cases[] = {
        {"m4", {1.0f, 0.95f, 0.85f}, 20, 40, "flight_beam", "flight_corona"},
        {"lamp", {0.5f, 0.25f, 1.0f}, 10, 30, "default", "corona_small"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gun);
        Char* copy = LitCopy(c.gun);
        ASSERT_NE(copy, nullptr);
        CharInventory& inv = copy->Inventory();
        ASSERT_EQ(inv.mFlashlight.value, 1);
        EXPECT_EQ(inv.mCorona.GetSpriteIndex(), Sprite(c.corona));
        ASSERT_NE(inv.mBeamSpots[0].Object(), nullptr) << "the beam meets the door east of the hall";
        EXPECT_EQ(inv.mBeamSpots[0].GetSpriteIndex(), Sprite(c.spot));
        GVector colour;
        inv.mBeamLights[0].GetColor(colour);
        EXPECT_NEAR(colour.x, c.colour.x, 1e-4f);
        EXPECT_NEAR(colour.y, c.colour.y, 1e-4f);
        EXPECT_NEAR(colour.z, c.colour.z, 1e-4f);
        // The shut door in the hall's east doorway is 198 ahead: the radius lies between the two sizes,
        // near the near one.
        ASSERT_NE(inv.mBeamLights[0].Light(), nullptr);
        const float radius = inv.mBeamLights[0].Light()->endRange;
        EXPECT_GT(radius, c.nearSize);
        EXPECT_LT(radius, c.nearSize + (c.farSize - c.nearSize) * 0.1f);
        const GVector spot = inv.mBeamSpots[0].Object()->position;
        EXPECT_NEAR(spot.x, 262.0f - 6.0f, 0.01f) << "six short of where the beam meets the door";
    }
}

TEST_F(FlashlightTest, TheCoronaAndSpotsAreDrawnOnlyWhileTheLightIsOn) {
    Char* copy = LitCopy("m4");
    ASSERT_NE(copy, nullptr);
    CharInventory& inv = copy->Inventory();
    GRenderable* objects[8] = {};
    const int32_t lit = inv.GetRenderObjects(objects, 8);
    ASSERT_GE(lit, 2) << "the corona and at least one spot";
    EXPECT_EQ(objects[0], inv.mCorona.Object());
    EXPECT_EQ(objects[1], inv.mBeamSpots[0].Object());
    EXPECT_EQ(inv.GetRenderObjects(objects, 1), 1) << "within the room given";

    // Off on the server: the client's copy follows and draws none of them.
    officer->Inventory().ToggleFlashlight();
    Step(2);
    EXPECT_EQ(inv.GetRenderObjects(objects, 8), 0);
}
