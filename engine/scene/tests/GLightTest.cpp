// Lights: made from entity keys, placed in the world's cells, changed at run
// time, and how strongly they reach a point.
#include <cmath>
#include <utility>
#include <vector>

#include "engine/GKeyValue.h"
#include "engine/scene/GLight.h"
#include "engine/world/GLightLink.h"
#include "engine/world/tests/WorldTestSupport.h"

namespace {

using Pairs = std::vector<std::pair<const char*, const char*>>;

void Fill(KeyValueList& list, const Pairs& pairs) {
    for (const auto& [k, v] : pairs)
        list.Append(k, v);
}

// The light is returned as a temporary, so it is built directly in the caller's variable and never
// moves. That matters because cells keep its address, which the tests compare with &light. The key
// list is gone by then, so the light is used without it. With no scene there are no cells to place
// it in.
GLight FromKeys(const Pairs& pairs, GWorldScene* scene = nullptr) {
    KeyValueList list;
    Fill(list, pairs);
    return GLight(scene, list);
}

// Keeps the order of the light's own list, so a comparison checks the order of placement as well
// as the cells.
std::vector<std::string> CellNames(const GLight& light) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < light.cells.Count(); ++i)
        names.push_back(light.cells.At(i)->name);
    return names;
}

bool CellHasLight(const GCell* cell, const GWorldLight* light) {
    return cell->lights.IndexOf(light) >= 0;
}

} // namespace

// Only the first colour component is compared. flags is compared whole: bit 0 is set while the
// light is on, and 0x8000 joins it when a style other than 0 is given.
struct KeyCase {
    const char* what;
    Pairs pairs;
    uint32_t type;
    float colour0;
    float start, end;
    uint32_t flags;
};

TEST(GLightKeys, EntityKeysGiveTheLight) {
    // For some keys being present counts, not the value: a hotspot of 0 still makes a spot.
    // enabled goes by its number, so "yes" gives 0 and off, while 2 is on. The ambient row also
    // shows that the class name is matched without regard to case and that the given endrange of 5
    // is replaced.
    const KeyCase cases[] = {
        {"origin only", {{"classname", "light"}, {"origin", "1 2 3"}}, GLight::kPoint, 1.0f, 0, 1.0f, 1},
        {"ranges swapped", {{"startrange", "200"}, {"endrange", "50"}}, GLight::kPoint, 1.0f, 50, 200, 1},
        {"end below 1", {{"endrange", "0.25"}}, GLight::kPoint, 1.0f, 0, 1.0f, 1},
        {"unreadable range keeps the default", {{"endrange", "far"}}, GLight::kPoint, 1.0f, 0, 1.0f, 1},
        {"hotspot alone makes a spot", {{"hotspot", "0"}, {"endrange", "90"}}, GLight::kSpot, 1.0f, 0, 90, 1},
        {"colour partly given", {{"color", "0.5"}}, GLight::kPoint, 0.5f, 0, 1.0f, 1},
        {"switched off", {{"enabled", "0"}}, GLight::kPoint, 1.0f, 0, 1.0f, 0},
        {"enabled without digits is off", {{"enabled", "yes"}}, GLight::kPoint, 1.0f, 0, 1.0f, 0},
        {"enabled 2 stays on", {{"enabled", "2"}}, GLight::kPoint, 1.0f, 0, 1.0f, 1},
        {"style makes it switchable", {{"style", "3"}}, GLight::kPoint, 1.0f, 0, 1.0f, 0x8001},
        {"style 0 is fixed", {{"style", "0"}}, GLight::kPoint, 1.0f, 0, 1.0f, 1},
        {"ambient", {{"classname", "LIGHT_AMBIENT"}, {"endrange", "5"}}, GLight::kAmbient, 1.0f, 0, 100000, 1},
    };
    for (const KeyCase& c : cases) {
        const GLight light = FromKeys(c.pairs);
        EXPECT_EQ(light.type, c.type) << c.what;
        EXPECT_FLOAT_EQ(light.colour[0], c.colour0) << c.what;
        EXPECT_FLOAT_EQ(light.startRange, c.start) << c.what;
        EXPECT_FLOAT_EQ(light.endRange, c.end) << c.what;
        // The square has to follow the corrected range: an endrange of 0.25 is raised to 1, so 1
        // is expected here and not 0.0625.
        EXPECT_FLOAT_EQ(light.endRangeSquared, c.end * c.end) << c.what;
        EXPECT_EQ(light.flags, c.flags) << c.what;
    }
}

