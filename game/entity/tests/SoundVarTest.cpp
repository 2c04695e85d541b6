// The sound variable between a server copy and a client copy, replicated by
// hand each frame, playing through the headless mixer.
#include <memory>
#include <string>
#include <vector>

#include "EngineAssets.h"
#include "engine/GMemStream.h"
#include "engine/sound/tests/SoundEngineFixture.h"
#include "game/data/GameTables.h"
#include "game/data/SoundDataTable.h"
#include "game/entity/NetVarSound.h"

namespace {

// The two copies share one process and one sound table. Their only link is Replicate or bytes a
// test unpacks itself, so each test decides what the client learns and when.
class SoundVarTest : public SoundEngineTest {
protected:
    void SetUp() override {
        SoundEngineTest::SetUp();
        // Half a second each, told apart by their first sample.
        files->Add("none.wav", WaveFile(Ramp(10, 100)));
        files->Add("a.wav", WaveFile(Ramp(11025, 1)));
        files->Add("b.wav", WaveFile(Ramp(11025, 15000)));
        files->Add("c.wav", WaveFile(Ramp(11025, 30000)));
        // A row's place is its index: none 0, a 1, b 2, c 3. Tests that write raw bytes, such as
        // {2, 0} for b, rely on this order, and row 0 is what an unknown name falls back to.
        files->Add("sounds.dat", Text("Sounds\n{\nnone none.wav\na a.wav\nb b.wav\nc c.wav\n}\n"));
        SetTableAssets(&assets);
        tables = std::make_unique<GameTables>();
        SetGameTables(tables.get());
        a = NetVarSound::LookupIndex("a");
        b = NetVarSound::LookupIndex("b");
        c = NetVarSound::LookupIndex("c");
        ASSERT_EQ(a, 1);
        ASSERT_EQ(c, 3);
    }
    // The variables go first, so that neither outlives the table its rows come from or the engine
    // behind a playing instance.
    void TearDown() override {
        server.reset();
        client.reset();
        tables.reset();
        SetTableAssets(nullptr);
        SoundEngineTest::TearDown();
    }
    static Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
    // What the update stream does: a changed value goes out and is applied on the client.
    bool Replicate() {
        // An unchanged value sends nothing and leaves the client as it was. A true result also
        // commits the value, so asking again without a new change gives false.
        if (!server->TestAndCommit()) return false;
        uint8_t wire[16];
        const uint32_t n = server->Pack(wire, sizeof wire);
        EXPECT_EQ(n, 6u);
        // The client gets the four payload bytes that follow the two leading ones, and must report
        // that it used them all.
        EXPECT_EQ(client->Unpack(wire + 2, n - 2), 4u);
        return true;
    }
    // The first sample of each sound started in the mixed audio, in order.
    std::vector<int16_t> Starts(const Samples& heard) {
        std::vector<int16_t> starts;
        // This works only while no ramp passes through the first sample of another.
        for (int16_t s : heard)
            if (s == 1 || s == 15000 || s == 30000) starts.push_back(s);
        return starts;
    }

    EngineAssets assets;
    std::unique_ptr<GameTables> tables;
    std::unique_ptr<NetVarSound> server = std::make_unique<NetVarSound>();
    std::unique_ptr<NetVarSound> client = std::make_unique<NetVarSound>();
    uint16_t a = 0, b = 0, c = 0;
};

} // namespace

TEST_F(SoundVarTest, TheWireFormIsSixBytesAndThreeUnpackToNothing) {
    server->StopAndPlay(0x1234);
    uint8_t wire[8] = {};
    // Five bytes are one short of the wire form, and Pack reports 0.
    EXPECT_EQ(server->Pack(wire, 5), 0u) << "no room";
    ASSERT_EQ(server->Pack(wire, sizeof wire), 6u);
    // The index travels low byte first: 0x1234 becomes 0x34, 0x12.
    EXPECT_EQ(wire[2], 0x34);
    EXPECT_EQ(wire[3], 0x12);
    EXPECT_EQ(wire[4], kSoundRestart);
    EXPECT_EQ(wire[5], 0);
    // A payload cut to three bytes consumes nothing and leaves the index at 0.
    EXPECT_EQ(client->Unpack(wire + 2, 3), 0u);
    EXPECT_EQ(client->index, 0);
    EXPECT_EQ(client->Unpack(wire + 2, 4), 4u);
    EXPECT_EQ(client->index, 0x1234);
    EXPECT_EQ(client->lastCommand, kSoundRestart);
    // Unpack sets lastCommand along with the value, so what was received does not count as a
    // change made by the client.
    EXPECT_FALSE(client->IsChanged());
}

TEST_F(SoundVarTest, ThreeQueuedSoundsGoOutInThreeFramesAndPlayInTurn) {
    std::vector<int> sentFrames;
    // Forty frames of 50 ms make 2 seconds, room for three sounds of half a second each.
    for (int frame = 0; frame < 40; ++frame) {
        server->Update(0.05f, true);
        if (frame == 0) {
            // The entity's own update runs after its variables'.
            server->Queue(a);
            // The server sends a at once while b and c wait, and its updates in frames 1 and 2
            // release one each. Both reach the client long before a has ended, so the client's own
            // queue does the rest of the waiting.
            server->Queue(b);
            server->Queue(c);
        }
        if (Replicate()) sentFrames.push_back(frame);
        client->Update(0.05f, false);
        Run(50);
    }
    EXPECT_EQ(sentFrames, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Starts(MixedLeft()), (std::vector<int16_t>{1, 15000, 30000}));
}

