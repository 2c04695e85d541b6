/*
 * Reads the level's start points for the two kinds of character into plain fields, which are
 * listed but not sent to clients. Most of the work is settling defaults: missing keys, ammunition
 * left at zero and the start mode. A random start mode is resolved once, while the keys are
 * parsed, so mStartMode then holds a concrete mode from 0 to 5 unless the level named some other
 * number.
 */
#include "game/level/StartPoints.h"

#include "game/data/PluginRegistry.h"
#include "game/data/Random.h"
#include "game/entity/EntityParams.h"
#include "game/entity/GameError.h"

namespace {

PluginRegistration<GameEntity, vsk_start> gOfficerStart(kPluginEntity, "vsk_start", 1111);
PluginRegistration<GameEntity, char_start> gCharacterStart(kPluginEntity, "char_start", 1112);

constexpr uint8_t kStartModes = 6;

// Each mode has its own exclusion bit: mode 2 is ruled out by bit kStartModeExcludeShift + 2 of
// the spawn flags.
bool ModeExcluded(uint32_t flags, uint8_t mode) {
    return (flags >> (kStartModeExcludeShift + mode)) & 1u;
}

} // namespace

vsk_start::vsk_start() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&vsk_start::mPos>(*this, "mPos", kModeListed, 0);
        f.Add<&vsk_start::mRole>(*this, "mRole", kModeListed, 0);
        f.Add<&vsk_start::mEntryPort>(*this, "mEntryPort", kModeListed, 0);
        f.Add<&vsk_start::mAngle>(*this, "mAngle", kModeListed, 0);
        f.Add<&vsk_start::mFriendlyToVESK>(*this, "mFriendlyToVESK", kModeListed, 0);
    });
}

void vsk_start::Init(int32_t, int32_t, const EntityParams& params) {
    params.GetVector(mPos.value, "Origin");
    const int32_t position = params.GetInt("Position");
    // Positive positions count from kStartPositionBase, so the base plus 2 gives role 2. Zero and
    // negative values are stored unchanged.
    mRole.value = position > 0 ? position - kStartPositionBase : position;
    mEntryPort.value = params.GetInt("EntryPort");
    mAngle.value = params.GetFloat("Angle");
    int found = 0;
    const int32_t friendly = params.GetInt("friendly", &found);
    // Friendly unless the key says otherwise; char_start has the opposite default, 0.
    mFriendlyToVESK.value = static_cast<uint8_t>(found ? friendly : 1);
}

char_start::char_start() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&char_start::mPos>(*this, "mPos", kModeListed, 0);
        f.Add<&char_start::mType>(*this, "mType", kModeListed, 0);
        f.Add<&char_start::mUsed>(*this, "mUsed", kModeListed, 0);
        f.Add<&char_start::mSkin>(*this, "mSkin", kModeListed, 0);
        f.Add<&char_start::mGunType1>(*this, "mGunType1", kModeListed, 0);
        f.Add<&char_start::mAmmoPercent1>(*this, "mAmmoPercent1", kModeListed, 0);
        f.Add<&char_start::mGunType2>(*this, "mGunType2", kModeListed, 0);
        f.Add<&char_start::mAmmoPercent2>(*this, "mAmmoPercent2", kModeListed, 0);
        f.Add<&char_start::mAngle>(*this, "mAngle", kModeListed, 0);
        f.Add<&char_start::mHealth>(*this, "mHealth", kModeListed, 0);
        f.Add<&char_start::mHidingLoc>(*this, "mHidingLoc", kModeListed, 0);
        f.Add<&char_start::mFriendlyToVESK>(*this, "mFriendlyToVESK", kModeListed, 0);
        f.Add<&char_start::mImmuneToCSGas>(*this, "mImmuneToCSGas", kModeListed, 0);
        f.Add<&char_start::mStartMode>(*this, "mStartMode", kModeListed, 0);
        f.Add<&char_start::mFlags>(*this, "mFlags", kModeListed, 0);
    });
}

void char_start::ParseSpawnKeys(int32_t, int32_t, const EntityParams& params) {
    // Reads a number into a byte, using the default only if the key is missing. Larger values wrap
    // and are not limited: 256 becomes 0 and -1 becomes 255.
    auto byte = [&params](const char* key, int32_t absent) {
        int found = 0;
        const int32_t value = params.GetInt(key, &found);
        return static_cast<uint8_t>(found ? value : absent);
    };
    // Read ahead of the start mode, whose random draw depends on the exclusion bits in these
    // flags.
    mFlags.value = params.GetInt("spawnflags");
    params.GetVector(mPos.value, "Origin");
    mType.value = byte("Type", 0);
    mUsed.value = 0;
    mSkin.value.Assign(params.GetString("Skin"));
    mGunType1.value = byte("weapon", 0);
    mAmmoPercent1.value = byte("AmmoPercent", 0);
    mGunType2.value = byte("weapon2", 0);
    mAmmoPercent2.value = byte("AmmoPercent2", 0);
    mAngle.value = params.GetFloat("Angle");
    mHidingLoc.value.Assign(params.GetString("Hiding"));
    mHealth.value = byte("Health", 100);
    mFriendlyToVESK.value = byte("friendly", 0);
    mImmuneToCSGas.value = byte("ImmuneToCSGas", 0);
    int found = 0;
    const int32_t mode = params.GetInt("StartMode", &found);
    mStartMode.value = static_cast<uint8_t>(found ? mode : kRandomStartMode);
    if (!found) EntityDebugPrint("%s: startmode not found, using random", GetName());
    // Reached both by a missing key and by a level that asks for random by number. A mode named
    // outright skips this block, so the exclusion bits do not affect it.
    if (mStartMode.value == kRandomStartMode) {
        const uint32_t flags = static_cast<uint32_t>(mFlags.value);
        bool any = false;
        for (uint8_t m = 0; m < kStartModes; ++m)
            any = any || !ModeExcluded(flags, m);
        // The draw below repeats until it finds an allowed mode and would never end if all six
        // were excluded; mode 0 is used in that case.
        if (!any) {
            EntityDebugPrint("%s : random start mode selected, but all modes excluded", GetName());
            mStartMode.value = 0;
        } else {
            uint8_t drawn = 0;
            // Drawing again on an excluded mode leaves the allowed ones equally likely. With 0 and
            // 1 excluded, the result is one of 2 to 5.
            do
                drawn = static_cast<uint8_t>(RandomInt(0, kStartModes - 1));
            while (ModeExcluded(flags, drawn));
            mStartMode.value = drawn;
        }
    }
    // Zero stands for a full load here, whether the key was missing, was 0 or wrapped to 0; an
    // empty weapon cannot be asked for this way.
    if (mAmmoPercent1.value == 0) mAmmoPercent1.value = 100;
    if (mAmmoPercent2.value == 0) mAmmoPercent2.value = 100;
    int named = 0;
    const int32_t aggression = params.GetInt("aggression", &named);
    // -1 means no aggression was given, and negative values count as that too. An explicit 0 is
    // kept as a real setting.
    aggressionKey = named && aggression >= 0 ? aggression : -1;
}
