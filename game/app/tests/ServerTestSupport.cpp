/*
 * Runs a game server inside one process with recorded traffic in place of a network. The fixture
 * freezes the clock, installs the app, net and debug hooks and only then makes the server; tests
 * add clients, feed messages to the server by hand and read what it sent from each client's
 * transport. Two small entity classes, registered as plugins and spawned by class name, provide
 * networked fields and log the commands they get. The hooks are global, so TearDown destroys the
 * server first and then removes them.
 */
#include "ServerTestSupport.h"

#include "engine/EngineUtils.h"
#include "engine/GKeyValue.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/FragmentReassembler.h"
#include "game/entity/GameError.h"
#include "game/entity/WireBytes.h"
#include "platform/headless.h"

namespace servertest {

namespace {

// The names registered here are the class names that Spawn passes; AddClient relies on "testchar".
PluginRegistration<GameEntity, FakeChar> gCharPlugin(kPluginEntity, "testchar", 5951);
PluginRegistration<GameEntity, TestProp> gPropPlugin(kPluginEntity, "testprop", 5952);

// The debug sink is a plain function and cannot reach the fixture, so it goes through this
// pointer. It is set between SetUp and TearDown, and lines that come while it is null are dropped.
std::vector<std::string>* gDebug = nullptr;

void CaptureDebug(const char* line) {
    if (gDebug) gDebug->emplace_back(line);
}

// Puts one blank between words and none at the ends, so a test can compare a command as a single
// string. No words give an empty string.
std::string Joined(const char* const* words, int count) {
    std::string joined;
    for (int i = 0; i < count; ++i)
        joined += (i ? " " : "") + std::string(words[i]);
    return joined;
}

} // namespace

size_t ServerTestApp::ConsoleCount(const std::string& text) const {
    size_t n = 0;
    // Counts lines that contain the text, not occurrences: a line holding it twice adds one.
    for (const std::string& line : console)
        n += line.find(text) != std::string::npos;
    return n;
}

// The messages keep their sending order. The pointers are borrowed from sent, so they last only as
// long as its entries do.
std::vector<const NetMessage*> SentTransport::OfType(int32_t type) const {
    std::vector<const NetMessage*> out;
    for (const Sent& s : sent)
        if (s.message->type == type) out.push_back(s.message.get());
    return out;
}

// Takes apart the messages of type 0. After the fragment header come records, each a 32-bit word
// with the kind in the top 8 bits and the body length in the low 24, then the body. The word
// 0x07000002 means kind 7 with 2 bytes, so the next record starts 6 bytes on.
std::vector<std::pair<int32_t, std::vector<uint8_t>>> SentTransport::StreamRecords() const {
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> records;
    for (const NetMessage* m : OfType(0)) {
        const uint8_t* p = m->payload.Data() + kFragmentHeaderSize;
        uint32_t left = m->payload.Size() - kFragmentHeaderSize;
        while (left >= 4) {
            const uint32_t word = GetU32(p);
            const uint32_t length = word & 0x00FFFFFF;
            // The loop condition keeps left at 4 or more, so the subtraction cannot wrap. A body
            // that runs past the message ends the reading of that message, as bodies are not
            // joined across messages.
            if (length > left - 4) break;
            records.push_back({static_cast<int32_t>(word >> 24), std::vector<uint8_t>(p + 4, p + 4 + length)});
            p += 4 + length;
            left -= 4 + length;
        }
    }
    return records;
}

FakeChar::FakeChar() {
    // Position, health and controlling id travel from server to client, the other two from client
    // to server, so tests can use both directions on one entity.
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&FakeChar::mPos>(*this, "mPos", kModeServerToClient, 0);
        f.Add<&FakeChar::mHealth>(*this, "mHealth", kModeServerToClient, 1);
        f.Add<&FakeChar::mControllingID>(*this, "mControllingID", kModeServerToClient, 1);
        f.Add<&FakeChar::mClientValue>(*this, "mClientValue", kModeClientToServer, 1);
        f.Add<&FakeChar::mRequest>(*this, "mRequest", kModeClientToServer, 1);
    });
    mHealth.value = 100;
    mControllingID.value = 10;
}

