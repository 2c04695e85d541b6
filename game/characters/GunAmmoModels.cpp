// The magazine gun, the sidearm and the shell-loaded gun.
#include "game/characters/GunAmmoModels.h"

#include <algorithm>
#include <cstdio>

#include "game/app/GameServices.h"
#include "game/app/MissionQueries.h"
#include "game/characters/Char.h"
#include "game/characters/EffectsView.h"
#include "game/characters/WorldItemView.h"
#include "game/data/GunDataTable.h"
#include "game/data/Random.h"

namespace {

// Cheat flag: rounds are not used up.
constexpr uint32_t kCheatUnlimitedRounds = 0x10;

const char* LoadName(uint8_t primary) {
    return primary ? "primary" : "secondary";
}

// Returns a newly allocated item, or null for a kind outside 0 to 2.
CharItem* MakeGunItem(int32_t kind, const char* name, GunData* record) {
    switch (kind) {
    case 0:
        return new Sidearm(name, record);
    case 1:
        return new MagazineGun(name, record);
    case 2:
        return new ShellGun(name, record);
    default:
        return nullptr;
    }
}

// The constructor of this global sets the factory during static initialisation, before main, with
// no call needed from elsewhere.
struct FactoryInstaller {
    FactoryInstaller() { InstallGunItemFactory(); }
} gFactoryInstaller;

} // namespace

void InstallGunItemFactory() {
    SetGunItemFactory(&MakeGunItem);
}

// ---- magazine gun ----

MagazineGun::MagazineGun(const char* name, GunData* data) : GunItem(name, data) {
    // The arrays take their places before the three counts.
    mPrimaryMagazines.Register(kModeServerToClient, 0);
    mSecondaryMagazines.Register(kModeServerToClient, 0);
    mPrimaryMagazineCount.Register(kModeServerToClient, 1);
    mSecondaryMagazineCount.Register(kModeServerToClient, 1);
    mCurrentMagazine.Register(kModeServerToClient, 1);
}

int32_t MagazineGun::MagazineCount(int32_t load) const {
    // Capped at the array size, so loops up to this count stay inside the arrays whatever value
    // the variable holds.
    return std::min<int32_t>(load == 0 ? mPrimaryMagazineCount.value : mSecondaryMagazineCount.value, kMaxMagazines);
}

int32_t MagazineGun::MagazineRounds(int32_t load, int32_t magazine) const {
    // Checks the array's bounds, not the gun's own count. The index may be -1 or too large; both
    // read as 0 rounds.
    if (magazine < 0 || magazine >= kMaxMagazines) return 0;
    return Magazines(load)[magazine].value;
}

void MagazineGun::SetMagazineCount(int32_t load, int32_t count) {
    NetVarU8& var = load == 0 ? mPrimaryMagazineCount : mSecondaryMagazineCount;
    // Clamped before the cast to a byte, since 256 would otherwise wrap to 0 and -1 to 255.
    var.value = static_cast<uint8_t>(std::clamp<int32_t>(count, 0, kMaxMagazines));
    var.NoticeChange();
}

void MagazineGun::SetCurrentMagazine(int32_t index) {
    mCurrentMagazine.value = static_cast<uint8_t>(std::clamp<int32_t>(index, 0, kMaxMagazines - 1));
    mCurrentMagazine.NoticeChange();
}

void MagazineGun::SetCount(int32_t percent) {
    // For magazine guns countA is the number of magazines and countB the rounds in each. Without
    // gun data both loads get no magazines.
    SetMagazineCount(0, std::min(Data() ? Data()->primary.countA : 0, kSpawnMagazines));
    SetMagazineCount(1, std::min(Data() ? Data()->secondary.countA : 0, kSpawnMagazines));
    const uint8_t primary = mPrimaryMagazineCount.value > 0 ? 1 : 0;
    SetUsingPrimary(primary);
    SetReloadPrimary(primary);
    SetCurrentMagazine(0);
    // This comes last because it needs the counts set above. It also chooses the load again, by
    // rounds this time: at 0 percent the gun ends on the secondary even if it has primary
    // magazines.
    SetAmmoPercent(percent);
}

