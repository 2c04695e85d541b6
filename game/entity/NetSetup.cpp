/*
 * Holds the installed NetSetup and NetServerHooks for the network layer, with a built-in setup
 * standing in until one is installed.
 */
#include "game/entity/NetSetup.h"

namespace {

class DefaultSetup final : public NetSetup {
public:
    uint16_t NextMessageSequence() override { return sequence_++; }
    bool IsMultiplayer() override { return false; }
    bool IsHost() override { return false; }
    bool IsLanGame() override { return true; }
    bool UdpReliable() override { return false; }
    uint16_t GamePort() override { return kDefaultGamePort; }
    void ShowCouldntConnect() override {}

private:
    uint16_t sequence_ = 1;
};

DefaultSetup gDefaultSetup;
// Stays non-null because SetNetSetup replaces null with the default. The object is not owned here
// and must outlive its installation.
NetSetup* gSetup = &gDefaultSetup;
NetServerHooks* gHooks = nullptr;

} // namespace

void SetNetSetup(NetSetup* setup) {
    gSetup = setup ? setup : &gDefaultSetup;
}

void SetNetServerHooks(NetServerHooks* hooks) {
    gHooks = hooks;
}

NetSetup& TheNetSetup() {
    return *gSetup;
}

// Null until hooks are installed, so callers have to test it.
NetServerHooks* TheNetServerHooks() {
    return gHooks;
}
