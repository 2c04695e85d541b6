// Faces on a client: the sheet a character's face takes its cells from,
// eyes that blink and show a line's expression, the mouth while it speaks,
// and what a downed, dead or unseen character's face does. The tests draw
// nothing: the face is given stand-in textures, so the cells it shows are
// what is checked.
#include <gtest/gtest.h>

#include <set>

#include "DialogTestSupport.h"
#include <cstring>

#include "MemoryFiles.h"
#include "engine/FileManager.h"
#include "engine/GMemStream.h"
#include "engine/display/PixelMasks.h"
#include "engine/render/GTexture.h"
#include "engine/sound/SoundStartup.h"
#include "game/app/GameQueries.h"
#include "game/characters/CharBody.h"
#include "game/data/SkinDataTable.h"
#include "platform/surface.h"
#include "tools/figgen/Figure.h"
#include "tools/figgen/FigureFiles.h"

using namespace dialogtest;

namespace {

// The lines really play (the clock stands still, so they play until stopped).
class PlayingVarServices : public RecordingVarServices {
public:
    // Both calls are needed: the recorder's fills the list that the tests count, and the one to
    // VarServices starts the sound, without which a speech queue would not report that it is
    // playing.
    void PlaySoundInstance(ResourceHandle sound, const GVector* position, float inner, float outer, int loop,
                           float volume, int noEnvironment) override {
        RecordingVarServices::PlaySoundInstance(sound, position, inner, outer, loop, volume, noEnvironment);
        VarServices::PlaySoundInstance(sound, position, inner, outer, loop, volume, noEnvironment);
    }
};

// Adds working sound to the dialog world, plus helpers that make a character with a drawable face
// and have it speak.
class CharFaceTest : public DialogWorld {
protected:
    void SetUp() override {
        DialogWorld::SetUp();
        StartSound(*engine);
        // Installed after the base set-up, so that these services are the ones in force when a
        // line is played.
        SetVarServices(&playing);
    }
    void TearDown() override {
        // The characters and both entity lists go first, while sound and engine still exist; sound
        // is then released before the base class takes the world down.
        people.clear();
        client.main.ReleaseAll();
        server.main.ReleaseAll();
        ReleaseSound(*engine);
        DialogWorld::TearDown();
    }
    // A suspect in its own skin (which has eye and mouth areas) whose face draws on stand-ins of 64 by 64 pixels.
    Char* Face(uint8_t id) {
        // Nothing is drawn, so the skin's texture counts as loaded.
        engine->GetTexture(engine->FindOrCreateTexture("bg1_body", false))->loaded = 1;
        Char* c = Person("BG1", id, {0, 40, 0}, "suspect");
        if (!c) return nullptr;
        c->mHealth.value = 100;
        c->Body().visibleRecently = 1;
        c->Body().Face().ClientInit();
        c->Body().Face().UseTextures(0xF00000u + id, 0xE00000u + id, 64, 64, 64, 64);
        return c;
    }
    // Says the line on the character's own voice until it is cleared.
    void Speak(Char& c, const char* dialogCase) {
        SpeechQueue& queue = *c.Body().GetSpeechQueue();
        queue.Enqueue(&LineOf("officer", "say", dialogCase), 0);
        // Enqueue alone does not start the line; the update does. A failed assertion below returns
        // from this helper only, not from the test that called it.
        queue.Update();
        ASSERT_TRUE(queue.IsPlaying()) << "the build makes the dialog recordings";
    }

    PlayingVarServices playing;
};

// Type 1 picks its sheet by race, and a race past the listed ones, such as 9, shares the sheet of
// race 5. Type 3 ignores the race and goes by the skin's name.
TEST_F(CharFaceTest, TheSheetIsLookedUpByTheOfficersRaceOrTheSkin) {
    struct Case {
        uint8_t type, race;
        const char* sheet;
    };
    const Case cases[] = {{1, 0, "vsk_whtblu_face_exp"}, {1, 1, "vsk_whtbrn_face_exp"}, {1, 2, "vsk_whtgrn_face_exp"},
                          {1, 3, "vsk_blk_face_exp"},    {1, 4, "vsk_asian_face_exp"},  {1, 5, "vsk_hisp_face_exp"},
                          {1, 9, "vsk_hisp_face_exp"},   {3, 5, "figure_face_exp"}};
    // Earlier people stay in the world during the loop, so each case takes a fresh id, from 20 to
    // 27.
    uint8_t id = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        Char* person = Person("BG1", id++, {0, 40, 0});
        ASSERT_NE(person, nullptr);
        person->mCharType.value = c.type;
        person->mRace.value = c.race;
        person->Body().Face().ClientInit();
        // The lookup by name shows that ClientInit asked for this sheet, even though the face
        // itself ends up without one.
        EXPECT_NE(engine->textures.FindByName(c.sheet), nullptr);
        // The figure's skin has no face part: the face stays still.
        EXPECT_EQ(person->Body().Face().Sheet(), 0u);
        EXPECT_EQ(person->Body().Face().FaceTexture(), 0u);
    }
}

