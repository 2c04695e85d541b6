/*
 * Builds and runs the in-mission HUD for one player character. The constructor picks a layout and
 * fills elements_, an owned list whose members find each other by numeric id through
 * FindHudElement. Update takes the view angles, eye point, room and aim state once, passes them to
 * each element, and then sends the player's collected input to the server if the player is up. Key
 * and button events, drawing and layout go through ForEachElement, which tolerates elements
 * deleting one another on the way. Only the most recently built root is the current one.
 */
#include "ui/hud/HudRoot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/DebugPrint.h"
#include "engine/SortedIndex.h"
#include "engine/render/GPolySprite.h"
#include "game/app/GameApp.h"
#include "game/characters/Char.h"
#include "game/characters/CharItem.h"
#include "game/data/TextLabel.h"
#include "platform/clock.h"
#include "ui/hud/HudButtonTable.h"
#include "ui/hud/HudCommandElements.h"
#include "ui/hud/HudGame.h"
#include "ui/hud/HudShellElements.h"
#include "ui/hud/Indicators.h"
#include "ui/hud/UICameraView.h"
#include "ui/hud/UIIndicator.h"
#include "ui/hud/UIMissionStatus.h"
#include "ui/hud/UIViewControl.h"
#include "ui/hud/UIViewElement.h"

namespace {

constexpr int32_t kButtonRemoteView = 34;
constexpr int32_t kButtonRemoteCommand = 47;
constexpr int32_t kButtonDmRespawn = 52;
// Bit 30 of a key message's flags is set when the key was already down before the message.
constexpr uint32_t kAutoRepeatBit = 1u << 30;
constexpr uint32_t kAllViewers = 0xFFFFFF;
// A character's eye height above its feet when it has no body data of its own.
constexpr float kDefaultEyeHeight = 24.0f;
constexpr float kShotReach = 12000.0f;
constexpr uint32_t kShotMask = 0x310080;
// Milliseconds, compared against timeGetTime: a host sends at most about 20 times a second, a
// client about 10.
constexpr uint32_t kHostSendInterval = 50;
constexpr uint32_t kClientSendInterval = 100;
constexpr uint32_t kForcedSendGap = 100;
constexpr int32_t kQuadRoom = 256;
const plat::Rect kTargetTextBox{0, 0, 150, 21};
// A line of the log is never longer than what the chat box lets one type.
constexpr size_t kChatLineMax = 104;

// Helmet cameras by the officer's squad slot: element id and game button.
constexpr int32_t kCameraIds[10] = {29, 25, 26, 27, 28, 34, 30, 31, 32, 33};
// Slots 0-4 and 5-9 share the same five buttons, so a camera also gets a side number to tell the
// two apart.
constexpr int32_t kCameraButtons[10] = {39, 35, 36, 37, 38, 39, 35, 36, 37, 38};

// Not owned. Set by the constructor and cleared by the destructor of the same root.
HudRoot* sCurrent = nullptr;

void ShowCursorLabel(bool show) {
    GameApp* app = TheGameApp();
    if (!app || !app->statusLabel) return;
    if (show)
        app->statusLabel->Show();
    else
        app->statusLabel->Hide();
}

// Clears the character's own bit so that he is hidden from his own view: id 3 gives 0xFFFFF7. An
// id outside 0-23 has no bit here and keeps the full mask.
uint32_t OwnMask(int32_t charId) {
    return charId >= 0 && charId < 24 ? kAllViewers & ~(1u << charId) : kAllViewers;
}

// The range test keeps the shift within 32 bits; an id outside it gets no bit at all.
uint32_t ViewerBit(int32_t charId) {
    return charId >= 0 && charId < 32 ? 1u << charId : 0;
}

// Chat colours by the sender's squad slot in team games and in the others.
int32_t ChatFont(int32_t role, bool teamGame, bool friendly) {
    // Both tables are indexed by squad slot 0-9, which is why roles outside that range return
    // before they are read.
    static constexpr int32_t kTeamFonts[10] = {6, 4, 4, 5, 5, 6, 4, 4, 5, 5};
    static constexpr int32_t kOtherFonts[10] = {13, 11, 5, 15, 14, 17, 18, 19, 20, 21};
    if (role < 0 || role > 9) return friendly ? 16 : 12;
    return teamGame ? kTeamFonts[role] : kOtherFonts[role];
}

} // namespace

