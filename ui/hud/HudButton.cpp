/*
 * Turns the player's inventory, the bound keys and the fire button into HUD pictures and input
 * bits. Update derives a state from the inventory, and GetRenderObjects later uses that state to
 * pick the strip frame, stamp the count and key name into the button's image and hand out two
 * quads. Button events run separately through OnGameButton, which sets bits in the root's input
 * word, starts flashes and opens or closes the throw meter and progress gauge. Weapon buttons also
 * depend on UpdateView, whose aim result decides in the next Update whether fire is accepted.
 * Derived classes do their own work around the base methods, so the order of those calls matters.
 */
#include "ui/hud/HudButton.h"

#include <algorithm>
#include <cstdio>

#include "engine/GEngine.h"
#include "engine/2d/GSprite.h"
#include "game/characters/Char.h"
#include "game/characters/CharItem.h"
#include "ui/hud/HudGame.h"
#include "ui/hud/HudRoot.h"
#include "ui/hud/HudShellElements.h"
#include "ui/hud/ItemHudTable.h"

namespace {

// Serves as fill, colour key and eraser for the button images, so the three uses must keep the
// same value.
constexpr uint32_t kTransparent = 0xff00ff;
constexpr uint32_t kLabelColour = 0xfafafa;
constexpr uint32_t kLabelUnavailableColour = 0x4a4a4a;
constexpr uint32_t kCountColour = 0xffb763;
constexpr uint32_t kCountSelectedColour = 0x32b4ff;
constexpr float kFlashStep = 0.2f;
constexpr int32_t kFlashes = 4;
// Keeps the shown count to three digits, the widest that the insets in GetRenderObjects allow for.
constexpr int32_t kMaxShownCount = 999;
constexpr uint32_t kInputReload1 = 0x80000;
constexpr uint32_t kInputReload2 = 0x100000;
constexpr uint32_t kInputNextItem = 0x8000000;
// The meter and the gauge are looked up by these ids and then cast to their types, so an absent
// element or one of another type just leaves the throw or charge without its display.
constexpr int32_t kThrowMeterId = 35;
constexpr int32_t kProgressGaugeId = 36;

GEngine* Engine() {
    return TheHudGame().Engine();
}

GEngine* Resources() {
    return TheHudGame().Resources();
}

// Taking out, putting away and reloading all count as switching: in each the held item cannot be
// used and zoom is suspended.
bool InventorySwitching(const Char& player) {
    const uint8_t state = player.Inventory().mState.value;
    return state == kInvTakingOut || state == kInvPuttingAway || state == kInvReloading;
}

const ItemHudEntry* EntryOf(HudRoot& root, int16_t itemIndex) {
    return root.Items().Find(itemIndex);
}

// The crosshair sprite with its colour key on.
ResourceHandle Keyed(ResourceHandle sprite) {
    if (GEngine* engine = Resources(); engine && sprite) engine->SetSpriteColorKey(sprite, true);
    return sprite;
}

} // namespace

// A null text counts as empty, which erases the old text and draws nothing new. The eraser works
// on the sprite passed now, so one object must stay with one sprite; given another, the old text
// would remain in the first.
bool HudSpriteText::Draw(ResourceHandle sprite, const char* text, const plat::Point& at, uint32_t colour) {
    const char* shown = text ? text : "";
    // The stored colour and place are compared too, because a button that changes state keeps its
    // digits but moves them to another frame or recolours them.
    if (drawn_ && text_ == shown && at_.x == at.x && at_.y == at.y && colour_ == colour) return false;
    GEngine* engine = Engine();
    // Leaves the stored text untouched, so the next call tries again.
    if (!engine || !sprite) return false;
    if (drawn_ && !text_.empty()) engine->DrawSpriteText(sprite, text_.c_str(), &at_, kTransparent, kTransparent);
    if (*shown) engine->DrawSpriteText(sprite, shown, &at, colour, kTransparent);
    text_ = shown;
    at_ = at;
    colour_ = colour;
    drawn_ = true;
    return true;
}

HudButton::HudButton(HudRoot& root, int32_t id, int32_t x, int32_t y, int32_t gameButton, int16_t itemIndex,
                     uint8_t showCount)
    : HudElement(root, id, x, y), gameButton_(gameButton), itemIndex_(itemIndex), showCount_(showCount) {
    Hide();
}

HudButton::~HudButton() = default;

Char* HudButton::Player() const {
    return Root().PlayerChar();
}

