// The online start-up against the service as the program runs it: the four
// directory queries, a multi-ping of the game servers, and a patch download
// that is cut off and resumed.
#include <gtest/gtest.h>

#include <string>

#include "online/services/GetDirOp.h"
#include "online/services/HTTPGetOp.h"
#include "online/services/MultiPingOp.h"
#include "online/services/tests/OnlineFixture.h"
#include "online/testservice/Standard.h"
#include "platform/files.h"
#include "platform/tests/TempDir.h"

namespace QenAPI::test {
namespace {

using testservice::Action;

// Every test of this fixture runs twice: the parameter is true for an asynchronous run of the
// operations and false for a blocking one.
class Startup : public OnlineTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        // One MiB of bytes that change from place to place. In a file of equal bytes, a resume
        // that went on at the wrong offset could pass unseen; here it shows in the comparison.
        std::string patch(1 << 20, 0);
        for (size_t i = 0; i < patch.size(); ++i)
            patch[i] = static_cast<char>((i * 2654435761u) >> 13);
        web.Write("vesk3patch.exe", patch);
        testservice::StandardOptions options;
        options.dataDir = VESK_TESTSERVICE_DATA;
        options.webRoot = web.path();
        std::string error;
        ASSERT_TRUE(testservice::SetUpStandard(service, options, error)) << error;
        Start();
        directory = new ServerContext;
        directory->AddAddress(Addr(service.FindInstance("dir")));
        // The game folder is set for the whole process, so the old one is kept here and put back
        // in TearDown.
        previousFolder = plat::GameFolder();
        plat::SetGameFolder(game.path());
        // The proxy setting belongs to the class and not to one operation. Clearing it keeps what
        // an earlier test left from steering these downloads.
        HTTPGetOp::ForgetProxySetting();
    }
    void TearDown() override {
        OnlineTest::TearDown();
        plat::SetGameFolder(previousFolder);
    }
    bool Async() const { return GetParam(); }
    // Finds the first entry with this name that is not a directory, or null. The pointer belongs
    // to the request's entity, so it must not be used after the request has let go of it.
    const DirEntity* Service(const GetEntityRequest& request, const std::u16string& name) {
        for (const auto& e : request.Entities)
            if (e->Type != DirEntity::kDirectory && e->Name == name) return e.get();
        return nullptr;
    }

    plat::test::TempDir web, game;
    std::string previousFolder;
    SmartPtr<ServerContext> directory;
};

INSTANTIATE_TEST_SUITE_P(Modes, Startup, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Async" : "Blocking"; });

TEST_P(Startup, QueriesResolveToTheRunningInstancesAndTheGameServersArePinged) {
    SmartPtr<GetMultiDirOp> op(new GetMultiDirOp(directory));
    // Flags and data types are set before the paths they are meant for: the first value serves two
    // paths, and the next two one path each. The empty type list before the last path clears the
    // types asked for the chat directory.
    op->SetGetFlags(0x4000002);
    SmartPtr<GetEntityRequest> auth = op->AddPath(u"/MorixServers/Auth");
    SmartPtr<GetEntityRequest> profile = op->AddPath(u"/MorixServers/DBProxy");
    op->SetGetFlags(0x6000623);
    op->SetDataTypes({"_G", "_D", "VESK3-1-ValidVersions", "VESK3-1-MOTD"});
    SmartPtr<GetEntityRequest> chat = op->AddPath(u"/Vesk3/Vesk3");
    op->SetGetFlags(0x6000022);
    op->SetDataTypes({});
    SmartPtr<GetEntityRequest> games = op->AddPath(u"/Vesk3/Game");
    ASSERT_EQ(RunOp(op, Async()), WS_Success);

    ASSERT_EQ(auth->Entities.size(), 1u);
    EXPECT_EQ(auth->Entities[0]->GetNetAddress(), Addr(service.FindInstance("auth")));
    ASSERT_EQ(profile->Entities.size(), 1u);
    EXPECT_EQ(profile->Entities[0]->GetNetAddress(), Addr(service.FindInstance("profile")));
    // The chat and the game directory both hold a service of this name. The path that was asked
    // tells them apart, and the two addresses must belong to different instances.
    const DirEntity* chatServer = Service(*chat, u"MorixRoutingServerG2");
    ASSERT_NE(chatServer, nullptr);
    EXPECT_EQ(chatServer->GetNetAddress(), Addr(service.FindInstance("chat")));
    bool versions = false;
    // One matching data object on any entry is enough, since the test does not fix which entry
    // carries it.
    for (const auto& e : chat->Entities)
        for (const auto& object : e->DataObjects)
            versions |= object.DataType == "VESK3-1-ValidVersions";
    EXPECT_TRUE(versions);
    const DirEntity* gameServer = Service(*games, u"MorixRoutingServerG2");
    ASSERT_NE(gameServer, nullptr);
    EXPECT_EQ(gameServer->GetNetAddress(), Addr(service.FindInstance("game")));

    // The routing servers answer UDP pings on their own port numbers.
    SmartPtr<MultiPingOp> ping(new MultiPingOp);
    ping->AddServer(gameServer->GetNetAddress());
    ping->AddServer(chatServer->GetNetAddress());
    // A server has two seconds to answer, while the whole operation has twenty, so a lost ping
    // ends as "no answer" in its record before the operation itself runs out of time.
    ping->SetPingTimeout(2000);
    ASSERT_EQ(RunOp(ping, Async(), 20000), WS_Success);
    ASSERT_EQ(ping->GetDone().size(), 2u);
    for (const auto& record : ping->GetDone())
        EXPECT_NE(record->RoundTripTime, MultiPingStruct::kNoAnswer);
    // The finished records are ordered by round-trip time, fastest first, whatever the order in
    // which the servers were added.
    EXPECT_LE(ping->GetDone()[0]->RoundTripTime, ping->GetDone()[1]->RoundTripTime);
}

TEST_P(Startup, PatchCutMidBodyIsResumedToTheSameBytes) {
    const int webInstance = service.FindInstance("web");
    const std::string server = "127.0.0.1:" + std::to_string(service.Port(webInstance));
    // The switch spoils the first download only; the second has to run to its end.
    service.SetSwitch(webInstance, {Action::HttpCloseMidBody, 0, 1, {}});
    SmartPtr<HTTPGetOp> first(new HTTPGetOp(server, "/vesk3patch.exe"));
    first->SetTargetFile("vesk3patch.exe");
    EXPECT_NE(RunOp(first, Async()), WS_Success);
    // Half of the 1 << 20 bytes arrived. A failed download must leave them on disk, because the
    // resume starts from them.
    EXPECT_EQ(game.Read("vesk3patch.exe").size(), 1u << 19);

    // A new operation knows nothing of the first one. It can only learn from the file in the game
    // folder where to go on.
    SmartPtr<HTTPGetOp> resume(new HTTPGetOp(server, "/vesk3patch.exe"));
    resume->SetTargetFile("vesk3patch.exe");
    EXPECT_EQ(RunOp(resume, Async()), WS_Success);
    // 206 is HTTP's Partial Content: the server sent only the rest. A 200 would mean that the
    // whole file was fetched again.
    EXPECT_EQ(resume->GetStatusCode(), 206);
    // Compared inside EXPECT_TRUE, so a failure does not print two files of a megabyte.
    EXPECT_TRUE(game.Read("vesk3patch.exe") == web.Read("vesk3patch.exe"));
}

} // namespace
} // namespace QenAPI::test
