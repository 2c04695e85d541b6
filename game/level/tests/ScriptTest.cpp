// The script entity: its lines run one a frame, its commands to entities by
// name, the waits for their replies, sleeping, pausing and its file.
#include "LogicTestSupport.h"
#include "game/level/Script.h"

using namespace logictest;

namespace {

using Lines = std::vector<std::string>;

class ScriptTest : public LogicWorld {
protected:
    void SetUp() override {
        LogicWorld::SetUp();
        // The two recorders are the entities the scripts talk to: what they receive goes to the
        // log, and requests for a reply are kept until a test answers them.
        rec = SpawnRecorder("rec");
        bob = SpawnRecorder("bob");
        // A timer due at game time 0 counts as idle; the game's clock never stands there.
        Frame();
    }
    // A started script of the lines, under a name of its own.
    script* Run(const Lines& lines) {
        // The entity's name is also the name of its file, so the lines must be added under it
        // before the entity is spawned. A new number for each run keeps scripts of one test apart.
        const std::string name = "sc_" + std::to_string(++scripts);
        AddScript(name, lines);
        auto* s = dynamic_cast<script*>(SpawnServer("script", {{"TargetName", name}}));
        // A script does not start by itself. The start command only sets it running; its first
        // line runs in the next frame.
        if (s) s->RunCommandText("start", nullptr);
        return s;
    }
    bool HasDebugLine(const std::string& start) const {
        // Finding the text at position 0 makes this a test of the line's beginning. The debug
        // lines pile up during a test, so one that repeats a message must clear them first.
        for (const std::string& line : DebugLines())
            if (line.rfind(start, 0) == 0) return true;
        return false;
    }

    Recorder* rec = nullptr;
    Recorder* bob = nullptr;
    int scripts = 0;
};

using Log = std::vector<std::string>;

} // namespace

TEST_F(ScriptTest, LinesRunOneAFrameAndTheEndStopsTheScript) {
    // Three lines take three frames, and only a fourth finds the end and stops the script. A later
    // start begins again at the first line.
    script* s = Run({"cmd rec one", "cmd rec two", "cmd rec three"});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetState(), script::kRunning);
    for (const char* word : {"rec:one", "rec:two", "rec:three"}) {
        Frame();
        EXPECT_EQ(TakeLog(), Log{word});
    }
    EXPECT_EQ(s->GetState(), script::kRunning);
    Frame();
    EXPECT_EQ(s->GetState(), script::kStopped) << "the frame after the last line";
    Frame(3);
    EXPECT_TRUE(TakeLog().empty());
    s->RunCommandText("start", nullptr);
    Frame();
    EXPECT_EQ(TakeLog(), Log{"rec:one"});
}

TEST_F(ScriptTest, GotoJumpsToItsLineAndBelowTwoToTheFirst) {
    struct Case {
        const char* line;
        const char* third;
    };
    for (const Case& c : {Case{"goto 0", "rec:a"}, Case{"goto 1", "rec:a"}, Case{"goto", "rec:a"},
                          Case{"goto 3", "rec:c"}, Case{"GOTO 4", "rec:d"}}) {
        script* s = Run({"cmd rec a", c.line, "cmd rec c", "cmd rec d"});
        Frame(3);
        EXPECT_EQ(TakeLog(), (Log{"rec:a", c.third})) << c.line;
        // The script still has lines to run, and without this stop they would end up in the next
        // case's log.
        s->RunCommandText("stop", nullptr);
    }
}

TEST_F(ScriptTest, AWordIsMatchedAtTheStartOfTheLineOnly) {
    // The word stop is recognised at the start of stopper, so the line stops the script and the
    // second line never runs.
    script* stopper = Run({"stopper", "cmd rec after"});
    Frame(2);
    EXPECT_EQ(stopper->GetState(), script::kStopped);
    EXPECT_TRUE(TakeLog().empty());
    stopper->RunCommandText("stop", nullptr);
    // An unknown word is skipped, taking its frame.
    script* skipping = Run({"say hello", "cmd rec after"});
    Frame();
    EXPECT_TRUE(TakeLog().empty());
    Frame();
    EXPECT_EQ(TakeLog(), Log{"rec:after"});
    EXPECT_TRUE(HasDebugLine("Line: 1: Ignoring invalid command 'say hello'"));
    EXPECT_EQ(skipping->GetState(), script::kRunning);
}

