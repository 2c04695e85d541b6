// The sessions the authentication context keeps per server.
#include <gtest/gtest.h>

#include "online/services/AuthContext.h"
#include "platform/system.h"

namespace QenAPI {
namespace {

// Sessions made here share the same key bytes and differ only in their id, so a test that mixes
// two up is comparing otherwise equal objects.
SmartPtr<AuthSession> NewSession(uint16_t id) {
    BlowfishKey key;
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    key.SetKey(bytes, sizeof bytes);
    return SmartPtr<AuthSession>(new AuthSession(1, id, key, 4));
}

struct Case {
    uint32_t later;
    bool kept;
};

class KeptSession : public ::testing::TestWithParam<Case> {
protected:
    // The clock is set through a free function and would stay fixed for later tests. Clearing it
    // in the destructor also covers a case whose expectations failed.
    ~KeptSession() override { plat::headless::ClearWallClock(); }
};

TEST_P(KeptSession, LastsUnderThreeHundredSecondsFromItsLastUse) {
    plat::headless::SetWallClock(50000);
    SmartPtr<AuthContext> context(new AuthContext);
    const IPAddr server(0x7F000001u, 4000);
    SmartPtr<AuthSession> session = NewSession(7);
    context->StoreSession(server, session);
    plat::headless::SetWallClock(50000 + GetParam().later);
    // GetSession takes the session out of the store as it returns it, so this call decides the
    // outcome and the next one must find nothing.
    EXPECT_EQ(context->GetSession(server) == session, GetParam().kept);
    EXPECT_EQ(context->GetSession(server), nullptr); // handed out or dropped, either way gone
}

// The values sit on the boundary: at 299 seconds the session is still handed out, at exactly 300
// it is not.
INSTANTIATE_TEST_SUITE_P(Ages, KeptSession, ::testing::Values(Case{0, true}, Case{299, true}, Case{300, false}));

TEST(AuthContextSessions, ComeBackInStoredOrderAndOnlyForTheirServer) {
    SmartPtr<AuthContext> context(new AuthContext);
    // Same host, different ports: these count as two separate servers.
    const IPAddr a(0x7F000001u, 4000), b(0x7F000001u, 4001);
    SmartPtr<AuthSession> first = NewSession(1), second = NewSession(2);
    context->StoreSession(a, first);
    context->StoreSession(a, second);
    // Storing null must not disturb the two sessions already queued for this server.
    context->StoreSession(a, nullptr);
    EXPECT_EQ(context->GetSession(b), nullptr);
    EXPECT_EQ(context->GetSession(a), first);
    EXPECT_EQ(context->GetSession(a), second);
    EXPECT_EQ(context->GetSession(a), nullptr);
}

TEST(AuthContextSessions, SweepRemovesServersIdleForOverThreeHundredSeconds) {
    plat::headless::SetWallClock(1000);
    SmartPtr<AuthContext> context(new AuthContext);
    for (uint16_t port = 1; port <= 3; ++port)
        context->StoreSession(IPAddr(0x7F000001u, port), NewSession(port));
    // 1301 - 1000 is 301 seconds, past the limit for all three servers, so the next store leaves
    // only the one it adds.
    plat::headless::SetWallClock(1301);
    context->StoreSession(IPAddr(0x7F000001u, 9), NewSession(9));
    EXPECT_EQ(context->KeptServerCount(), 1u);
    plat::headless::ClearWallClock();
}

} // namespace
} // namespace QenAPI