// Pours each load's rounds into its magazines in order, filling one before starting the next. With
// three magazines of 15, 40 rounds become 15, 15 and 10; of 50 rounds, the last 5 fit nowhere and
// are lost. The magazine counts must be set beforehand, as they are not changed here.
void MagazineGun::FillMagazines(int32_t primaryRounds, int32_t secondaryRounds) {
    int32_t rest[2] = {primaryRounds, secondaryRounds};
    for (int32_t load = 0; load < 2; ++load) {
        const int32_t perMagazine = GetRoundsPerLoad(load);
        for (int32_t i = 0; i < MagazineCount(load); ++i) {
            // The inner max keeps the upper bound from falling below 0, which std::clamp does not
            // allow.
            const int32_t r = std::clamp(rest[load], 0, std::max(perMagazine, 0));
            Magazines(load)[i].value = static_cast<uint8_t>(r);
            Magazines(load)[i].NoticeChange();
            rest[load] -= r;
        }
    }
    // Filling starts at magazine 0, so if that one is empty the whole primary load is, and the
    // secondary is used.
    const uint8_t primary = MagazineCount(0) > 0 && mPrimaryMagazines[0].value > 0 ? 1 : 0;
    SetUsingPrimary(primary);
    SetReloadPrimary(primary);
    SetCurrentMagazine(0);
    SetRoundsInGun(MagazineRounds(LoadIndexInUse(), 0));
}

void MagazineGun::SetMagazines(int32_t primary, int32_t secondary) {
    SetMagazineCount(0, primary);
    SetMagazineCount(1, secondary);
    SetCurrentMagazine(0);
    // Reads the counts back instead of using the arguments, so the rounds match the clamped number
    // of magazines.
    FillMagazines(MagazineCount(0) * GetRoundsPerLoad(0), MagazineCount(1) * GetRoundsPerLoad(1));
}

void MagazineGun::SetAmmoPercent(int32_t percent) {
    // Multiplies before dividing to keep the fraction: three magazines of 15 at 50 percent give 45
    // * 50 / 100 = 22 rounds, poured as 15, 7 and 0.
    FillMagazines(MagazineCount(0) * GetRoundsPerLoad(0) * percent / 100,
                  MagazineCount(1) * GetRoundsPerLoad(1) * percent / 100);
}

int32_t MagazineGun::GetRoundsPerLoad(int32_t load) const {
    if (!Data()) return 0;
    return load == 0 ? Data()->primary.countB : Data()->secondary.countB;
}

void MagazineGun::ConsumeRound() {
    if (TheMissionQueries().IsCheatOn(kCheatUnlimitedRounds)) return;
    // The modulo keeps the index inside the array.
    NetVarU8& magazine = Magazines(LoadIndexInUse())[mCurrentMagazine.value % kMaxMagazines];
    // The count is unsigned, so taking a round from 0 would wrap to 255.
    if (magazine.value > 0) {
        --magazine.value;
        magazine.NoticeChange();
    }
    // The rounds in the gun mirror the current magazine, so they are set again after each shot, an
    // empty one included.
    SetRoundsInGun(magazine.value);
}

// Searches the load chosen for reloading, which may differ from the one in use. Empty magazines
// never qualify, and on a tie the lowest index wins: 7, 15, 15 gives 1. Returns -1 when all are
// empty.
int32_t MagazineGun::FullestMagazine() const {
    const int32_t load = ReloadLoadIndex();
    int32_t best = -1, bestRounds = 0;
    for (int32_t i = 0; i < MagazineCount(load); ++i) {
        const int32_t r = MagazineRounds(load, i);
        if (r > bestRounds) {
            best = i;
            bestRounds = r;
        }
    }
    return best;
}

int MagazineGun::CanReload() const {
    const int32_t fullest = FullestMagazine();
    if (fullest < 0) return 0;
    // When the load changes, the indexes belong to different arrays and cannot be compared, so one
    // magazine with rounds is enough.
    if (ReloadLoadIndex() != LoadIndexInUse()) return 1;
    // The magazine in the gun takes part in the search. With 10, 15 and 12 rounds, a reload is
    // offered from magazine 0 but not from magazine 1.
    return fullest != mCurrentMagazine.value ? 1 : 0;
}

void MagazineGun::RefillFromReserve() {
    const int32_t fullest = FullestMagazine();
    // Nothing to take: the magazine in the gun stays, and the gun holds nothing.
    if (fullest < 0) {
        SetRoundsInGun(0);
        return;
    }
    // Only the index moves. The magazine taken out keeps its rounds and can be chosen again by a
    // later reload.
    SetCurrentMagazine(fullest);
    SetRoundsInGun(MagazineRounds(ReloadLoadIndex(), fullest));
}

void MagazineGun::ReloadDone() {
    RefillFromReserve();
    GunItem::ReloadDone();
}

