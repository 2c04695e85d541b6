#pragma once
// The 87 command types: every order the player gives the officers, every
// report spoken over the radio and every status a team shows. The numbers are
// wire values (the player's order fields, each team's AI status) and never change.
#include <cstdint>

using CommandType = int32_t;

namespace Cmd {
enum : CommandType {
    Invalid = 0,
    None,
    All,
    Red,
    Blue,
    Report,
    Compromised,
    Compliance,
    BreachBang,
    BangClear,
    BreachClear, // 10
    BreachGasClear,
    Clear,
    GasClear,
    Search,
    SearchLeft,
    SearchRight,
    SearchCont,
    Cover,
    FallIn,
    Deploy, // 20
    DeployChem,
    DeployC2,
    DeployBang,
    DeployGas,
    DeploySlug,
    Disable,
    Restrain,
    Stack,
    TryDoor,
    PickLock, // 30
    Mirror,
    StackClear,
    StackGasClear,
    Cleared,
    Down,
    Evacuate,
    Neutralized,
    Contact,
    Complete,
    Leader, // 40
    InPosition,
    DoorLocked,
    DoorOpen,
    OptiWand,
    Secured,
    Team,
    NoCmd,
    ClearCmd,
    BreachCmd,
    BangCCmd, // 50
    BreachBangCmd,
    BreachGasCmd,
    GasCmd,
    FallInCmd,
    CoverCmd,
    DeployCmd,
    DeployChemCmd,
    DeployGasCmd,
    DeployBangCmd,
    DeployC2Cmd, // 60
    DeploySlugCmd,
    RestrainCmd,
    DisableCmd,
    TryDoorCmd,
    MirrorCmd,
    PickLockCmd,
    StackCmd,
    AbortOrder,
    CompleteOrder,
    EnterYes, // 70
    ClearCmdNo,
    BangCmdNo,
    GasCmdNo,
    DeployCmdNo,
    RestrainCmdNo,
    DisableCmdNo,
    TryDoorCmdNo,
    MirrorCmdNo,
    PickLockCmdNo,
    DeployNoChem, // 80
    DeployNoGas,
    DeployNoC2,
    DeployNoBang,
    DeployNo1Oz,
    EnterNo,
    CustomDialog,
};
} // namespace Cmd

inline constexpr int32_t kCommandTypeCount = 87;

inline bool IsCommandType(int32_t value) {
    return value >= 0 && value < kCommandTypeCount;
}

// The row whose name equals the text, without regard to case; None (1) when none does.
CommandType FindCommandType(const char* name);
// The row's name; "" outside 0-86.
const char* CommandTypeName(CommandType command);
// The string-table key of the text that shows a team carrying out the command; "" for none.
const char* CommandStatusKey(CommandType command);

// Teams 0-2 are side 0's red pair, blue pair and whole element, 3-5 the same of side 1.
// Red only gives the red pair, blue only the blue pair, both or neither the element.
int32_t TeamFromFlags(int32_t red, int32_t blue, int32_t side);