CharItem* HudButton::Item() const {
    Char* player = Player();
    return player ? player->Inventory().GetItem(itemIndex_) : nullptr;
}

// The offsets and layout are set before the strip is tested, so a button without a strip still has
// its place. It runs inside the constructors of derived classes, where GetImageVariant() resolves
// to the class under construction: an ammo button gives its ammo kind, a weapon button gives 0.
void HudButton::SetImage(ResourceHandle strip, int32_t x, int32_t y) {
    GEngine* engine = Resources();
    offsetX_ = x;
    offsetY_ = y;
    HudElement::UpdateLayout();
    if (!engine || !strip) return;
    engine->SetSpriteColorKey(strip, true);
    GameSize size;
    engine->GetSpriteSize(strip, &size);
    // The strip holds three frames side by side: a 192 pixel strip gives 64 pixel frames.
    // GetRenderObjects relies on this width to find a frame.
    frameWidth_ = size.width / 3;
    frameHeight_ = size.height;
    const plat::Point at = GetPosition();
    const plat::Rect frame{0, 0, frameWidth_, frameHeight_};
    backgroundQuad_.Set(at, &frame, kButtonUnavailableColour, 0, 0);
    char name[64];
    // The name makes the image private to a game button and variant: game button 23 with variant 1
    // gives "temp_ui_button_spr231". Without the variant, the ammo buttons of two guns on one key
    // would write into the same picture.
    std::snprintf(name, sizeof name, "temp_ui_button_spr%d%d", gameButton_, GetImageVariant());
    image_ = engine->FindOrCreateSprite(name, false);
    GSprite* sprite = engine->GetSprite(image_);
    // An image that already has a bitmap is kept as it is, so the strip is copied in once and a
    // button built later under the same name takes the existing picture.
    if (sprite && !sprite->bitmap) {
        sprite->CreateSized(3 * frameWidth_, frameHeight_);
        // The key is off while the image is filled and the strip copied over it, and goes back on
        // once the pixels are in place.
        engine->SetSpriteColorKey(image_, false);
        engine->FillSprite(image_, kTransparent, nullptr, 1.0f);
        engine->BlitSprite(image_, strip, nullptr, nullptr);
        engine->SetSpriteColorKey(image_, true);
    }
    imageQuad_.Set(at, &frame, 0xffffffff, image_, 0);
}

void HudButton::UpdateLayout() {
    // The base must work out the position first, since both quads copy it.
    HudElement::UpdateLayout();
    imageQuad_.position = backgroundQuad_.position = GetPosition();
}

// Flashing is stepped before the item is looked up, so it runs out even when the item has gone. A
// counted item with none left is unavailable just like a missing one.
void HudButton::Update() {
    const float now = TheHudGame().GameTime();
    // Taking the current time as the new start ends the loop after one pass, so a long frame costs
    // a single step. Four steps of more than 0.2 seconds make a flash last at least 0.8 seconds.
    while (flashCount_ > 0 && now - lastFlashTime_ > kFlashStep) {
        --flashCount_;
        lastFlashTime_ = now;
    }
    Char* player = Player();
    CharItem* item = Item();
    if (!item || (showCount_ && item->GetCount() == 0)) {
        state_ = kUnavailable;
        return;
    }
    state_ = player && itemIndex_ == player->GetHeldItemIndex() ? kSelected : kAvailable;
}

// The selected state set here holds until the next Update derives it again; the flash count is
// what outlasts that.
void HudButton::Select() {
    if (state_ == kUnavailable) return;
    state_ = kSelected;
    flashCount_ = kFlashes;
    lastFlashTime_ = TheHudGame().GameTime();
}

int32_t HudButton::OnGameButton(int32_t button, int32_t state) {
    // State 1 is a press; releases are ignored here.
    if (state != 1) return 0;
    // A button without a game button has a negative index and must not answer a matching negative
    // event.
    if (button == gameButton_ && gameButton_ >= 0) Select();
    if (button == kGameButtonWeaponStatus) IsVisible() ? Hide() : Show();
    return 0;
}