void MagazineGun::LoadPrimary() {
    // Both flags go first, because the refill looks for its magazine in the load marked for
    // reloading.
    SetUsingPrimary(1);
    SetReloadPrimary(1);
    RefillFromReserve();
}

int MagazineGun::HasLoadedRounds(int32_t load) const {
    // Looks only at the current magazine's index within the given load, so 0 does not mean that
    // the load has no rounds elsewhere.
    return MagazineRounds(load == 0 ? 0 : 1, mCurrentMagazine.value) > 0 ? 1 : 0;
}

int32_t MagazineGun::GetRoundsLoaded() const {
    return MagazineRounds(LoadIndexInUse(), mCurrentMagazine.value);
}

// A reload swaps whole magazines, so this is the fullest one and not a sum: 7, 15 and 12 give 15.
int32_t MagazineGun::GetReloadAmount(int32_t load) const {
    const int32_t l = load == 0 ? 0 : 1;
    int32_t most = 0;
    for (int32_t i = 0; i < MagazineCount(l); ++i)
        most = std::max(most, MagazineRounds(l, i));
    return most;
}

int32_t MagazineGun::GetTotalPrimary() const {
    int32_t sum = 0;
    for (int32_t i = 0; i < MagazineCount(0); ++i)
        sum += MagazineRounds(0, i);
    return sum;
}

int32_t MagazineGun::GetTotalSecondary() const {
    int32_t sum = 0;
    for (int32_t i = 0; i < MagazineCount(1); ++i)
        sum += MagazineRounds(1, i);
    return sum;
}

void MagazineGun::Drop() {
    // Only the totals go with the dropped gun, not how they were spread. Magazines of 7, 15 and 12
    // leave as 34 rounds, and a pick-up into three magazines of 15 makes them 15, 15 and 4.
    DropAsWorldGun(GetTotalPrimary(), GetTotalSecondary());
}

void MagazineGun::DropMag() {
    Char* owner = Owner();
    if (!owner) return;
    // The owner's position stands in when the skin has no such bone.
    GVector hand = owner->GetPos();
    const int32_t bone = owner->mSkins[0].FindBone("Biped L Hand");
    if (bone >= 0) owner->mSkins[0].GetBonePosition(bone, hand);
    GVector velocity;
    velocity.x = static_cast<float>(RandomInt(-10, 10));
    velocity.y = static_cast<float>(RandomInt(-20, 0));
    velocity.z = static_cast<float>(RandomInt(-10, 10));
    char effect[48];
    // The effect is named after the gun, with "_mag" added; snprintf cuts the result to 47
    // characters.
    std::snprintf(effect, sizeof effect, "%s_mag", GetName());
    TheEffectsView().SpawnServerEffect(effect, &hand, &velocity, "");
}

void MagazineGun::PickUp(const EntityHandle& worldGun) {
    SetDropped(0);
    const WorldGunView* gun = AsWorldGunView(worldGun.GetServerEntity());
    // Refills the magazines this item already counts. If the handle leads to no world gun, they
    // are all emptied.
    FillMagazines(gun ? gun->GetRounds1() : 0, gun ? gun->GetRounds2() : 0);
}

void MagazineGun::SetOwnerClient(int32_t client) {
    GunItem::SetOwnerClient(client);
    // Read after the base call, so that the ammunition variables get the mask mCount has once the
    // owner is set.
    const uint16_t mask = mCount.ClientMask();
    for (int32_t i = 0; i < kMaxMagazines; ++i) {
        mPrimaryMagazines[i].SetClientMask(mask);
        mSecondaryMagazines[i].SetClientMask(mask);
    }
    mPrimaryMagazineCount.SetClientMask(mask);
    mSecondaryMagazineCount.SetClientMask(mask);
    mCurrentMagazine.SetClientMask(mask);
}

void MagazineGun::GetDebugStatus(char* buffer, size_t size) const {
    if (!buffer || !size) return;
    std::snprintf(buffer, size, "Magazine=%d, rounds=%d, using=%s, reload=%s", static_cast<int>(mCurrentMagazine.value),
                  static_cast<int>(GetRoundsLoaded()), LoadName(mUsingPrimary.value), LoadName(mReloadPrimary.value));
}

// ---- sidearm ----

Sidearm::Sidearm(const char* name, GunData* data) : MagazineGun(name, data), mHolsterState(kModeServerToClient, 1) {
    // Starts as already applied, so the skin is left alone until the server sets another state.
    mHolsterState.value = kHolsterApplied;
}