HudRoot::HudRoot(GameEntity& player) : player_(player), char_(dynamic_cast<Char*>(&player)) {
    HudGame& game = TheHudGame();
    items_.Load(char_);
    ShowCursorLabel(false);
    role_ = promptRole_ = static_cast<uint32_t>(player.GetCurCharRole());
    game.SetSkinTint(player, OwnMask(player.GetCharID()));
    game.SetViewerBit(ViewerBit(player.GetCharID()));
    // The side only matters for a role outside 0-9, which then takes the row of slot 1 or slot 6.
    layout_ = ChooseHudLayout(game.GameType(), player.GetCurCharRole(), player.IsAIFriendly() ? 0 : 1);
    if (layout_.roleMapped)
        DebugPrint("HUD: role %d has no layout of its own; %s is used\n", player.GetCurCharRole(), layout_.fileName);
    CreateElements();
    // Puts back the player's own bit that the first SetSkinTint took out.
    if (game.IsHandsUp()) game.SetSkinTint(player, kAllViewers);
    // Set last, so element constructors that ask for HudRoot::Current() do not get this half-built
    // root.
    sCurrent = this;
}

// The order of the AddElement calls is the order in which elements are updated and drawn, so the
// main view comes first and the indicators go over it. An indicator is built only if the layout
// file has an entry for its kind.
void HudRoot::CreateElements() {
    HudGame& game = TheHudGame();
    const char* file = layout_.fileName;
    const int32_t w = game.ScreenWidth(), h = game.ScreenHeight();
    const float heading = char_ ? static_cast<float>(char_->mAimHeading.value) : player_.GetCharHeading();
    AddElement(new UIViewElement(*this, 0, plat::Rect{0, 0, w, h}, true));
    AddElement(new UIViewControl(*this, 1, heading));
    AddElement(new UIDeathView(*this, 2));
    auto has = [&](int32_t kind) { return HasIndicatorEntry(kind, file); };
    if (has(kIndTargetObject)) AddElement(new UITargetObjectIndicator(*this, 20, kIndTargetObject, file, layout_.team));
    if (has(kIndTargetCharacter))
        AddElement(new UITargetCharacterIndicator(*this, 21, kIndTargetCharacter, file, layout_.team));
    if (game.IsTutorialMsgsOn())
        AddElement(new UITutorialText(*this, 17, "Hel_12pt_GOLD-Slides",
                                      plat::Rect{w / 2 - w / 4, h - h / 8, w / 2 + w / 4, h - h / 16}));
    CreateOfficerCameras();
    AddElement(new UIMissionStatus(*this, 12));
    AddElement(new UIRoomMusic(*this, 13));
    AddElement(new UIThrowMeter(*this, 35, file));
    AddElement(new UIProgressGauge(*this, 36, file));
    // The order queue has no layout entry of its own; it exists only together with the command
    // menu.
    if (has(kIndCommandMenu)) {
        HudCommandElementMaker& maker = TheHudCommandElementMaker();
        AddElement(maker.CreateCommandMenu(*this, kHudCommandMenuId, kIndCommandMenu, file, layout_.customChatPage,
                                           layout_.team));
        AddElement(maker.CreateOrderQueue(*this, kHudOrderQueueId));
    }
    if (has(kIndHealthMeter)) AddElement(new UIHealthMeter(*this, 3, kIndHealthMeter, file));
    if (has(kIndMode)) AddElement(new UIModeIndicator(*this, 7, kIndMode, file));
    if (has(kIndDeathMeter)) AddElement(new UIDeathMeter(*this, 4, kIndDeathMeter, file));
    if (has(kIndFlammableGas)) AddElement(new UIFlammableGasIndicator(*this, 6, kIndFlammableGas, file));
    if (has(kIndNoxiousGas)) AddElement(new UINoxiousGasIndicator(*this, 5, kIndNoxiousGas, file));
    if (has(kIndGenericUse)) AddElement(new UIGenericUseIndicator(*this, 10, kIndGenericUse, file));
    if (has(kIndExit)) AddElement(new UIExitIndicator(*this, 11, kIndExit, file));
    if (has(kIndCompass)) AddElement(new UICompass(*this, 18, kIndCompass, file, layout_.team));
    if (has(kIndDialogText)) AddElement(new UIDialogText(*this, 15, kIndDialogText, file));
    if (has(kIndChat)) AddElement(new UIChatEntry(*this, 16, kIndChat, file));
    if (has(kIndInteractTick)) AddElement(new UIInteractTick(*this, 22, kIndInteractTick, file));
    // A single mission has no network to measure: its graph would only be an empty box over the view.
    if (has(kIndNetGraph) && game.IsNetworkGame()) AddElement(new UINetGraph(*this, 37, kIndNetGraph, file));
    HudButtonTable buttons;
    buttons.Load(file, char_);
    // The wand view depends on the result of the button creation, so the table must be loaded and
    // the buttons made first.
    if (CreateHudButtons(*this, buttons)) AddElement(new UIOptiWandView(*this, 23));
}

