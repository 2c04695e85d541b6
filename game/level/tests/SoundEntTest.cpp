// The placed sound source: its commands and triggering on the server, its
// start flag, and its client channel following the source's position.
#include <gtest/gtest.h>

#include <deque>

#include "TestWorld.h"
#include "game/level/SoundEnt.h"

using namespace testworld;

namespace {

class SoundEntTest : public TestWorld {
protected:
    // The keys come by value, so putting TargetName in front leaves the caller's list as it was.
    // The cast gives null when the spawned entity is of another class.
    soundent* Source(Keys keys) {
        keys.insert(keys.begin(), {"TargetName", "speaker"});
        return dynamic_cast<soundent*>(SpawnServer("soundent", keys));
    }
    // The vector lends its array only for the length of the call. The word count goes along
    // because the array has no end mark.
    int Command(soundent& s, std::vector<const char*> words) {
        return s.HandleCommand(words.data(), static_cast<int>(words.size()), nullptr);
    }
    static uint16_t Index(const char* name) { return NetVarSound::LookupIndex(name); }
};

TEST_F(SoundEntTest, CommandsSetTheChannelTheNameAndTheState) {
    // A null index stands for an expected channel index of 0. The name is what the SoundName field
    // must hold after the command, which can differ from the sound in the channel.
    struct Case {
        const char* what;
        std::vector<const char*> words;
        uint8_t command;
        const char* index;
        std::deque<const char*> queued;
        const char* name;
        uint8_t state;
    };
    // In the queue of three, pistol_shot goes to the channel, rifle_shot and pistol_dry wait in
    // the queue, and the name field ends as pistol_dry, the last word given.
    const Case cases[] = {
        {"play without a name plays the key's", {"Play"}, kSoundPlay, "pistol_shot", {}, "pistol_shot", 1},
        {"on with a name", {"On", "rifle_shot", "ignored"}, kSoundPlay, "rifle_shot", {}, "rifle_shot", 1},
        {"stopplay forgets the queue", {"StopPlay", "pistol_dry"}, kSoundRestart, "pistol_dry", {}, "pistol_dry", 1},
        {"stop", {"stop"}, kSoundStop, nullptr, {}, "pistol_shot", 0},
        {"off", {"OFF"}, kSoundStop, nullptr, {}, "pistol_shot", 0},
        {"queue of three plays the first and queues the rest",
         {"Queue", "pistol_shot", "rifle_shot", "pistol_dry"},
         kSoundQueue,
         "pistol_shot",
         {"rifle_shot", "pistol_dry"},
         "pistol_dry",
         1},
        {"queue without names queues the current", {"queue"}, kSoundQueue, "pistol_shot", {}, "pistol_shot", 1},
    };
    // A new source for each row keeps the queue, name and state left by one command out of the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        soundent* s = Source({{"SoundName", "pistol_shot"}});
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(Command(*s, c.words), 1);
        EXPECT_EQ(s->mChannel.command, c.command);
        EXPECT_EQ(s->mChannel.index, c.index ? Index(c.index) : 0);
        std::deque<uint16_t> queued;
        for (const char* name : c.queued)
            queued.push_back(Index(name));
        EXPECT_EQ(s->mChannel.queue, queued);
        EXPECT_STREQ(s->mSoundName.value.Text(), c.name);
        EXPECT_EQ(s->mState.value, c.state);
    }
}

TEST_F(SoundEntTest, PlayWithoutAnyNamePlaysTheFirstSound) {
    soundent* s = Source({});
    Command(*s, {"Play"});
    EXPECT_EQ(s->mChannel.command, kSoundPlay);
    EXPECT_EQ(s->mChannel.index, 0);
}

TEST_F(SoundEntTest, TriggeringPlaysThenStopsAndDoesNotFollowTheSound) {
    soundent* s = Source({{"SoundName", "rifle_shot"}});
    s->Triggered();
    EXPECT_EQ(s->mChannel.command, kSoundPlay);
    EXPECT_EQ(s->mState.value, 1);
    s->Triggered();
    EXPECT_EQ(s->mChannel.command, kSoundStop);
    EXPECT_EQ(s->mState.value, 0);
    // A sound that ended by itself leaves the state: the next trigger stops, silently.
    s->Triggered();
    // Clearing the command by hand imitates a sound that ran out. The third trigger left the state
    // at 1, so the fourth has to give a stop and not a play.
    s->mChannel.command = kSoundNone;
    s->Triggered();
    EXPECT_EQ(s->mChannel.command, kSoundStop);
}

TEST_F(SoundEntTest, TheStartFlagPlaysOnceAtTheFirstUpdateAndKeepsTheOtherFlags) {
    // 3 is bits 1 and 2. The first update uses up bit 1, the start flag, and leaves 2.
    soundent* s = Source({{"SoundName", "rifle_shot"}, {"spawnflags", "3"}});
    EXPECT_EQ(s->mFlags.value, 3);
    s->Update(kFrame);
    EXPECT_EQ(s->mChannel.command, kSoundPlay);
    EXPECT_EQ(s->mChannel.index, Index("rifle_shot"));
    EXPECT_EQ(s->mFlags.value, 2);
    EXPECT_EQ(s->mState.value, 1);
    // With the command cleared, a second start would show up as a new play command in the next
    // update.
    s->mChannel.command = kSoundNone;
    s->Update(kFrame);
    EXPECT_EQ(s->mChannel.command, kSoundNone);
    // Only the low byte of the key is kept.
    EXPECT_EQ(Source({{"spawnflags", "258"}})->mFlags.value, 2);
}

TEST_F(SoundEntTest, TheClientChannelFollowsTheSource) {
    soundent* s = Source({{"Origin", "10 20 30"}, {"SoundName", "rifle_shot"}});
    // The client has its copy of the source after a frame, so the step must come before
    // ClientCopy.
    Step();
    auto* copy = dynamic_cast<soundent*>(ClientCopy(*s));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->mChannel.position.x, 10.0f);
    EXPECT_EQ(copy->mChannel.position.z, 30.0f);
    s->mPos.value = {50, 20, 30};
    // The value was assigned directly, so the change is announced by hand before the frame that
    // carries it to the client.
    s->mPos.NoticeChange();
    Step();
    EXPECT_EQ(copy->mChannel.position.x, 50.0f);
    EXPECT_EQ(copy->mLastPos.value.x, 50.0f);
}

} // namespace
