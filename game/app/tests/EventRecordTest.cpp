// Events that carry a record by ownership: the record's transport references
// go with the event message, whether it is delivered or dropped.
#include <cstring>

#include "AppFixture.h"
#include "engine/GameMessage.h"
#include "game/app/SessionStart.h"

namespace {

// A transport that does no work, so that the tests can follow its reference count alone.
class CountedLink : public NetTransport {
public:
    int Send(const NetMessage&, int) override { return 1; }
    int Poll(NetInbox&) override { return 1; }
    int Broadcast(const NetMessage&) override { return 1; }
    uint32_t GetStreamThreshold() const override { return 0; }
    uint32_t MaxMessageSize() const override { return 0; }
    uint32_t MaxDatagramSize() const override { return 0; }
    uint32_t GetUpdateInterval() const override { return 0; }
};

// Keeps what the session is asked for.
class RecordingSession : public SessionService {
public:
    void SetSessionStartParams(const SessionStartParams* params) override {
        // The count is taken during the call, while the record is still alive, and -1 marks a null
        // record. A record that isn't null must have its firstLink set. The map name is copied
        // into a string, so it can be checked after the record is gone.
        kept = params ? params->firstLink->RefCount() : -1;
        map = params ? params->mapName : "";
    }
    void RunOpsScreenScript() override { ++runs; }
    void ReleasePendingSessionParams() override {}
    void StartHostCommand(const char*) override {}
    void StartJoinCommand(const char*) override {}
    int kept = 0, runs = 0;
    std::string map;
};

class EventRecordTest : public AppTest {};

// Follows one reference through post, delivery and release: the count is 2 while the message
// waits, 2 inside the session call, and 1 once the frame has delivered it.
TEST_F(EventRecordTest, ADeliveredSessionRecordReachesTheSessionAndReleasesItsReferences) {
    RecordingApp& app = Start();
    RecordingSession session;
    SetSessionService(&session);
    TransportRef<CountedLink> link = TransportRef<CountedLink>::Adopt(new CountedLink);
    auto params = std::make_unique<SessionStartParams>();
    // Adopt took over the reference the new object started with, whereas this constructor adds one
    // of its own, which gives the count of 2 below.
    params->firstLink = TransportRef<NetTransport>(link.get());
    std::strcpy(params->mapName, "demo");
    app.PostAppEventRecord(kEventSessionStart, std::move(params));
    EXPECT_EQ(link->RefCount(), 2);
    Frame();
    // The session is a local object, so it is unregistered before it goes out of scope.
    SetSessionService(nullptr);
    EXPECT_EQ(session.kept, 2) << "the record still held its reference while the session saw it";
    EXPECT_EQ(session.map, "demo");
    EXPECT_EQ(session.runs, 1);
    EXPECT_EQ(link->RefCount(), 1);
}

TEST_F(EventRecordTest, AnUndeliveredRecordReleasesItsReferences) {
    RecordingApp& app = Start();
    MessageDispatcher& dispatcher = *gEngineGlobals->dispatcher;
    // No frame runs in this test, so these messages stay queued and leave no room for the event
    // posted below. The test depends on 500 being enough to fill the queue.
    for (int i = 0; i < 500; ++i)
        dispatcher.PostObjectMessage(new GameMessage(0, 0, 27, 0, 0, 0));
    TransportRef<CountedLink> link = TransportRef<CountedLink>::Adopt(new CountedLink);
    auto record = std::make_unique<GameStartRecord>();
    record->transports[0] = TransportRef<NetTransport>(link.get());
    app.PostAppEventRecord(kEventHostStart, std::move(record));
    // The record was moved into the post, so only the drop can have released its reference. The
    // count falls from 2 to 1 without a frame.
    EXPECT_EQ(link->RefCount(), 1) << "the full queue dropped the message and its record";
}

// EventRecord returns the record only if the size carries the ownership flag, the pointer isn't
// null and the object is of the requested type.
TEST_F(EventRecordTest, PlainDataIsNoRecord) {
    const int32_t lan = 1;
    EXPECT_EQ(EventRecord<GameStartRecord>(&lan, sizeof lan), nullptr);
    EXPECT_EQ(EventRecord<GameStartRecord>(nullptr, kOwnedRecordFlag | sizeof(GameStartRecord)), nullptr);
    GameStartRecord record;
    // Flag and size both fit SessionStartParams here, so the refusal has to come from the object
    // itself.
    EXPECT_EQ(EventRecord<SessionStartParams>(&record, kOwnedRecordFlag | sizeof(SessionStartParams)), nullptr)
        << "a record of another type";
    EXPECT_EQ(EventRecord<GameStartRecord>(&record, kOwnedRecordFlag | sizeof(GameStartRecord)), &record);
}

} // namespace