void HudRoot::CreateOfficerCameras() {
    HudGame& game = TheHudGame();
    GameEntity* officers[64];
    // The clamp keeps the loop inside the 64-entry array whatever count comes back.
    const int32_t count = std::clamp(game.OfficerCharacters(officers, 64), 0, 64);
    const bool playerFriendly = player_.IsAIFriendly();
    const int32_t playerRole = player_.GetCurCharRole();
    for (int32_t i = 0; i < count; ++i) {
        GameEntity* officer = officers[i];
        // Only visible officers of the player's own allegiance get a camera.
        if (!officer || !officer->IsCharVisible() || officer->IsAIFriendly() != playerFriendly) continue;
        const int32_t role = officer->GetCurCharRole();
        if (role < 0 || role > 9) continue;
        game.SetSkinTint(*officer, OwnMask(officer->GetCharID()));
        // Compares the halves of the roster: an officer in slot 2 is on the other side for a
        // player in slot 7, but not for one in slot 4.
        const bool otherSide = role < 5 ? playerRole >= 5 : playerRole < 5;
        AddElement(new UIOfficerCamera(*this, kCameraIds[role], *officer, kCameraButtons[role], otherSide ? 1 : 0));
    }
}

HudRoot::~HudRoot() {
    // A newer root may already have taken the place; destroying the older one must not unregister
    // it.
    if (sCurrent == this) sCurrent = nullptr;
    // Emptied here, while the other members still exist, because elements hold a reference to this
    // root.
    elements_.clear();
    ShowCursorLabel(true);
}

HudRoot* HudRoot::Current() {
    return sCurrent;
}

HudElement* HudRoot::FindHudElement(int32_t id) const {
    for (const auto& element : elements_)
        if (element->ElementId() == id) return element.get();
    return nullptr;
}

// Compares addresses without reading through the pointer, so it may be asked about an element that
// has been deleted.
bool HudRoot::Holds(const HudElement* element) const {
    return std::any_of(elements_.begin(), elements_.end(), [&](const auto& e) { return e.get() == element; });
}

// Walks a copy of the pointers, because an element's handler may add or delete elements and so
// invalidate iterators into elements_. Elements deleted on the way are skipped; those added on the
// way wait for the next walk.
template <typename Function> void HudRoot::ForEachElement(Function&& function) {
    std::vector<HudElement*> walk;
    walk.reserve(elements_.size());
    for (const auto& element : elements_)
        walk.push_back(element.get());
    for (HudElement* element : walk)
        if (Holds(element)) function(*element);
}