TEST(GLightKeys, OriginOnlyIsAWhitePointLightOfRangeOneAndItsBox) {
    const GLight light = FromKeys({{"origin", "10 20 30"}});
    EXPECT_EQ(light.colour[1], 1.0f);
    EXPECT_EQ(light.colour[2], 1.0f);
    // The box is the origin less and plus the end range of 1: 10 - 1 = 9 on x and 30 + 1 = 31 on
    // z.
    EXPECT_EQ(light.boxMin.x, 9.0f);
    EXPECT_EQ(light.boxMax.z, 31.0f);
    // 255 shifted right by 2 is 63, the most a colour byte can hold.
    EXPECT_EQ(light.colourBytes[0], 63);
}

TEST(GLightKeys, ColourAboveOneWrapsInItsColourByte) {
    // trunc(1.5 × 255) = 382, low 8 bits 126, shifted right by 2.
    const GLight light = FromKeys({{"color", "1.5 0 0.5"}});
    EXPECT_EQ(light.colourBytes[0], 31);
    EXPECT_EQ(light.colourBytes[1], 0);
    // trunc(0.5 × 255) = 127, and 127 shifted right by 2 is 31, the same byte that 1.5 wraps to.
    EXPECT_EQ(light.colourBytes[2], 31);
}

TEST(GLightKeys, SpotAnglesTurnTheAim) {
    const struct {
        const char *hangle, *vangle;
        GVector aim;
    } cases[] = {{"0", "0", {0, 0, 1}}, {"90", "0", {1, 0, 0}}, {"0", "90", {0, -1, 0}}, {"180", "0", {0, 0, -1}}};
    for (const auto& c : cases) {
        const GLight light = FromKeys({{"falloff", "60"}, {"hangle", c.hangle}, {"vangle", c.vangle}});
        EXPECT_NEAR(light.aim.x, c.aim.x, 1e-5f) << c.hangle << " " << c.vangle;
        EXPECT_NEAR(light.aim.y, c.aim.y, 1e-5f) << c.hangle << " " << c.vangle;
        EXPECT_NEAR(light.aim.z, c.aim.z, 1e-5f) << c.hangle << " " << c.vangle;
        // The key is in degrees and the field in radians: 60 becomes about 1.0472.
        EXPECT_NEAR(light.falloff, 60 * 0.017453292f, 1e-6f);
    }
}

struct IntensityCase {
    const char* what;
    GVector point;
    int reaches;
    float factor;
};

TEST(GLightIntensity, PointLightFallsOffBetweenItsRanges) {
    // The expected factors fit 1 - t², where t is how far the point lies between the two ranges.
    // At 60, t = (60 - 10) / 100 = 0.5 and the factor is 0.75. At 109.6, t = 0.996 leaves about
    // 0.008, which is under 0.01 and counts as not reached. The point (100, 100, 0) is inside the
    // box of 110 but about 141 away.
    const GLight light = FromKeys({{"startrange", "10"}, {"endrange", "110"}});
    const IntensityCase cases[] = {
        {"at the origin", {0, 0, 0}, 1, 1.0f},  {"at the start range", {10, 0, 0}, 1, 1.0f},
        {"half way", {60, 0, 0}, 1, 0.75f},     {"near the end, below 0.01", {109.6f, 0, 0}, 0, 0},
        {"past the end", {0, 111, 0}, 0, 0},    {"inside the box but beyond the range", {100, 100, 0}, 0, 0},
        {"outside the box", {200, 0, 0}, 0, 0},
    };
    for (const IntensityCase& c : cases) {
        float f = -1;
        EXPECT_EQ(light.IntensityAt(c.point, f), c.reaches) << c.what;
        // The factor is compared only where the light reaches; for the other points the tests ask
        // nothing of f.
        if (c.reaches) {
            EXPECT_NEAR(f, c.factor, 1e-5f) << c.what;
        }
    }
}

