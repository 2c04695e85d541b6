/*
 * Translates between command numbers, their script names and the text keys of their status lines,
 * and works out team numbers. One constant table serves all three command lookups, with the
 * command number as the row index. Names are found by a linear search that ignores case, while the
 * other direction checks the number before indexing.
 */
#include "ai/core/CommandTypes.h"

#include "engine/EngineUtils.h"

namespace {

struct CommandRow {
    const char* name;
    const char* statusKey;
};

// The row order must match the command numbers, because CommandTypeName and CommandStatusKey index
// the table directly. A row put in the wrong place shifts the name and key of each row after it.
constexpr CommandRow kRows[kCommandTypeCount] = {
    {"Invalid", ""},
    {"None", ""},
    {"All", ""},
    {"Red", ""},
    {"Blue", ""},
    {"Report", ""},
    {"Compromised", ""},
    {"Compliance", ""},
    {"BreachBang", "ui_breachBangClear"},
    {"BangClear", "ui_bangClear"},
    {"BreachClear", "ui_breachClear"},
    {"BreachGasClear", "ui_breachGasClear"},
    {"Clear", "ui_clear"},
    {"GasClear", "ui_gasClear"},
    {"Search", "ui_search"},
    {"SearchLeft", "ui_searchLeft"},
    {"SearchRight", "ui_searchRight"},
    {"SearchCont", "ui_search"},
    {"Cover", "ui_cover"},
    {"FallIn", "ui_fallIn"},
    {"Deploy", ""},
    {"DeployChem", "ui_deployChemlite"},
    {"DeployC2", "ui_deployC2"},
    {"DeployBang", "ui_deployBang"},
    {"DeployGas", "ui_deployGas"},
    {"DeploySlug", "ui_deployBreachingRound"},
    {"Disable", "ui_disable"},
    {"Restrain", "ui_restrain"},
    {"Stack", "ui_stack"},
    {"TryDoor", "ui_tryDoor"},
    {"PickLock", "ui_pickLock"},
    {"Mirror", "ui_mirror"},
    {"StackClear", "ui_clear"},
    {"StackGasClear", "ui_gasClear"},
    {"Cleared", ""},
    {"Down", ""},
    {"Evacuate", ""},
    {"Neutralized", ""},
    {"Contact", ""},
    {"Complete", ""},
    {"Leader", ""},
    {"InPosition", ""},
    {"DoorLocked", ""},
    {"DoorOpen", ""},
    {"OptiWand", ""},
    {"Secured", ""},
    {"Team", ""},
    {"NoCmd", ""},
    {"ClearCmd", ""},
    {"BreachCmd", ""},
    {"BangCCmd", ""},
    {"BreachBangCmd", ""},
    {"BreachGasCmd", ""},
    {"GasCmd", ""},
    {"FallInCmd", ""},
    {"CoverCmd", ""},
    {"DeployCmd", ""},
    {"DeployChemCmd", ""},
    {"DeployGasCmd", ""},
    {"DeployBangCmd", ""},
    {"DeployC2Cmd", ""},
    {"DeploySlugCmd", ""},
    {"RestrainCmd", ""},
    {"DisableCmd", ""},
    {"TryDoorCmd", ""},
    {"MirrorCmd", ""},
    {"PickLockCmd", ""},
    {"StackCmd", ""},
    {"AbortOrder", ""},
    {"CompleteOrder", ""},
    {"EnterYes", ""},
    {"ClearCmdNo", ""},
    {"BangCmdNo", ""},
    {"GasCmdNo", ""},
    {"DeployCmdNo", ""},
    {"RestrainCmdNo", ""},
    {"DisableCmdNo", ""},
    {"TryDoorCmdNo", ""},
    {"MirrorCmdNo", ""},
    {"PickLockCmdNo", ""},
    {"DeployNoChem", ""},
    {"DeployNoGas", ""},
    {"DeployNoC2", ""},
    {"DeployNoBang", ""},
    {"DeployNo1Oz", ""},
    {"EnterNo", ""},
    {"CustomDialog", ""},
};

} // namespace

// A null or unknown name gives None, so a caller cannot tell a misspelt name from the word "None"
// itself.
CommandType FindCommandType(const char* name) {
    if (!name) return Cmd::None;
    for (int32_t i = 0; i < kCommandTypeCount; ++i)
        if (StrEqualNoCase(kRows[i].name, name)) return i;
    return Cmd::None;
}

const char* CommandTypeName(CommandType command) {
    return IsCommandType(command) ? kRows[command].name : "";
}

// An empty key comes back both for a number out of range and for a command without a status line.
const char* CommandStatusKey(CommandType command) {
    return IsCommandType(command) ? kRows[command].statusKey : "";
}

// Each side has three numbers: red, blue, and both or neither. Red alone on side 1 gives 3, blue
// alone on side 0 gives 1, and both flags on side 0 give 2.
int32_t TeamFromFlags(int32_t red, int32_t blue, int32_t side) {
    const int32_t base = side ? 3 : 0;
    if (red && !blue) return base;
    if (blue && !red) return base + 1;
    return base + 2;
}
