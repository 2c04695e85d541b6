/*
 * Sends command texts and raw messages to entities spawned on the fixture's server, then checks
 * the return value, the fields and the log lines they leave behind. Text goes in through
 * RunCommandText directly or through HandleMessage with a length. The log lines land in one list
 * that outlives a single command, so a comparison covers everything since the last clear. The
 * return value tells whether the command was recognized, not whether it succeeded, and several
 * tests depend on that difference.
 */
#include "EntityTestSupport.h"

#include <string>

#include "game/entity/EntityMessage.h"

namespace {

class GameEntityTest : public EntityTest {
protected:
    // Spawns a new actor on each call, so calling it twice gives two entities, both named "bob".
    // The cast relies on the class name "actor" creating a TestActor.
    TestActor& Actor() { return *static_cast<TestActor*>(server.Spawn("actor", {{"TargetName", "bob"}})); }
};

} // namespace

TEST_F(GameEntityTest, SetChangesANamedFieldAndReportsTheOutcome) {
    TestActor& actor = Actor();
    actor.RunCommandText("log on", nullptr);
    struct Case {
        const char* command;
        uint16_t health;
        const char* log;
    };
    // The cases run in order on one actor, so the health column carries over: 40, then 41, and 41
    // again for the three commands that fail. All five return 1, because "set" itself is
    // recognized even when the field or the value is not.
    for (const Case& c : {Case{"set Health 40", 40, "variable 'Health' set to '40'"},
                          Case{"SET health 41", 41, "variable 'health' set to '41'"},
                          Case{"set Health lots", 41, "variable 'Health' didn't recognize 'lots'"},
                          Case{"set Wealth 5", 41, "variable 'Wealth' not found"}, Case{"set Health", 41, nullptr}}) {
        LogLines().clear();
        EXPECT_EQ(actor.RunCommandText(c.command, nullptr), 1) << c.command;
        EXPECT_EQ(actor.mHealth.value, c.health) << c.command;
        // A null log means that no line at all may appear: "set Health" has no value word and is
        // dropped silently.
        if (c.log)
            EXPECT_EQ(LogLines(), std::vector<std::string>{c.log}) << c.command;
        else
            EXPECT_TRUE(LogLines().empty()) << c.command;
    }
}

TEST_F(GameEntityTest, SetJoinsTheValueWordsWithSingleBlanks) {
    TestActor& actor = Actor();
    // The run of blanks shrinks to one and the comma separates numbers too, so the field reads 1,
    // 2 and 3.
    actor.RunCommandText("set pos 1,2   3", nullptr);
    EXPECT_FLOAT_EQ(actor.mPos.value.x, 1.0f);
    EXPECT_FLOAT_EQ(actor.mPos.value.z, 3.0f);
    actor.RunCommandText("set label a  b\tc", nullptr);
    EXPECT_STREQ(actor.mLabel.value.Text(), "a b c");
}

TEST_F(GameEntityTest, GetReadsWithExactlyOneWord) {
    TestActor& actor = Actor();
    actor.RunCommandText("log on", nullptr);
    LogLines().clear();
    actor.RunCommandText("get health", nullptr);
    actor.RunCommandText("get", nullptr);
    actor.RunCommandText("get health pos", nullptr);
    actor.RunCommandText("get wealth", nullptr);
    // Four commands leave two lines. "get" with no word or with two words is silent, while an
    // unknown name is reported. The name is printed as typed, 'health', not as the field is
    // declared.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"variable 'health' = '100'", "variable 'wealth' not found"}));
}

TEST_F(GameEntityTest, LogTakesExactlyOneWord) {
    TestActor& actor = Actor();
    struct Case {
        const char* command;
        int32_t flag;
    };
    // Each case starts from the flag the one before it left. "log" and "log off now" have the
    // wrong number of words and keep the 1. The second "log on" raises the flag again, so that the
    // 0 after "log yes" shows that a word other than "on" switches logging off.
    for (const Case& c : {Case{"log ON", 1}, Case{"log", 1}, Case{"log off now", 1}, Case{"log off", 0},
                          Case{"log on", 1}, Case{"log yes", 0}}) {
        actor.RunCommandText(c.command, nullptr);
        EXPECT_EQ(actor.LogFlag(), c.flag) << c.command;
    }
}

