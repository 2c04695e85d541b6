// Directory queries against the loopback directory, and the reply parser on
// replies the directory never sends.
#include <gtest/gtest.h>

#include <string>

#include "online/core/ReadBuffer.h"
#include "online/services/GetDirOp.h"
#include "online/services/tests/OnlineFixture.h"
#include "online/testservice/Directory.h"
#include "online/testservice/State.h"

namespace QenAPI::test {
namespace {

using testservice::Action;
using testservice::Bytes;
using testservice::Exchange;
using testservice::Form;
using testservice::Switch;

// /A holds three services and one subdirectory, so a query for both kinds yields four entities,
// and /B yields one. The counts and indexes in the tests follow from this tree, with services
// listed before directories.
const char* const kTree = "dir /A Alpha\n"
                          "service /A One s1 First\n"
                          "service /A Two s2 Second\n"
                          "service /A Three s1 Third\n"
                          "dir /A/Sub Sub\n"
                          "object /A/One KEY one-data\n"
                          "dir /B Beta\n"
                          "service /B Only s2\n";

// Runs each query in asynchronous and blocking mode against two directories that serve the same
// tree, so a query can fail on the first and be answered by the second.
class Directory : public OnlineTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        dirs = {Add("dir1"), Add("dir2")};
        s1 = Add("s1");
        s2 = Add("s2");
        for (int d : dirs)
            testservice::RegisterDirectory(service, d);
        {
            // The inner block holds the lock while the shared state is changed and releases it
            // before Start().
            std::string error;
            auto lock = service.Lock();
            ASSERT_TRUE(service.State().directory.Load(kTree, error)) << error;
        }
        Start();
        context = new ServerContext;
        for (int d : dirs)
            context->AddAddress(Addr(d));
        // Marked as shuffled, the context keeps the order of adding. Tests put faults on dirs[0]
        // and expect dirs[1] to be next.
        context->MarkShuffled();
    }
    bool Async() const { return GetParam(); }
    // Returns the flags of the first incoming message long enough to hold them, at offsets 9 to
    // 12, or 0 if there is none. A test with two queries has to clear the transcript in between,
    // or it reads the first one's flags again.
    uint32_t SentFlags(int instance) {
        for (const auto& entry : service.Transcript(instance))
            if (entry.incoming && entry.bytes.size() >= 13) {
                ReadBuffer r(entry.bytes.data() + 9, 4);
                return r.ReadLong();
            }
        return 0;
    }
    // Prepares a request without running it, so a test can still add to it before RunOp.
    SmartPtr<GetDirOp> Query(const std::u16string& path, uint32_t flags) {
        SmartPtr<GetDirOp> op(new GetDirOp(context));
        op->Request().Path = path;
        op->Request().GetFlags = flags;
        return op;
    }

    std::vector<int> dirs;
    int s1 = -1, s2 = -1;
    SmartPtr<ServerContext> context;
};

