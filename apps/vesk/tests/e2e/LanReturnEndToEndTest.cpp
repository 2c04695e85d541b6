// Two copies that met in a LAN game go back to the lobby and host again at once: the ended session's
// connections still wait out their close on both machines' stream ports.
#include <gtest/gtest.h>

#include "TwoPrograms.h"

#include <string>

namespace {

// The place of a note after another one, npos when either is missing.
size_t After(const std::string& log, const std::string& first, const std::string& then) {
    const size_t at = log.find(first);
    return at == std::string::npos ? std::string::npos : log.find(then, at + first.size());
}

class LanReturn : public e2e::TwoPrograms {};

// The host leaves its set-up screen with the joined player in it (Escape) and hosts "Again" at once from the
// lobby; the joining machine, told the game is gone, leaves too and hosts a game of its own.
TEST_F(LanReturn, HostAndJoinerBackInTheLobbyHostAgainAtOnce) {
    const std::string hostKeys = std::string(kHostKeys) +
                                 ",[Client 1 admitted as ']+100:escape,+20:click 1060 742,+10:type Again,+10:click 820 648";
    const std::string joinKeys = std::string(kJoinKeys) +
                                 ",[Session ended: ]+100:escape,+20:click 1060 742,+10:type Joiner,+10:click 820 648,"
                                 "[Hosting 'Joiner']+20:quit";
    // The host left the session first: the joining machine's end is nothing to it.
    hostNotesAtTheEnd = {};
    const Pair pair = RunPair("100000", joinKeys, hostKeys);
    EXPECT_EQ(pair.joinCode, 0) << pair.joinLog;
    EXPECT_TRUE(pair.hostOutlivedItsClient) << pair.hostLog;
    for (const std::string* log : {&pair.hostLog, &pair.joinLog})
        EXPECT_EQ(log->find("Error bind"), std::string::npos) << *log;
    // The session had both machines in it before the host left it.
    EXPECT_NE(After(pair.hostLog, "Client 1 admitted as '", "LAN lobby open"), std::string::npos) << pair.hostLog;
    EXPECT_NE(After(pair.hostLog, "Hosting 'Coop'", "Hosting 'Again'"), std::string::npos) << pair.hostLog;
    EXPECT_NE(After(pair.joinLog, "Joined the host as client 1", "LAN lobby open"), std::string::npos)
        << pair.joinLog;
    EXPECT_NE(After(pair.joinLog, "Joined the host as client 1", "Hosting 'Joiner'"), std::string::npos)
        << pair.joinLog;
}

} // namespace