TEST_F(GameEntityTest, DumpListsBaseFieldsFirstAndKeepsTheLogFlag) {
    auto* door = static_cast<TestDoor*>(server.Spawn("door"));
    door->mLocked.value = 1;
    // Logging must be off here, otherwise the lines below would not show that dump writes them
    // without the flag.
    ASSERT_EQ(door->LogFlag(), 0);
    door->RunCommandText("dump", nullptr);
    EXPECT_EQ(door->LogFlag(), 0);
    // Each class in the chain gets its own heading, with the inherited fields ahead of the door's.
    // Locked shows the 1 set above, so dump prints current values, and an empty label leaves
    // nothing after the equals sign.
    const std::vector<std::string> expected = {
        "--------------- actor variables ---------------",
        "Health = 100",
        "Pos = 0.000000 0.000000 0.000000",
        "CollideActors = 0",
        "Label = ",
        "--------------- door variables ---------------",
        "Locked = 1",
        "Opening = 0.000000",
    };
    EXPECT_EQ(LogLines(), expected);
}

TEST_F(GameEntityTest, ACommandTextKeepsItsFirstHundredWords) {
    TestActor& actor = Actor();
    // The text holds 151 words in 303 characters, well below the length limit tested next, so only
    // the word limit can shorten it.
    std::string text = "set";
    for (int i = 0; i < 150; ++i)
        text += " w";
    actor.RunCommandText(text.c_str(), nullptr);
    ASSERT_EQ(actor.commands.size(), 1u);
    // The words are joined by single blanks, so their number is one more than the blanks: 99
    // blanks make 100 words.
    int words = 1;
    for (char c : actor.commands[0])
        words += c == ' ';
    EXPECT_EQ(words, 100);
}

TEST_F(GameEntityTest, ACommandTextIsCutTo599Characters) {
    TestActor& actor = Actor();
    // A label of 700 characters: only what fits in 599 after "set label " arrives.
    std::string text = "set label " + std::string(700, 'x');
    actor.RunCommandText(text.c_str(), nullptr);
    // "set label " takes 10 of the 599 characters, which leaves 589 for the label.
    EXPECT_EQ(actor.mLabel.value.Length(), 599u - 10u);
}

TEST_F(GameEntityTest, TriggerDeleteAndUnknownCommands) {
    TestActor& actor = Actor();
    EXPECT_EQ(actor.RunCommandText("Trigger", nullptr), 1);
    EXPECT_EQ(actor.triggered, 1);
    // An empty text is answered with 0, just like an unknown command.
    EXPECT_EQ(actor.RunCommandText("", nullptr), 0);
    EXPECT_EQ(actor.RunCommandText("dance now", nullptr), 0);
    EXPECT_EQ(actor.RunCommandText("delete", nullptr), 1);
    // Deleting only marks the record at this point; the actor is still there to be asked for it.
    EXPECT_EQ(actor.Record()->deleted, 1);
}

TEST_F(GameEntityTest, AnUnhandledCommandIsAnsweredThroughTheReply) {
    TestActor& actor = Actor();
    TestActor& asker = Actor();
    EntityMessage reply;
    // The asker comes first: the answer queued later carries the asker's serial as its target, not
    // the actor's.
    EntityMessage::Create(reply, &asker, &actor);
    EXPECT_EQ(actor.RunCommandText("dance", &reply), 0);
    EXPECT_EQ(actor.RunCommandText("trigger", &reply), 1);
    // This is an index and not a count. Slot 0 holds the one answer, to "dance"; the recognized
    // "trigger" queued none.
    ASSERT_EQ(server.queue.HighestPending(), 0);
    EXPECT_EQ(server.queue.RecordAt(0)->code, static_cast<uint32_t>(-1));
    EXPECT_EQ(server.queue.RecordAt(0)->targetMagic, asker.GetSerial());
}