TEST(GLightIntensity, AmbientLightIsFullEverywhereWhileOn) {
    // The style is needed for the second half: without it the light is not switchable and
    // SetEnabled(0) would leave it on.
    GLight light = FromKeys({{"classname", "light_ambient"}, {"style", "1"}});
    float f = 0;
    EXPECT_EQ(light.IntensityAt({1e7f, -1e7f, 3e6f}, f), 1);
    EXPECT_EQ(f, 1.0f);
    light.SetEnabled(0);
    EXPECT_EQ(light.IntensityAt({0, 0, 0}, f), 0);
}

TEST(GLightIntensity, SpotLightsOnlyInsideItsCone) {
    // Aim +z; hotspot 40 and falloff 80 degrees, full angles.
    const GLight spot = FromKeys({{"hotspot", "40"}, {"falloff", "80"}, {"endrange", "1000"}, {"startrange", "1000"}});
    // The cone's angles are full ones, so a point's angle off the axis is doubled first. 0.3
    // radians is about 17 degrees, doubled 34, inside the hotspot of 40. At 30 degrees the doubled
    // 60 is half way from 40 to 80, which gives 1 - 0.5² = 0.75. The point (0, 100, 100) is 45
    // degrees off, and 90 is past the falloff.
    const IntensityCase cases[] = {
        {"on the axis", {0, 0, 100}, 1, 1.0f},
        {"inside the hotspot", {0, std::tan(0.3f) * 100, 100}, 1, 1.0f},
        // 30 degrees off the axis: a = 60 degrees, half way between hotspot and falloff.
        {"between hotspot and falloff", {0, std::tan(0.5235988f) * 100, 100}, 1, 0.75f},
        {"outside the falloff", {0, 100, 100}, 0, 0},
        {"behind", {0, 0, -100}, 0, 0},
    };
    for (const IntensityCase& c : cases) {
        float f = -1;
        EXPECT_EQ(spot.IntensityAt(c.point, f), c.reaches) << c.what;
        if (c.reaches) {
            EXPECT_NEAR(f, c.factor, 1e-3f) << c.what;
        }
    }
    // A hotspot of 0 and no falloff: only its exact axis.
    const GLight needle = FromKeys({{"hotspot", "0"}, {"endrange", "1000"}, {"startrange", "1000"}});
    float f = 0;
    EXPECT_EQ(needle.IntensityAt({0, 0, 500}, f), 1);
    // One unit aside at a distance of 500 is about 0.1 degrees, already outside.
    EXPECT_EQ(needle.IntensityAt({0, 1, 500}, f), 0);
}

// Loads the two rooms and keeps pointers to their cells, which hold good while this scene stays
// loaded. The scene is a member of the fixture, so it outlives lights that are local to a test; a
// light takes itself out of its cells when destroyed and needs them to be there still.
class GLightPlacement : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        ASSERT_TRUE(Load(Compile(kTwoRooms), scene)) << scene.Problem();
        west = scene.World()->Cell(0);
        east = scene.World()->Cell(1);
    }
    SceneFileContents scene;
    GCell* west = nullptr;
    GCell* east = nullptr;
};

TEST_F(GLightPlacement, CellsByNameInTheOrderGiven) {
    // Spaces, tabs and commas all separate names, case does not count, and a name without a cell
    // is passed over. The order written decides the order of the list, so east comes before west
    // here.
    const GLight light = FromKeys({{"cells", " EAST,west\tnowhere ,east"}}, &scene);
    EXPECT_EQ(CellNames(light), (std::vector<std::string>{"east", "west"}));
    EXPECT_TRUE(CellHasLight(west, &light));
    EXPECT_EQ(east->lights.Count(), 1) << "a name given twice places once";
}

TEST_F(GLightPlacement, CellsNamingNoCellLeaveTheLightInNone) {
    // The range would reach both rooms, so an empty list shows that names which match nothing do
    // not fall back to the box. A key holding only separators does, as the next test shows.
    const GLight light = FromKeys({{"origin", "128 64 128"}, {"endrange", "1000"}, {"cells", "attic, cellar"}}, &scene);
    EXPECT_EQ(light.cells.Count(), 0);
    EXPECT_EQ(west->lights.Count(), 0);
}