TEST_F(SoundVarTest, StopClearsTheClientQueue) {
    client->Unpack(std::vector<uint8_t>{1, 0, kSoundQueue, 0}.data(), 4);
    client->Update(0.05f, false);
    client->queue = {b, c};
    client->Unpack(std::vector<uint8_t>{0, 0, kSoundStop, 0}.data(), 4);
    client->Update(0.05f, false);
    EXPECT_TRUE(client->queue.empty());
    EXPECT_FALSE(client->IsPlaying());
    // One second of frames is long enough for b or c to be heard if either had stayed queued.
    // Sound a leaves no sample either, since no Run came between its start and the stop.
    for (int i = 0; i < 20; ++i) {
        client->Update(0.05f, false);
        Run(50);
    }
    EXPECT_EQ(Starts(MixedLeft()), std::vector<int16_t>{}) << "nothing after the stop";
}

TEST_F(SoundVarTest, TheSameRestartTwiceReachesTheClientOnce) {
    int restarts = 0;
    for (int frame = 0; frame < 2; ++frame) {
        // The second pass sets the same index and command again, so TestAndCommit finds nothing to
        // send.
        server->StopAndPlay(a);
        if (Replicate()) ++restarts;
        client->Update(0.05f, false);
        Run(50);
    }
    EXPECT_EQ(restarts, 1);
    server->StopAndPlay(b);
    EXPECT_TRUE(Replicate()) << "another sound goes out";
}

TEST_F(SoundVarTest, PlayWhilePlayingAndUnknownRowsPlayNothing) {
    client->Unpack(std::vector<uint8_t>{1, 0, kSoundPlay, 0}.data(), 4);
    client->Update(0.05f, false);
    // Comparing handles catches a switch to b, which IsPlaying alone would miss.
    const ResourceHandle first = client->instance;
    ASSERT_TRUE(client->IsPlaying());
    client->Unpack(std::vector<uint8_t>{2, 0, kSoundPlay, 0}.data(), 4);
    client->Update(0.05f, false);
    EXPECT_EQ(client->instance, first) << "still the first sound";
    // Silence comes first, so that IsPlaying can only turn true through the restart. The bytes
    // 0xFF, 0x7F give row 0x7FFF, far past the table's four.
    client->StopPlaying();
    client->Unpack(std::vector<uint8_t>{0xFF, 0x7F, kSoundRestart, 0}.data(), 4);
    client->Update(0.05f, false);
    EXPECT_FALSE(client->IsPlaying()) << "a row the table lacks";
}

TEST_F(SoundVarTest, TextNamesTheSoundAndAnUnknownNamePlaysRowZero) {
    server->Play(b);
    char text[32];
    server->ToText(text, sizeof text);
    EXPECT_STREQ(text, "b(3)");
    // FromText returns 1 even for a name the table lacks, and turns it into a restart of row 0.
    EXPECT_EQ(server->FromText("nosuch"), 1);
    EXPECT_EQ(server->index, 0);
    EXPECT_EQ(server->command, kSoundRestart);
    GMemStream stream;
    stream.OpenOnBuffer(nullptr, 64, true, GStream::kReadWrite);
    server->Commit();
    ASSERT_TRUE(server->Save(stream));
    stream.Seek(0);
    NetVarSound copy;
    ASSERT_TRUE(copy.Load(stream));
    EXPECT_EQ(copy.command, kSoundRestart);
    EXPECT_EQ(copy.lastCommand, kSoundRestart);
}

// The server's frame pass may skip the variable exactly while its queue is
// empty; a client's always runs it, for the command it received.
TEST_F(SoundVarTest, TheServerCopyIsFrameIdleExactlyWhileNothingIsQueued) {
    // The flag picks the side that asks: true answers by the queue, false is never idle.
    auto check = [&](const char* step) {
        EXPECT_EQ(server->IsFrameIdle(true), server->queue.empty()) << step;
        EXPECT_FALSE(server->IsFrameIdle(false)) << step;
    };
    check("new");
    server->Queue(a);
    check("one sound goes out at once");
    server->Queue(b);
    server->Queue(c);
    check("two wait");
    server->Update(0.05f, true);
    check("one taken");
    server->Update(0.05f, true);
    check("the last taken");
    EXPECT_TRUE(server->IsFrameIdle(true));
    server->Queue(a);
    server->Queue(b);
    server->Stop();
    check("a stop empties the queue");
    server->Queue(a);
    server->StopAndPlay(b);
    check("so does a restart");
    client->Unpack(std::vector<uint8_t>{1, 0, kSoundQueue, 0}.data(), 4);
    client->Update(0.05f, false);
    client->Unpack(std::vector<uint8_t>{2, 0, kSoundQueue, 0}.data(), 4);
    client->Update(0.05f, false);
    EXPECT_EQ(client->queue.size(), 1u) << "the second waits behind the first";
    EXPECT_FALSE(client->IsFrameIdle(false));
    // Asked as a server, the same object answers by its queue, which holds one sound here.
    EXPECT_EQ(client->IsFrameIdle(true), client->queue.empty());
}
