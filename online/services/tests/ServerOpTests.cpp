// The step timeouts a server operation hands its socket: never past what is
// left of a blocking run's own limit, as the blocking handshake's connect uses them.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "online/core/SmartPtr.h"
#include "online/services/ServerOp.h"
#include "platform/headless.h"

namespace QenAPI {
namespace {

class StepOp : public ServerOp {
public:
    std::function<void(StepOp&)> onRun;

protected:
    void RunHook() override {
        if (onRun) onRun(*this);
    }
};

class ServerOpTest : public ::testing::Test {
protected:
    void SetUp() override { plat::headless::FreezeClock(5000); }
    void TearDown() override { plat::headless::Reset(); }
};

TEST_F(ServerOpTest, ABlockingRunCutsEachStepToTheTimeLeft) {
    SmartPtr<StepOp> op(new StepOp);
    op->SetTimeouts(3000, 800, 60000);
    std::vector<uint32_t> seen;
    op->onRun = [&seen](StepOp& self) {
        seen.push_back(self.GetConnectTimeout()); // 3000 of 5000 left
        plat::headless::AdvanceTime(2500);
        seen.push_back(self.GetConnectTimeout()); // 2500 left
        seen.push_back(self.GetSendTimeout());    // its own 800 is shorter
        seen.push_back(self.GetRecvTimeout());
        plat::headless::AdvanceTime(2600);
        seen.push_back(self.GetConnectTimeout()); // nothing left
        self.Finish(WS_Success);
    };
    op->RunBlock(5000);
    EXPECT_EQ(seen, (std::vector<uint32_t>{3000, 2500, 800, 2500, 0}));
    // Outside a run the configured values hold.
    EXPECT_EQ(op->GetConnectTimeout(), 3000u);
    EXPECT_EQ(op->GetRecvTimeout(), 60000u);
}

} // namespace
} // namespace QenAPI