// Takes ownership. An element with the same id is deleted first, so ids stay unique, and the
// replacement goes to the end of the order. Pass only an element the list does not yet hold: a
// held one would be deleted by its own id and then stored again.
void HudRoot::AddElement(HudElement* element) {
    if (!element) return;
    RemoveElement(element->ElementId());
    elements_.emplace_back(element);
}

void HudRoot::DeleteElement(HudElement* element) {
    auto found = std::find_if(elements_.begin(), elements_.end(), [&](const auto& e) { return e.get() == element; });
    if (found == elements_.end()) return;
    // The active camera is a plain pointer into the list and would dangle after the erase.
    if (activeCamera_ == element) activeCamera_ = nullptr;
    elements_.erase(found);
}

void HudRoot::RemoveElement(int32_t id) {
    DeleteElement(FindHudElement(id));
}

bool HudRoot::PlayerIsDown() const {
    const int32_t state = player_.GetViewState();
    return state == kCharDowned || state == kCharDead;
}

// Without a Char the eye is put together from the position: feet at y 100 and a view offset of 6
// give 100 + 24 + 6 = 130.
GVector HudRoot::PlayerEyePoint() const {
    if (char_) return char_->GetEyePoint();
    const GVector p = player_.GetPos();
    return {p.x, p.y + kDefaultEyeHeight + player_.GetViewOffset().y, p.z};
}

void HudRoot::ViewAngles(float& heading, float& pitch) const {
    // The view control holds the newest angles. The character's next-aim values serve only when
    // that element is missing, and an entity that is no Char has just a heading, with level pitch.
    if (auto* control = dynamic_cast<UIViewControl*>(FindHudElement(1))) {
        control->GetViewAngles(heading, pitch);
        return;
    }
    if (!char_) {
        heading = player_.GetCharHeading();
        pitch = 0.0f;
        return;
    }
    heading = char_->mNextAimHeading.value;
    pitch = char_->mNextAimPitch.value;
}

int32_t HudRoot::Binding(uint32_t key, bool down) {
    if (!IsVisible()) return 0;
    TheHudGame().RunBinding(key, 0, down);
    return 1;
}

int32_t HudRoot::OnKeyDown(uint32_t key, uint32_t flags) {
    if (!IsVisible()) return 0;
    // While the chat box is open, neither the elements nor the bindings see the key, so typing
    // does not steer the player.
    if (HudElement* chat = FindHudElement(16); chat && chat->IsVisible()) return 0;
    ForEachElement([&](HudElement& element) { element.OnKeyDown(key, flags); });
    // An auto-repeated key runs its binding once, on the first press.
    if (!(flags & kAutoRepeatBit)) TheHudGame().RunBinding(key, flags, true);
    return 1;
}

// Not held back by an open chat box, unlike a key-down: a key pressed before the box opened still
// gets its release, and its action does not stick.
int32_t HudRoot::OnKeyUp(uint32_t key, uint32_t flags) {
    if (!IsVisible()) return 0;
    TheHudGame().RunBinding(key, flags, false);
    return 1;
}

int32_t HudRoot::HandleGameButton(int32_t button, int32_t state) {
    if (!IsVisible()) return 0;
    // Both remote settings change before the elements hear of the button, so their handlers see
    // the new state. The command flag follows the button while it is held; the side flips between
    // 0 and 1 on each press.
    if (button == kButtonRemoteCommand) remoteCommand_ = state == 1 ? 1 : 0;
    if (button == kButtonRemoteView && state == 1) selectedSide_ ^= 1;
    ForEachElement([&](HudElement& element) { element.OnGameButton(button, state); });
    if (char_ && button == kButtonDmRespawn && state == 1 && TheHudGame().IsDeathmatchGame()) {
        // A counter rather than a flag, so each press gives a new value to pass on.
        ++char_->mKillMeNow.value;
        char_->mKillMeNow.MarkChanged();
    }
    return 0;
}