TEST_F(CharFaceTest, WithoutASheetTheFaceIsStillAndItsLinesAreSaid) {
    Char* c = Person("BG1", 12, {0, 40, 0});
    ASSERT_NE(c, nullptr);
    // Marked as recently visible, so the missing sheet, and not the visibility rule, is what keeps
    // the face still.
    c->Body().visibleRecently = 1;
    Speak(*c, "second");
    Frames(50);
    EXPECT_EQ(c->Body().Face().EyeCell(), 0);
    EXPECT_EQ(c->Body().Face().MouthCell(), 0);
    EXPECT_EQ(playing.played.size(), 1u);
}

// Runs two faces side by side for 150 frames and compares their whole histories, since single
// frames will often agree by chance.
TEST_F(CharFaceTest, TwoFacesBlinkEachOnItsOwnDraws) {
    Char* a = Face(12);
    Char* b = Face(13);
    ASSERT_TRUE(a && b);
    std::vector<int32_t> eyesA, eyesB;
    for (int i = 0; i < 150; ++i) {
        Frames(1);
        eyesA.push_back(a->Body().Face().EyeCell());
        eyesB.push_back(b->Body().Face().EyeCell());
    }
    EXPECT_NE(eyesA, eyesB);
    const std::set<int32_t> seen(eyesA.begin(), eyesA.end());
    // Cell 0 is the resting eye and 3 the closed one. Cells 1 and 2 belong to expressions, so a
    // silent face must not show them.
    EXPECT_TRUE(seen.count(0) && seen.count(3)) << "rests and closes";
    for (int32_t cell : seen)
        EXPECT_TRUE(cell == 0 || cell >= 3) << cell;
}

TEST_F(CharFaceTest, AFaceNotDrawnLatelyIsStillButStillSpeaks) {
    Char* c = Face(12);
    // Undoes the flag that Face set. Speech must not depend on it, because a character out of view
    // is still heard.
    c->Body().visibleRecently = 0;
    Speak(*c, "second");
    Frames(100);
    EXPECT_EQ(c->Body().Face().EyeCell(), 0);
    EXPECT_EQ(c->Body().Face().MouthCell(), 0);
    EXPECT_EQ(playing.played.size(), 1u);
    EXPECT_TRUE(c->Body().GetSpeechQueue()->IsPlaying());
}

// Steps 100 frames of 0.01 seconds, one second in all, so the count of changes is also the rate
// per second. More than five shows that the mouth really moves, and ten is the ceiling.
TEST_F(CharFaceTest, WhileSpeakingTheMouthNeverRepeatsAndMovesAtMostTenTimesASecond) {
    Char* c = Face(12);
    Speak(*c, "second"); // "[S]"
    int changes = 0;
    int32_t last = c->Body().Face().MouthCell();
    for (int i = 0; i < 100; ++i) {
        Frames(1, 0.01f);
        const int32_t now = c->Body().Face().MouthCell();
        if (now != last) ++changes;
        // The mouth has four cells, 0 to 3, with 0 closed.
        EXPECT_LT(now, 4);
        last = now;
    }
    EXPECT_GT(changes, 5);
    EXPECT_LE(changes, 10);
    // The "[S]" tag selects expression 2, and the eyes show the cell of the same number while the
    // line lasts.
    EXPECT_EQ(c->Body().Face().Expression(), 2);
    EXPECT_EQ(c->Body().Face().EyeCell(), 2);
    // Silent again: the mouth closes.
    c->Body().GetSpeechQueue()->Clear(true);
    // Clearing the queue does not touch the face; it takes a frame's update to notice the silence
    // and close the mouth.
    Frames(1);
    EXPECT_EQ(c->Body().Face().MouthCell(), 0);
}