void Sidearm::SetHolsterState(uint8_t state) {
    mHolsterState.value = state;
    mHolsterState.NoticeChange();
}

void Sidearm::Link() {
    SetHolsterState(kHolsterInHand);
    MagazineGun::Link();
}

void Sidearm::Unlink() {
    SetHolsterState(kHolsterShown);
    MagazineGun::Unlink();
}

void Sidearm::SetAmmoPercent(int32_t percent) {
    MagazineGun::SetAmmoPercent(percent);
    // A fill of 0 percent leaves the holster state as it was.
    if (percent != 0) SetHolsterState(kHolsterShown);
}

int Sidearm::IsHolsterHidden() const {
    const Char* owner = Owner();
    if (!owner) return 0;
    int found = 0;
    return owner->mSkins[0].GetPartFlag("handgun", &found) == 0 ? 1 : 0;
}

// Carries a pending holster state over to the owner's skin, once. Without an owner the state stays
// pending for a later call. When showing is not allowed, the part is switched off even for the
// shown state, and the state still counts as applied.
void Sidearm::ApplyHolster(bool allowShown) {
    Char* owner = Owner();
    if (!owner || mHolsterState.value == kHolsterApplied) return;
    owner->mSkins[0].SetPartFlag("handgun", mHolsterState.value == kHolsterShown && allowShown);
    // The client's own copy waits for the server's next change.
    mHolsterState.value = kHolsterApplied;
}

void Sidearm::ClientInit() {
    ApplyHolster(true);
    MagazineGun::ClientInit();
}

int32_t Sidearm::GetRenderObjects(GRenderable** out, int32_t room) {
    // Applied before the base class gathers what to draw. For a dropped gun a pending state can
    // only switch the part off.
    ApplyHolster(!IsDropped());
    return MagazineGun::GetRenderObjects(out, room);
}

// ---- shell-loaded gun ----

ShellGun::ShellGun(const char* name, GunData* data) : GunItem(name, data) {
    mPrimaryLoad.Register(kModeServerToClient, 0);
    mSecondaryLoad.Register(kModeServerToClient, 0);
}

int32_t ShellGun::InGun(int32_t load) const {
    // Element 0 of each pair holds the shells in the gun, element 1 those in the pocket.
    return Load(load == 0 ? 0 : 1)[0].value;
}

int32_t ShellGun::InPocket(int32_t load) const {
    return Load(load == 0 ? 0 : 1)[1].value;
}

void ShellGun::SetLoad(int32_t load, int32_t inGun, int32_t inPocket) {
    NetVarArray<NetVarInt, 2>& values = Load(load);
    values[0].value = inGun;
    values[0].NoticeChange();
    values[1].value = inPocket;
    values[1].NoticeChange();
}

int32_t ShellGun::GetRoundsPerLoad(int32_t load) const {
    if (!Data()) return 0;
    // For shell guns countA is what the gun holds and countB all the shells carried, unlike the
    // magazine gun's use of the same fields.
    return load == 0 ? Data()->primary.countA : Data()->secondary.countA;
}

void ShellGun::SetCount(int32_t percent) {
    const uint8_t primary = InGun(0) == 0 && InPocket(0) == 0 ? 0 : 1;
    SetUsingPrimary(primary);
    SetReloadPrimary(primary);
    SetAmmoPercent(percent);
}

void ShellGun::SetAmmoPercent(int32_t percent) {
    for (int32_t load = 0; load < 2; ++load) {
        const AmmoSlot* slot = Data() ? (load == 0 ? &Data()->primary : &Data()->secondary) : nullptr;
        const int32_t capacity = slot ? slot->countA : 0;
        const int32_t carried = slot ? slot->countB : 0;
        const int32_t inGun = capacity * percent / 100;
        // The percentage decides how many of the carried shells start in the gun, not how many
        // there are. With 6 in a full gun and 30 carried, 50 percent gives 3 in the gun and 27 in
        // the pocket.
        SetLoad(load, inGun, carried - inGun);
    }
    SetRoundsInGun(InGun(LoadIndexInUse()));
}

// The arguments are shells here, not magazines. For a gun that holds 6, 10 primary shells become 6
// in the gun and 4 in the pocket.
void ShellGun::SetMagazines(int32_t primary, int32_t secondary) {
    const int32_t first = std::min(primary, GetRoundsPerLoad(0));
    SetLoad(0, first, primary - first);
    if (primary < 1) {
        SetUsingPrimary(0);
        SetReloadPrimary(0);
        const int32_t second = std::min(secondary, GetRoundsPerLoad(1));
        SetLoad(1, second, secondary - second);
    } else {
        SetUsingPrimary(1);
        SetReloadPrimary(1);
        // While there are primary shells, the secondary ones all wait in the pocket; they go into
        // the gun only when the primary has none.
        SetLoad(1, 0, secondary);
    }
    SetRoundsInGun(InGun(LoadIndexInUse()));
}