TEST_F(GLightPlacement, WithoutNamesTheBoxChoosesTheCells) {
    // Around x = 128 a range of 50 gives a box from 78 to 178, inside the west room. A range of
    // 300 stretches it to 428, into the east one.
    const struct {
        const char* cells;
        const char* range;
        std::vector<std::string> expected;
    } cases[] = {
        {nullptr, "50", {"west"}},
        {" , ", "50", {"west"}},
        {nullptr, "300", {"west", "east"}},
    };
    for (const auto& c : cases) {
        KeyValueList keys;
        Fill(keys, {{"origin", "128 64 128"}, {"endrange", c.range}});
        if (c.cells) keys.Append("cells", c.cells);
        // Made anew in each pass and destroyed at its end, so the cells are empty again for the
        // next case.
        const GLight light(&scene, keys);
        EXPECT_EQ(CellNames(light), c.expected) << c.range;
    }
}

TEST_F(GLightPlacement, DeletingTheLightTakesItOutOfItsCells) {
    KeyValueList keys;
    Fill(keys, {{"origin", "128 64 128"}, {"endrange", "300"}});
    auto* light = new GLight(&scene, keys);
    ASSERT_EQ(east->lights.Count(), 1);
    delete light;
    EXPECT_EQ(west->lights.Count(), 0);
    EXPECT_EQ(east->lights.Count(), 0);
}

// Starts with a switchable dynamic light of range 50 in the west room, carrying one link to a west
// face. A test changes the light and then looks at the link's face and the cells to see whether
// the change was passed on.
class GLightChanges : public GLightPlacement {
protected:
    void SetUp() override {
        GLightPlacement::SetUp();
        MakeGame();
        GLightParameters p;
        p.flags = GLight::kOn | GLight::kDynamic | GLight::kSwitchable;
        p.origin = {128, 64, 128};
        // The same point as the origin, so a test can pass this aim to Set and have it count as
        // unchanged.
        p.aim = p.origin;
        p.colour[0] = p.colour[1] = p.colour[2] = 1;
        p.endRange = 50;
        light = std::make_unique<GLight>(&scene);
        light->Assign(p);
        // A link whose face shows whether the light marked it.
        link = new GLightLink(scene.World(), &scene.World()->faces[west->faces[0]], light.get(), 0, 1, 1);
        light->AddLink(link);
        // Marks left by the setup are cleared, so a mark seen later comes from the test's own
        // calls.
        Clean();
    }
    void TearDown() override {
        // The light goes first, while the cells it has to leave still exist.
        light.reset();
        GLightPlacement::TearDown();
    }
    void Clean() {
        west->dirty = east->dirty = 0;
        link->face->flags &= ~kFaceLightmapDirty;
    }
    // Needs both marks, on the link's face and on the west cell; the east cell is not looked at.
    bool Marked() const { return (link->face->flags & kFaceLightmapDirty) && west->dirty; }

    std::unique_ptr<GLight> light;
    GLightLink* link = nullptr;
    const float white[3] = {1, 1, 1};
};

TEST_F(GLightChanges, DynamicLightReachesThroughThePortalsItsBoxTouches) {
    EXPECT_EQ(CellNames(*light), (std::vector<std::string>{"west"}));
    // With a range of 200 the box ends at x = 328 and passes the doorway. The next call puts it at
    // 380 to 420, wholly in the east room, so the west cell has to lose the light.
    light->Set({128, 64, 128}, white, 200, nullptr);
    EXPECT_EQ(CellNames(*light), (std::vector<std::string>{"west", "east"}));
    EXPECT_TRUE(CellHasLight(east, light.get()));
    EXPECT_EQ(east->dynamicLights.Count(), 1);
    light->Set({400, 64, 128}, white, 20, nullptr);
    EXPECT_EQ(CellNames(*light), (std::vector<std::string>{"east"}));
    EXPECT_FALSE(CellHasLight(west, light.get()));
    light->Set({-500, 64, 128}, white, 20, nullptr);
    EXPECT_EQ(light->cells.Count(), 0) << "outside every cell";
}

