/*
 * Carries out the use of the hand-held items that are not guns and lets go of them afterwards. A
 * timed use starts in StartTimedUse(), which stores target, duration and start time; OnTime()
 * turns the elapsed time into a percentage in mProgress, and Done() or Canceled() clears that
 * state. The charge adds a second stage, in which a later Use() blows what the first one placed.
 * Thrown items only start an animation in Use() and release their entity in Trigger(). The hand
 * skin of the owner is linked and unlinked along with the item.
 */
#include "game/characters/TacticalItems.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/app/GameServices.h"
#include "game/app/MissionQueries.h"
#include "game/characters/Char.h"
#include "game/characters/DoorView.h"
#include "game/characters/WorldItemView.h"
#include "game/data/ConfigLookup.h"
#include "game/data/PluginRegistry.h"
#include "game/data/SoundDataTable.h"
#include "game/entity/EntityCreation.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/GameError.h"

namespace {

// Each class is registered under the same name its GetName() returns, the handcuffs in lower case.
PluginRegistration<CharItem, ToolkitItem> gToolkit(kPluginCharItem, "Toolkit", 1041);
PluginRegistration<CharItem, SemtexItem> gSemtex(kPluginCharItem, "Semtex", 1042);
PluginRegistration<CharItem, FlashbangItem> gFlashbang(kPluginCharItem, "Flashbang", 1043);
PluginRegistration<CharItem, CSGasItem> gCSGas(kPluginCharItem, "CSGas", 1044);
PluginRegistration<CharItem, ChemliteItem> gChemlite(kPluginCharItem, "Chemlite", 1045);
PluginRegistration<CharItem, OptiWandItem> gOptiWand(kPluginCharItem, "OptiWand", 1046);
PluginRegistration<CharItem, HandcuffsItem> gHandcuffs(kPluginCharItem, "handcuffs", 1047);

// Skin slot of the owner that shows the held item; an actor has the slots 0 to 3.
constexpr int32_t kHandSkin = 1;

float Now() {
    return TheEntityApp().GameTime();
}

bool Endless() {
    return TheMissionQueries().IsCheatOn(kCheatEndlessItems);
}

// The skin is set before it is linked, because an actor's LinkSkin changes nothing while the slot
// has no skin index.
void LinkHandSkin(CharItem& item) {
    Char* owner = item.Owner();
    if (!owner) return;
    owner->SetSkin(kHandSkin, item.GetName());
    owner->LinkSkin(kHandSkin, 1);
}

void UnlinkHandSkin(CharItem& item) {
    if (Char* owner = item.Owner()) owner->LinkSkin(kHandSkin, 0);
}

void BackToWeapon(CharItem& item) {
    if (Char* owner = item.Owner()) owner->Inventory().TransitionTo(owner->Inventory().mLastWeapon.value);
}

// The length counts the closing zero, so the receiver gets a terminated string.
void SendCommandText(GameEntity& target, const char* text) {
    target.HandleMessage(kMsgCommandText, text, static_cast<uint32_t>(std::strlen(text) + 1));
}

// The band is added to kItemUse0 to pick the animation. Fails without an owner, without a name for
// that band, or when the owner does not play it; callers then refuse the use.
bool PlayUseAnim(CharItem& item, int32_t band, float duration) {
    Char* owner = item.Owner();
    const char* anim = item.AnimName(kItemUse0 + band);
    return owner && anim[0] && owner->PlayItemAnim(anim, true, duration);
}

// The base answer, the wand's and the thrown items' form: nothing to use on,
// and whether the entity looked at takes a generic use.
int LookOnlyCheck(CharItem& item, float heading, float pitch, int* genericFlag, int* triggerFlag) {
    const int answer = item.GetCount() > 0 ? 1 : 0;
    item.Owner()->mUseTarget.Clear();
    const int accepted = item.AcceptGenericTarget(item.FindUseTarget(heading, pitch, 0), triggerFlag);
    if (genericFlag) *genericFlag = accepted;
    return answer;
}

} // namespace

// ---- timed use ----

TimedUseItem::TimedUseItem() : mProgress(kModeServerToClient, 0), mDuration(kModeListed, 1), mStartTime(kModeListed, 1) {}

// All refusals, the animation's included, come before the first store, so a refused start leaves
// the earlier state as it was.
int TimedUseItem::StartTimedUse(const EntityHandle& target) {
    GameEntity* entity = target.GetServerEntity();
    if (!target.magic || Running() || GetCount() == 0 || !CanUseOn(entity)) return 0;
    const float t = GetUseTime(target);
    if (!PlayUseAnim(*this, HeightBand(target), t)) return 0;
    mTarget.CopyFrom(target);
    mDuration.value = t;
    mStartTime.value = Now();
    // Starts at 1 because Running() takes 0 for idle, and a second start must be refused from this
    // moment on.
    mProgress.value = 1;
    mProgress.NoticeChange();
    return 1;
}