TEST_F(ScriptTest, ACommandWithoutAWaitModeGoesWithoutAReply) {
    // The space after cmd may be missing, case is ignored, and a tab or comma separates words as a
    // space does. With no wait mode, no reply is asked for.
    for (const char* line : {"cmd bob open", "cmdbob open", "CMD bob,open", "cmd\tbob open"}) {
        Run({line, "cmd rec next"});
        Frame();
        EXPECT_EQ(TakeLog(), Log{"bob:open"}) << line;
        EXPECT_TRUE(bob->replies.empty()) << line;
        Frame();
        EXPECT_EQ(TakeLog(), Log{"rec:next"}) << line << ": the next frame, not waiting";
    }
}

TEST_F(ScriptTest, WaitGoesOnInTheFrameOfTheReply) {
    script* s = Run({"cmd bob moveto(10 20) wait 5", "cmd rec after"});
    Frame();
    // The parentheses are replaced by a space, so the entity receives the command and its
    // parameters as plain text.
    EXPECT_EQ(bob->texts.back(), "moveto 10 20");
    ASSERT_EQ(bob->replies.size(), 1u);
    EXPECT_EQ(s->GetState(), script::kWaiting);
    Frame(10);
    EXPECT_TRUE(TakeLog() == Log{"bob:moveto 10 20"});
    ASSERT_TRUE(bob->Answer());
    // The reply is delivered without running a frame, which shows that its arrival itself runs the
    // next line.
    server.queue.DeliverDue();
    EXPECT_EQ(TakeLog(), Log{"rec:after"}) << "at once, in the reply's frame";
    // A late reply from an entity no longer awaited changes nothing.
    EXPECT_FALSE(bob->Answer());
}

TEST_F(ScriptTest, WaitEndsAtTheTimeoutWithoutAReply) {
    Run({"cmd bob moveto(10 20) wait 5", "cmd rec after"});
    Frame();
    TakeLog();
    // A frame is 0.04 seconds, so 120 frames are 4.8 seconds, within the limit of 5. Six more make
    // 5.04 and end the wait.
    Frame(120);
    EXPECT_TRUE(TakeLog().empty()) << "4.8 seconds";
    Frame(6);
    EXPECT_EQ(TakeLog(), Log{"rec:after"});
}

TEST_F(ScriptTest, ANamedWaitNeedsEveryReplyOrTheLaterDeadline) {
    script* s = Run({"cmd bob a(1) nowait 4", "sleep 1", "cmd bob b(2) nowait 4", "wait bob", "cmd rec after"});
    Frame(30);
    EXPECT_EQ(TakeLog(), (Log{"bob:a 1", "bob:b 2"}));
    // Both commands went to bob, so they share one reply slot that counts 2. A slot belongs to an
    // entity, not to a command.
    EXPECT_EQ(s->Reply(0).count.value, 2);
    EXPECT_EQ(s->GetState(), script::kWaiting);
    ASSERT_TRUE(bob->Answer());
    Frame(2);
    EXPECT_EQ(s->GetState(), script::kWaiting) << "one reply of two";
    ASSERT_TRUE(bob->Answer());
    Frame();
    EXPECT_EQ(TakeLog(), Log{"rec:after"});

    // Unanswered: past the first deadline it still waits, past the second it goes on.
    bob->DropReplies();
    // The commands lie more than a second apart because of the sleep, and so do their deadlines.
    // After 129 frames, 5.16 seconds, the first is past; after 159 frames, 6.36 seconds, the
    // second is too. The shared slot keeps the later one.
    Run({"cmd bob a(1) nowait 4", "sleep 1", "cmd bob b(2) nowait 4", "wait bob", "cmd rec after"});
    Frame(29);
    TakeLog();
    Frame(100);
    EXPECT_TRUE(TakeLog().empty()) << "past the first deadline only";
    Frame(30);
    EXPECT_EQ(TakeLog(), Log{"rec:after"});
}

