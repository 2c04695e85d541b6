/*
 * Parses sprite lines into SpriteData entries, resolves their frame textures and serves them by
 * name or index. SpriteData::Parse reads the words, checks name, type, alpha mode and frame count,
 * then looks up each frame and settles the final alpha mode from the texture's alpha and the
 * sprite's own. Textures are only found at that stage; LockAllTextures locks them later, and each
 * entry's destructor undoes its own lock. The table comes from TheGameTables, so the getters
 * return null until that exists.
 */
#include "game/data/SpriteDataTable.h"

#include <cstring>
#include <memory>
#include <string>

#include "engine/EngineUtils.h"
#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/data/TableAssets.h"
#include "game/data/TableWords.h"

namespace {

PluginRegistration<DataTable, SpriteDataTable> gRegistration(kPluginDataTable, SpriteDataTable::kClassName,
                                                             SpriteDataTable::kClassId);

// The header is compared over the six letters "Sprite".
const ScanningFormat kFormat{"Sprite", "Section 'Sprites' not found", "Error reading sprite data, line %d  %s",
                             kDataLineSize};

struct Named {
    const char* word;
    int32_t value;
};

// Both "0" and "facing" select kSpriteFacing; no other type is accepted as a number.
const Named kTypes[] = {{"0", kSpriteFacing},          {"facing", kSpriteFacing}, {"upright", kSpriteUpright},
                        {"corona", kSpriteCorona},     {"xform", kSpriteXform},   {"shadow", kSpriteShadow},
                        {"volume", kSpriteVolume},     {"text", kSpriteText},     {"volume_c2", kSpriteVolumeC2},
                        {"volume_c3", kSpriteVolumeC3}};

// "one" and "add" are two spellings of the same mode. kAlphaChannel and kAlphaConstant have no
// word here, because Parse derives them.
const Named kAlphaModes[] = {
    {"normal", kAlphaNormal}, {"one", kAlphaAdd}, {"add", kAlphaAdd}, {"blend", kAlphaBlend}, {"corona", kAlphaCorona}};

// Takes the first word that matches, ignoring case. On failure value is left as it was.
template <size_t N> bool Match(const Named (&names)[N], const char* word, int32_t& value) {
    for (const Named& n : names) {
        if (StrEqualNoCase(word, n.word)) {
            value = n.value;
            return true;
        }
    }
    return false;
}

} // namespace

IndexKey SpriteDataKey(const SpriteData& entry) {
    return IndexKey{entry.name.Text(), nullptr, 0};
}

SpriteData::~SpriteData() {
    UnlockTextures();
}

void SpriteData::LockTextures() {
    // The flag keeps locks and unlocks paired: a second call does nothing, so each frame is
    // unlocked as often as this entry locked it.
    if (locked) return;
    for (ResourceHandle frame : frames)
        TheTableAssets().LockTexture(frame);
    locked = 1;
}

void SpriteData::UnlockTextures() {
    if (!locked) return;
    for (ResourceHandle frame : frames)
        TheTableAssets().UnlockTexture(frame);
    locked = 0;
}