// Returns the number of quads written: two, or none when the button is hidden, has no image or the
// caller has no room for both. The pointers lead to members, so they are valid as long as the
// button lives.
int32_t HudButton::GetRenderObjects(GPolySprite** out, int32_t room) {
    if (!IsVisible() || !image_ || room < 2) return 0;
    const int32_t frame = std::clamp(state_, 0, 2);
    const plat::Rect source{frame * frameWidth_, 0, (frame + 1) * frameWidth_, frameHeight_};
    imageQuad_.rect = source;
    static constexpr uint32_t kColours[3] = {kButtonAvailableColour, kButtonSelectedColour,
                                             kButtonUnavailableColour};
    // While flashing, the remaining count picks the background: 4, 3, 2, 1 give available,
    // selected, available, selected, whatever the real state. The frame of the strip does not
    // flash.
    const int32_t shownState = flashCount_ > 0 ? flashCount_ % 2 : frame;
    backgroundQuad_.colour = gameButton_ < 0 ? kButtonUnavailableColour : kColours[shownState];
    if (showCount_) {
        const int32_t count = std::min(GetCount(), kMaxShownCount);
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", count);
        // Right-aligns the digits by their number. With 64 pixel frames and the selected frame 1,
        // a count of 5 starts at 2 * 64 - 9 = 119 and a count of 42 at 2 * 64 - 15 = 113.
        const int32_t inset = count >= 100 ? 21 : count >= 10 ? 15 : 9;
        // The digits go into the frame being shown, so a change of state wipes them from the old
        // frame and writes them into the new one.
        count_.Draw(image_, digits, {(frame + 1) * frameWidth_ - inset, frameHeight_ - 13},
                    state_ == kSelected ? kCountSelectedColour : kCountColour);
        lastCount_ = count;
    }
    if (gameButton_ >= 0) {
        label_.Draw(image_, TheHudGame().KeyLabel(gameButton_), {frame * frameWidth_ + 2, 18},
                    state_ == kUnavailable ? kLabelUnavailableColour : kLabelColour);
    }
    lastState_ = state_;
    out[0] = &backgroundQuad_;
    out[1] = &imageQuad_;
    return 2;
}

// Item index 0 makes a placeholder without a count. A negative kind picks the strip by game
// button; otherwise the kind is matched against the gun's primary and then its secondary
// ammunition, so the primary strip wins when both are equal. With no match there is no image, and
// GetRenderObjects gives nothing.
HudAmmoButton::HudAmmoButton(HudRoot& root, int32_t id, int32_t x, int32_t y, int32_t gameButton, int16_t itemIndex,
                             int32_t ammoKind)
    : HudButton(root, id, x, y, gameButton, itemIndex, itemIndex != 0), ammoKind_(ammoKind) {
    const ItemHudEntry* entry = EntryOf(root, itemIndex);
    if (!entry) return;
    const bool first = gameButton == kGameButtonAmmo1;
    ResourceHandle strip = 0;
    if (ammoKind < 0) {
        strip = first ? entry->primaryAmmoImage : entry->secondaryAmmoImage;
    } else if (CharItem* gun = Item()) {
        HudGame& game = TheHudGame();
        if (ammoKind == game.GunPrimaryAmmoKind(*gun))
            strip = entry->primaryAmmoImage;
        else if (ammoKind == game.GunSecondaryAmmoKind(*gun))
            strip = entry->secondaryAmmoImage;
    }
    if (strip) SetImage(strip, x, y);
}

// Several ammo buttons can share one place on the screen, and this decides which shows: the one
// whose gun is in hand, or the placeholder with index 0 while neither gun is held. The rest hide
// themselves.
void HudAmmoButton::Update() {
    if (!shown_) {
        state_ = kUnavailable;
        Hide();
        return;
    }
    // Needed for the flash steps; with a player present, the state it sets is replaced in every
    // branch below.
    HudButton::Update();
    Char* player = Player();
    if (!player) return;
    const int32_t held = player->GetHeldItemIndex();
    const bool weaponSlot = itemIndex_ != 0 && (itemIndex_ == player->mPrimaryItem.value ||
                                                itemIndex_ == player->mSecondaryItem.value);
    const bool heldWeapon = held == player->mPrimaryItem.value || held == player->mSecondaryItem.value;
    if (weaponSlot && itemIndex_ == held) {
        Show();
        state_ = kAvailable;
        CharItem* gun = Item();
        const bool primary = gun && TheHudGame().GunUsesPrimary(*gun);
        // True for the first ammo button while the gun uses primary ammunition, and for the second
        // while it does not, so one of the pair is selected.
        if ((gameButton_ == kGameButtonAmmo1) == primary) state_ = kSelected;
    } else if (itemIndex_ == 0 && !heldWeapon) {
        Show();
        state_ = kUnavailable;
    } else {
        Hide();
        state_ = kUnavailable;
    }
}