void FakeChar::ParseSpawnKeys(int32_t, int32_t, const EntityParams& params) {
    int found = 0;
    const int32_t position = params.GetInt("Position", &found);
    // The found flag separates a missing key from a real position 0; without the key, slot keeps
    // its value.
    if (found) slot = position;
}

int FakeChar::HandleCommand(const char* const* words, int count, const EntityMessage* reply) {
    // Logged before it is judged, so commands that the base class refuses appear in the list too.
    commands.push_back(Joined(words, count));
    if (count == 1 && StrEqualNoCase(words[0], "downed")) return 1;
    return GameEntity::HandleCommand(words, count, reply);
}

TestProp::TestProp() {
    // Ten fields of one type, enough to change many at once. Only mV0 is added with a last
    // argument of 1.
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&TestProp::mV0>(*this, "mV0", kModeServerToClient, 1);
        f.Add<&TestProp::mV1>(*this, "mV1", kModeServerToClient, 0);
        f.Add<&TestProp::mV2>(*this, "mV2", kModeServerToClient, 0);
        f.Add<&TestProp::mV3>(*this, "mV3", kModeServerToClient, 0);
        f.Add<&TestProp::mV4>(*this, "mV4", kModeServerToClient, 0);
        f.Add<&TestProp::mV5>(*this, "mV5", kModeServerToClient, 0);
        f.Add<&TestProp::mV6>(*this, "mV6", kModeServerToClient, 0);
        f.Add<&TestProp::mV7>(*this, "mV7", kModeServerToClient, 0);
        f.Add<&TestProp::mV8>(*this, "mV8", kModeServerToClient, 0);
        f.Add<&TestProp::mV9>(*this, "mV9", kModeServerToClient, 0);
    });
}

int TestProp::HandleCommand(const char* const* words, int count, const EntityMessage* reply) {
    commands.push_back(Joined(words, count));
    if (count == 1 && StrEqualNoCase(words[0], "open")) return 1;
    // An empty command counts as handled here. The test above checks the count before it reads
    // words[0], so no word is touched when there is none.
    if (count == 0) return 1;
    return GameEntity::HandleCommand(words, count, reply);
}

void TestProp::Touch() {
    for (NetVarInt* v : {&mV0, &mV1, &mV2, &mV3, &mV4, &mV5, &mV6, &mV7, &mV8, &mV9}) {
        // The value is raised before the notice, so whatever the notice triggers already sees the
        // new number.
        ++v->value;
        v->NoticeChange();
    }
}

// Makes a copy, so the bytes can still be compared after the message is gone.
std::vector<uint8_t> PayloadOf(const NetMessage& message) {
    return std::vector<uint8_t>(message.payload.Data(), message.payload.Data() + message.payload.Size());
}

std::vector<uint8_t> U32s(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> out(words.size() * 4);
    size_t i = 0;
    for (uint32_t w : words)
        PutU32(out.data() + 4 * i++, w);
    return out;
}

void ServerTest::SetUp() {
    AppTest::SetUp();
    // Frozen before the server is made, so times it reads do not depend on how fast the test runs.
    plat::headless::FreezeClock(1000);
    gDebug = &debug;
    SetEntityDebugSink(&CaptureDebug);
    SetEntityApp(&app);
    SetNetSetup(&net);
    state.setup.multiplayer = 1;
    state.setup.host = 1;
    state.setup.lan = 1;
    // Made but not started: tests can add clients or change the setup first and then call
    // StartServer.
    server = std::make_unique<GameServer>(&host);
    server->SetTransport(serverTransport.get());
}