TEST_F(ScriptTest, EmptyParenthesesTakeTheRestOfTheLine) {
    script* s = Run({"cmd bob play() wait 5", "cmd rec next"});
    Frame();
    // With nothing between the parentheses, the rest of the line becomes the parameters, its
    // leading space included. That is why there are two spaces after play, and why wait 5 is no
    // longer read as a wait mode.
    EXPECT_EQ(bob->texts.back(), "play  wait 5");
    EXPECT_TRUE(bob->replies.empty());
    EXPECT_EQ(s->GetState(), script::kRunning) << "no wait mode is left";
    // Any other word after the parameters is ignored.
    Run({"cmd bob play(x) later 5"});
    Frame();
    EXPECT_EQ(bob->texts.back(), "play x");
    EXPECT_TRUE(bob->replies.empty());
}

TEST_F(ScriptTest, MalformedCommandLinesAreSkipped) {
    // In order: an unclosed parenthesis, a word before the command, a timeout of zero, a negative
    // one, a missing one, a second word without parentheses, no command, and no entity. Such a
    // line costs its frame and sends nothing, and the script goes on.
    for (const char* line : {"cmd bob moveto(10 20 wait 5", "cmd bob x moveto(1)", "cmd bob moveto(1) wait 0",
                             "cmd bob moveto(1) nowait -2", "cmd bob moveto(1) wait", "cmd bob open now",
                             "cmd bob", "cmd"}) {
        // The same message is expected for each line, so the earlier ones are cleared first.
        DebugLines().clear();
        Run({line, "cmd rec next"});
        Frame();
        EXPECT_TRUE(TakeLog().empty()) << line;
        EXPECT_TRUE(HasDebugLine("Line: 1: Invalid CMD format:")) << line;
        Frame();
        EXPECT_EQ(TakeLog(), Log{"rec:next"}) << line;
    }
    Run({"cmd nobody open wait 1"});
    Frame();
    EXPECT_TRUE(HasDebugLine("Line: 1: Invalid CMD format:"));
    // This line is well formed, so it gets as far as the search for the entity and fails there
    // with a message of its own.
    Run({"cmd nobody open"});
    Frame();
    EXPECT_TRUE(HasDebugLine("Line: 1: CMD: Entity 'nobody' not found"));
}

TEST_F(ScriptTest, OnlyTwentyOutstandingRepliesAreRecorded) {
    Lines lines;
    std::vector<Recorder*> many;
    // Each recorder has its own name and so needs its own slot. The first twenty fill them, and
    // r20 comes too late to be recorded.
    for (int i = 0; i < 21; ++i) {
        const std::string name = "r" + std::to_string(i);
        many.push_back(SpawnRecorder(name.c_str()));
        lines.push_back("cmd " + name + " x(1) nowait 30");
    }
    lines.push_back("wait r20");
    lines.push_back("wait r19");
    lines.push_back("cmd rec after");
    script* s = Run(lines);
    // 21 frames send the commands and the 22nd runs wait r20.
    Frame(22);
    ASSERT_EQ(many[20]->replies.size(), 1u) << "the command still goes";
    for (int i = 0; i < script::kReplySlots; ++i)
        EXPECT_EQ(s->Reply(i).count.value, 1) << i;
    // The check for r20 finds nothing outstanding and goes straight on, so wait r19 is reached in
    // this same frame.
    Frame();
    EXPECT_EQ(s->GetState(), script::kWaiting) << "r20 is not awaited, r19 is";
    many[20]->Answer();
    Frame(2);
    EXPECT_EQ(s->GetState(), script::kWaiting);
    many[19]->Answer();
    Frame();
    EXPECT_EQ(TakeLog().back(), "rec:after");
}

TEST_F(ScriptTest, AReplyWhileRunningRunsOneMoreLine) {
    Run({"cmd bob a(1) nowait 9", "cmd rec one", "cmd rec two", "cmd rec three"});
    Frame(2);
    EXPECT_EQ(TakeLog(), (Log{"bob:a 1", "rec:one"}));
    // The script is running, not waiting, when the reply comes. The reply still runs a line, and
    // the frame then runs its own, so two lines appear in one frame.
    bob->Answer();
    Frame();
    EXPECT_EQ(TakeLog(), (Log{"rec:two", "rec:three"}));
}