// The base method is not called, because its direct Show and Hide would bypass the choice in
// Update. The weapon status button just flips shown_, and the next Update acts on it.
int32_t HudAmmoButton::OnGameButton(int32_t button, int32_t state) {
    if (state != 1) return 0;
    if (button == kGameButtonWeaponStatus) {
        shown_ = !shown_;
        return 0;
    }
    if (button != gameButton_ || (button != kGameButtonAmmo1 && button != kGameButtonAmmo2)) return 0;
    Char* player = Player();
    CharItem* gun = Item();
    if (itemIndex_ == 0 || !player || !gun || player->GetHeldItemIndex() != itemIndex_) return 0;
    const bool first = button == kGameButtonAmmo1;
    HudGame& game = TheHudGame();
    // The load call numbers the ammunition 0 and 1, while the reload kind below uses 1 and 2. The
    // reload bit is set when the load call succeeds; the button flashes either way.
    if (game.GunLoadAmmoKind(*gun, first ? 0 : 1)) {
        Root().InputWord() |= first ? kInputReload1 : kInputReload2;
        game.GunSetReloadAmmoKind(*gun, first ? 1 : 2);
    }
    Select();
    return 0;
}

int32_t HudAmmoButton::GetCount() {
    CharItem* gun = itemIndex_ ? Item() : nullptr;
    if (!gun) return 0;
    HudGame& game = TheHudGame();
    return gameButton_ == kGameButtonAmmo1 ? game.GunPrimaryAmmoCount(*gun) : game.GunSecondaryAmmoCount(*gun);
}

// The base gets no count flag, because the flag comes from the item's table entry. Without an
// entry the button has neither image nor crosshair.
HudWeaponButton::HudWeaponButton(HudRoot& root, int32_t id, int32_t x, int32_t y, int32_t gameButton,
                                 int16_t itemIndex)
    : HudButton(root, id, x, y, gameButton, itemIndex, 0) {
    if (const ItemHudEntry* entry = EntryOf(root, itemIndex)) {
        showCount_ = entry->showCount;
        if (entry->image) SetImage(entry->image, x, y);
        crosshair_ = Keyed(entry->crosshair);
        selectCrosshair_ = Keyed(entry->selectCrosshair);
        dimCrosshair_ = Keyed(entry->dimCrosshair);
        chargedUse_ = entry->chargedUse;
        thrownUse_ = entry->thrownUse;
        keepCharge_ = entry->keepCharge;
    }
    CentreCrosshair();
}

// On a 640 by 480 screen a 32 by 32 crosshair lands at 304, 224. It runs again with each layout
// update because the screen size may have changed.
void HudWeaponButton::CentreCrosshair() {
    GameSize size;
    if (GEngine* engine = Resources(); engine && crosshair_) engine->GetSpriteSize(crosshair_, &size);
    crosshairX_ = ScreenWidth() / 2 - size.width / 2;
    crosshairY_ = ScreenHeight() / 2 - size.height / 2;
}

void HudWeaponButton::UpdateLayout() {
    HudButton::UpdateLayout();
    CentreCrosshair();
}

// Index 0 stands for no item, so the button of an empty slot is never held, even when the player's
// held index is also 0.
bool HudWeaponButton::IsHeld() const {
    const Char* player = Player();
    return player && itemIndex_ != 0 && player->GetHeldItemIndex() == itemIndex_;
}

void HudWeaponButton::EndCharge() {
    if (auto* gauge = dynamic_cast<UIProgressGauge*>(Root().FindHudElement(kProgressGaugeId)))
        gauge->EndCharge(keepCharge_);
}

void HudWeaponButton::ReleaseThrow() {
    if (auto* meter = dynamic_cast<UIThrowMeter*>(Root().FindHudElement(kThrowMeterId))) meter->Release();
}

// Stores the aim result for Update. A fully charged item in hand counts as aimed even without a
// target; otherwise Update would end the charge before it could be used.
void HudWeaponButton::UpdateView(GameEntity*, const GVector&, float, float, int32_t aim, int32_t, int32_t) {
    aimTest_ = aim != 0;
    if (chargedUse_ && !aim && IsHeld()) {
        auto* gauge = dynamic_cast<UIProgressGauge*>(Root().FindHudElement(kProgressGaugeId));
        if (gauge && gauge->IsAtLastFrame()) aimTest_ = 1;
    }
}