INSTANTIATE_TEST_SUITE_P(Modes, Directory, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Async" : "Blocking"; });

TEST_P(Directory, BothKindsAskForTheKindByteAndServicesAloneDoNot) {
    // Bit 0x2 selects services and 0x4 directories. With both set, the operation adds 0x10 to what
    // it sends so that each entity arrives with its kind, but leaves the caller's own flags as
    // they were.
    SmartPtr<GetDirOp> both = Query(u"/A", 0x2000006);
    EXPECT_EQ(RunOp(both, Async()), WS_Success);
    EXPECT_EQ(SentFlags(dirs[0]), 0x2000016u);
    EXPECT_EQ(both->Request().GetFlags, 0x2000006u);
    ASSERT_EQ(both->Request().Entities.size(), 4u);
    EXPECT_EQ(both->Request().Entities[0]->Type, 'S');
    EXPECT_EQ(both->Request().Entities[3]->Type, 'D');

    service.ClearTranscript(dirs[0]);
    SmartPtr<GetDirOp> services = Query(u"/A", 0x2);
    EXPECT_EQ(RunOp(services, Async()), WS_Success);
    EXPECT_EQ(SentFlags(dirs[0]), 0x2u);
    ASSERT_EQ(services->Request().Entities.size(), 3u);
    // With one kind asked for no kind byte is sent, so Type stays 0.
    EXPECT_EQ(services->Request().Entities[0]->Type, 0);
}

TEST_P(Directory, NetAddressOnlyFillsTheAddressAndNoText) {
    // These flags ask for no names or labels, so the address is filled and the texts stay empty.
    SmartPtr<GetDirOp> op = Query(u"/B", 0x4000002);
    EXPECT_EQ(RunOp(op, Async()), WS_Success);
    ASSERT_EQ(op->Request().Entities.size(), 1u);
    const DirEntity& e = *op->Request().Entities[0];
    EXPECT_EQ(e.GetNetAddress(), Addr(s2));
    EXPECT_TRUE(e.Name.empty() && e.Label.empty() && e.DisplayName.empty());
}

TEST_P(Directory, RepliesInThreePartsAccumulate) {
    service.SetSwitch(dirs[0], {Action::Split, 1, 1, {}});
    SmartPtr<GetDirOp> op = Query(u"/A", 0x2020837);
    EXPECT_EQ(RunOp(op, Async()), WS_Success);
    // Each part must append to the entities already parsed; replacing them would leave fewer than
    // four. The checks at indexes 0, 1 and 3 also show that the order holds.
    ASSERT_EQ(op->Request().Entities.size(), 4u);
    EXPECT_EQ(op->Request().Entities[0]->Name, u"One");
    EXPECT_EQ(op->Request().Entities[1]->DisplayName, u"Second");
    EXPECT_EQ(op->Request().Entities[3]->Name, u"Sub");
}

TEST_P(Directory, DataObjectsComeWithTheirTypes) {
    SmartPtr<GetDirOp> op = Query(u"/A", 0x6020837 | 0x600);
    // Names the data type wanted; the tree has one such object, attached to /A/One, which is the
    // first entity.
    op->Request().DataTypes = {"KEY"};
    EXPECT_EQ(RunOp(op, Async()), WS_Success);
    ASSERT_FALSE(op->Request().Entities.empty());
    const DirEntity& one = *op->Request().Entities[0];
    ASSERT_EQ(one.DataObjects.size(), 1u);
    EXPECT_EQ(one.DataObjects[0].DataType, "KEY");
}

TEST_P(Directory, WrongHeaderTriesTheNextServer) {
    service.SetSwitch(dirs[0], {Action::WrongHeader, 0, 1, {}});
    SmartPtr<GetDirOp> op = Query(u"/B", 0x2000002);
    EXPECT_EQ(RunOp(op, Async()), WS_Success);
    // The operation succeeds as a whole, yet the error of the server it gave up on stays readable.
    EXPECT_EQ(op->GetLastServerError(), WS_ServerReq_InvalidReplyHeader);
    EXPECT_EQ(op->Request().Entities.size(), 1u);
    EXPECT_EQ(op->GetCurrentServer(), Addr(dirs[1]));
}

TEST_P(Directory, UnknownPathEndsWithItsStatus) {
    SmartPtr<GetDirOp> op = Query(u"/Nowhere", 0x2);
    EXPECT_EQ(RunOp(op, Async()), WS_DirServ_DirNotFound);
    EXPECT_TRUE(op->Request().Entities.empty());
    // The status reaches the caller twice: as the result of the operation and in the request
    // itself.
    EXPECT_EQ(op->Request().Status, WS_DirServ_DirNotFound);
}

TEST_P(Directory, MultiGetReportsPartialAndTotalFailure) {
    struct Case {
        std::vector<std::u16string> paths;
        WSStatus status;
        // One failed path among good ones is a partial failure that keeps the other results, here
        // 4, 0 and 1 entities. The total failure is reported when no path succeeds.
        std::vector<size_t> counts;
    } cases[] = {
        {{u"/A", u"/Nowhere", u"/B"}, WS_DirServ_MultiGetPartialFailure, {4, 0, 1}},
        {{u"/X", u"/Y"}, WS_DirServ_MultiGetFailedAllRequests, {0, 0}},
        {{u"/A", u"/B"}, WS_Success, {4, 1}},
    };
    for (const Case& c : cases) {
        SmartPtr<GetMultiDirOp> op(new GetMultiDirOp(context));
        op->SetGetFlags(0x2020837);
        for (const auto& path : c.paths)
            op->AddPath(path);
        EXPECT_EQ(RunOp(op, Async()), c.status);
        for (size_t i = 0; i < c.counts.size(); ++i)
            EXPECT_EQ(op->GetRequests()[i]->Entities.size(), c.counts[i]) << i;
    }
}

TEST_P(Directory, MultiGetCountsAWrongHeaderAsOneFailedRequest) {
    service.SetSwitch(dirs[0], {Action::WrongHeader, 0, 1, {}});
    SmartPtr<GetMultiDirOp> op(new GetMultiDirOp(context));
    op->SetGetFlags(0x2);
    op->AddPath(u"/A");
    op->AddPath(u"/B");
    // Unlike a single query, a multi-query does not change servers over a wrong header: it records
    // the error on that path and goes on to /B with the same server.
    EXPECT_EQ(RunOp(op, Async()), WS_DirServ_MultiGetPartialFailure);
    EXPECT_EQ(op->GetFailedCount(), 1u);
    EXPECT_EQ(op->GetRequests()[0]->Status, WS_ServerReq_InvalidReplyHeader);
    EXPECT_EQ(op->GetCurrentServer(), Addr(dirs[0]));
}

TEST_P(Directory, MultiGetCountsFailuresAfreshOnTheNextServer) {
    // The first server fails the first path, then sends a reply cut short.
    const int broken = Add("broken");
    // The second reply announces one entity with a 9-byte name and then ends, so unpacking fails
    // and the operation moves on after one failure has been counted.
    service.Register(broken, Form::Request, 2, 113, [](Exchange& e) {
        e.Reply({5, 2, 0, 3, 0, 0x48, 0xFB});                      // status -1208
        e.Reply({5, 2, 0, 3, 0, 0, 0, 0x80, 0, 0, 0, 2, 1, 0, 9}); // a name that is not there
    });
    SmartPtr<ServerContext> two(new ServerContext);
    two->AddAddress(Addr(broken));
    two->AddAddress(Addr(dirs[0]));
    two->MarkShuffled();
    SmartPtr<GetMultiDirOp> op(new GetMultiDirOp(two));
    op->SetGetFlags(0x2000002);
    op->AddPath(u"/A");
    op->AddPath(u"/B");
    EXPECT_EQ(RunOp(op, Async()), WS_Success);
    // Both paths are asked again on the second server. Had the earlier failure stayed in the
    // count, the result would be a partial failure and not success.
    EXPECT_EQ(op->GetFailedCount(), 0u);
    EXPECT_EQ(op->GetLastServerError(), WS_ServerReq_UnpackFailure);
    EXPECT_EQ(op->GetRequests()[0]->Entities.size(), 3u);
}

// Builds a reply with status 0: five header bytes, two for the status, one for the sequence, then
// flags and count, both low byte first. That makes 14 bytes before the entities.
Bytes Reply(uint8_t sequence, uint32_t flags, uint16_t count, const Bytes& entities) {
    Bytes r = {5, 2, 0, 3, 0, 0, 0, sequence};
    for (int i = 0; i < 4; ++i)
        r.push_back(static_cast<uint8_t>(flags >> (8 * i)));
    r.push_back(static_cast<uint8_t>(count));
    r.push_back(static_cast<uint8_t>(count >> 8));
    r.insert(r.end(), entities.begin(), entities.end());
    return r;
}

TEST(DirReply, ShortAddressGivesAnEmptyAddressAndTheCapsHold) {
    DirEntityList list;
    // Bit 0x80 in the sequence byte marks the last reply. The address has four bytes, too few to
    // be valid, yet the entity is kept and parsing succeeds.
    const Bytes four = Reply(0x80, 0x4000002, 1, {4, 1, 2, 3, 4});
    EXPECT_EQ(ParseDirEntityReply(four.data(), static_cast<uint32_t>(four.size()), list), WS_Success);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0]->GetNetAddress().IsValid());

    // Without 0x80 the parser asks for another reply. Flags of 0x2 name no fields, so an entity
    // takes no bytes and a tiny reply could announce thousands; hence the cap on the list.
    const Bytes more = Reply(0x01, 0x2, 1, {});
    EXPECT_EQ(ParseDirEntityReply(more.data(), static_cast<uint32_t>(more.size()), list), WS_ServerReq_Recv);
    list.resize(GetEntityRequest::kMaxEntities);
    EXPECT_THROW(ParseDirEntityReply(more.data(), static_cast<uint32_t>(more.size()), list), ReadBufferException);

    GetEntityRequest request;
    // The count is 0, so these bytes describe no entity but still count towards the request's
    // total. Each reply is 1 MiB + 14 bytes, so sixteen exceed 16 MiB by 224 bytes.
    const Bytes big = Reply(0x00, 0x2, 0, Bytes(1u << 20, 0));
    for (int i = 0; i < 15; ++i) // the sixteenth passes 16 MiB with its headers
        EXPECT_EQ(request.ParseReply(big.data(), static_cast<uint32_t>(big.size())), WS_ServerReq_Recv);
    EXPECT_THROW(request.ParseReply(big.data(), static_cast<uint32_t>(big.size())), ReadBufferException);

    const Bytes wrong = {5, 2, 0, 4, 0};
    EXPECT_EQ(ParseDirEntityReply(wrong.data(), 5, list), WS_ServerReq_InvalidReplyHeader);
    // The bytes 50 FB, low byte first, are the status -1200. A reply with an error status may end
    // right there, and the list keeps what it had.
    const Bytes status = {5, 2, 0, 3, 0, 0x50, 0xFB};
    const size_t before = list.size();
    EXPECT_EQ(ParseDirEntityReply(status.data(), 7, list), WS_DirServ_DirNotFound);
    EXPECT_EQ(list.size(), before);
}

} // namespace
} // namespace QenAPI::test