TEST_F(GameEntityTest, AClassWithoutARecordAnswersSetGetAndDumpWithNothing) {
    EntityRecord* record = NewServerRecord();
    {
        // The entity attaches itself to the record named by this scope while it is constructed.
        // That is why the result of new is dropped and the entity is fetched from record->entity
        // afterwards.
        CurrentRecordScope scope(record);
        new TestRecordless;
    }
    GameEntity& entity = *record->entity;
    entity.RunCommandText("log on", nullptr);
    // The three commands still count as handled, although there are no fields to look up. With
    // logging on, the empty log below shows that not even a "not found" line is written.
    EXPECT_EQ(entity.RunCommandText("set Health 5", nullptr), 1);
    EXPECT_EQ(entity.RunCommandText("get Health", nullptr), 1);
    EXPECT_EQ(entity.RunCommandText("dump", nullptr), 1);
    EXPECT_TRUE(LogLines().empty());
    EXPECT_EQ(static_cast<TestRecordless&>(entity).mHealth.value, 0);
    // With no class record there is no name to compare, so even the base class name does not
    // match.
    EXPECT_FALSE(entity.IsKindOf("GameEntity"));
    EXPECT_FALSE(entity.IsKindOf("Rain"));
}

TEST_F(GameEntityTest, MessagesOfTheBase) {
    TestActor& actor = Actor();
    const char text[] = "set health 12";
    EXPECT_EQ(actor.HandleMessage(kMsgCommandText, text, sizeof text), 1);
    EXPECT_EQ(actor.mHealth.value, 12);
    // A text without its terminator is bounded by its length.
    const char unterminated[] = {'s', 'e', 't', ' ', 'h', 'e', 'a', 'l', 't', 'h', ' ', '7', '9'};
    // Length 12 ends just after the '7', so the value is 7 and not 79.
    EXPECT_EQ(actor.HandleMessage(kMsgCommandText, unterminated, 12), 1);
    EXPECT_EQ(actor.mHealth.value, 7);

    EntityMessage message;
    message.serial = 99;
    EXPECT_EQ(actor.HandleMessage(kMsgEntityMessage, &message, sizeof message), 1);
    EXPECT_EQ(actor.messageSerials, std::vector<uint32_t>{99});
    // Four bytes are less than a whole EntityMessage. The message type is still answered with 1,
    // but no serial is added to the list.
    EXPECT_EQ(actor.HandleMessage(kMsgEntityMessage, &message, 4), 1) << "a short record is not read";
    EXPECT_EQ(actor.messageSerials.size(), 1u);
    EXPECT_EQ(actor.HandleMessage(12345, nullptr, 0), 0);
}

TEST_F(GameEntityTest, NamesSerialsAndSides) {
    TestActor& actor = Actor();
    EXPECT_STREQ(actor.GetName(), "bob");
    EXPECT_TRUE(actor.IsServerSide());
    EXPECT_EQ(actor.GetSerial(), 1825);
    // The name keeps 31 of the 40 characters.
    actor.SetName(std::string(40, 'n').c_str());
    EXPECT_EQ(std::string(actor.GetName()), std::string(31, 'n'));
}

TEST_F(GameEntityTest, ErrorNamesTheServerEntityOrTheClient) {
    TestActor& actor = Actor();
    EXPECT_EQ(FatalTextOf([&] { actor.Error("bad %d", 3); }), "Server entity 'bob': bad 3");
    // Changing the side on the record is enough to change the prefix, and the client form leaves
    // the entity's name out.
    actor.Record()->side = EntityRecord::kClientSide;
    // The argument is itself "%s" and must come out unchanged, which fails if the finished message
    // is ever used as a format again.
    EXPECT_EQ(FatalTextOf([&] { actor.Error("bad %s", "%s"); }), "Client: bad %s");
}