void HudWeaponButton::Update() {
    Char* player = Player();
    HudGame& game = TheHudGame();
    if (IsHeld()) {
        // A fire press left over from before the item was put away must not fire it when it comes
        // back into the hand.
        if (!heldBefore_) pendingBits_ = 0;
        heldBefore_ = 1;
        const bool switching = InventorySwitching(*player);
        const bool respawning = game.IsDeathmatchGame() &&
                                game.GameTime() < player->mRebornTime.value + game.PostRespawnDelay(*player);
        // While switching, out of stock or waiting after a respawn, the crosshair is dimmed, fire
        // is refused and a running charge is dropped.
        if (switching || (showCount_ && GetCount() == 0) || respawning) {
            crosshairState_ = 2;
            ready_ = 0;
            if (charging_) {
                EndCharge();
                charging_ = 0;
            }
        } else if (!aimTest_) {
            crosshairState_ = 1;
            ready_ = 0;
            if (charging_) {
                EndCharge();
                charging_ = 0;
            }
        } else {
            crosshairState_ = 1;
            ready_ = 1;
        }
        // Repeats the use bit in each update while fire stays down. Thrown items wait for the
        // release and charging ones for their gauge, so they are left out.
        if (pendingBits_ == kInputItemUse && !thrownUse_ && !charging_) Root().InputWord() |= kInputItemUse;
        Root().SetZoomFactor(switching ? 1.0f : zoom_);
        // The charge ends in two steps: the game first reports the item in use, which sets
        // chargeDone_, and the gauge closes once that use is over.
        if (charging_ && game.IsUsingItem(*player)) chargeDone_ = 1;
        if (chargeDone_ && !game.IsUsingItem(*player)) {
            EndCharge();
            chargeDone_ = 0;
            charging_ = 0;
        }
    } else {
        heldBefore_ = 0;
        // Putting the item away cancels what was begun, without sending a use bit.
        if (charging_ || useStarted_) {
            charging_ = useStarted_ = chargeDone_ = 0;
            ReleaseThrow();
            EndCharge();
        }
    }
    // Runs last for both the held and the put-away case, and sets the state and flash the picture
    // is drawn from.
    HudButton::Update();
}

// A plain item is used at the press, a thrown one at the release, and a charged one starts at the
// first press and may finish at a later press. While the item is held, any event of another button
// cancels a charge or throw under way.
int32_t HudWeaponButton::OnGameButton(int32_t button, int32_t state) {
    Char* player = Player();
    const bool held = IsHeld();
    if (held && button == kGameButtonFire) {
        if (state == 1) {
            if (ready_) {
                pendingBits_ = kInputItemUse;
                if (!chargedUse_ && !thrownUse_) Root().InputWord() |= kInputItemUse;
                if (thrownUse_) {
                    if (auto* meter = dynamic_cast<UIThrowMeter*>(Root().FindHudElement(kThrowMeterId)))
                        meter->Open(itemIndex_);
                    useStarted_ = 1;
                }
                auto* gauge = dynamic_cast<UIProgressGauge*>(Root().FindHudElement(kProgressGaugeId));
                if (chargedUse_ && !charging_) {
                    if (gauge) gauge->BeginCharge(itemIndex_, 0);
                    Root().InputWord() |= pendingBits_;
                    charging_ = 1;
                } else if (charging_ && gauge && gauge->IsAtLastFrame()) {
                    gauge->EndCharge(0);
                    Root().InputWord() |= pendingBits_;
                    charging_ = 0;
                }
            }
        } else if (state == 0) {
            if (useStarted_) {
                ReleaseThrow();
                useStarted_ = 0;
                // The throw is sent if the item is still ready at the release; otherwise the meter
                // closes and nothing is thrown.
                if (ready_) Root().InputWord() |= pendingBits_;
            }
            pendingBits_ = 0;
        }
    } else if (held && charging_) {
        EndCharge();
        charging_ = 0;
    } else if (held && useStarted_) {
        ReleaseThrow();
        useStarted_ = 0;
    }
    // The button's own key asks for its item: the index goes into mNextItem and the input bit
    // announces it. The change mark must follow the write.
    if (state == 1 && button == gameButton_ && itemIndex_ != 0 && player) {
        Root().InputWord() |= kInputNextItem;
        player->mNextItem.value = static_cast<uint8_t>(itemIndex_);
        player->mNextItem.MarkChanged();
    }
    return HudButton::OnGameButton(button, state);
}

int32_t HudWeaponButton::GetCount() {
    Char* player = Player();
    return player ? player->Inventory().GetItemCount(itemIndex_) : 0;
}

