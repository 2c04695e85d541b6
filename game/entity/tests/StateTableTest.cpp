/*
 * Loads state tables from text held in memory and checks which handler, parameter text and next
 * state a state and event lead to. Load and AddAnyStateRow fill the table, and Dispatch looks a
 * pair up the way an owner would. The error tests expect bad input to end in a fatal error and
 * compare its exact text.
 */
#include "EntityTestSupport.h"
#include "MemoryFiles.h"

#include "game/entity/StateTable.h"

namespace {

// A handler's number is its place here: Walk is 2, Shoot 3, Fall 4. The null entry leaves a gap
// that the search by name has to step over.
const char* const kHandlers[] = {"Idle", nullptr, "Walk", "Shoot", "Fall"};
const HandlerList kHandlerList{kHandlers, 5};

class StateTableTest : public EntityTest {
protected:
    void Load(const std::string& body) {
        installed.files->files["char.dat"] = body;
        table.Load("char.dat", kHandlerList, owner);
    }
    // The owner's dispatch: the state's row first, the any-state row only without one.
    int32_t Dispatch(const char* state, const char* event, std::string& parameters, int32_t& next) {
        const char* text = nullptr;
        // A negative handler means no row for this pair, and only then may the any-state rows
        // answer and set text and next.
        int32_t handler = table.FindTransition(table.FindState(state), table.FindEvent(event), text, next);
        if (handler < 0) handler = table.FindAnyStateTransition(table.FindEvent(event), text, next);
        // Building the string needs a non-null text, even when both lookups find nothing.
        parameters = text;
        return handler;
    }
    std::string Prefixed(const std::string& text) { return "Server entity 'bob': " + text; }

    InstalledFiles installed;
    StateTable table;
    GameEntity* owner = server.Spawn("actor", {{"TargetName", "bob"}});
};

} // namespace

TEST_F(StateTableTest, RowsNameHandlersParametersAndNextStates) {
    Load("// character\n"
         "StateTable\n"
         "{\n"
         "  Standing  Seen    Shoot(3)   Alert\n"
         "  Standing  Seen    Walk       Gone\n"
         "  Alert     Heard   Walk()\n"
         "  Alert     Bumped  fall\n"
         "}\n");
    std::string parameters;
    // A value no lookup is expected to give, so a next state left unwritten would show.
    int32_t next = -9;
    // State and event names match without regard to case, as does the handler "fall" in the last
    // row.
    EXPECT_EQ(Dispatch("standing", "SEEN", parameters, next), 3) << "the first row of a pair wins";
    EXPECT_EQ(parameters, "3");
    EXPECT_EQ(next, table.FindState("Alert"));
    EXPECT_EQ(Dispatch("Alert", "Heard", parameters, next), 2);
    EXPECT_EQ(parameters, "");
    EXPECT_EQ(next, table.FindState("Alert")) << "without a fourth word the state stays";
    EXPECT_EQ(Dispatch("Alert", "Bumped", parameters, next), 4);
    EXPECT_EQ(parameters, "");
    // Gone stands only in the second row of a pair, which never wins, yet loading still gives it
    // an index.
    EXPECT_GE(table.FindState("Gone"), 0) << "a state named only as a next state has an index";
    EXPECT_EQ(Dispatch("Alert", "Seen", parameters, next), -1);
    EXPECT_STREQ(table.GetStateName(0), "Standing");
    EXPECT_EQ(table.GetStateName(table.StateCount()), nullptr);
    EXPECT_EQ(table.GetEventName(-1), nullptr);
    EXPECT_EQ(table.FindEvent("Smelled"), -1);
}

TEST_F(StateTableTest, AStateRowBeatsTheAnyStateRow) {
    Load("StateTable\n{\n  Standing Hit Walk\n}\n");
    table.AddAnyStateRow(owner, kHandlerList, "Hit", "Fall(hard)", "Down");
    // A second any-state row for Hit must not replace the first, so Dispatch still gives Fall,
    // "hard" and Down.
    table.AddAnyStateRow(owner, kHandlerList, "Hit", "Idle", "");
    table.AddAnyStateRow(owner, kHandlerList, "Died", "Fall", "");
    std::string parameters;
    int32_t next = 0;
    EXPECT_EQ(Dispatch("Standing", "Hit", parameters, next), 2);
    EXPECT_EQ(Dispatch("Down", "Hit", parameters, next), 4);
    EXPECT_EQ(parameters, "hard");
    EXPECT_EQ(next, table.FindState("Down"));
    EXPECT_EQ(Dispatch("Down", "Died", parameters, next), 4);
    // This differs from a loaded row without a fourth word, where next is the current state's own
    // index.
    EXPECT_EQ(next, -1) << "an any-state row without a next state";
}

TEST_F(StateTableTest, LoadErrorsAreTheOwnersFatalErrors) {
    struct Case {
        std::string body;
        std::string text;
    };
    for (const Case& c : {
             Case{"StateTable\n{\n  A B Jump\n}\n",
                  Prefixed("Unknown event handler Jump, file=char.dat, line=3, state=A, event=B")},
             Case{"StateTable\n{\n\n  A B Walk\n", Prefixed("Error reading char.dat, line 4")},
             Case{"StateTable\n{\n  A B\n}\n", Prefixed("Error reading char.dat, line 3")},
             Case{"StateTable\n{\n  A B Walk(3\n}\n", Prefixed("Error reading char.dat, line 3")},
             Case{"StateTable\n{\n  A B " + std::string(300, 'w') + "\n}\n",
                  Prefixed("Error reading char.dat, line 3")},
             Case{"Other\n{\n}\n", Prefixed("Section 'StateTable' not found")},
         }) {
        // A new table for each case keeps rows read before one error out of the next.
        StateTable fresh;
        installed.files->files["char.dat"] = c.body;
        EXPECT_EQ(FatalTextOf([&] { fresh.Load("char.dat", kHandlerList, owner); }), c.text) << c.body;
    }
    // A file that cannot be opened is reported without the owner's prefix.
    EXPECT_EQ(FatalTextOf([&] { table.Load("missing.dat", kHandlerList, owner); }), "Error opening missing.dat");
}

TEST_F(StateTableTest, AnyStateRowErrors) {
    EXPECT_EQ(FatalTextOf([&] { table.AddAnyStateRow(owner, kHandlerList, "Hit", "Fall(x", ""); }),
              Prefixed("Invalid handler parameter format"));
    // The form is valid here, so the name is what fails, and the message quotes the whole word
    // with its parameter.
    EXPECT_EQ(FatalTextOf([&] { table.AddAnyStateRow(owner, kHandlerList, "Hit", "Jump(x)", ""); }),
              Prefixed("Event handler Jump(x) not found"));
}
