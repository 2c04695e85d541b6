// A gun as a client shows it: remote shots from the counter one a frame, the
// local player's own shots with a predicted round, dry clicks, paintball guns,
// a gun without a muzzle, the shell clock and detail, and the flash window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EffectTestSupport.h"
#include "ShotTestSupport.h"
#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/sound/GSound.h"
#include "game/app/GameTableAssets.h"
#include "game/characters/GunAmmoModels.h"
#include "game/characters/GunItem.h"
#include "game/data/SoundDataTable.h"

namespace {

// Drives one held gun through client updates and counts the sounds, spawned effects and flash
// sprites that come out. A shot begins either as a step of the gun's shot counter, noticed in
// ClientUpdate, or as a direct PlayGunshot call for the local player. Sounds are gathered by the
// world's services, effects by the recorder installed as the effects view. SetUp fills the sound
// rows' handles before it holds a gun, and the tests move the app's gameTime by hand, so flash and
// shell timing are exact.
class GunPresentationTest : public shottest::ShotWorld {
protected:
    void SetUp() override {
        ShotWorld::SetUp();
        // The sound rows find their engine sounds, so that the guns' sound variables play them.
        assets = std::make_unique<GameTableAssets>(*engine);
        SoundDataTable* sounds = GetSoundTable();
        ASSERT_NE(sounds, nullptr);
        // Rows that already have a handle keep it; the rest look up their sound by resource name.
        for (int32_t i = 0; i < sounds->Count(); ++i)
            if (SoundData* row = sounds->GetEntry(i); row && !row->handle)
                row->handle = assets->FindSound(row->resource.Text(), false);
        SetEffectsView(&effects);
        shooter = Person("BG1", 20, 3, 12, "shooter");
        ASSERT_NE(shooter, nullptr);
        gun = Hold("mp5");
        ASSERT_NE(gun, nullptr);
        app.gameTime = 10.0f;
    }
    void TearDown() override {
        // The view is a global pointer to a member of this fixture, so it is cleared before the
        // fixture goes away.
        SetEffectsView(nullptr);
        ShotWorld::TearDown();
    }
    // Makes the named item current, links it and loads it before ClientInit, which also brings
    // lastSeenShot level with the shot counter. Returns null if the shooter does not carry such a
    // gun.
    GunItem* Hold(const char* name) {
        GunItem* item = AsGunItem(shooter->Inventory().FindItem(name));
        if (!item) return nullptr;
        shooter->Inventory().SetCurrentItem(shooter->Inventory().FindItemIndex(name));
        item->Link();
        item->SetMagazines(2, 0);
        item->ClientInit();
        return item;
    }
    // One client frame.
    void Frame(float dt = 0.04f) {
        // Time moves before the update, so the gun sees the new time within the same frame.
        app.gameTime += dt;
        gun->ClientUpdate(dt);
    }
    // The rows of the sound table whose sound files were played, by row name (rows that share
    // a file, as the dry clicks do, answer with the last of them).
    std::vector<std::string> PlayedRows() const {
        std::vector<std::string> rows;
        SoundDataTable* table = GetSoundTable();
        for (const testworld::WorldServices::Sound& s : Sounds()) {
            const GSound* sound = gEngineGlobals->game->GetSound(s.sound);
            const bool file = sound && sound->SoundRes();
            std::string row = sound ? sound->name : "?";
            // The loop does not stop at a match, so the last matching row wins; with no match the
            // engine sound's own name stays, or "?" if there is no sound.
            for (int32_t i = 0; file && table && i < table->Count(); ++i)
                if (const SoundData* d = table->GetEntry(i);
                    d && d->handle && d->name.Text() &&
                    gEngineGlobals->game->GetSoundRes(d->handle) == sound->SoundRes())
                    row = d->name.Text();
            rows.push_back(row);
        }
        return rows;
    }
    int SoundsNamed(const std::string& name) const {
        int n = 0;
        for (const std::string& row : PlayedRows())
            if (row.find(name) != std::string::npos) ++n;
        return n;
    }
    size_t Spawned(const std::string& prefix) const {
        size_t n = 0;
        for (const auto& s : effects.spawned)
            if (s.name.rfind(prefix, 0) == 0) ++n;
        return n;
    }
    int32_t FlashSprites() {
        GRenderable* out[8];
        return gun->GetRenderObjects(out, 8);
    }

    // A shot of another machine's character, as the counter brings it.
    void RemoteShot() {
        // The cast keeps the counter in eight bits, so 255 steps to 0. The frame that follows
        // takes no time, which leaves gameTime at the moment of the shot.
        gun->mShotCounter.value = static_cast<uint8_t>(gun->mShotCounter.value + 1);
        Frame(0.0f);
    }

