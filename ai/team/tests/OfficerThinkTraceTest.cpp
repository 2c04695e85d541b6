// What the officers' decision passes of one run decide, pass by pass: every
// move order with all its arguments, every resumed search, every change of
// command state, team, status or team action, every line said and every debug
// note, against the reference in the fixtures (VESK_UPDATE_GOLDEN=1 rewrites it).
// Work on the pass must leave all of it as it is.
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "OfficerThinkRun.h"
#include "TeamTestSupport.h"
#include "ai/core/ElementLeader.h"
#include "ai/nav/AIPath.h"
#include "ai/team/ElementLeader.h"
#include "engine/DebugPrint.h"

namespace {

// The move and path observers are plain functions that capture nothing, so the running trace, the
// manager and the pass number reach them through these three globals. While gTrace is null,
// NoteMove and NoteResume record nothing.
std::vector<std::string>* gTrace = nullptr;
const AI_Entity* gManager = nullptr;
// Holds the pass during ThinkTeamsAndOfficers and -1 after it, so an order or debug note arising
// in Between stands out in the trace from what a pass decided.
int gPass = 0;

// The words of a trace line, a blank between each; times to four places.
template <class... Words> std::string Line(const Words&... words) {
    // Fixed notation keeps numbers of any size in one form: a time of 1.5 is written 1.5000. A
    // uint8_t would be printed as a character, so callers turn one into int first.
    std::ostringstream line;
    line << std::fixed << std::setprecision(4);
    ((line << words << ' '), ...);
    std::string text = line.str();
    // Each word brings a blank behind it, so the last one is taken off; a call needs at least one
    // word.
    text.pop_back();
    return text;
}

std::string Quoted(const char* text) {
    return "'" + std::string(text) + "'";
}

std::string Point(const GridPoint& p) {
    return std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
}

// Finds the officer by address alone, either by its own or by that of the path inside its mover.
// With no manager set, or for somebody who is not an officer, the answer is -1 and the line is
// still written.
int OfficerOf(const void* who, bool path) {
    for (int i = 0; gManager && i < gManager->officerCount; ++i)
        if (who == (path ? static_cast<const void*>(&gManager->officers[i].mover.path) : &gManager->officers[i]))
            return i;
    return -1;
}

// Of the points to avoid only the number goes into the line, so other points in the same number
// leave the trace unchanged.
void NoteMove(AICharacter& who, const GridPoint& to, float time, const GridPoint& look, const GridPoint& via1,
              const GridPoint& via2, uint8_t crouch, uint8_t hurry, const PathPointArray& avoid) {
    if (!gTrace) return;
    gTrace->push_back(Line(gPass, "move", OfficerOf(&who, false), "from", Point(who.position), "to", Point(to), "at",
                           time, "look", Point(look), "via", Point(via1), Point(via2), "crouch", int(crouch), "hurry",
                           int(hurry), "avoid", avoid.Count()));
}

void NoteResume(AIPath& path) {
    if (gTrace) gTrace->push_back(Line(gPass, "resume", OfficerOf(&path, true)));
}

class OfficerThinkTraceTest : public OfficerThinkRun {
protected:
    void SetUp() override {
        OfficerThinkRun::SetUp();
        InstallElementLeader();
        server.standard[static_cast<int>(StandardEntity::kDialogPlayer)] = &radio;
    }
    // The observers and the sink go first, since they write into the trace of Run. The radio is a
    // member of this fixture, so the server lets go of it before the base is torn down. The
    // officers' behaviour is installed again last because the base teardown leaves the plain teams
    // behind.
    void TearDown() override {
        SetMoveOrderObserver(nullptr);
        SetPathContinueObserver(nullptr);
        SetDebugSink(nullptr);
        gTrace = nullptr;
        gManager = nullptr;
        server.standard[static_cast<int>(StandardEntity::kDialogPlayer)] = nullptr;
        OfficerThinkRun::TearDown();
        InstallOfficerTeams();
        InstallElementLeader();
    }

    // An empty trace means Populate failed, which the size check in the test then catches. The
    // observers are hooked up only after Populate, so orders from setting up stay out of the
    // trace.
    std::vector<std::string> Run() {
        std::vector<std::string> trace;
        if (!Populate()) return trace;
        gTrace = &trace;
        gManager = manager;
        SetMoveOrderObserver(NoteMove);
        SetPathContinueObserver(NoteResume);
        SetDebugSink([&trace](const char* line) { trace.push_back(Line(gPass, "debug", line)); });
        // Empty strings and -1 differ from real states, so the first pass writes a starting line
        // for the officers and teams and later passes only the changes.
        std::vector<std::string> last(size_t(manager->officerCount));
        std::vector<int32_t> actions(kTeamCount, -1);
        size_t said = 0;
        for (int pass = 0; pass < kPasses; ++pass) {
            gPass = pass;
            manager->ThinkTeamsAndOfficers();
            gPass = -1;
            for (int i = 0; i < manager->officerCount; ++i) {
                const AIOfficer& o = manager->officers[i];
                const std::string now =
                    Line("state", o.commandState, "team", int(o.team), Quoted(o.stateName), Quoted(o.moveStatus));
                // The assignment inside the call writes the new state and remembers it for the
                // next comparison.
                if (now != last[size_t(i)]) trace.push_back(Line(pass, "officer", i, last[size_t(i)] = now));
            }
            for (int n = 0; n < kTeamCount; ++n)
                if (manager->teams[n]->action != actions[size_t(n)])
                    trace.push_back(Line(pass, "team", n, "action", actions[size_t(n)] = manager->teams[n]->action));
            // The count runs on over the passes, so a key is written once. Something said during
            // Between appears under the number of the next pass.
            for (; said < radio.keys.size(); ++said)
                trace.push_back(Line(pass, "says", radio.keys[said]));
            Between(pass);
        }
        for (int i = 0; i < manager->officerCount; ++i)
            trace.push_back(Line("end officer", i, "at", Point(manager->officers[i].position)));
        return trace;
    }

    TeamRadio radio;
};

TEST_F(OfficerThinkTraceTest, TheRunDecidesAsTheReferenceSays) {
    const std::vector<std::string> trace = Run();
    // Stands before the rewriting of the reference, so a run that failed to start cannot replace
    // it with an empty file.
    ASSERT_GT(trace.size(), 100u) << "the officers decided something";
    std::string got;
    for (const std::string& line : trace)
        got += line + "\n";
    const std::string reference = std::string(VESK_TEAM_FIXTURES) + "/officer_think_trace.txt";
    // Writing ends in a skip, as nothing was compared. Both ways use binary mode, so line ends
    // stay the same on every platform.
    if (std::getenv("VESK_UPDATE_GOLDEN")) {
        std::ofstream(reference, std::ios::binary) << got;
        GTEST_SKIP() << "wrote " << reference;
    }
    std::ifstream in(reference, std::ios::binary);
    std::stringstream expected;
    expected << in.rdbuf();
    ASSERT_FALSE(expected.str().empty()) << reference << " is missing; VESK_UPDATE_GOLDEN=1 writes it";
    // Line by line, so a difference names the first pass that went another way.
    std::istringstream want(expected.str()), have(got);
    std::string a, b;
    for (int line = 1; std::getline(want, a); ++line) {
        ASSERT_TRUE(std::getline(have, b)) << "the run ends before line " << line << ": " << a;
        ASSERT_EQ(b, a) << "line " << line;
    }
    EXPECT_FALSE(std::getline(have, b)) << "the run goes on: " << b;
}

} // namespace
