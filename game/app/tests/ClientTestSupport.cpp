/*
 * Registers the two test entity classes, wires up their network variables and drives a client
 * through server messages. SetUp installs the services before it builds the client, and TearDown
 * takes them away after the client is gone. Entities appear either through a state message, as a
 * server would send it, or directly through AddChar, which writes the variables itself.
 */
#include "ClientTestSupport.h"

#include "game/data/PluginRegistry.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/NetMessageTypes.h"
#include "game/entity/NetVar.h"

namespace clienttest {

namespace {
PluginRegistration<GameEntity, Probe> gProbe(kPluginEntity, "ClientProbe", kProbeClassId);
PluginRegistration<GameEntity, Char> gChar(kPluginEntity, "ClientTestChar", kCharClassId);
} // namespace

Probe::Probe() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        // The order of the Add calls sets the variable index, so mServerValue is index 0, the one
        // StateOf fills.
        f.Add<&Probe::mServerValue>(*this, "mServerValue", kModeServerToClient, 1);
        f.Add<&Probe::mClientValue>(*this, "mClientValue", kModeClientToServer, 1);
    });
}

Char::Char() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&Char::mSlot>(*this, "mSlot", kModeServerToClient, 1);
        f.Add<&Char::mController>(*this, "mController", kModeServerToClient, 1);
    });
}

void ClientTest::SetUp() {
    // A game is installed just when none is there; ownGame_ remembers that this fixture must
    // delete it.
    if (!gEngineGlobals->game) {
        ownGame_ = new NullGame;
        gEngineGlobals->game = ownGame_;
    }
    SetNetSetup(&setup);
    SetEntityApp(&app);
    SetHudService(&hud);
    client = std::make_unique<Client>();
    client->NetPeer::Connect(3, send, receive);
}

void ClientTest::TearDown() {
    // The client goes first because it still uses the links and services released below.
    client.reset();
    send->Release();
    receive->Release();
    SetHudService(nullptr);
    SetEntityApp(nullptr);
    SetNetSetup(nullptr);
    if (ownGame_ && gEngineGlobals->game == ownGame_) gEngineGlobals->game = nullptr;
    delete ownGame_;
    ownGame_ = nullptr;
}

void ClientTest::BeginReceiving() {
    client->Receive(kMsgInitialUpdateBegin, Bytes().U32(1).U32(0).data);
}

EntityRecord* ClientTest::StateOf(uint16_t slot, uint16_t serial, uint16_t classId, int32_t value) {
    client->Receive(kMsgEntityState, Bytes()
                                         .U16(slot)
                                         .U16(serial)
                                         .U16(65000)
                                         .U16(classId)
                                         .U16(0)
                                         .U32(static_cast<uint32_t>(value))
                                         .U16(0xFFFF)
                                         .data);
    EntityRecord* record = client->MainList().At(slot);
    // The serial is compared so that another entity already in the slot is not taken for the new
    // one.
    return record && record->serial == serial ? record : nullptr;
}

Char* ClientTest::AddChar(uint16_t slot, int32_t rosterSlot, int32_t controller) {
    // Serials come from the slot, such as 2005 for slot 5.
    EntityRecord* record = client->CreateEntityFromUpdate(slot, static_cast<uint16_t>(2000 + slot), kCharClassId);
    if (!record) return nullptr;
    // The cast holds because the record was created with kCharClassId.
    auto* character = static_cast<Char*>(record->entity);
    character->mSlot.value = rosterSlot;
    character->mController.value = controller;
    return character;
}

} // namespace clienttest
