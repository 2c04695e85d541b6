// The class bodies and the animations the classes' data files name, loaded through the engine.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "engine/anim/GAnimController.h"
#include "engine/anim/GSkelAnim.h"
#include "engine/anim/GSkeleton.h"
#include "engine/anim/GSkin.h"
#include "engine/anim/GSkinRes.h"
#include "engine/anim/tests/AnimTestSupport.h"
#include "tools/figgen/Figure.h"

namespace {

// The location codes a shot can report on a character.
const std::set<uint32_t> kLocations = {0x000040, 0x000080, 0x0000C0, 0x0000F8, 0xF80000, 0x004040, 0x008080,
                                       0x00C0C0, 0x00F8F8, 0x404000, 0x808000, 0xC0C000, 0xF8F800, 0x400040,
                                       0x800080, 0xC000C0, 0xF800F8, 0x004000, 0x008000, 0x00C000, 0x00F800};

// A file that cannot be opened gives empty text and no error here; the callers' checks then fail
// for want of rows or names.
std::string ReadText(const std::string& name) {
    std::ifstream in(std::string(VESK_SOURCE_DATA_DIR) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first word of every row of a section of a data file.
std::vector<std::string> RowNames(const std::string& text, const std::string& section) {
    // Reading goes through three stages: skip to the row whose first word is the section's name,
    // wait for the opening brace, then collect up to the first closing brace. The rows
    // "Animation", "{", "stand 1", "crouch 2", "}" give stand and crouch. A section that is not
    // found gives an empty list.
    std::istringstream in(text);
    std::vector<std::string> names;
    std::string line;
    bool inside = false, opened = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        // Blank and comment rows are dropped before any other test, so they may stand anywhere,
        // even between the heading and its brace.
        if (!(words >> first) || first.rfind("//", 0) == 0) continue;
        if (!inside) {
            inside = first == section;
            continue;
        }
        if (first == "{") {
            opened = true;
            continue;
        }
        if (first == "}") break;
        if (opened) names.push_back(first);
    }
    return names;
}

// Feeds the generator's own bytes to the engine under the names the game uses, so each test checks
// the writer and the loader together. The clips are registered once and shared by the bodies,
// while each body brings its own mesh and skeleton.
class ClassFigureTest : public AnimTest {
protected:
    void SetUp() override {
        AnimTest::SetUp();
        // The stub answers the texture lookups that loading a skin makes, so it has to be in place
        // before a test asks for its first mesh.
        SetSkinTextureLookup(StubTextureLookup);
        for (const figgen::FigureBody& body : figgen::FigureBodies())
            files->Put(body.meshName + ".gsm", figgen::WriteGsm(figgen::FigureMesh(body)));
        for (const figgen::NamedAnimation& a : figgen::ClassAnimations(figgen::FigureBodies()))
            files->Put(a.name + ".gsa", figgen::WriteGsa(a.animation));
    }
    void TearDown() override {
        // The lookup is set outside the fixture object, so it is cleared here to keep the stub
        // from reaching later tests.
        SetSkinTextureLookup(nullptr);
        AnimTest::TearDown();
    }

    // The body's skin, of its own skeleton, deformed to the pose the clip has reached after the time (ms).
    GSkin* Posed(const figgen::FigureBody& body, const char* clip, uint32_t ms) {
        // The name joins body and clip, as in "vsk_bodystand", so that a pair does not find the
        // skeleton or skin another pair has already posed.
        const std::string name = body.meshName + clip;
        const ResourceHandle mesh = game->FindOrCreateSkinRes(body.meshName.c_str(), true);
        // The skin and the controller get the same skeleton handle; otherwise the clip would move
        // bones that this skin does not follow.
        const ResourceHandle bones = game->FindOrCreateSkeleton(name.c_str(), mesh);
        GSkin* skin = game->GetSkin(game->FindOrCreateSkin(name.c_str(), 0, mesh, bones));
        // The controller is needed only while the clip runs and is freed on return; the returned
        // skin is obtained from the game, and the caller must not delete it.
        std::unique_ptr<GAnimController> controller(GAnimController::Create(bones));
        controller->Play(game->FindOrCreateSkelAnim(clip, false), 0, -1, 0, nullptr);
        GVector motion;
        // The clock starts at 1000 and moves in steps of 20. For 1500 ms that makes 75 updates,
        // the last at 2480, so the pose is the one reached 1480 ms after the first update.
        for (uint32_t t = 1000; t < 1000 + ms; t += 20)
            controller->Update(t, motion, 1.0f);
        skin->Lock();
        skin->Deform(true);
        return skin;
    }

    // Plays a clip once, gathering its events and its root motion.
    std::vector<std::string> Play(const std::string& name, ResourceHandle mesh, GVector& travelled) {
        GAnimController controller(game->GetSkeleton(game->FindOrCreateSkeleton("class", mesh)));
        controller.Play(game->FindOrCreateSkelAnim(name.c_str(), false), 0, -1, 0, nullptr);
        std::vector<std::string> events;
        GVector motion;
        travelled = {0, 0, 0};
        // A clip that ends stops the loop through Update's result, and what that last update
        // reports is not gathered. The limit of 10000 stops a looping clip after 450 gathered
        // steps.
        for (uint32_t t = 1000; controller.Update(t, motion, 1.0f) && t < 10000; t += 20) {
            travelled.AddInPlace(motion);
            // The events are read after each update and before the next, as the exact lists the
            // tests expect would otherwise miss or repeat some.
            for (uint32_t i = 0; i < controller.EventCount(); ++i)
                events.push_back(controller.EventText(i));
        }
        return events;
    }
};

TEST_F(ClassFigureTest, EveryBodyHasTheBonesGripsAndPartsTheGameLooksUp) {
    ASSERT_EQ(figgen::FigureBodies().size(), 12u);
    // Each body adds its width, its height and its three uniform colour values. Equal entries
    // collapse in a set, so the size of 12 at the end proves that no two bodies look alike.
    std::set<std::vector<float>> looks;
    for (const figgen::FigureBody& body : figgen::FigureBodies()) {
        SCOPED_TRACE(body.className);
        const ResourceHandle mesh = game->FindOrCreateSkinRes(body.meshName.c_str(), true);
        ASSERT_NE(mesh, 0u);
        const GSkinRes& data = *game->GetSkinRes(mesh);
        const GSkeleton& s = *data.skeleton;
        EXPECT_EQ(s.GetBoneCount(), figgen::kFigureBoneCount);
        for (const char* name :
             {"Biped Pelvis", "Biped R Thigh", "Biped R Calf", "Biped R Foot", "Biped R Toe0", "Biped L Thigh",
              "Biped L Calf", "Biped L Foot", "Biped L Toe0", "Biped Spine", "Biped Spine2", "Biped L Hand"})
            EXPECT_GE(s.FindBone(name), 0) << name;
        for (const char* grip : {"grip1", "grip2", "grip3"})
            EXPECT_NE(data.FindGrip(grip), nullptr) << grip;
        // A name that no mesh carries must give null, which shows that the three successful
        // lookups above mean something.
        EXPECT_EQ(data.FindGrip("grip4"), nullptr);
        bool holster = false;
        const GSkinMaterial* plate = nullptr;
        // The materials are searched by name because their number varies: FigureMesh gives six
        // with a name plate and five without.
        for (const auto& material : data.materials) {
            holster = holster || std::string(material->name) == "handgun";
            if (std::string(material->name) == "NAME") plate = material.get();
        }
        EXPECT_TRUE(holster);
        // Officers wear a name plate of its own texture, which the game copies and writes on.
        const bool officer = body.className == "VSK" || body.className == "TAC";
        // The comparison works both ways: an officer without a plate fails, and so does anyone
        // else who has one.
        ASSERT_EQ(plate != nullptr, officer);
        if (plate) {
            ASSERT_NE(plate->texture, nullptr);
            EXPECT_STREQ(plate->texture->name, "vsk_nameplate");
        }
        EXPECT_STREQ(data.materials[0]->texture->name, body.meshName.c_str());
        // Its own proportions and colours.
        GSkin* skin = game->GetSkin(game->FindOrCreateSkin(body.meshName.c_str(), 0, mesh, 0));
        skin->Lock();
        // The skin is measured unposed, where the soles come out at 38 - 2 - 17 - 17 - 2 = 0
        // whatever the body's proportions.
        EXPECT_NEAR(skin->boundsMin.y, 0.0f, 0.01f);
        looks.insert({skin->boundsMax.x - skin->boundsMin.x, skin->boundsMax.y, body.swatches[1][0] / 1.0f,
                      body.swatches[1][1] / 1.0f, body.swatches[1][2] / 1.0f});
    }
    EXPECT_EQ(looks.size(), 12u);
}

TEST_F(ClassFigureTest, ShotsReachAllTwentyOneLocationsOfEveryBody) {
    for (const figgen::FigureBody& body : figgen::FigureBodies()) {
        SCOPED_TRACE(body.className);
        const ResourceHandle mesh = game->FindOrCreateSkinRes(body.meshName.c_str(), true);
        GSkin* skin = game->GetSkin(game->FindOrCreateSkin(body.meshName.c_str(), 0, mesh, 0));
        skin->Lock();
        const GSkinRes& data = *game->GetSkinRes(mesh);
        // A short shot across each triangle near each of its corners reports that corner's location.
        std::set<uint32_t> reached;
        for (int32_t f = 0; f < static_cast<int32_t>(data.faces.size()); ++f) {
            GVector centre, normal;
            skin->GetPolygonTransform(f, &centre, &normal);
            for (int c = 0; c < 3; ++c) {
                // A face names corners and a corner names a position, so it takes two steps to
                // reach the deformed point.
                const GVector& corner = skin->positions[data.corners[data.faces[f].corners[c]].position];
                // Moving a fifth of the way to the centre keeps the point inside the triangle,
                // clear of its edges, yet still nearest to the corner whose code is expected.
                const GVector p = {corner.x * 0.8f + centre.x * 0.2f, corner.y * 0.8f + centre.y * 0.2f,
                                   corner.z * 0.8f + centre.z * 0.2f};
                // With a unit normal the shot is 0.1 long, starting just outside the face. That is
                // less than the name plate's thickness of 0.15, so the shot does not run on to the
                // far side of even the thinnest box.
                const GVector from = {p.x + normal.x * 0.05f, p.y + normal.y * 0.05f, p.z + normal.z * 0.05f};
                const GVector to = {p.x - normal.x * 0.05f, p.y - normal.y * 0.05f, p.z - normal.z * 0.05f};
                const GSkinHit hit = skin->RayTest(from, to, 1e9f);
                // A real hit lies within the tiny shot, so 1e8 parts it clearly from the limit of
                // 1e9 passed in.
                if (hit.distanceSquared < 1e8f) reached.insert(hit.colour);
            }
        }
        // Equal sets mean that each location can be hit and that no other colour is reported: five
        // on the trunk and head, and four on each arm and leg.
        EXPECT_EQ(reached, kLocations);
    }
}

TEST_F(ClassFigureTest, SkinTableNamesEveryBodyWithoutTheExtension) {
    const std::string skins = ReadText("skins.dat");
    // The spaces on both sides make the mesh name match as a whole word, not as part of a longer
    // name.
    for (const figgen::FigureBody& body : figgen::FigureBodies())
        EXPECT_NE(skins.find(" " + body.meshName + " "), std::string::npos) << body.meshName;
    EXPECT_EQ(skins.find(".gsm "), std::string::npos);
}

TEST_F(ClassFigureTest, EveryAnimationRowOfEveryClassLoads) {
    const ResourceHandle mesh = game->FindOrCreateSkinRes(figgen::FigureBodies()[0].meshName.c_str(), true);
    for (const figgen::FigureBody& body : figgen::FigureBodies()) {
        SCOPED_TRACE(body.className);
        const std::vector<std::string> rows = RowNames(ReadText(body.className + "_data.dat"), "Animation");
        // This stops the test before rows[0] is read from an empty list, which is what a missing
        // data file would give.
        ASSERT_GE(rows.size(), 20u);
        EXPECT_EQ(rows[0], "stand");
        std::set<std::string> names(rows.begin(), rows.end());
        for (const char* shared : {"stand", "crouch", "takeout", "putaway", "use", "reload"})
            EXPECT_EQ(names.count(shared), 1u) << shared;
        for (const char* suffix : {"_Move", "_hide_closet", "_unhide_closet"})
            EXPECT_EQ(names.count(body.className + suffix), 1u) << suffix;
        for (const std::string& row : rows) {
            const ResourceHandle clip = game->FindOrCreateSkelAnim(row.c_str(), false);
            // A zero handle means the clip did not load, so the test must stop here before the
            // clip is used on the next line.
            ASSERT_NE(clip, 0u) << row;
            EXPECT_GT(game->GetSkelAnim(clip)->GetKeyCount(), 1u) << row;
        }
    }
    GVector travelled;
    // Comparing the whole list also proves that the click comes once and that the clip reports
    // nothing else.
    EXPECT_EQ(Play("use", mesh, travelled), std::vector<std::string>{"sound=click"});
}

TEST_F(ClassFigureTest, WalksAndRunsReportBothFeetAndTravelTheirWay) {
    // The first body's mesh serves for the clips of all classes, since only events and root motion
    // are compared and no skin is posed.
    const ResourceHandle mesh = game->FindOrCreateSkinRes(figgen::FigureBodies()[0].meshName.c_str(), true);
    // The order counts: one pass of a clip must report exactly one full cycle, the left foot's
    // landing first.
    const std::vector<std::string> feet = {"LPLANT", "RLIFT", "RPLANT", "LLIFT"};
    struct Case {
        const char* suffix;
        float x, z; // sign of the travel
    };
    // The figure's left is +x in the skeleton but -x here, because the engine mirrors x when it
    // poses the bones.
    const Case cases[] = {{"_Move", 0, 1},         {"_Move_F_Slow", 0, 1},  {"_Move_F_Fast", 0, 1},
                          {"_Move_B_Slow", 0, -1}, {"_Move_B_Fast", 0, -1}, {"_Move_L_Slow", -1, 0},
                          {"_Move_L_Fast", -1, 0}, {"_Move_R_Slow", 1, 0},  {"_Move_R_Fast", 1, 0}};
    for (const figgen::FigureBody& body : figgen::FigureBodies())
        for (const Case& c : cases) {
            const std::string name = body.className + c.suffix;
            SCOPED_TRACE(name);
            GVector travelled;
            EXPECT_EQ(Play(name, mesh, travelled), feet);
            // This is the travel along the expected direction: for "_Move_L_Slow" it is
            // -travelled.x, which must exceed 20.
            EXPECT_GT(travelled.x * c.x + travelled.z * c.z, 20.0f);
            // With x and z swapped, the same sum gives the sideways drift: for a forward walk it
            // is travelled.x alone, which must stay near zero.
            EXPECT_NEAR(travelled.x * c.z + travelled.z * c.x, 0.0f, 0.01f);
        }
    // A run covers more ground than the walk the same way.
    GVector walk, run;
    Play("VSK_Move_F_Slow", mesh, walk);
    Play("VSK_Move_F_Fast", mesh, run);
    // Whole clips are compared, not speeds: if the walk covers 30, the run must cover more than
    // 45.
    EXPECT_GT(run.z, walk.z * 1.5f);
}

TEST_F(ClassFigureTest, StandingAndCrouchingKeepTheFeetOnTheFloor) {
    for (const figgen::FigureBody& body : figgen::FigureBodies()) {
        SCOPED_TRACE(body.className);
        // The standing height goes in first and the crouching one second, in the order of the
        // clips below.
        float height[2] = {};
        int i = 0;
        for (const char* clip : {"stand", "crouch"}) {
            const GSkin* skin = Posed(body, clip, 1500);
            EXPECT_NEAR(skin->boundsMin.y, 0.0f, 0.5f) << clip;
            height[i++] = skin->boundsMax.y;
        }
        // One figure serves for all bodies because their legs have the same length; only the parts
        // above the hips are scaled.
        EXPECT_NEAR(height[0] - height[1], 12.0f, 1.0f);
    }
}

// The rows of a section: each row's words.
std::vector<std::vector<std::string>> Rows(const std::string& text, const std::string& section) {
    // This walks a section as RowNames does but keeps each row whole. Words are split at white
    // space, so a cell such as "Play(fall)" must hold no spaces.
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    bool inside = false, opened = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string w; words >> w;)
            row.push_back(w);
        // Empty rows have to go first, as the tests after this read row[0].
        if (row.empty() || row[0].rfind("//", 0) == 0) continue;
        if (!inside) {
            inside = row[0] == section;
            continue;
        }
        if (row[0] == "{") {
            opened = true;
            continue;
        }
        if (row[0] == "}") break;
        if (opened) rows.push_back(row);
    }
    return rows;
}