void ServerTest::TearDown() {
    // The server goes while the net setup, the app and the sink are still in place, since its
    // destruction may use them. gDebug is cleared only after the sink is removed.
    server.reset();
    toClient.clear();
    SetNetSetup(nullptr);
    SetEntityApp(nullptr);
    SetEntityDebugSink(nullptr);
    gDebug = nullptr;
    AppTest::TearDown();
}

SentTransport* ServerTest::AddClient(int32_t clientId, bool local) {
    // The client id is used as the slot too, and below as the character's "Position", which is how
    // CharOf finds the character again.
    PlayerInfo* player = AddPlayer(("p" + std::to_string(clientId)).c_str(), clientId, clientId, local);
    // An online game's member speaks from its routing id; the same number serves both kinds of game.
    player->routingId = AddressOf(clientId);
    // The new transport's first reference is adopted, not added to, and toClient then holds one.
    // That keeps the returned plain pointer valid until TearDown clears the map.
    auto transport = TransportRef<SentTransport>::Adopt(new SentTransport);
    player->SetTransportB(transport.get());
    toClient[clientId] = transport;
    Spawn("testchar", {{"Position", std::to_string(clientId)}});
    return transport.get();
}

void ServerTest::StartServer() {
    server->Start();
}

void ServerTest::Receive(int32_t sender, int32_t type, const std::vector<uint8_t>& payload, uint32_t address,
                         uint16_t sequence) {
    // The bytes are passed in a heap copy that is freed on return, so the server must have copied
    // what it wants to keep. An empty payload is passed as null with size 0.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[payload.size() + 1]);
    std::copy(payload.begin(), payload.end(), exact.get());
    server->OnNetMessage(sequence, 10, static_cast<uint32_t>(sender), static_cast<uint32_t>(type),
                         payload.empty() ? nullptr : exact.get(), static_cast<uint32_t>(payload.size()), address, 0);
}

void ServerTest::FromClient(int32_t clientId, int32_t type, const std::vector<uint8_t>& payload) {
    // A client's first use creates its counter at 0 and the increment makes its first message
    // number 1. Clients count apart, so their messages can be mixed in any order.
    uint16_t& sequence = sequences[clientId];
    ++sequence;
    const PlayerInfo* player = state.setup.FindPlayerByClientId(clientId);
    // A local player's messages must carry the local origin address; remote clients and ids
    // without a player get the address made from the id.
    const uint32_t address = player && player->local ? kLocalOriginAddress : AddressOf(clientId);
    Receive(clientId, type, payload, address, sequence);
}

// The order is part of the exchange, and each message takes the client's next sequence number, so
// the counter stands three higher afterwards.
void ServerTest::MakeReady(int32_t clientId) {
    FromClient(clientId, 45);
    FromClient(clientId, 6);
    FromClient(clientId, 7);
}

GameEntity* ServerTest::Spawn(const char* className, std::vector<std::pair<std::string, std::string>> keys) {
    KeyValueList pairs;
    pairs.Append("classname", className);
    for (auto& [key, value] : keys)
        pairs.Append(key.c_str(), value.c_str());
    // A refused spawn gives null, so callers that test a refusal check the result. Otherwise
    // PostSpawn is run here, and the returned entity remains with its record.
    EntityRecord* record = server->SpawnEntity(0, 0, EntityParams(&pairs));
    if (!record) return nullptr;
    record->PostSpawn();
    return record->entity;
}

FakeChar* ServerTest::CharOf(int32_t clientId) const {
    EntityList& list = server->MainList();
    for (int32_t i = 0; i < list.Count(); ++i) {
        // Positions in the list can be empty, and a record can lack an entity, so both are
        // checked. The first entity with the slot decides: if it is not a FakeChar, the cast gives
        // null and the search does not go on.
        EntityRecord* record = list.At(i);
        if (record && record->entity && record->entity->GetRosterSlot() == clientId)
            return dynamic_cast<FakeChar*>(record->entity);
    }
    return nullptr;
}

} // namespace servertest