TEST_F(CharFaceTest, ALineTaggedAHoldsTheFirstExpressionWithoutBlinkingThenBlinksAgain) {
    Char* c = Face(12);
    Speak(*c, "first"); // "[A]"
    for (int i = 0; i < 150; ++i) {
        Frames(1);
        // An assertion rather than an expectation, so the test ends at the first frame that blinks
        // and prints its number instead of repeating the failure up to 150 times.
        ASSERT_EQ(c->Body().Face().EyeCell(), 1) << i;
    }
    c->Body().GetSpeechQueue()->Clear(true);
    std::set<int32_t> after;
    // The same 150 frames as the blink test, long enough for both the resting and the closed cell
    // to turn up once the expression is released.
    for (int i = 0; i < 150; ++i) {
        Frames(1);
        after.insert(c->Body().Face().EyeCell());
    }
    EXPECT_TRUE(after.count(0) && after.count(3));
}

TEST_F(CharFaceTest, ADownedCharacterWhoseHealthChangesLosesItsLinesHereAndAtTheDialogPlayer) {
    DialogPlayer* player = ClientDialogPlayer();
    ASSERT_NE(player, nullptr);
    Char* c = Face(12);
    Char* other = Face(13);
    c->mHealth.value = 10;
    // Lets the client take in health 10 before any line is queued, so that the later step from 10
    // to 9 is the only change seen while lines are waiting.
    Frames(1);
    const uint32_t line = static_cast<uint32_t>(IndexOf("officer", "say", "second"));
    // Speaker 12 gets two lines, one to play and one to wait, and speaker 13 gets one, to show
    // that only the hurt character's lines are dropped.
    player->Enqueue(line, 0, 12);
    player->Enqueue(line, 0, 12);
    player->Enqueue(line, 0, 13);
    Frames(1);
    ASSERT_TRUE(c->Body().GetSpeechQueue()->IsPlaying());
    // Unchanged health keeps the lines.
    Frames(5);
    EXPECT_TRUE(c->Body().GetSpeechQueue()->IsPlaying());
    c->mHealth.value = 9;
    Frames(1);
    EXPECT_FALSE(c->Body().GetSpeechQueue()->IsPlaying());
    EXPECT_TRUE(c->Body().GetSpeechQueue()->IsEmpty());
    // Of the three entries only speaker 13's is left: the playing line and the waiting one of
    // speaker 12 are both gone from the player.
    ASSERT_EQ(player->EntryCount(), 1);
    EXPECT_EQ(player->EntryAt(0).speaker, 13u);
    EXPECT_TRUE(other->Body().GetSpeechQueue()->IsPlaying());
}

TEST_F(CharFaceTest, DeadOrPlayerControlledDownedFacesCloseEyesAndMouth) {
    struct Case {
        const char* what;
        uint16_t health;
        uint8_t controlled;
        bool closed;
    };
    const Case cases[] = {{"dead", 0, 0, true},
                          {"downed player", 10, 1, true},
                          {"downed", 10, 0, false}};
    uint8_t id = 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Char* person = Face(id++);
        // Starts from an open mouth and half-way eyes, so a closed face can only be the work of
        // the update below.
        person->Body().Face().SetMouth(2);
        person->Body().Face().SetEyes(4);
        person->mHealth.value = c.health;
        person->mIsClientControlled.value = c.controlled;
        // With the face not lately visible, blinking and talking are out of play, and closing has
        // to happen regardless.
        person->Body().visibleRecently = 0;
        person->Body().Face().ClientUpdate(testworld::kFrame);
        // Closed means both at once: eye cell 3 and mouth cell 0. A downed character run by the
        // computer must not reach that pair.
        EXPECT_EQ(person->Body().Face().EyeCell() == 3 && person->Body().Face().MouthCell() == 0, c.closed);
    }
}