TEST_F(ClassFigureTest, EveryClassFallsDiesAndReelsByRowsThatNameItsAnimations) {
    for (const figgen::FigureBody& body : figgen::FigureBodies()) {
        SCOPED_TRACE(body.className);
        const std::string text = ReadText(body.className + "_data.dat");
        const std::vector<std::string> anims = RowNames(text, "Animation");
        const std::set<std::string> names(anims.begin(), anims.end());
        std::set<std::string> seen;
        // The first three words of a row are used as the state, the event and the action.
        for (const auto& row : Rows(text, "StateTable")) {
            ASSERT_GE(row.size(), 3u);
            const std::string& event = row[1];
            // A downed body also stirs on "stop" and "stand"; in other states those events are
            // passed over.
            const bool stirs = row[0] == "downed" && (event == "stop" || event == "stand");
            if (event != "downed" && event != "killed" && event != "flashbanged" && event != "gassed" && !stirs)
                continue;
            // This action names no animation, so it is skipped before it can count as seen or fail
            // the search for a bracket.
            if (row[2] == "PlayHideDie") continue;
            seen.insert(row[0] + " " + event);
            const size_t open = row[2].find('(');
            ASSERT_NE(open, std::string::npos) << row[2] << ": a row that names no animation shows nothing";
            // Takes what stands between the brackets, with the last character assumed to be the
            // closing one. For "Play(fall)" the bracket is at 4 and the length is 10 - 4 - 2 = 4,
            // which gives "fall".
            const std::string anim = row[2].substr(open + 1, row[2].size() - open - 2);
            // A stir needs only the four sided clips, so its plain name may be absent from the
            // table.
            if (!stirs) EXPECT_EQ(names.count(anim), 1u) << anim;
            // A fall, and the stir of a downed body, pick their row by the side the body lies on.
            if (event == "downed" || event == "killed" || stirs)
                for (const char* side : {"_F", "_B", "_L", "_R"})
                    EXPECT_EQ(names.count(anim + side), 1u) << anim << side;
        }
        // Without this check a table lacking one of these rows would pass, since the loop above
        // tests only the rows it finds.
        for (const char* wanted :
             {"standing downed", "crouching downed", "standing killed", "crouching killed", "downed killed",
              "standing flashbanged", "crouching flashbanged", "standing gassed", "crouching gassed"})
            EXPECT_EQ(seen.count(wanted), 1u) << wanted;
    }
}

TEST_F(ClassFigureTest, FallsAndDeathsEndLyingOnTheFloor) {
    for (const figgen::FigureBody& body : figgen::FigureBodies()) {
        SCOPED_TRACE(body.className);
        for (const char* clip : {"fall", "fall_F", "fall_B", "fall_L", "fall_R", "die", "die_F", "die_B", "die_L",
                                 "die_R", "downed_F", "downed_B", "downed_L", "downed_R"}) {
            const GSkin* skin = Posed(body, clip, 2000);
            // The lowest point may sink up to one unit, looser than the half unit allowed for
            // standing and crouching.
            EXPECT_GT(skin->boundsMin.y, -1.0f) << clip << ": not through the floor";
            // The limit of 24 lies well below the 38 at which the pelvis of a standing body sits.
            EXPECT_LT(skin->boundsMax.y, 24.0f) << clip << ": lying, not kneeling";
            // The longer of the two floor extents is taken because a body may lie along z after a
            // fall forward or back and along x after one to the side.
            EXPECT_GT(std::max(skin->boundsMax.x - skin->boundsMin.x, skin->boundsMax.z - skin->boundsMin.z), 50.0f)
                << clip << ": stretched out";
        }
    }
}

} // namespace