TEST_F(GLightChanges, SetWithChangesBelowAThousandthDoesNothing) {
    const GVector aim{128, 64, 128};
    const float nearly[3] = {1.0005f, 1, 1};
    // Origin, colour and range each differ by less than 0.001, and the aim is the one from the
    // setup.
    light->Set({128.0009f, 64, 128}, nearly, 50.0009f, &aim);
    EXPECT_FALSE(Marked());
    EXPECT_EQ(light->origin.x, 128.0f);
    // The same values with a null aim are stored to the last digit, and the aim becomes the new
    // origin.
    light->Set({128.0009f, 64, 128}, nearly, 50.0009f, nullptr);
    EXPECT_TRUE(Marked()) << "a null aim always applies";
    EXPECT_EQ(light->origin.x, 128.0009f);
    EXPECT_EQ(light->aim.x, 128.0009f);
    Clean();
    light->Set({128, 64, 128}, white, 60, &aim);
    EXPECT_TRUE(Marked());
    // 128 + 60 = 188, so box and inverse square are both worked out again from the new range.
    EXPECT_FLOAT_EQ(light->boxMax.x, 188);
    EXPECT_FLOAT_EQ(light->inverseEndRangeSquared, 1.0f / 3600);
}

TEST_F(GLightChanges, SoftwareRendererStoresButNeitherPlacesNorMarks) {
    game->rendererKind = 3;
    light->Set({128, 64, 128}, white, 200, nullptr);
    light->AimAt({128, 0, 128});
    EXPECT_EQ(light->endRange, 200.0f);
    EXPECT_NEAR(light->aim.y, -1.0f, 1e-6f);
    // A range of 200 would have added the east room, so the unchanged list shows that the light
    // was not placed again.
    EXPECT_EQ(CellNames(*light), (std::vector<std::string>{"west"}));
    EXPECT_FALSE(Marked());
}

TEST_F(GLightChanges, SetOriginMovesTheLightAndItsCellsAndKeepsTheRest) {
    light->SetOrigin({128.0005f, 64, 128});
    EXPECT_FALSE(Marked()) << "a move under a thousandth";
    EXPECT_EQ(light->origin.x, 128.0f);
    light->SetOrigin({400, 64, 128});
    EXPECT_EQ(light->origin.x, 400.0f);
    EXPECT_EQ(light->endRange, 50.0f);
    EXPECT_EQ(light->colour[0], 1.0f);
    // 400 - 50 = 350: the box moves with the origin and keeps its range.
    EXPECT_FLOAT_EQ(light->boxMin.x, 350);
    EXPECT_EQ(CellNames(*light), (std::vector<std::string>{"east"}));
    EXPECT_TRUE(Marked()) << "the cell it left is lit again";
}

TEST_F(GLightChanges, AimAtNormalisesAndIgnoresTheSameDirection) {
    light->AimAt({128, 64, 228});
    EXPECT_EQ(light->aim.z, 1.0f);
    EXPECT_TRUE(Marked());
    Clean();
    // Farther away but still straight along +z, so the normalised aim is the same and nothing is
    // marked.
    light->AimAt({128, 64, 5000});
    EXPECT_FALSE(Marked());
}

TEST_F(GLightChanges, OnlyASwitchableLightSwitchesAndOnlyOnAChange) {
    light->SetEnabled(1);
    EXPECT_FALSE(Marked()) << "already on";
    // The software renderer stops Set and AimAt from marking faces, but not SetEnabled.
    game->rendererKind = 3;
    light->SetEnabled(0);
    EXPECT_FALSE(light->IsOn());
    EXPECT_TRUE(Marked()) << "whatever the renderer";
    GLight fixed = FromKeys({});
    fixed.SetEnabled(0);
    EXPECT_TRUE(fixed.IsOn());
}

TEST_F(GLightChanges, DropLinksDetachesThemFromTheirFaces) {
    link->Attach();
    // Kept apart from the link, so the checks after DropLinks do not go through it.
    GSolidFace* face = link->face;
    ASSERT_EQ(face->staticLinks.Count(), 1);
    uint32_t second = 0;
    EXPECT_EQ(light->MemoryUsage(second), sizeof(GLight) + link->MemoryUsage() + 4 * 2);
    light->DropLinks();
    EXPECT_EQ(face->staticLinks.Count(), 0);
    EXPECT_EQ(light->links.Count(), 0);
}