void HudRoot::Update() {
    HudGame& game = TheHudGame();
    float heading = 0, pitch = 0;
    // Taken before the elements run, so they all get the same angles in this update;
    // SendPlayerInput asks again afterwards.
    ViewAngles(heading, pitch);
    GameEntity* room = nullptr;
    GVector eye{0, 0, 0};
    int32_t aim = 0, use = 0, exit = 0;
    const bool down = PlayerIsDown();
    // A downed player leaves the room null and the eye, aim, use and exit at zero for the
    // elements.
    if (!down) {
        // Without a main view (a helmet camera took the screen) the player's own eye serves, in no room.
        if (const auto* view = dynamic_cast<UIViewElement*>(FindHudElement(0))) {
            eye = view->Eye();
            room = game.FindRoomAt(eye);
            // When the eye is in no known room, the last current room stays.
            if (room) game.SetCurrentRoom(room);
        } else {
            eye = char_ ? char_->GetViewPoint() : PlayerEyePoint();
        }
        aim = game.ItemAimState(player_, heading, pitch, use, exit) ? 1 : 0;
        use = use ? 1 : 0;
        exit = exit ? 1 : 0;
    }
    ForEachElement([&](HudElement& element) {
        // Asked again for each element, since an earlier one may have hidden the HUD. Update below
        // runs even while it is hidden.
        if (IsVisible()) {
            element.UpdateView(room, eye, heading, pitch, aim, use, exit);
            // The element may have been deleted during its own UpdateView, and calling it again
            // would use freed memory. The same holds after AfterViewUpdate.
            if (!Holds(&element)) return;
            element.AfterViewUpdate();
            if (!Holds(&element)) return;
        }
        element.Update();
    });
    if (!down) SendPlayerInput();
}

// Gives the player's shot its sound and target on this machine, ahead of the server. It runs on
// each update while the use bit is set, so the tests below limit it to the gun's rate of fire.
void HudRoot::ShotCheck() {
    if (!(inputWord_ & kInputItemUse) || !char_) return;
    HudGame& game = TheHudGame();
    CharItem* gun = char_->Inventory().GetCurrentGun();
    if (!gun) return;
    const float now = game.GameTime();
    // With a rebirth at 50.0 and a delay of 3, nothing fires before 53.0.
    if (game.IsDeathmatchGame() && now < char_->mRebornTime.value + game.PostRespawnDelay(*char_)) return;
    // A last shot at 10.0 with an interval of 0.5 holds back everything before 10.5.
    if (now - game.GunLastShotTime(*gun) < game.GunShotInterval(*gun)) return;
    if (gun->GetCount() > 0) {
        float heading = 0, pitch = 0;
        ViewAngles(heading, pitch);
        // Level, whatever the pitch: the target is picked along the heading only.
        const GVector start = char_->GetViewPoint();
        // Heading 0 points along +z and a quarter turn along +x, hence the sine on x and the
        // cosine on z.
        const GVector end{start.x + kShotReach * std::sin(heading), start.y, start.z + kShotReach * std::cos(heading)};
        GameEntity* hit = game.Trace(start, end, kShotMask, 0, char_);
        Char* target = AsChar(hit);
        // A character with health 15 or less counts like a miss and clears the target. The field
        // is marked changed either way, so an old target does not linger.
        if (target && target->mHealth.value >= 16)
            char_->mUseTarget.SetFromEntity(target);
        else
            char_->mUseTarget.Clear();
        char_->mUseTarget.MarkChanged();
        game.GunPlayGunshot(*gun, 0);
        game.GunSetEmptyFlag(*gun, false);
    } else if (!game.GunEmptyFlag(*gun)) {
        game.GunPlayGunshot(*gun, 1);
        game.GunSetEmptyFlag(*gun, true);
    }
}