// With a display the textures are real: a figure whose first material is
// its face, and expression sheets for its skins.
class CharFaceTextureTest : public CharFaceTest {
protected:
    // Builds a display, a mesh and bitmaps in memory, then a skin table that refers to them, so
    // that faces are copied between real textures.
    void SetUp() override {
        CharFaceTest::SetUp();
        ASSERT_EQ(plat::DirectDrawCreate(nullptr, &engine->directDraw), plat::DD_OK);
        engine->directDraw->SetCooperativeLevel(nullptr, plat::DDSCL_NORMAL);
        // Describes 16-bit pixels with five bits of red, six of green and five of blue; the masks
        // must not overlap and together fill the 16 bits.
        plat::PixelFormat f;
        f.flags = plat::DDPF_RGB;
        f.bitCount = 16;
        f.redMask = 0xF800;
        f.greenMask = 0x07E0;
        f.blueMask = 0x001F;
        SetDisplayMasks(f);
        figgen::FigureBody body = figgen::DefaultFigureBody();
        body.meshName = "faceman";
        figgen::MeshDesc mesh = figgen::FigureMesh(body);
        // The face is found by its part name, so the first material has to be called "FACE" for
        // GetPartTexture to return the copy.
        mesh.materials[0].name = "FACE";
        const std::vector<uint8_t> gsm = figgen::WriteGsm(mesh);
        const std::vector<uint8_t> bmp = figgen::FigureTextureBmp(body);
        auto* made = new MemoryFiles;
        made->files["faceman.gsm"] = std::string(gsm.begin(), gsm.end());
        // One bitmap serves as the skin and as both sheets, since these tests check handles, sizes
        // and cells, not pixels.
        for (const char* name : {"faceman.bmp", "faceman_face_exp.bmp", "wide_face_exp.bmp"})
            made->files[name] = std::string(bmp.begin(), bmp.end());
        files->Add(made);
        // Eyes at (8, 8) and the mouth at (16, 40), 32 by 16 each, of a 64 by 64 face;
        // "wide" reaches far past both textures.
        const char skins[] = "Skins\n{\n"
                             " faceman faceman 0 0 0 8 8 32 16 16 40 32 16 64 64\n"
                             " wide faceman 0 0 0 -20 -20 400 400 50 50 400 900 64 64\n"
                             "}\n";
        GMemStream stream;
        // The length leaves out the terminating zero, so the parser sees the text alone. The cast
        // only satisfies the parameter type, as the stream is opened for reading.
        stream.OpenOnBuffer(const_cast<char*>(skins), static_cast<uint32_t>(std::strlen(skins)), false,
                            GStream::kRead);
        GetSkinTable()->Parse(stream, 0);
    }
    Char* Textured(const char* skin, uint8_t id) {
        Char* c = Person("BG1", id, {0, 40, 0}, skin);
        if (!c) return nullptr;
        c->Body().visibleRecently = 1;
        return c;
    }
};

TEST_F(CharFaceTextureTest, TwoCharactersOfOneSkinDrawOnCopiesOfTheirOwn) {
    Char* a = Textured("faceman", 12);
    Char* b = Textured("faceman", 13);
    ASSERT_TRUE(a && b);
    const CharFace& fa = a->Body().Face();
    const CharFace& fb = b->Body().Face();
    ASSERT_NE(fa.FaceTexture(), 0u);
    ASSERT_NE(fb.FaceTexture(), 0u);
    EXPECT_NE(fa.FaceTexture(), fb.FaceTexture());
    // The skin must point at the copy as well, or the body would go on drawing the shared texture
    // while the face changed its own.
    EXPECT_EQ(a->mSkins[0].GetPartTexture("FACE"), fa.FaceTexture());
    EXPECT_EQ(b->mSkins[0].GetPartTexture("FACE"), fb.FaceTexture());
    int32_t w = 0, h = 0;
    GetTextureSize(fa.FaceTexture(), &w, &h);
    EXPECT_EQ(w, 64);
    // A second set-up, as after a respawn, keeps the copy.
    const ResourceHandle copy = fa.FaceTexture();
    // Making a new copy here would change the handle and leave one more texture behind with each
    // respawn.
    a->Body().Face().ClientInit();
    EXPECT_EQ(a->Body().Face().FaceTexture(), copy);
}

TEST_F(CharFaceTextureTest, RectanglesReachingPastEitherTextureAreClipped) {
    Char* c = Textured("wide", 12);
    ASSERT_NE(c, nullptr);
    CharFace& face = c->Body().Face();
    ASSERT_NE(face.Sheet(), 0u);
    // Each cell is drawn once, counting down so that both parts finish on cell 0. The mouth
    // rectangle starts at 50 on a face 64 wide, so at most 14 columns of its 400 can land.
    for (int32_t cell = 5; cell >= 0; --cell)
        face.SetEyes(cell);
    for (int32_t cell = 3; cell >= 0; --cell)
        face.SetMouth(cell);
    EXPECT_EQ(face.EyeCell(), 0);
    EXPECT_EQ(face.MouthCell(), 0);
    // Cells outside the sheet's grid are no cells.
    face.SetEyes(6);
    face.SetMouth(-1);
    EXPECT_EQ(face.EyeCell(), 0);
    EXPECT_EQ(face.MouthCell(), 0);
}

} // namespace