bool SpriteData::Parse(const char* line, const char*& reason) {
    reason = nullptr;
    WordCursor words(line);
    char w[12][kWordBufferSize]; // w[1] .. w[11]
    // Eleven words are required; a shorter line fails with reason still null.
    for (int i = 1; i <= 11; ++i)
        if (!words.Next(w[i])) return false;
    float scaleValue = 1.0f;
    // The twelfth word is optional, and without it scale keeps its default of 1.
    if (words.NextFloat(scaleValue)) scale = scaleValue;
    if (std::strlen(w[1]) > kSpriteNameMax) {
        reason = "name is too long";
        return false;
    }
    name.Assign(w[1]);
    frameTime = TextToFloat(w[5]);
    loop = TextToInt(w[6]) > 0 ? 1 : 0;
    // The file gives full sizes but halves are stored: a width of 64 becomes 32.
    halfWidth = TextToFloat(w[7]) * 0.5f;
    halfHeight = TextToFloat(w[8]) * 0.5f;
    brightness = TextToFloat(w[9]);
    const int32_t alphaValue = TextToInt(w[10]);
    // Held to 0..255, so 300 becomes 255 and -5 becomes 0.
    alpha = alphaValue < 0 ? 0 : alphaValue > 255 ? 255 : alphaValue;
    if (!Match(kTypes, w[4], type)) {
        reason = "invalid type: must be facing, upright, xform, corona, shadow, or volume(_c2 or _c3)";
        return false;
    }
    if (!Match(kAlphaModes, w[11], alphaMode)) {
        reason = "invalid alpha mode: must be normal, add, corona, or blend";
        return false;
    }
    // Corona type and corona mode always go together, whichever of the two the line names. This
    // must precede the frame loop, which tests alphaMode.
    if (alphaMode == kAlphaCorona) type = kSpriteCorona;
    if (type == kSpriteCorona) alphaMode = kAlphaCorona;

    const int32_t count = TextToInt(w[3]);
    // Tested before the loop so that an excessive count looks up no textures.
    if (count > kSpriteFrameMax) {
        reason = "too many frames";
        return false;
    }
    TableAssets& assets = TheTableAssets();
    // A count below 2, zero and negatives included, means one frame whose texture name is used as
    // written. Otherwise the frame number is appended: "fire" with count 3 gives fire0, fire1 and
    // fire2.
    for (int32_t i = 0; i < (count < 2 ? 1 : count); ++i) {
        const std::string frameName = count < 2 ? std::string(w[2]) : std::string(w[2]) + std::to_string(i);
        const ResourceHandle texture = assets.FindTexture(frameName.c_str(), false);
        frames.push_back(texture);
        if (alphaMode == kAlphaBlend && assets.BlendSpritesNeedAlpha() && !assets.TextureHasAlpha(texture)) {
            assets.ConvertTextureToAlpha(texture, false);
            alphaMode = kAlphaChannel;
        }
        // Add mode is not changed by the conversion, so every frame of an additive sprite gets
        // this test.
        if (alphaMode == kAlphaAdd && assets.AddSpritesNeedAlpha() && !assets.TextureHasAlpha(texture)) {
            assets.ConvertTextureToAlpha(texture, true);
        }
        // A normal sprite whose texture has alpha uses that channel. Without one, an alpha of 128
        // selects kAlphaConstant, while 255 leaves the mode normal.
        if (alphaMode == kAlphaNormal) {
            if (assets.TextureHasAlpha(texture)) {
                alphaMode = kAlphaChannel;
            } else if (alpha < 255) {
                alphaMode = kAlphaConstant;
            }
        }
        // A texture that already had alpha skipped the conversion above, but still moves the
        // sprite from blend to kAlphaChannel.
        if (alphaMode == kAlphaBlend && assets.TextureHasAlpha(texture)) alphaMode = kAlphaChannel;
    }
    return true;
}

void SpriteDataTable::Parse(GMemStream& stream, int required) {
    ParseScanning(stream, required, kFormat);
}

void* SpriteDataTable::ParseEntry(DataFileReader& reader, const char*& reason) {
    auto entry = std::make_unique<SpriteData>();
    if (!entry->Parse(reader.Line(), reason)) return nullptr;
    return entry.release();
}

void SpriteDataTable::LockAllTextures() {
    // Slots may be null and are skipped. Entries already locked return at once, so repeated calls
    // are harmless.
    for (int32_t i = 0; i < Count(); ++i)
        if (SpriteData* sprite = static_cast<SpriteData*>(Index().EntryAt(i))) sprite->LockTextures();
}

SpriteDataTable* GetSpriteTable() {
    GameTables* tables = TheGameTables();
    // The cast also gives null when the slot is empty or holds another table class.
    return tables ? dynamic_cast<SpriteDataTable*>(tables->Get(GameTable::Sprites)) : nullptr;
}

SpriteData* GetSpriteData(const char* name, int32_t* outIndex) {
    SpriteDataTable* sprites = GetSpriteTable();
    if (!sprites) {
        if (outIndex) *outIndex = 0;
        return nullptr;
    }
    return sprites->FindEntry(name, outIndex);
}

SpriteData* GetSpriteDataByIndex(int32_t index) {
    SpriteDataTable* sprites = GetSpriteTable();
    return sprites ? sprites->GetEntry(index) : nullptr;
}
