/*
 * Reads an entity's spawn values out of key/value text. The getters by key share Lookup, convert
 * the text it returns, and answer a zero value or empty text when there is nothing to use; the
 * optional found result tells that apart from a real zero. GetAngle builds on GetFloat, and the
 * index getters reach the list directly.
 */
#include "game/entity/EntityParams.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/PtrArray.h"
#include "engine/math/GVector.h"
#include "game/data/Str.h"
#include "engine/GKeyValue.h"
#include "game/entity/VarText.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kFullTurn = 6.2831855f;

void SetFound(int* found, int value) {
    if (found) *found = value;
}

} // namespace

const char* EntityParams::Lookup(const char* key) const {
    if (!pairs_) return nullptr;
    const GKeyValue* pair = GKeyValue::Find(*pairs_, key);
    return pair ? pair->Value() : nullptr;
}

const char* EntityParams::GetString(const char* key, int* found) const {
    const char* value = Lookup(key);
    SetFound(found, value ? 1 : 0);
    return value ? value : kEmptyText;
}

int32_t EntityParams::GetInt(const char* key, int* found) const {
    const char* value = Lookup(key);
    if (!value || !value[0]) {
        SetFound(found, 0);
        return 0;
    }
    // Set before the conversion, so text that ScanInt refuses still counts as found and gives 0.
    SetFound(found, 1);
    int number = 0;
    return ScanInt(value, number) ? number : 0;
}

float EntityParams::GetFloat(const char* key, int* found) const {
    const char* value = Lookup(key);
    if (!value || !value[0]) {
        SetFound(found, 0);
        return 0.0f;
    }
    SetFound(found, 1);
    return std::strtof(value, nullptr);
}

float EntityParams::GetAngle(const char* key, int* found) const {
    float angle = GetFloat(key, found) * kDegreesToRadians;
    // The steps below would never end for these: no angle at all, or one so
    // large that a turn is lost in its rounding.
    if (!std::isfinite(angle)) return 0.0f;
    // Bounds the stepping below to about 160000 turns; fmod keeps the sign, so a negative angle
    // stays negative.
    if (std::fabs(angle) > 1e6f) angle = std::fmod(angle, kFullTurn);
    while (angle < -kFullTurn)
        angle += kFullTurn;
    // Strict comparisons leave a full turn as it is: 360 stays near 6.283, while 450 (about 7.854)
    // loses one turn and becomes about 1.571.
    while (angle > kFullTurn)
        angle -= kFullTurn;
    return angle;
}

void EntityParams::GetVector(GVector& out, const char* key, int* found) const {
    const char* value = Lookup(key);
    // Left unset: the elements are tested only after sscanf has filled all three, so the text "1
    // 2" ends in the zero vector.
    float f[3];
    // A point or direction that is not finite would spread through every later step: none counts.
    if (value && std::sscanf(value, "%f %f %f", &f[0], &f[1], &f[2]) == 3 && std::isfinite(f[0]) &&
        std::isfinite(f[1]) && std::isfinite(f[2])) {
        out.Set(f[0], f[1], f[2]);
        SetFound(found, 1);
        return;
    }
    out.Set(0.0f, 0.0f, 0.0f);
    SetFound(found, 0);
}

const char* EntityParams::GetKey(int32_t index) const {
    // A null entry inside the list also answers null, so a caller walking 0 to Count must test
    // each key.
    if (!pairs_ || index < 0 || index >= pairs_->Count()) return nullptr;
    const auto* pair = static_cast<const GKeyValue*>(pairs_->At(index));
    return pair ? pair->Key() : nullptr;
}

const char* EntityParams::GetValue(int32_t index) const {
    if (!pairs_ || index < 0 || index >= pairs_->Count()) return nullptr;
    const auto* pair = static_cast<const GKeyValue*>(pairs_->At(index));
    return pair ? pair->Value() : nullptr;
}

int32_t EntityParams::Count() const {
    return pairs_ ? pairs_->Count() : 0;
}
