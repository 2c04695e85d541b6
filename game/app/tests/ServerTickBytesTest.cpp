// The bytes every link sends through a run that mixes what the per-tick
// packing has to tell apart: changed and unchanged entities, a value for one
// client only, entities made and deleted while the game runs, a list index
// reused while an older deletion still waits for its acknowledgement, links
// of different intervals, reliable and not, acknowledged and not, and a link
// that joins while the game runs. The whole record is kept in the fixtures
// (VESK_UPDATE_GOLDEN=1 rewrites it); a few facts are also checked by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "ServerTestSupport.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/NetMessageTypes.h"
#include "game/entity/WireBytes.h"
#include "platform/clock.h"
#include "platform/headless.h"

using namespace servertest;

namespace {

class ServerTickBytesTest : public ServerTest {
protected:
    TestProp* Prop() { return static_cast<TestProp*>(Spawn("testprop")); }

    void Tick() {
        plat::headless::AdvanceTime(50);
        server->Update();
    }

    // Four ping replies that each came back after the round trip.
    void SetPing(int32_t id, uint32_t roundTrip) {
        for (int i = 0; i < 4; ++i)
            FromClient(id, kMsgPingReply, U32s({plat::timeGetTime() - roundTrip}));
    }

    // Every message sent to the client: type, mode and payload in hex, one a line.
    std::string Record(int32_t id) const {
        std::ostringstream out;
        for (const SentTransport::Sent& s : toClient.at(id)->sent) {
            out << s.message->type << ' ' << s.mode << ' ';
            const std::vector<uint8_t> bytes = PayloadOf(*s.message);
            char hex[3];
            for (uint8_t b : bytes) {
                std::snprintf(hex, sizeof hex, "%02x", b);
                out << hex;
            }
            out << '\n';
        }
        return out.str();
    }

    // Whether any payload sent to the client holds the bytes.
    bool Sent(int32_t id, const std::vector<uint8_t>& bytes) const {
        for (const SentTransport::Sent& s : toClient.at(id)->sent) {
            const std::vector<uint8_t> payload = PayloadOf(*s.message);
            if (std::search(payload.begin(), payload.end(), bytes.begin(), bytes.end()) != payload.end()) return true;
        }
        return false;
    }

    static std::vector<uint8_t> Head(uint16_t listIndex, uint16_t serial, uint16_t classId) {
        std::vector<uint8_t> head(6);
        PutU16(&head[0], listIndex);
        PutU16(&head[2], serial);
        PutU16(&head[4], classId);
        return head;
    }
};

} // namespace

TEST_F(ServerTickBytesTest, EveryLinkSendsTheSameBytesThroughAMixedRun) {
    AddClient(0, true);                // in this process, every 10 ms
    AddClient(1);                      // datagrams every 150 ms, acknowledged now and then
    AddClient(2)->reliable = true;     // a reliable link, slowed by its ping
    TestProp* a = Prop();
    TestProp* b = Prop();
    TestProp* c = Prop(); // changes only once
    StartServer();
    for (int32_t id : {0, 1, 2})
        MakeReady(id);
    SetPing(2, 400);
    a->mV5.SetClientMask(1u << 2); // a value for client 2 alone

    a->Touch();
    b->Touch();
    c->Touch();
    Tick();
    a->mV3.value = 77; // one value of one entity
    a->mV3.NoticeChange();
    Tick();
    FromClient(1, kMsgAcknowledge, U32s({1, 2, 1}));
    const uint16_t bIndex = b->Record()->listIndex, bSerial = b->Record()->serial;
    b->Touch();
    server->DeleteEntity(*b->Record());
    server->DeleteEntity(*b->Record()); // twice in one frame
    Tick();
    TestProp* d = Prop(); // takes the index b left
    ASSERT_EQ(d->Record()->listIndex, bIndex);
    d->Touch();
    a->Touch();
    Tick();
    Tick();

    // A fourth player joins the running game; nothing advances until it is ready.
    PlayerInfo* late = AddPlayer("p3", 3, 3);
    toClient[3] = TransportRef<SentTransport>::Adopt(new SentTransport);
    late->SetTransportB(toClient[3].get());
    Spawn("testchar", {{"Position", "3"}});
    server->CreateRemoteClients(*late);
    a->Touch();
    Tick();
    MakeReady(3);
    Tick();
    FromClient(1, kMsgAcknowledge, U32s({2, 4, 3}));
    for (int i = 0; i < 4; ++i) {
        a->mV0.value += 1; // the reliable value
        a->mV0.NoticeChange();
        d->mV9.value = i;
        d->mV9.NoticeChange();
        Tick();
    }
    const uint16_t dSerial = d->Record()->serial;
    server->DeleteEntity(*d->Record());
    Tick();
    Tick();
    Tick();

    // By hand: b's deletion reached the three links, the late joiner never
    // heard of b, and d went out under its own serial on the slot b left.
    const std::vector<uint8_t> bGone = [&] {
        std::vector<uint8_t> entry = Head(bIndex, bSerial, 0);
        entry.push_back(0xFF);
        entry.push_back(0xFF);
        return entry;
    }();
    for (int32_t id : {0, 1, 2})
        EXPECT_TRUE(Sent(id, bGone)) << "client " << id;
    EXPECT_FALSE(Sent(3, Head(bIndex, bSerial, 5952)));
    for (int32_t id : {0, 1, 2, 3})
        EXPECT_TRUE(Sent(id, Head(bIndex, dSerial, 5952))) << "client " << id;
    EXPECT_EQ(server->FindClient(2)->Pending().Count(), 0) << "a reliable link keeps nothing";

    std::string made;
    for (int32_t id : {0, 1, 2, 3})
        made += "client " + std::to_string(id) + "\n" + Record(id);
    const std::string reference = std::string(VESK_TEST_FIXTURES) + "/server_tick_bytes.txt";
    const char* update = std::getenv("VESK_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::ofstream(reference, std::ios::binary) << made;
        return;
    }
    std::ifstream in(reference, std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(expected.empty()) << reference << " is missing; run with VESK_UPDATE_GOLDEN=1 to make it";
    if (made == expected) return;
    std::istringstream got(made), want(expected);
    std::string g, w;
    int line = 1;
    while (std::getline(got, g) && std::getline(want, w) && g == w)
        ++line;
    ADD_FAILURE() << "the links' bytes differ from " << reference << " at line " << line << ":\n  made " << g
                  << "\n  kept " << w;
}
