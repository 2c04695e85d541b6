/*
 * Changes one step of the plain trigger in each class and leaves delay, state and effects to the
 * base. The base fires what mTarget holds, so a second list is fired by swapping its text into
 * mTarget around the base call and swapping it back. The switch picks its list from mSwitch when
 * it fires, the random trigger from mSelection, which was settled before the firing, and the
 * device from the way it was used. Spawn keys are read by the base first, then by the variant.
 */
#include "game/level/TriggerVariants.h"

#include <cstdlib>

#include "engine/EngineUtils.h"
#include "game/data/PluginRegistry.h"
#include "game/data/Random.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/EntityParams.h"

namespace {

// Each registration repeats the name and number of the class's own sClass record, so the two
// places have to change together.
PluginRegistration<GameEntity, Info_Trigger> gInfoTriggerPlugin(kPluginEntity, "Info_Trigger", 1028);
PluginRegistration<GameEntity, trigger_switch> gSwitchPlugin(kPluginEntity, "trigger_switch", 1021);
PluginRegistration<GameEntity, trigger_random> gRandomPlugin(kPluginEntity, "trigger_random", 1024);
PluginRegistration<GameEntity, trigger_device> gDevicePlugin(kPluginEntity, "trigger_device", 1026);

// mTarget holds the second list while the operation runs; both texts are as before afterwards.
template <class Operation> void WithSecondList(trigger& t, NetVarString& second, Operation operation) {
    // With mTarget "A" and the second list "B", the operation sees "B" in mTarget and "A" in the
    // second field. The copy in first is needed because each Assign overwrites the text the other
    // field still has to receive. Code that reads mTarget after the operation has returned gets
    // "A" again.
    Str first(t.mTarget.value.Text());
    t.mTarget.value.Assign(second.value.Text());
    second.value = first;
    operation();
    first.Assign(t.mTarget.value.Text());
    t.mTarget.value.Assign(second.value.Text());
    second.value = first;
}

} // namespace

Info_Trigger::Info_Trigger() {
    sClass.SetUp(*this, [this](FieldFiller& f) { f.Add<&Info_Trigger::mNothing>(*this, "mNothing", kModeListed, 0); });
}

trigger_switch::trigger_switch() {
    // The number of Add calls equals the template argument of EntityClass in the header, here 2.
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&trigger_switch::mTarget2>(*this, "mTarget2", kModeListed, 0);
        f.Add<&trigger_switch::mSwitch>(*this, "mSwitch", kModeListed, 0);
    });
}

void trigger_switch::ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) {
    trigger::ParseSpawnKeys(solidHandle, sceneArgument, params);
    mTarget2.value.Assign(params.GetString("Target2"));
    // The starting position of the switch: with 1 the first firing switches off and uses mTarget2,
    // with 0 it switches on and uses mTarget.
    mSwitch.value = static_cast<uint8_t>(params.GetInt("Switch"));
}

int trigger_switch::HandleCommand(const char* const* words, int count, const EntityMessage* reply) {
    if (count >= 1 && StrEqualNoCase(words[0], "On")) {
        // The command does not write mSwitch itself. It sets the trigger off like any other cause,
        // and the position turns over only when Fire runs. A switch already on is left alone,
        // since another firing would turn it off.
        if (mSwitch.value != 1) {
            Triggered();
            Log("On");
        } else {
            Log("On: switch already on.");
        }
        return 1;
    }
    if (count >= 1 && StrEqualNoCase(words[0], "Off")) {
        if (mSwitch.value != 0) {
            Triggered();
            Log("Off");
        } else {
            Log("Off: switch already off.");
        }
        return 1;
    }
    return trigger::HandleCommand(words, count, reply);
}

// The new position is stored before the list fires, so whatever the firing reaches already sees
// it. Starting from 0, successive firings use mTarget, mTarget2, mTarget and so on.
void trigger_switch::Fire() {
    if (mSwitch.value == 1) {
        mSwitch.value = 0;
        WithSecondList(*this, mTarget2, [this] { trigger::Fire(); });
    } else {
        mSwitch.value = 1;
        trigger::Fire();
    }
}

trigger_random::trigger_random() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&trigger_random::mSelection>(*this, "mSelection", kModeListed, 0);
        f.Add<&trigger_random::mTarget2>(*this, "mTarget2", kModeListed, 0);
        f.Add<&trigger_random::mGroup>(*this, "mGroup", kModeListed, 0);
        f.Add<&trigger_random::mChance>(*this, "mChance", kModeListed, 0);
    });
    mSelection.value = kRandomNotChosen;
}