int TimedUseItem::Use(uint8_t, const EntityHandle& target) {
    return StartTimedUse(target);
}

void TimedUseItem::OnTime() {
    // A finished or cancelled use has the duration 0, which must not reach the division below.
    if (mDuration.value <= 0.0f) {
        mProgress.value = 0;
        mProgress.NoticeChange();
        return;
    }
    // Whole percent, rounded down: 2 seconds into a use of 5 give 40.
    uint8_t p = static_cast<uint8_t>(static_cast<int32_t>((Now() - mStartTime.value) / mDuration.value * 100.0f));
    // The first moments would round down to 0, which means idle, and an exact 100 would read as
    // kUseProgressPlaced; both are moved into the running range.
    if (p == 0) p = 1;
    if (p == 100) p = 99;
    mProgress.value = p;
    mProgress.NoticeChange();
    Char* owner = Owner();
    // A player has to keep aiming at something usable: the check is repeated on each call, and
    // losing the target cancels the use. Other characters are not held to this.
    if (p < 100 && owner && owner->mIsClientControlled.value &&
        !owner->Inventory().CheckUseTarget(owner->mAimHeading.value, owner->mAimPitch.value, nullptr, nullptr))
        owner->Inventory().ItemCanceled();
}

void TimedUseItem::FinishUpperBody() {
    if (Char* owner = Owner()) owner->Body().FinishUpper(0);
}

// The command must go out before mTarget is cleared, since the target is looked up through it. If
// the target has vanished meanwhile, the use still ends and the owner goes back to the last
// weapon.
void TimedUseItem::Done() {
    mProgress.value = 0;
    mProgress.NoticeChange();
    mDuration.value = 0.0f;
    if (GameEntity* target = mTarget.GetServerEntity()) SendCommandText(*target, GetUseCommand());
    mTarget.Clear();
    FinishUpperBody();
    BackToWeapon(*this);
}

// Unlike Done(), sends no command and does not change back to the last weapon.
void TimedUseItem::Canceled() {
    mProgress.value = 0;
    mProgress.NoticeChange();
    mDuration.value = 0.0f;
    mTarget.Clear();
    FinishUpperBody();
}

void TimedUseItem::SetOwnerClient(int32_t client) {
    CharItem::SetOwnerClient(client);
    // Client 3 gives the mask 8; a negative client is taken as 0.
    mProgress.SetClientMask(static_cast<uint16_t>(1u << std::min<int32_t>(std::max<int32_t>(client, 0), 24)));
}

// Returns 1 only for a usable entity with a count left. With a count of 0 the entity is still
// stored in mUseTarget, and an entity the item cannot be used on may still be reported through
// genericFlag.
int TimedUseItem::CheckUseTarget(float heading, float pitch, int* genericFlag, int* triggerFlag) {
    if (genericFlag) *genericFlag = 0;
    Char* owner = Owner();
    owner->mUseTarget.Clear();
    const int answer = GetCount() > 0 ? 1 : 0;
    GameEntity* entity = FindUseTarget(heading, pitch, UseTraceFlags());
    if (!entity) return 0;
    int result = 0;
    if (CanUseOn(entity)) {
        owner->mUseTarget.SetFromEntity(entity);
        result = answer;
    }
    const int accepted = AcceptGenericTarget(entity, triggerFlag);
    if (genericFlag) *genericFlag = accepted;
    return result;
}

void TimedUseItem::Link() {
    SetLinked(1);
    LinkHandSkin(*this);
}

void TimedUseItem::Unlink() {
    SetLinked(0);
    UnlinkHandSkin(*this);
}

// ---- toolkit ----

int ToolkitItem::CanUseOn(GameEntity* entity) const {
    // The state alone decides for a door; the trigger test is not reached.
    if (DoorView* door = AsDoorView(entity)) return door->GetDoorState() == kDoorShut ? 1 : 0;
    if (TriggerView* trigger = AsTriggerView(entity)) return trigger->CanUseToolkit(nullptr) ? 1 : 0;
    return 0;
}

// The full time applies to a door both shut and locked, and to triggers. Other doors take a tenth:
// with the default of 5 seconds, 0.5.
float ToolkitItem::GetUseTime(const EntityHandle& target) {
    DoorView* door = AsDoorView(target.GetServerEntity());
    if (door && !(door->GetDoorState() == kDoorShut && door->IsLocked())) return toolkitTime_ / 10.0f;
    return toolkitTime_;
}

