/*
 * Turns body part and wound kind words into the indices that other tables use as array subscripts,
 * and a part index back into its name. The order of the names is therefore fixed: moving one
 * changes what stored indices mean.
 */
#include "game/data/BodyParts.h"

#include "engine/EngineUtils.h"

namespace {

const char* const kBodyParts[kBodyPartCount] = {
    "Head",         "Neck",      "Chest",        "Abdomen",   "Pelvis",      "RightShoulder", "RightElbow",
    "RightForearm", "RightHand", "LeftShoulder", "LeftElbow", "LeftForearm", "LeftHand",      "RightThigh",
    "RightKnee",    "RightShin", "RightFoot",    "LeftThigh", "LeftKnee",    "LeftShin",      "LeftFoot",
};

// Same order as WoundKind.
const char* const kWoundKinds[kWoundKindCount] = {"LTL", "small", "large"};

} // namespace

const char* BodyPartName(int32_t part) {
    return part >= 0 && part < kBodyPartCount ? kBodyParts[part] : nullptr;
}

int32_t ParseBodyPart(const char* name) {
    for (int32_t i = 0; i < kBodyPartCount; ++i)
        if (StrEqualNoCase(name, kBodyParts[i])) return i;
    return -1;
}

int32_t ParseWoundKind(const char* name) {
    for (int32_t i = 0; i < kWoundKindCount; ++i)
        if (StrEqualNoCase(name, kWoundKinds[i])) return i;
    return -1;
}