void trigger_random::ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) {
    trigger::ParseSpawnKeys(solidHandle, sceneArgument, params);
    mTarget2.value.Assign(params.GetString("Target2"));
    mGroup.value.Assign(params.GetString("Group"));
    int found = 0;
    const char* chance = params.GetString("Chance", &found);
    // A missing key means 50, while a key that is present but holds no number becomes 0 through
    // atoi.
    mChance.value = found ? std::atoi(chance) : 50;
    mRandomize.value = static_cast<uint8_t>(params.GetInt("Randomize"));
    mSelection.value = kRandomNotChosen;
}

void trigger_random::PostSpawn() {
    // The selection may be made already: the first member of a group to get here picks for the
    // whole group, and members that were set by that pick keep it instead of drawing again.
    if (mSelection.value == kRandomNotChosen) {
        // mRandomize 0 picks only at startup, 1 only after firings, 2 at both times. Other values
        // do neither and start on the primary list.
        if (mRandomize.value == 0 || mRandomize.value == 2) {
            PickTarget();
        } else {
            Log("Trigger does not randomize at startup; using primary target");
            mSelection.value = kRandomPrimary;
        }
    }
    trigger::PostSpawn();
}

void trigger_random::Fire() {
    // Read before firing, because the fired list can reach another member of the group whose own
    // pick rewrites mSelection here.
    const bool secondary = mSelection.value == kRandomSecondary;
    if (secondary)
        WithSecondList(*this, mTarget2, [this] { trigger::Fire(); });
    else
        trigger::Fire();
    // In a group only the member that fired its primary list chooses anew, for the whole group.
    if ((mRandomize.value == 1 || mRandomize.value == 2) && !(!mGroup.value.IsEmpty() && secondary)) PickTarget();
}

void trigger_random::PickTarget() {
    if (mGroup.value.IsEmpty()) {
        // Without a group this trigger draws for itself alone. A higher mChance favours the second
        // list, and at 0 or below the primary list is always taken.
        if (RandomInt(1, 100) < mChance.value) {
            mSelection.value = kRandomSecondary;
            Log("Random-picking secondary target");
        } else {
            mSelection.value = kRandomPrimary;
            Log("Random-picking primary target");
        }
        return;
    }
    const char* group = mGroup.value.Text();
    auto member = [group](GameEntity* e) -> trigger_random* {
        auto* t = dynamic_cast<trigger_random*>(e);
        return t && StrEqualNoCase(t->mGroup.value.Text(), group) ? t : nullptr;
    };
    // The first pass sets every member, this one included, to the second list and counts them; the
    // second pass walks the same entities and gives the k-th the primary list. With n = 3 and k =
    // 2, the second member found becomes primary and the others stay secondary.
    int32_t n = 0;
    EntityHandle cursor;
    while (GameEntity* e = cursor.NextEntityOfClass("Trigger_Random")) {
        if (trigger_random* t = member(e)) {
            t->mSelection.value = kRandomSecondary;
            ++n;
        }
    }
    if (n <= 1) {
        Log("Group %s has only one member -- using primary target", group);
        // Undoes the secondary choice the loop has just made for a lone member, which would
        // otherwise never fire its primary list.
        mSelection.value = kRandomPrimary;
        return;
    }
    const int32_t k = RandomInt(1, n);
    int32_t seen = 0;
    EntityHandle again;
    while (GameEntity* e = again.NextEntityOfClass("Trigger_Random")) {
        trigger_random* t = member(e);
        if (!t || ++seen != k) continue;
        t->mSelection.value = kRandomPrimary;
        Log("Group %s picked %s to use primary target", group, t->GetName());
        break;
    }
}

trigger_device::trigger_device() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&trigger_device::mTarget2>(*this, "mTarget2", kModeListed, 0);
    });
}

void trigger_device::ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) {
    trigger::ParseSpawnKeys(solidHandle, sceneArgument, params);
    mTarget2.value.Assign(params.GetString("Target2"));
}

void trigger_device::UseToolkit() {
    // The swap covers only this call, so the base must read mTarget before it returns; a firing
    // put off until later would use the primary list.
    WithSecondList(*this, mTarget2, [this] { trigger::UseToolkit(); });
}