void ToolkitItem::Link() {
    TimedUseItem::Link();
    // Read at each link, whereas the charge reads its time once, in its constructor.
    toolkitTime_ = GetConfigFloat("ToolkitTime", 5.0f);
}

int ToolkitItem::Use(uint8_t, const EntityHandle& target) {
    GameEntity* entity = target.GetServerEntity();
    if (!entity || mProgress.value != 0) return 0;
    if (AsDoorView(entity)) {
        if (!StartTimedUse(target)) return 0;
        // Played only once the use has started, so a refused attempt is silent.
        PlayServerSound(GetSoundTable() ? GetSoundTable()->FindIndex("PickLock") : -1, nullptr);
        return 1;
    }
    TriggerView* trigger = AsTriggerView(entity);
    if (trigger && trigger->CanUseToolkit(nullptr)) {
        if (!StartTimedUse(target)) return 0;
        mDuration.value = toolkitTime_;
        return 1;
    }
    return 0;
}

// ---- C2 charge ----

SemtexItem::SemtexItem() : mPlacedDoor(kModeListed, 1), applyTime_(GetConfigFloat("C2ApplyTime", 2.5f)) {}

int SemtexItem::CanUseOn(GameEntity* entity) const {
    DoorView* door = AsDoorView(entity);
    return door && door->GetDoorState() == kDoorShut && !(door->GetDoorFlags() & kDoorNoCharge) ? 1 : 0;
}

// Done() unlinks the item after placing, yet it must still count as linked while the charge waits
// to be blown.
int SemtexItem::IsLinked() const {
    return mLinked.value || mProgress.value == kUseProgressPlaced;
}

// Works in two stages. Until the progress is kUseProgressPlaced this is the normal timed use;
// after that the target passed in is ignored and the charge on mPlacedDoor is blown. The second
// stage returns 0, as it starts no timed use.
int SemtexItem::Use(uint8_t strength, const EntityHandle& target) {
    if (mProgress.value != kUseProgressPlaced) return TimedUseItem::Use(strength, target);
    if (GameEntity* door = mPlacedDoor.GetServerEntity()) {
        EntityDebugPrint("Blowing semtex: sending BlowSemtex to %s", door->GetName());
        door->RunCommandText("BlowSemtex", nullptr);
        if (Owner()) SendGameEvent(13, *Owner(), nullptr);
    } else {
        EntityDebugPrint("Blowing semtex: (entity not found)");
    }
    mPlacedDoor.Clear();
    mProgress.value = 0;
    mProgress.NoticeChange();
    // The charge is spent here, not when placed, and also when the door no longer exists.
    if (!Endless()) SetCount(GetCount() - 1);
    BackToWeapon(*this);
    return 0;
}

// Replaces the timed Done(): the command carries the owner's position, and the owner does not
// change back to the last weapon, which waits until the charge is blown.
void SemtexItem::Done() {
    mDuration.value = 0.0f;
    Unlink();
    GameEntity* door = mTarget.GetServerEntity();
    bool placed = false;
    if (door) {
        const GVector at = Owner() ? Owner()->mPos.value : GVector{0, 0, 0};
        char text[160];
        std::snprintf(text, sizeof text, "PlaceSemtex %.2f %.2f %.2f", static_cast<double>(at.x),
                      static_cast<double>(at.y), static_cast<double>(at.z));
        EntityDebugPrint("Item trigger: sending %s to %s", text, door->GetName());
        door->RunCommandText(text, nullptr);
        // A door that refused the charge has none on it: the item stays in hand, unspent.
        DoorView* view = AsDoorView(door);
        // An entity that is no door cannot be asked, so it counts as having taken the charge.
        placed = !view || view->IsSemtexPlaced();
    } else {
        EntityDebugPrint("Item trigger: (no entity set)");
    }
    FinishUpperBody();
    if (placed) {
        mProgress.value = kUseProgressPlaced;
        // Copied before mTarget is cleared below; the second stage finds the door through this
        // handle.
        mPlacedDoor.CopyFrom(mTarget);
    } else {
        mProgress.value = 0;
        // Undoes the Unlink() above, so the refused charge shows in the hand again.
        Link();
    }
    mProgress.NoticeChange();
    mTarget.Clear();
}

// ---- thrown items ----

ThrowableItem::ThrowableItem() : mStrength(kModeListed, 1) {}