// Removes contradictory requests from the input word just before it is sent. For most pairs, the
// request that matches the player's present posture stays.
void HudRoot::ResolveConflicts() {
    uint32_t& w = inputWord_;
    HudGame& game = TheHudGame();
    if ((w & kInputStand) && (w & kInputCrouch)) {
        // The player counts as crouched when the view offset has reached the crouch offset
        // exactly. Then the stand request is dropped; otherwise, also without a Char, the crouch
        // request goes.
        const bool crouched = char_ && char_->mCrouchOffset.value == char_->mViewOffset.value.y;
        w &= crouched ? ~kInputStand : ~kInputCrouch;
    }
    const uint32_t l1 = kInputLeanLeft, l2 = kInputLeanRight, l4 = kInputNoLean;
    // Leaning left already: the left lean stays. Leaning some other way: both requests go.
    // Upright: only the no-lean request stays. The right side below mirrors this.
    if ((w & l4) && (w & l1)) {
        if (game.IsLeaningLeft(player_))
            w &= ~l4;
        else if (game.IsLeaning(player_))
            w &= ~(l1 | l4);
        else
            w &= ~l1;
    } else if ((w & l4) && (w & l2)) {
        if (game.IsLeaningRight(player_))
            w &= ~l4;
        else if (game.IsLeaning(player_))
            w &= ~(l2 | l4);
        else
            w &= ~l2;
    } else if ((w & l1) && (w & l2)) {
        // With both directions asked for, left wins only if the player already leans left;
        // otherwise right does.
        w &= game.IsLeaningLeft(player_) ? ~l2 : ~l1;
    }
}

void HudRoot::SendPlayerInput() {
    HudGame& game = TheHudGame();
    const uint32_t now = plat::timeGetTime();
    // Must come before the send, which empties the input word that ShotCheck reads.
    ShotCheck();
    const uint32_t interval = game.IsHost() ? kHostSendInterval : kClientSendInterval;
    // Unsigned subtraction survives the wrap of the millisecond clock: last 0xFFFFFFF0 and now
    // 0x30 give 64, which is due on a host.
    const bool due = now - lastSendTime_ > interval;
    // A change in one of the forcing bits goes out without waiting for the interval, but only when
    // more than 100 ms have passed since the last send of this kind. A client that sent 30 ms ago
    // can so still report a change at once.
    const bool changed = ((inputWord_ ^ lastSentActions_) & kInputForcingBits) && now - lastChangeTime_ > kForcedSendGap;
    float heading = 0, pitch = 0;
    ViewAngles(heading, pitch);
    if (due || changed) {
        ResolveConflicts();
        game.SendActions(player_, inputWord_, heading, pitch);
        lastSentActions_ = inputWord_;
        // Emptied only after a send; on updates that send nothing, the bits stay for the next one.
        inputWord_ = 0;
        lastSendTime_ = now;
        if (changed) lastChangeTime_ = now;
    }
    if (!char_) return;
    // Written on each update, sent or not, so the character on this machine turns with the view
    // and not at the send rate.
    for (NetVarFloat16* angle : {&char_->mCharHeading, &char_->mServerAimHeading, &char_->mNextAimHeading,
                                 &char_->mAimHeading}) {
        angle->value = heading;
        angle->MarkChanged();
    }
    for (NetVarFloat16* angle : {&char_->mNextAimPitch, &char_->mAimPitch}) {
        angle->value = pitch;
        angle->MarkChanged();
    }
}

void HudRoot::Draw() {
    if (!IsVisible()) {
        HudGame& game = TheHudGame();
        // The world may still have to be drawn without the HUD, because the main view is itself an
        // element and is skipped here.
        if (game.RendersWhileHidden()) game.RenderSceneOnly();
        return;
    }
    ForEachElement([](HudElement& element) { element.Draw(); });
}

void HudRoot::Refresh() {
    ForEachElement([](HudElement& element) { element.Refresh(); });
}

void HudRoot::UpdateLayout() {
    ForEachElement([](HudElement& element) { element.UpdateLayout(); });
}

int32_t HudRoot::GetRenderObjects(GPolySprite** out, int32_t room) {
    if (!IsVisible()) return 0;
    int32_t total = 0;
    // Each element may fill only the room left: with 250 of 256 taken, an answer of 9 counts as 6
    // and a negative one as 0. This walk uses the list itself, so elements must not add or delete
    // others during the call.
    for (size_t i = 0; i < elements_.size() && total < room; ++i)
        total += std::clamp(elements_[i]->GetRenderObjects(out + total, room - total), 0, room - total);
    return total;
}

