#include <gtest/gtest.h>

#include <vector>

#include "engine/Memory.h"
#include "online/core/ServerContext.h"
#include "online/core/SmartPtr.h"

namespace QenAPI {
namespace {

TEST(ServerContextTest, ListsEachAddressOnceInTheOrderAdded) {
    SmartPtr<ServerContext> context(new ServerContext);
    EXPECT_TRUE(context->AddAddress(IPAddr(0x0A000002u, 80)));
    EXPECT_TRUE(context->AddAddress(IPAddr(0x0A000001u, 80)));
    EXPECT_FALSE(context->AddAddress(IPAddr(0x0A000002u, 80)));
    const std::vector<IPAddr> addresses = context->GetAddresses();
    ASSERT_EQ(addresses.size(), 2u);
    EXPECT_EQ(addresses[0], IPAddr(0x0A000002u, 80));
    EXPECT_TRUE(context->ShufflePending());
    context->MarkShuffled();
    EXPECT_FALSE(context->ShufflePending());
}

TEST(ServerContextTest, LastReleaseFreesTheContext) {
    for (int addresses : {0, 3}) {
        const size_t before = GetAllocatedBytes();
        {
            SmartPtr<ServerContext> context(new ServerContext);
            for (int i = 0; i < addresses; ++i) {
                IPAddr named;
                named.SetKeepHostName(true);
                named.SetHostPort("127.0.0.1", static_cast<uint16_t>(1000 + i));
                context->AddAddress(named);
            }
            SmartPtr<ServerContext> second = context;
            EXPECT_GT(GetAllocatedBytes(), before);
        }
        EXPECT_EQ(GetAllocatedBytes(), before) << addresses;
    }
}

} // namespace
} // namespace QenAPI