// The dim crosshair takes precedence; otherwise the aim state along the view angles chooses
// between the select and the normal one.
ResourceHandle HudWeaponButton::CurrentCrosshair() const {
    if (crosshairState_ == 2) return dimCrosshair_;
    Char* player = Player();
    if (!player) return crosshair_;
    float heading = 0, pitch = 0;
    Root().ViewAngles(heading, pitch);
    int32_t use = 0, exit = 0;
    return TheHudGame().ItemAimState(*player, heading, pitch, use, exit) ? selectCrosshair_ : crosshair_;
}

void HudWeaponButton::Draw() {
    if (!IsHeld()) return;
    GEngine* engine = Engine();
    const ResourceHandle sprite = CurrentCrosshair();
    if (!engine || !sprite) return;
    const plat::Point at{crosshairX_, crosshairY_};
    engine->BlitSprite(engine->screenSprite, sprite, &at, nullptr);
}

// Fills the reticle table by crosshair kind and mode. Every cell starts from or falls back to the
// item's own crosshairs, so a sprite that cannot be found still leaves something to draw. Mode 1
// gets the zoom crosshairs just for a gun whose zoom factor is not 1.
HudGunButton::HudGunButton(HudRoot& root, int32_t id, int32_t x, int32_t y, int32_t gameButton, int16_t itemIndex)
    : HudWeaponButton(root, id, x, y, gameButton, itemIndex) {
    GEngine* engine = Resources();
    auto named = [&](const char* name, ResourceHandle fallback) {
        const ResourceHandle h = engine ? engine->FindOrCreateSprite(name, false) : 0;
        return h ? Keyed(h) : fallback;
    };
    const ResourceHandle base[3] = {crosshair_, selectCrosshair_, dimCrosshair_};
    for (int32_t k = 0; k < 3; ++k)
        reticles_[k][0] = reticles_[k][1] = base[k];
    reticles_[0][2] = named("ui_dot_blue", base[0]);
    reticles_[1][2] = named("ui_dot_blue", base[1]);
    reticles_[2][2] = named("ui_dot_grey", base[2]);
    reticles_[0][3] = named("ui_triangle_blue", base[0]);
    reticles_[1][3] = named("ui_triangle_blue", base[1]);
    reticles_[2][3] = named("ui_triangle_gray", base[2]);
    CharItem* gun = Item();
    const ItemHudEntry* entry = EntryOf(root, itemIndex);
    if (gun && entry && TheHudGame().GunZoomFactor(*gun) != 1.0f) {
        reticles_[0][1] = reticles_[1][1] = Keyed(entry->zoomCrosshair);
        reticles_[2][1] = Keyed(entry->zoomDimCrosshair);
    }
}

// Swaps all three crosshairs together, so the base class can go on choosing between normal, select
// and dim. The mode must be 0 to 3.
void HudGunButton::TakeReticle(int32_t mode) {
    reticleMode_ = mode;
    crosshair_ = reticles_[0][mode];
    selectCrosshair_ = reticles_[1][mode];
    dimCrosshair_ = reticles_[2][mode];
}

int32_t HudGunButton::OnGameButton(int32_t button, int32_t state) {
    if (state == 1 && IsHeld()) {
        if (button == kGameButtonSwitchReticle && zoom_ == 1.0f) {
            // Unzoomed, the modes go round 0, 2, 3 and back to 0; mode 1 is reached through zoom
            // alone.
            static constexpr int32_t kNext[4] = {2, 0, 3, 0};
            TakeReticle(reticleMode_ == 1 ? savedReticleMode_ : kNext[reticleMode_]);
        } else if (button == kGameButtonZoom) {
            CharItem* gun = Item();
            const float factor = gun ? TheHudGame().GunZoomFactor(*gun) : 1.0f;
            if (zoom_ == 1.0f && factor != 1.0f) {
                // With factor 2 and mode 3, the first press saves 3, sets zoom 2 and takes mode 1;
                // the next returns to zoom 1 and mode 3. The zoom stays in the button while the
                // gun is put away, and Update applies it again when the gun is back in hand.
                savedReticleMode_ = reticleMode_;
                zoom_ = factor;
                TakeReticle(1);
            } else if (zoom_ != 1.0f) {
                zoom_ = 1.0f;
                TakeReticle(savedReticleMode_);
            }
        }
    }
    return HudWeaponButton::OnGameButton(button, state);
}

void HudGunButton::Draw() {
    // Guns dim the crosshair whenever the aim test fails, where other items keep the normal one.
    // Update writes this state anew, so the change has to be made here, just before drawing.
    if (!aimTest_) crosshairState_ = 2;
    HudWeaponButton::Draw();
}