void HudRoot::RenderQuads() {
    GPolySprite* quads[kQuadRoom];
    // Quads beyond the first 256 are not drawn.
    const int32_t count = GetRenderObjects(quads, kQuadRoom);
    for (int32_t i = 0; i < count; ++i)
        if (quads[i]) quads[i]->Render(nullptr);
}

void HudRoot::GetCommandViewpoint(GVector& eye, float& heading, float& pitch) const {
    // Leaves all three outputs untouched while the player is down, so the caller must give them
    // values beforehand.
    if (PlayerIsDown()) return;
    if (remoteCommand_) {
        // Orders go where the wand's head or the officer's camera looks, not the player.
        if (auto* wand = dynamic_cast<UIOptiWandView*>(FindHudElement(23))) {
            eye = wand->CameraEye();
            heading = wand->WandHeading();
            pitch = wand->WandPitch();
            // A hidden wand does not count; the values just written are then replaced by the
            // camera's or the player's own.
            if (wand->IsVisible()) return;
        }
        if (activeCamera_) {
            eye = activeCamera_->CameraEye();
            heading = activeCamera_->CameraHeading();
            pitch = activeCamera_->CameraPitch();
            return;
        }
    }
    const auto* view = dynamic_cast<UIViewElement*>(FindHudElement(0));
    eye = view ? view->Eye() : (char_ ? char_->GetViewPoint() : PlayerEyePoint());
    ViewAngles(heading, pitch);
}

void HudRoot::AddChatLine(const char* text, int32_t sender, uint8_t force) {
    auto* lines = dynamic_cast<UIDialogText*>(FindHudElement(15));
    if (!lines || !text || CompareNoCase(text, "R .") == 0) return;
    // A downed player gets only forced lines.
    if (!force && PlayerIsDown()) return;
    GameEntity* from = sender >= 0 ? TheHudGame().FindCharBySlot(sender) : nullptr;
    // A negative sender or an empty slot makes a line without a name, in font 16.
    if (!from) {
        const std::string line = std::string(text).substr(0, kChatLineMax);
        DebugPrint("Chat line '%s' in font %d", line.c_str(), 16);
        lines->AddLine(line.c_str(), 16);
        return;
    }
    std::string line = from->GetCharName() ? from->GetCharName() : "";
    line += ": ";
    line += text;
    // The name counts towards the limit: a name of 10 letters and the separator leave 92
    // characters of text.
    line.resize(std::min(line.size(), kChatLineMax));
    const int32_t type = TheHudGame().GameType();
    // Game types 0 and 2 are the team games; there the colour shows the team, elsewhere the single
    // player.
    const int32_t font = ChatFont(from->GetCurCharRole(), type == 0 || type == 2, from->IsAIFriendly());
    DebugPrint("Chat line '%s' in font %d", line.c_str(), static_cast<int>(font));
    lines->AddLine(line.c_str(), font);
}

void HudRoot::PlayShotSpeech() {
    HudGame& game = TheHudGame();
    // Either of these two cheats silences the line.
    if (game.IsCheatOn(1) || game.IsCheatOn(2048)) return;
    // Gives 1 to 3, so the variant is RANDOM_1, RANDOM_2 or RANDOM_3.
    const int32_t n = std::rand() % 3 + 1;
    char variant[16];
    std::snprintf(variant, sizeof variant, "RANDOM_%d", n);
    game.PlayDialog("PLAYER", "SHOT", variant, player_.GetCharID(), 0, 1, 1, player_.IsAIFriendly());
}

void HudRoot::UpdateOwnBodyMask() {
    HudGame& game = TheHudGame();
    // The same rule the constructor applies; it has to run again when the hands-up state changes,
    // as the mask does not follow by itself.
    game.SetSkinTint(player_, game.IsHandsUp() ? kAllViewers : OwnMask(player_.GetCharID()));
}