    std::unique_ptr<GameTableAssets> assets;
    fxtest::RecordingEffects effects;
    Char* shooter = nullptr;
    GunItem* gun = nullptr;
};

TEST_F(GunPresentationTest, ARemoteBurstPlaysOneShotAFrame) {
    EXPECT_EQ(gun->lastSeenShot, gun->mShotCounter.value) << "a late joiner does not replay old shots";
    gun->mShotCounter.value = static_cast<uint8_t>(gun->mShotCounter.value + 3);
    for (int frame = 1; frame <= 4; ++frame) {
        Frame();
        // Three shots are owed, so the totals after the four frames are 1, 2, 3 and 3: the last
        // frame has nothing left to play.
        EXPECT_EQ(SoundsNamed("pistol_shot"), frame < 3 ? frame : 3) << "frame " << frame;
    }
    EXPECT_EQ(gun->lastSeenShot, gun->mShotCounter.value);
}

TEST_F(GunPresentationTest, TheCounterWrapsPastZero) {
    gun->mShotCounter.value = 1;
    // From 255 the next shot counts as 1. Since a frame plays one shot, treating 0 as a shot too
    // would leave lastSeenShot at 0 after this frame.
    gun->lastSeenShot = 255;
    Frame();
    EXPECT_EQ(gun->lastSeenShot, 1);
    EXPECT_EQ(SoundsNamed("pistol_shot"), 1);
}

TEST_F(GunPresentationTest, TheLocalPlayersShotsComeFromItsInputWithAPredictedRound) {
    shooter->SetLocalPlayerChar(true);
    gun->mShotCounter.value = static_cast<uint8_t>(gun->mShotCounter.value + 2);
    Frame();
    Frame();
    EXPECT_EQ(SoundsNamed("pistol_shot"), 0) << "never from the counter";
    const int32_t before = gun->GetCount();
    // The round is taken off at once on the client, without a frame or a counter step in between.
    gun->PlayGunshot(0);
    EXPECT_EQ(SoundsNamed("pistol_shot"), 1);
    EXPECT_EQ(gun->GetCount(), before - 1);
}

TEST_F(GunPresentationTest, ADryClickIsOnlyItsSound) {
    // The latch is set before the counter moves, because the update that notices the step decides
    // there between a shot and a click.
    gun->mDryLatch.value = 1;
    RemoteShot();
    EXPECT_EQ(Sounds().size(), 1u) << "the dry click";
    EXPECT_EQ(SoundsNamed("pistol_shot"), 0);
    EXPECT_EQ(gun->mFlashEnd.value, 0.0f) << "no flash";
    EXPECT_EQ(Spawned("shell_"), 0u);
    EXPECT_EQ(Spawned("gunsmoke_"), 0u);
}

TEST_F(GunPresentationTest, AShotFlashesForATenthOfASecondWithSmokeAndAShell) {
    RemoteShot();
    EXPECT_EQ(FlashSprites(), 3);
    EXPECT_EQ(Spawned("gunsmoke_mp5"), 1u);
    EXPECT_EQ(Spawned("shell_para9"), 1u);
    // The shot falls at 10.0 and the flash lasts until 10.1: at 10.05 the three sprites are still
    // handed out, at 10.11 none are and mFlashEnd is back to 0.
    Frame(0.05f);
    EXPECT_EQ(FlashSprites(), 3);
    Frame(0.06f);
    EXPECT_EQ(FlashSprites(), 0);
    EXPECT_EQ(gun->mFlashEnd.value, 0.0f) << "the window closes at the first frame after it";
}

TEST_F(GunPresentationTest, PaintballGunsSoundTheirKindAndShowNothing) {
    game.paintball = true;
    struct Case {
        const char* gun;
        const char* sound; // a prefix of the sound's name
    };
    const Case cases[] = {{"mp5", "Gunshot_pb_rifle"}, {"MP5S", "Gunshot_pb_pistol"}, {"1911", "Gunshot_pb_pistol"}};
    for (const Case& c : cases) {
        services.sounds.clear();
        effects.spawned.clear();
        // The old gun is unlinked before the member is replaced, since RemoteShot and FlashSprites
        // work on whatever gun points to.
        gun->Unlink();
        gun = Hold(c.gun);
        ASSERT_NE(gun, nullptr) << c.gun;
        RemoteShot();
        const int pb = SoundsNamed(c.sound);
        EXPECT_EQ(pb, 1) << c.gun;
        EXPECT_EQ(Spawned("shell_"), 0u) << c.gun;
        EXPECT_EQ(Spawned("gunsmoke_"), 0u) << c.gun;
        EXPECT_EQ(FlashSprites(), 0) << c.gun << ": no sprite is handed out unplaced";
    }
}

TEST_F(GunPresentationTest, AGunWithoutAMuzzleThrowsItsShellFromTheOwner) {
    // With no muzzle grip there is no place for a flash, and the shell starts 6 units above the
    // owner's view offset: 60 + 6 over its position.
    gun->mMuzzleGrip.value = -1;
    shooter->mViewOffset.value = {0, 60, 0};
    RemoteShot();
    EXPECT_EQ(SoundsNamed("pistol_shot"), 1) << "it still sounds";
    EXPECT_EQ(FlashSprites(), 0);
    const auto shells = effects.Named("shell_para9");
    ASSERT_EQ(shells.size(), 1u);
    const GVector at = shooter->GetPos();
    EXPECT_FLOAT_EQ(shells[0].position.x, at.x);
    EXPECT_FLOAT_EQ(shells[0].position.y, at.y + 60.0f + 6.0f);
    EXPECT_GE(shells[0].direction.Length(), 40.0f) << "the shell's start velocity";
}

TEST_F(GunPresentationTest, ShellsComeAtMostEveryFifthOfASecondAndOnlyAtHighDetail) {
    struct Case {
        int32_t detail;
        float gap;
        size_t shells;
    };
    const Case cases[] = {{2, 0.1f, 1}, {2, 0.25f, 2}, {1, 0.25f, 0}};
    for (const Case& c : cases) {
        game.detail = c.detail;
        effects.spawned.clear();
        // Ten seconds take the shell clock well past the previous case, so its last shell cannot
        // hold back this one's first. In the first case the shots come at 20.0 and 20.1 and the
        // second throws no shell; in the next they come at 30.1 and 30.35 and both do.
        app.gameTime += 10.0f;
        RemoteShot();
        app.gameTime += c.gap;
        RemoteShot();
        EXPECT_EQ(Spawned("shell_"), c.shells) << c.detail << " " << c.gap;
    }
}

} // namespace