void ShellGun::ConsumeRound() {
    if (TheMissionQueries().IsCheatOn(kCheatUnlimitedRounds)) return;
    const int32_t load = LoadIndexInUse();
    // An empty gun stays at 0, and shells in the pocket are never fired directly.
    if (InGun(load) > 0) SetLoad(load, InGun(load) - 1, InPocket(load));
    SetRoundsInGun(InGun(load));
}

int ShellGun::CanReload() const {
    const int32_t reload = ReloadLoadIndex();
    // Changing loads needs only a shell in the pocket; how full the gun is matters just for
    // topping up the same load.
    if (reload != LoadIndexInUse()) return InPocket(reload) > 0 ? 1 : 0;
    if (InGun(reload) >= GetRoundsPerLoad(reload)) return 0;
    return InPocket(reload) > 0 ? 1 : 0;
}

void ShellGun::RefillFromReserve() {
    const int32_t inUse = LoadIndexInUse();
    // Unloads first, so the gun is filled from empty. With 2 in the gun, 10 in the pocket and room
    // for 6, the pocket rises to 12 and the gun then takes 6, leaving 6. Without this step it
    // would end up with 8.
    SetLoad(inUse, 0, InPocket(inUse) + InGun(inUse));
    const int32_t reload = ReloadLoadIndex();
    // Limited by the pocket and by what the gun holds, and never negative, so no shells move back
    // by mistake.
    const int32_t n = std::max(0, std::min(InPocket(reload), GetRoundsPerLoad(reload)));
    SetLoad(reload, InGun(reload) + n, InPocket(reload) - n);
    SetRoundsInGun(InGun(reload));
}

void ShellGun::ReloadDone() {
    RefillFromReserve();
    GunItem::ReloadDone();
}

void ShellGun::LoadPrimary() {
    SetUsingPrimary(1);
    SetReloadPrimary(1);
    // With the primary already in use, the refill unloads and loads that load alone; the
    // secondary's counts stay as they are.
    RefillFromReserve();
}

int ShellGun::HasLoadedRounds(int32_t load) const {
    return InGun(load) > 0 ? 1 : 0;
}

int32_t ShellGun::GetRoundsLoaded() const {
    return InGun(LoadIndexInUse());
}

int32_t ShellGun::GetReloadAmount(int32_t load) const {
    // Counts what the pocket can supply, up to a full gun, without regard to the shells already in
    // it.
    return std::min(InPocket(load), GetRoundsPerLoad(load));
}

int32_t ShellGun::GetTotalPrimary() const {
    return InGun(0) + InPocket(0);
}

int32_t ShellGun::GetTotalSecondary() const {
    return InGun(1) + InPocket(1);
}

void ShellGun::Drop() {
    DropAsWorldGun(GetTotalPrimary(), GetTotalSecondary());
}

void ShellGun::PickUp(const EntityHandle& worldGun) {
    SetDropped(0);
    SetUsingPrimary(1);
    const WorldGunView* gun = AsWorldGunView(worldGun.GetServerEntity());
    // Chooses the load again: with no primary shells, or no world gun behind the handle, the gun
    // ends on the secondary despite the flag set above.
    SetMagazines(gun ? gun->GetRounds1() : 0, gun ? gun->GetRounds2() : 0);
}

void ShellGun::SetOwnerClient(int32_t client) {
    GunItem::SetOwnerClient(client);
    // As with the magazine gun, the mask is taken from mCount after the base call and given to
    // both pairs.
    const uint16_t mask = mCount.ClientMask();
    for (int32_t i = 0; i < 2; ++i) {
        mPrimaryLoad[i].SetClientMask(mask);
        mSecondaryLoad[i].SetClientMask(mask);
    }
}

void ShellGun::GetDebugStatus(char* buffer, size_t size) const {
    if (!buffer || !size) return;
    const int32_t load = LoadIndexInUse();
    std::snprintf(buffer, size, "rounds in gun=%d, rounds in pocket=%d, using=%s, reload=%s",
                  static_cast<int>(InGun(load)), static_cast<int>(InPocket(load)), LoadName(mUsingPrimary.value),
                  LoadName(mReloadPrimary.value));
}