TEST_F(ScriptTest, PauseKeepsTheStateItLeftAndItsWakeTime) {
    script* s = Run({"sleep 1", "cmd rec woke"});
    Frame();
    ASSERT_EQ(s->GetState(), script::kSleeping);
    const float wake = s->GetWakeTime();
    s->RunCommandText("pause", nullptr);
    // A second pause must not store paused as the state to return to, or resume would leave the
    // script standing.
    s->RunCommandText("pause", nullptr);
    // The wake time is an absolute time and is not moved by the pause. These 40 frames are 1.6
    // seconds, longer than the sleep, so the script wakes in the first frame after resume.
    Frame(40);
    EXPECT_EQ(s->GetState(), script::kPaused);
    EXPECT_TRUE(TakeLog().empty());
    s->RunCommandText("resume", nullptr);
    EXPECT_EQ(s->GetState(), script::kSleeping) << "a second pause keeps the first remembered state";
    EXPECT_EQ(s->GetWakeTime(), wake);
    Frame();
    EXPECT_EQ(s->GetState(), script::kRunning) << "woken: the next line in the next frame";
    EXPECT_TRUE(TakeLog().empty());
    Frame();
    EXPECT_EQ(TakeLog(), Log{"rec:woke"});
    s->RunCommandText("resume", nullptr);
    EXPECT_EQ(s->GetState(), script::kRunning) << "resume outside a pause does nothing";
}

TEST_F(ScriptTest, AWaitWithoutNamesAwaitsEveryOutstandingReply) {
    script* s = Run({"cmd bob a(1) nowait 9", "cmd rec b(1) nowait 9", "wait", "cmd rec after"});
    // Two commands and the wait take three frames. One answer is then not enough, because a bare
    // wait covers both entities.
    Frame(3);
    TakeLog();
    bob->Answer();
    Frame(2);
    EXPECT_EQ(s->GetState(), script::kWaiting);
    rec->Answer();
    Frame();
    EXPECT_EQ(TakeLog(), Log{"rec:after"});
    // Nothing outstanding: the next frame's check goes on at once.
    Run({"wait", "cmd rec next"});
    Frame();
    EXPECT_TRUE(TakeLog().empty());
    Frame();
    EXPECT_EQ(TakeLog(), Log{"rec:next"});
}

TEST_F(ScriptTest, AnUnhandledCommandAnswersAtOnce) {
    // The recorder still logs the command but refuses it. The refusal comes back as a reply, so
    // the script does not sit out its 9 seconds.
    bob->handles = false;
    Run({"cmd bob dance(1) wait 9", "cmd rec after"});
    Frame(2);
    EXPECT_EQ(TakeLog(), (Log{"bob:dance 1", "rec:after"})) << "the refusal counts as the reply";
}

TEST_F(ScriptTest, TheFileMustExistHaveItsSectionAndStayInTheGameFolder) {
    AddFile("sc_nosection.dat", "Other\n{\ncmd rec a\n}\n");
    // This file does exist, so the error for its name comes from the path leading out of the game
    // folder and not from a missing file.
    AddFile("../sc_outside.dat", "Script\n{\ncmd rec a\n}\n");
    struct Case {
        const char* name;
        const char* error;
    };
    for (const Case& c : {Case{"sc_missing", "Error opening sc_missing.dat"},
                          Case{"sc_nosection", "Section 'Script' not found"},
                          Case{"../sc_outside", "Error opening ../sc_outside.dat"},
                          Case{"/tmp/sc_outside", "Error opening /tmp/sc_outside.dat"}}) {
        // The file is read while the entity spawns, so a bad one is fatal there, before any start
        // command.
        EXPECT_EQ(FatalTextOf([&] { SpawnServer("script", {{"TargetName", c.name}}); }), c.error) << c.name;
    }
}

TEST_F(ScriptTest, TriggeringDoesNothingAndTheEntityCommandsStillWork) {
    script* s = Run({"cmd rec a"});
    // The script is stopped first, so that a trigger that started it would show in the state.
    s->RunCommandText("stop", nullptr);
    s->RunCommandText("trigger", nullptr);
    EXPECT_EQ(s->GetState(), script::kStopped);
    EXPECT_EQ(s->GetClassInfo(), nullptr) << "no named fields for get, set and dump";
    s->RunCommandText("delete", nullptr);
    // The delete command only marks the entity; the end of the tick takes it out, and then the
    // search finds nothing.
    server.EndTick();
    EXPECT_EQ(FindServer("script"), nullptr);
}
