// The dialog player and the speech queues: finding an entry, the record a
// line travels as, the client's scheduling of entries onto voices, and how
// each voice says its line.
#include <gtest/gtest.h>

#include <set>

#include "DialogTestSupport.h"
#include "game/characters/CharBody.h"
#include "game/entity/WireBytes.h"

using namespace dialogtest;

namespace {

class DialogPlayerTest : public DialogWorld {
protected:
    void SetUp() override {
        DialogWorld::SetUp();
        // Comes after the base set-up, which creates the dialogClient that the new player is
        // stored in.
        player = ClientDialogPlayer();
        ASSERT_NE(player, nullptr);
    }
    SpeechQueue& QueueOf(Char& c) { return *c.Body().GetSpeechQueue(); }
    ResourceHandle SoundOf(const char* noun, const char* verb, const char* dialogCase) const {
        return LineOf(noun, verb, dialogCase).sound;
    }
    // Gives the sounds in the order they started, so a test can compare a whole sequence at once.
    std::vector<ResourceHandle> PlayedSounds() const {
        std::vector<ResourceHandle> out;
        for (const Played& p : sounds.played)
            out.push_back(p.data);
        return out;
    }
    float Now() const { return app.gameTime; }

    DialogPlayer* player = nullptr;
};

TEST_F(DialogPlayerTest, TwoLinesOfOneOfficerAreSaidOneAfterTheOther) {
    Char* officer = Person("VSK", 3, {0, 0, 0});
    ASSERT_NE(officer, nullptr);
    const float firstLength = LineOf("officer", "say", "first").GetDuration();
    ASSERT_GT(firstLength, 0.5f) << "the build makes the dialog recordings";
    // Enqueue returns the game time at which the entry will have been said. The first starts now;
    // the second, having the same speaker, starts at the first one's end, so its result is that
    // end plus its own length.
    const float firstEnd = player->Enqueue(static_cast<uint32_t>(IndexOf("officer", "say", "first")), 0, 3);
    const float secondEnd = player->Enqueue(static_cast<uint32_t>(IndexOf("officer", "say", "second")), 0, 3);
    EXPECT_FLOAT_EQ(firstEnd, Now() + firstLength);
    EXPECT_FLOAT_EQ(secondEnd, firstEnd + LineOf("officer", "say", "second").GetDuration());

    Frames(1);
    EXPECT_EQ(PlayedSounds(), (std::vector<ResourceHandle>{SoundOf("officer", "say", "first")}));
    // Both entries were enqueued, yet the officer's queue holds one: the second still waits in the
    // player's list until its start time.
    EXPECT_EQ(QueueOf(*officer).Count(), 1);
    // Nothing new while the first line's time runs.
    Frames(static_cast<int>(firstLength / testworld::kFrame) - 2);
    EXPECT_EQ(sounds.played.size(), 1u);
    // The frames run so far stop just short of the first line's end, and these four carry the
    // clock past it.
    Frames(4);
    EXPECT_EQ(PlayedSounds(),
              (std::vector<ResourceHandle>{SoundOf("officer", "say", "first"), SoundOf("officer", "say", "second")}));
    Frames(100);
    EXPECT_EQ(player->EntryCount(), 0);
    EXPECT_TRUE(QueueOf(*officer).IsEmpty());
}

TEST_F(DialogPlayerTest, AnInterruptGoesFirstAndTheDisplacedLineIsSaidAgainFromItsStart) {
    Char* officer = Person("VSK", 3, {0, 0, 0});
    SpeechQueue& queue = QueueOf(*officer);
    const DialogLine& a = LineOf("officer", "say", "second");
    const DialogLine& b = LineOf("officer", "say", "first");
    const DialogLine& c = LineOf("RED_TEAM", "report", "clear");
    queue.Enqueue(&a, 0);
    queue.Update();
    // A nonzero end marks a line that is being said, so the interrupt below displaces a running
    // line and not a waiting one.
    ASSERT_NE(queue.First()->end, 0.0f);
    queue.Enqueue(&b, 1);
    ASSERT_EQ(queue.Count(), 2);
    EXPECT_EQ(queue.At(0)->line, &b);
    EXPECT_EQ(queue.At(1)->line, &a);
    // The end is back at 0, which makes the displaced line count as not started. It is later
    // played in full again, hence its sound twice in the expected list.
    EXPECT_EQ(queue.At(1)->end, 0.0f);
    // A second interrupting line while one is queued is dropped.
    queue.Enqueue(&c, 1);
    EXPECT_EQ(queue.Count(), 2);

    // Moves the clock and the queue by hand instead of through Frames, so the dialog player takes
    // no part and the order comes from the queue alone.
    for (int i = 0; i < 200; ++i) {
        app.gameTime += testworld::kFrame;
        queue.Update();
    }
    EXPECT_EQ(PlayedSounds(), (std::vector<ResourceHandle>{a.sound, b.sound, a.sound}));
    EXPECT_TRUE(queue.IsEmpty());
}

TEST_F(DialogPlayerTest, EntriesAreFoundByTeamRandomAndAboutCharacter) {
    Char* about = Person("BG1", 12, {0, 0, 0});
    ASSERT_NE(about, nullptr);
    // The name doubles as a case word: with this character as the subject, a request for "officer
    // say first" finds "officer say second".
    about->mCharName.value.Assign("second");
    struct Case {
        const char* what;
        const char* noun;
        const char* verb;
        const char* dialogCase;
        GameEntity* about;
        int32_t expected;
    };
    const Case cases[] = {
        {"a team voice falls back to the team", "RED_TEAM2", "report", "clear", nullptr,
         IndexOf("RED_TEAM", "report", "clear")},
        {"its own entry first", "officer", "say", "first", nullptr, IndexOf("officer", "say", "first")},
        {"the about character's name", "officer", "say", "first", about, IndexOf("officer", "say", "second")},
        {"a missing key", "officer", "say", "nothing", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogClient->sent.clear();
        const float end = DialogPlayer::QueueLine(c.noun, c.verb, c.dialogCase, 3, c.about, 0, 1, 1);
        // Index 0 stands for no entry. Such a request must return an end time of 0 and send no
        // record.
        if (c.expected == 0) {
            EXPECT_EQ(end, 0.0f);
            EXPECT_TRUE(dialogClient->sent.empty());
            continue;
        }
        ASSERT_EQ(dialogClient->sent.size(), 1u);
        EXPECT_EQ(GetU32(dialogClient->sent[0].data()), static_cast<uint32_t>(c.expected));
        EXPECT_GT(end, Now());
    }
    // The about character's class, then the case word itself.
    about->mCharName.value.Assign("nobody");
    dialogClient->sent.clear();
    DialogPlayer::QueueLine("officer", "say", "first", 3, about, 0, 1, 1);
    ASSERT_EQ(dialogClient->sent.size(), 1u);
    EXPECT_EQ(GetU32(dialogClient->sent[0].data()), static_cast<uint32_t>(IndexOf("officer", "say", "BG1")));
}

TEST_F(DialogPlayerTest, TheRandomCaseInAnyLetterCaseChoosesEveryNumberedEntry) {
    const std::set<int32_t> numbered = {IndexOf("officer", "say", "RANDOM_1"), IndexOf("officer", "say", "RANDOM_2"),
                                        IndexOf("officer", "say", "RANDOM_3")};
    // IndexOf gives 0 for an absent key, so this proves that all three numbered entries exist
    // before they serve as the expected set.
    ASSERT_EQ(numbered.count(0), 0u);
    std::set<int32_t> seen;
    // Set-up seeds the generator with 1, so the draws repeat from run to run. Odd turns ask for
    // "random" and even ones for "RaNdOm", both of which must be taken as the random case.
    for (int i = 0; i < 300; ++i)
        DialogPlayer::QueueLine("officer", "say", i % 2 ? "random" : "RaNdOm", 3, nullptr, 0, 1, 1);
    for (const auto& record : dialogClient->sent)
        seen.insert(static_cast<int32_t>(GetU32(record.data())));
    // Equal sets prove two things: each numbered entry was drawn at least once, and no other entry
    // ever was.
    EXPECT_EQ(seen, numbered);
}

TEST_F(DialogPlayerTest, TheRecordCarriesIndexSpeakerFilterInterruptAndAudience) {
    struct Case {
        const char* what;
        const char* dialogCase;
        // Kept unsigned because 0x80000001 turns negative as a signed 32-bit number. It must not
        // pass for a roster slot in the filter rule, and must still arrive in the record
        // unchanged.
        uint32_t speaker;
        uint8_t filtered;
    };
    // A tag that ends in "!" or a speaker of no roster slot always plays unfiltered.
    const Case cases[] = {
        {"an officer's own line", "first", 3, 1},
        {"a full-volume tag", "contact!", 3, 0},
        {"the lieutenant's voice", "first", 1001, 0},
        {"a code past the signed range", "first", 0x80000001u, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogClient->sent.clear();
        // The table keeps "contact!" under "report" and the other case used here under "say".
        const char* verb = std::string(c.dialogCase) == "contact!" ? "report" : "say";
        // The last three arguments, 1, 4 and 0, differ from one another so that swapped bytes in
        // the record would show.
        DialogPlayer::QueueLine("officer", verb, c.dialogCase, c.speaker, nullptr, 1, 4, 0);
        ASSERT_EQ(dialogClient->sent.size(), 1u);
        const std::vector<uint8_t>& r = dialogClient->sent[0];
        // The record's layout is fixed: the entry index in bytes 0 to 3, the speaker in 4 to 7,
        // then one byte each for the filter and the interrupt, and two for the audience.
        // HandleDialogRecord reads by the same offsets.
        ASSERT_EQ(r.size(), 12u);
        EXPECT_EQ(GetU32(r.data()), static_cast<uint32_t>(IndexOf("officer", verb, c.dialogCase)));
        EXPECT_EQ(GetU32(r.data() + 4), c.speaker);
        EXPECT_EQ(r[8], c.filtered);
        EXPECT_EQ(r[9], 1);
        EXPECT_EQ(r[10], 4);
        EXPECT_EQ(r[11], 0);
    }
}

TEST_F(DialogPlayerTest, TheDialogCommandQueuesForTheSecondVoiceWithEveryoneAsAudience) {
    struct Case {
        std::vector<const char*> words;
        bool sends;
    };
    const Case cases[] = {
        {{"dialog", "officer", "report", "clear"}, true},
        {{"DIALOG", "officer", "report"}, false},
        {{"dialog", "officer", "report", "clear", "now"}, false},
        {{"dialog", "officer", "report", "nothing"}, false},
    };
    for (const Case& c : cases) {
        dialogClient->sent.clear();
        // The answer is 1 for the failing rows too: a dialog command with too few words, too many
        // words or an unknown key still counts as handled, and simply sends nothing.
        EXPECT_EQ(player->HandleCommand(c.words.data(), static_cast<int>(c.words.size()), nullptr), 1);
        ASSERT_EQ(dialogClient->sent.size(), c.sends ? 1u : 0u) << c.words.size();
        if (!c.sends) continue;
        const std::vector<uint8_t>& r = dialogClient->sent[0];
        EXPECT_EQ(GetU32(r.data()), static_cast<uint32_t>(IndexOf("officer", "report", "clear")));
        EXPECT_EQ(GetU32(r.data() + 4), kDialogHighGroundSpeaker);
        // The command never interrupts: its line waits its turn behind what is being said.
        EXPECT_EQ(r[9], 0);
        EXPECT_EQ(r[10], 1);
        EXPECT_EQ(r[11], 1);
    }
}

TEST_F(DialogPlayerTest, CancellingASpeakerRemovesAllItsEntries) {
    const uint32_t line = static_cast<uint32_t>(IndexOf("officer", "say", "first"));
    // No frame runs before the cancel, so all four entries are still in the player's list and none
    // has reached a voice.
    for (int i = 0; i < 3; ++i)
        player->Enqueue(line, 0, 3);
    player->Enqueue(line, 0, 4);
    player->CancelDialogFor(3);
    ASSERT_EQ(player->EntryCount(), 1);
    // Speaker 4 has the same line as the cancelled entries, which shows that entries are removed
    // by speaker and not by line.
    EXPECT_EQ(player->EntryAt(0).speaker, 4u);
}

TEST_F(DialogPlayerTest, ALineTaggedLtIsSaidByTheFirstOwnVoiceWithoutPositionAtFullVolume) {
    Char* listener = Person("VSK", 0, {0, 0, 0});
    Char* officer = Person("VSK", 3, {200, 0, 0});
    ASSERT_TRUE(listener && officer);
    dialogClient->localPlayer = listener;
    // One entry of three lines: its own tag, "LT", then another tag.
    ASSERT_NE(IndexOf("LT", "report", "one"), 0);
    // The entry is extended in place, because the test needs one entry whose lines change voice
    // midway. The added lines are copies, so the entries they come from keep their own.
    DialogEntry* entry = GetDialogTable()->GetEntry(IndexOf("LT", "report", "one"));
    entry->lines.push_back(std::make_unique<DialogLine>(LineOf("LT", "report", "LT")));
    entry->lines.push_back(std::make_unique<DialogLine>(LineOf("LT", "report", "three")));
    player->Enqueue(static_cast<uint32_t>(IndexOf("LT", "report", "one")), 0, 3);
    Frames(200);
    ASSERT_EQ(sounds.played.size(), 3u);
    const Played& first = sounds.played[0];
    const Played& second = sounds.played[1];
    const Played& third = sounds.played[2];
    // The officer stands at x 200 and the listener at 0, so a position of 200 shows that the line
    // came from the officer.
    EXPECT_TRUE(first.positioned);
    EXPECT_EQ(first.position.x, 200.0f);
    // Although the entry's speaker is 3, the middle line leaves the officer for a voice without a
    // position. The third line returns to him, so the tag is judged line by line.
    EXPECT_FALSE(second.positioned);
    EXPECT_EQ(second.volume, 100.0f);
    EXPECT_EQ(second.data, SoundOf("LT", "report", "LT"));
    EXPECT_TRUE(third.positioned);
    EXPECT_EQ(third.data, SoundOf("LT", "report", "three"));
}

TEST_F(DialogPlayerTest, AVoiceIsDirectionalOrPositionalByTagDistanceAndSight) {
    Char* listener = Person("VSK", 0, {0, 0, 0});
    Char* officer = Person("VSK", 3, {0, 0, 0});
    dialogClient->localPlayer = listener;
    struct Case {
        const char* what;
        const char* verb;
        const char* tag;
        GVector at;
        uint16_t seen;
        // The last number is the expected height of the sound. In the two positional rows the
        // officer stands at y 10: seen, the sound stays at 10 with radii 60 and 600; unseen, it is
        // lifted by 50 to 60, its radii shrink to 10 and 120 and its volume drops from 100 to 70.
        float volume, inner, outer, raisedY;
    };
    const Case cases[] = {
        {"directional at 392", "say", "first", {392, 0, 0}, 0, 80, 10000, 10000, 0},
        {"directional at 620, raised to the minimum", "say", "first", {620, 0, 0}, 0, 70, 10000, 10000, 0},
        {"directional at 200", "say", "first", {200, 0, 0}, 0, 100, 10000, 10000, 0},
        {"positional, seen", "report", "contact!", {300, 10, 0}, 1, 100, 60, 600, 10},
        {"positional, unseen, raised", "report", "contact!", {300, 10, 0}, 0, 70, 10, 120, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sounds.played.clear();
        // Place and visibility are set before the update, since the voice's volume and position
        // are worked out when the line starts.
        officer->mPos.value = c.at;
        officer->mPlayersVisible.value = c.seen;
        SpeechQueue& queue = QueueOf(*officer);
        // The clock stands still in this loop, so the previous case's line would still be running.
        // Without the clear, the new line would wait behind it and no sound would start.
        queue.Clear(true);
        queue.Enqueue(&LineOf("officer", c.verb, c.tag), 0);
        queue.Update();
        ASSERT_EQ(sounds.played.size(), 1u);
        const Played& p = sounds.played[0];
        EXPECT_EQ(p.volume, c.volume);
        EXPECT_EQ(p.inner, c.inner);
        EXPECT_EQ(p.outer, c.outer);
        EXPECT_EQ(p.position.y, c.raisedY);
        EXPECT_TRUE(p.noEnvironment);
    }
}

TEST_F(DialogPlayerTest, SomeRolesSpeakInTheSecondDialogCategory) {
    Char* officer = Person("VSK", 3, {0, 0, 0});
    for (uint8_t role = 0; role < 10; ++role) {
        officer->mCharRole.value = role;
        sounds.played.clear();
        SpeechQueue& queue = QueueOf(*officer);
        queue.Clear(true);
        queue.Enqueue(&LineOf("officer", "say", "first"), 0);
        queue.Update();
        ASSERT_EQ(sounds.played.size(), 1u);
        // Roles 2, 4, 7 and 9 expect category 3, the other six category 2. The role is changed on
        // one and the same officer, so nothing else can account for the difference.
        const bool second = role == 2 || role == 4 || role == 7 || role == 9;
        EXPECT_EQ(queue.Channel().category, second ? 3u : 2u) << int(role);
    }
}

TEST_F(DialogPlayerTest, DeathmatchSilencesTheOwnVoicesAndDropsADownedSpeakersLinesOnePerFrame) {
    dialogQueries.gameType = 1;
    Char* suspect = Person("BG1", 12, {0, 0, 0});
    // This state marks the speaker as downed. It is set before the lines are queued, so none of
    // them may start.
    suspect->mState.value = 3;
    SpeechQueue& queue = QueueOf(*suspect);
    for (int i = 0; i < 3; ++i)
        queue.Enqueue(&LineOf("officer", "say", "first"), 0);
    // One update drops one line, so three queued lines need three updates to empty the queue.
    for (int expected : {2, 1, 0}) {
        queue.Update();
        EXPECT_EQ(queue.Count(), expected);
    }
    // The two voices that belong to no character get a line each. With game type 1 these must
    // leave the player's list without a sound.
    player->Enqueue(static_cast<uint32_t>(IndexOf("officer", "report", "clear")), 0, kDialogHighGroundSpeaker);
    player->Enqueue(static_cast<uint32_t>(IndexOf("officer", "report", "clear")), 0, kDialogLtSpeaker);
    Frames(200);
    EXPECT_TRUE(sounds.played.empty());
    EXPECT_EQ(player->EntryCount(), 0);
}

TEST_F(DialogPlayerTest, SubtitlesReachTheHudOnlyWithTheSettingOn) {
    for (int32_t setting : {0, 1}) {
        hud.lines.clear();
        dialogQueries.subtitles = setting;
        // One of the player's own voices is used, so no character has to be spawned to say the
        // line.
        SpeechQueue& own = player->OwnQueue(kDialogHighGroundSpeaker);
        own.Clear(true);
        own.Enqueue(&LineOf("officer", "say", "first"), 0);
        own.Update();
        // The recording HUD writes the text, then " @" and the sender's slot. The player's own
        // voice has no roster slot and arrives as -1.
        if (setting)
            EXPECT_EQ(hud.lines, (std::vector<std::string>{
                                     std::string(LineOf("officer", "say", "first").subtitle.Text()) + " @-1"}));
        else
            EXPECT_TRUE(hud.lines.empty());
    }
}

TEST_F(DialogPlayerTest, RecordsFromPeersCannotOverrunOrGrowTheList) {
    const uint32_t line = static_cast<uint32_t>(IndexOf("officer", "say", "first"));
    // Valid indexes end at Count() - 1, so the count itself is the first index past the table.
    const uint32_t past = static_cast<uint32_t>(GetDialogTable()->Count());
    struct Case {
        const char* what;
        uint32_t index;
        uint32_t speaker;
        bool queued;
    };
    const Case cases[] = {
        {"index 0 is no entry", 0, 3, false},
        {"an index past the table", past, 3, false},
        {"an index of a million", 1000000, 3, false},
        {"a speaker nobody is", line, 5000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew for each case, because a queued entry stays in the list for the cases after
        // it.
        const int32_t before = player->EntryCount();
        const float end = player->Enqueue(c.index, 0, c.speaker);
        EXPECT_EQ(player->EntryCount(), before + (c.queued ? 1 : 0));
        EXPECT_EQ(end != 0.0f, c.queued);
    }
    // Lines for a character that is not here wait, at most a list's worth.
    for (int i = 0; i < 10000; ++i)
        player->Enqueue(line, static_cast<uint8_t>(i & 1), 77);
    // No character answers to speaker 77, so nothing leaves the list while it fills. The 10000
    // attempts, half of them interrupting, stop exactly at the limit.
    EXPECT_EQ(player->EntryCount(), kMaxDialogEntries);
    // A full list refuses the entry and returns 0, the same answer as for a bad index.
    EXPECT_EQ(player->Enqueue(line, 0, 3), 0.0f);
    Frames(5);
    EXPECT_LE(player->EntryCount(), kMaxDialogEntries);
    player->CancelDialogFor(77);
    // The one entry left is speaker 5000's from the cases above; the line refused for speaker 3
    // left nothing behind.
    EXPECT_EQ(player->EntryCount(), 1);
}

} // namespace