// Only keeps the strength and starts the animation. The count is lowered and the entity made in
// Trigger(). With no target to give a height, band 1 is used.
int ThrowableItem::Use(uint8_t strength, const EntityHandle&) {
    if (GetCount() == 0) return 0;
    mStrength.value = strength;
    return PlayUseAnim(*this, 1, 0.0f) ? 1 : 0;
}

void ThrowableItem::Trigger() {
    EntityDebugPrint("%s: item trigger", GetName());
    Unlink();
    if (!Endless()) SetCount(GetCount() - 1);
    Char* owner = Owner();
    if (!owner) return;
    const GVector start = owner->GetViewPoint();
    const float p = owner->mAimPitch.value;
    float h = owner->mAimHeading.value;
    // A character no client controls is turned towards its aim point; the pitch still comes from
    // mAimPitch.
    if (!owner->mIsClientControlled.value) {
        const GVector& from = owner->mPos.value;
        const GVector& to = owner->mAimPoint.value;
        GVector d{to.x - from.x, to.y - from.y, to.z - from.z};
        h = d.YawAngle();
    }
    const float s = static_cast<float>(mStrength.value);
    // Forward speed is four times the strength, split by pitch and heading, with twice the
    // strength added upwards. Strength 10 at heading 0 and pitch 0 gives (0, 20, 40); a positive
    // pitch lowers the throw.
    const GVector v{4 * s * std::cos(p) * std::sin(h), 4 * s * -std::sin(p) + 2 * s, 4 * s * std::cos(p) * std::cos(h)};
    EntityHandle thrower;
    thrower.SetFromEntity(owner);
    SpawnThrown(start, v, thrower);
}

void ThrowableItem::SpawnThrown(const GVector& position, const GVector& velocity, const EntityHandle& thrower) {
    GameEntity* thrown = CreateTemplateEntity(TemplateName(), kEntityTemplateFile);
    if (!thrown) return;
    // The plain thrown object has no fuse; a grenade class arms itself from its own state.
    thrown->SetPos(position);
    // The position is set first, since Throw() starts the flight from there.
    if (ThrowableView* view = AsThrowableView(thrown)) view->Throw(velocity, thrower);
}

void ThrowableItem::Done() {
    BackToWeapon(*this);
}

void ThrowableItem::Link() {
    SetLinked(1);
    LinkHandSkin(*this);
}

void ThrowableItem::Unlink() {
    SetLinked(0);
    UnlinkHandSkin(*this);
}

// Shows the hand skin again without touching the linked state.
void ThrowableItem::ReloadLink() {
    LinkHandSkin(*this);
}

int ThrowableItem::CheckUseTarget(float heading, float pitch, int* genericFlag, int* triggerFlag) {
    return LookOnlyCheck(*this, heading, pitch, genericFlag, triggerFlag);
}

// ---- optical wand ----

int OptiWandItem::Use(uint8_t, const EntityHandle&) {
    if (GetCount() == 0) return 0;
    return PlayUseAnim(*this, 1, 0.0f) ? 1 : 0;
}

// A player keeps the wand in hand after the animation; other characters change back.
void OptiWandItem::Done() {
    if (Owner() && !Owner()->mIsClientControlled.value) BackToWeapon(*this);
}

void OptiWandItem::Link() {
    SetLinked(1);
    LinkHandSkin(*this);
}

void OptiWandItem::Unlink() {
    SetLinked(0);
    UnlinkHandSkin(*this);
}

void OptiWandItem::ReloadLink() {
    LinkHandSkin(*this);
}

int OptiWandItem::CheckUseTarget(float heading, float pitch, int* genericFlag, int* triggerFlag) {
    return LookOnlyCheck(*this, heading, pitch, genericFlag, triggerFlag);
}

// ---- handcuffs ----

int HandcuffsItem::CanUseOn(GameEntity* entity) const {
    Char* c = AsChar(entity);
    return c && c->mState.value == kCharComplying ? 1 : 0;
}

// The suspect is secured as soon as the animation starts, not in Done(), and the AI is told only
// afterwards. mProgress stays 0 throughout.
int HandcuffsItem::Use(uint8_t, const EntityHandle& target) {
    Char* suspect = AsChar(target.GetServerEntity());
    if (!target.magic || GetCount() == 0 || !CanUseOn(suspect)) return 0;
    if (!PlayUseAnim(*this, 0, 0.0f)) return 0;
    suspect->Secure(nullptr, Owner());
    NotifyAIRestrained(*suspect);
    return 1;
}

void HandcuffsItem::Done() {
    BackToWeapon(*this);
}

void HandcuffsItem::ReloadLink() {
    LinkHandSkin(*this);
}
