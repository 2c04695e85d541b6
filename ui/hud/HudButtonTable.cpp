/*
 * Reads the button entries of a HUD layout and builds the HUD elements from them. Each line is
 * parsed into a definition keyed by its game button, with a later line replacing an earlier one
 * for the same button. CreateHudButtons then walks the table in order and chooses the element
 * class by kind, combining the entry with the player's current gun slots. The table must therefore
 * be read before the buttons are created, and the player's inventory must be filled before both.
 */
#include "ui/hud/HudButtonTable.h"

#include <algorithm>
#include <memory>

#include "engine/GEngine.h"
#include "engine/GMemStream.h"
#include "game/app/GameButtonTable.h"
#include "game/characters/Char.h"
#include "game/data/DataFileReader.h"
#include "ui/hud/HudButton.h"
#include "ui/hud/HudDataLines.h"
#include "ui/hud/HudGame.h"
#include "ui/hud/HudRoot.h"

namespace {

constexpr int32_t kButtonFields = 5;

// The debug hook the replaced entries are told to; it does nothing.
void DebugReplacing(const char*, int32_t) {}

// Returns null on success or the reason for the failure. The fields are game button, item name, x,
// y and kind. The definition may be half filled on failure, so the caller must discard it.
const char* ParseButtonLine(char* line, HudButtonDef& def, const Char* player) {
    char* f[kMaxHudFields];
    if (SplitTabFields(line, f, kMaxHudFields) < kButtonFields) return "Too few fields";
    const int32_t button = FindGameButton(f[0]);
    if (button < 0) return "Invalid Game Button";
    def.gameButton = static_cast<int16_t>(button);
    // An item the player does not carry is no error: it becomes index 0, as does the none word, a
    // missing player or an index too large for the field.
    int32_t item = IsNoneWord(f[1]) || !player ? 0 : player->Inventory().IndexOfItem(f[1]);
    def.itemIndex = static_cast<int16_t>(item > 0 && item <= INT16_MAX ? item : 0);
    def.x = LeadingInt(f[2]);
    def.y = LeadingInt(f[3]);
    int32_t kind = 0;
    if (!ParseHudInt(f[4], kind) || kind < 0 || kind > 2) return "Invalid Button Type";
    def.kind = kind;
    return nullptr;
}

} // namespace

// The game button sits in the short part of the key, the part Read and Find search by.
IndexKey HudButtonDefKey(const HudButtonDef& def) {
    return IndexKey{nullptr, nullptr, def.gameButton};
}

void HudButtonTable::Load(const char* fileName, const Char* player) {
    std::unique_ptr<GMemStream> stream{OpenHudFile(fileName)};
    if (stream) Read(*stream, fileName, player);
}

// Succeeds at the closing brace. Running out of lines before it is reported as an error, as is the
// first bad line, which also ends the reading.
void HudButtonTable::Read(GMemStream& stream, const char* fileName, const Char* player) {
    DataFileReader reader(stream);
    if (!reader.SeekSection("Butto")) {
        GEngine::Error(nullptr, "Section 'Buttons' not found");
        return;
    }
    while (reader.NextLine()) {
        char* line = reader.Line();
        if (line[0] == '{') continue;
        if (line[0] == '}') return;
        auto def = std::make_unique<HudButtonDef>();
        if (const char* error = ParseButtonLine(line, *def, player)) {
            HudReadingError(fileName, reader.LineNumber(), error);
            return;
        }
        const int32_t known = defs_.FindByShortKey(def->gameButton);
        if (known >= 0) {
            DebugReplacing(fileName, def->gameButton);
            // The table takes over the new definition, so the pointer is released to it.
            defs_.Replace(known, def.release());
        } else if (defs_.Add(def.get()) >= 0) {
            def.release();
        }
    }
    HudReadingError(fileName, reader.LineNumber(), "");
}

// Without a player both gun slots are 0, and the buttons are still created as empty ones.
bool CreateHudButtons(HudRoot& root, const HudButtonTable& table) {
    Char* player = root.PlayerChar();
    HudGame& game = TheHudGame();
    const int16_t primary = player ? static_cast<int16_t>(player->mPrimaryItem.value) : 0;
    const int16_t secondary = player ? static_cast<int16_t>(player->mSecondaryItem.value) : 0;
    int32_t next = kFirstHudButtonId;
    // Ids run from 101; the 21st button gets 121 and so does every later one, so ids past that
    // point are not unique.
    auto nextId = [&] { return std::min(next++, kLastHudButtonId); };
    auto ammoKindOf = [&](int16_t slot, bool second) {
        CharItem* gun = player ? player->Inventory().GetItem(slot) : nullptr;
        // A kind of -1 makes the ammo button choose its strip by its game button.
        if (!gun) return -1;
        return second ? game.GunSecondaryAmmoKind(*gun) : game.GunPrimaryAmmoKind(*gun);
    };
    bool optiwand = false;
    for (int32_t i = 0; i < table.Count(); ++i) {
        const HudButtonDef* def = table.At(i);
        if (!def) continue;
        switch (def->kind) {
        case 0:
            // The item comes from the player's gun slot, not from the entry. Entries of this kind
            // for other game buttons create nothing and use up no id.
            if (def->gameButton == kGameButtonGun1 || def->gameButton == kGameButtonGun2) {
                const int16_t slot = def->gameButton == kGameButtonGun1 ? primary : secondary;
                root.AddElement(new HudGunButton(root, nextId(), def->x, def->y, def->gameButton, slot));
            }
            break;
        case 1:
            if (def->gameButton == kGameButtonOptiwand) optiwand = true;
            root.AddElement(new HudWeaponButton(root, nextId(), def->x, def->y, def->gameButton, def->itemIndex));
            break;
        // Kind 2, as the parser lets nothing above it through. Three buttons are stacked at one
        // place: one for each gun and one for the entry's own item. When that item is 0, it is the
        // placeholder shown while neither gun is in hand, and HudAmmoButton::Update hides the
        // others.
        default: {
            const bool second = def->gameButton == kGameButtonAmmo2;
            root.AddElement(new HudAmmoButton(root, nextId(), def->x, def->y, def->gameButton, primary,
                                              ammoKindOf(primary, second)));
            root.AddElement(new HudAmmoButton(root, nextId(), def->x, def->y, def->gameButton, secondary,
                                              ammoKindOf(secondary, second)));
            root.AddElement(
                new HudAmmoButton(root, nextId(), def->x, def->y, def->gameButton, def->itemIndex, -1));
            break;
        }
        }
    }
    return optiwand;
}
