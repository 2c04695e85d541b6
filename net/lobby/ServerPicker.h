#pragma once
// Choosing the game server a new online game runs on: the lobby client pings
// every game server it knows, orders them by the answer's round trip, and the
// picker screen lists them for the player; the pick goes to the front, where
// game creation takes its server from.
#include <cstdint>
#include <string>
#include <vector>

#include "game/data/Str.h"
#include "net/lobby/LobbyClient.h"
#include "online/core/SmartPtr.h"
#include "online/services/MultiPingOp.h"
#include "ui/prompts/EPrompt.h"
#include "ui/prompts/MessagePrompts.h"

namespace lobby {

// The picker's buttons.
inline constexpr uint32_t kPickServerCancel = 22000;
inline constexpr uint32_t kPickServerConfirm = 22001;
inline constexpr uint32_t kMultiPingTimeoutMs = 20000;
inline constexpr uint32_t kMultiPingSleepMs = 100;
inline constexpr uint32_t kServerPingTimeoutMs = 15000;
// The longest row of the picker's list, without its markers.
inline constexpr size_t kMaxPickerLine = 255;

class QenPickServerPrompt : public EPrompt {
public:
    QenPickServerPrompt(const char* background, GameSize size, uint32_t fillColour);
    const char* GetClassName() const override { return "QenPickServerPrompt"; }

    // Who hears of the player's answer; null for nobody.
    void SetOwner(const RegisteredObject* owner, uint32_t confirmCode, uint32_t cancelCode);

protected:
    void HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;

private:
    PromptOwner owner_;
    uint32_t confirmCode_ = 0;
    uint32_t cancelCode_ = 0;
};

// A finished multi-ping's status and results: the round trips onto the servers of the same address (-1 for no answer),
// then the servers in ascending signed ping, equal pings keeping their order; a failed ping changes nothing.
void ApplyServerPings(ServerAddressList& servers, int32_t status,
                      const std::vector<QenAPI::SmartPtr<QenAPI::MultiPingStruct>>& results);
// One row of the picker: the server's name (its list markers taken out) with its ping, or the name alone.
std::string PingServerLine(const char* name, int32_t ping);

void RegisterServerPicker();

} // namespace lobby
