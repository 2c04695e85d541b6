/*
 * Answers questions about the running game by reading the installed GameStateSource afresh on each
 * call, so a changed setting shows at the next question. Setup() and Prefs() are the two ways in:
 * without a source they hand out defaults built once, which lets the plain queries work before a
 * source is installed and after it is taken away. The texture and world helpers go through the
 * engine global instead, look their objects up by handle per call, and answer zero, null or
 * nothing when the engine, scene or texture is absent.
 */
#include "game/app/GameQueries.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GEngine.h"
#include "engine/render/GTexture.h"
#include "engine/render/PixelFormats.h"
#include "engine/world/GCell.h"
#include "engine/world/GWSolid.h"
#include "game/app/GameSetup.h"
#include "game/app/Preferences.h"
#include "game/data/GameFont.h"

namespace {

// Borrowed and not deleted here: whoever installs a source must keep it alive until another one,
// or null, takes its place.
const GameStateSource* gSource = nullptr;

// The default record is built on the first call made without a source and shared by later ones.
// The reference belongs to whichever source is installed now, so callers should ask again instead
// of keeping it.
const GameSetup& Setup() {
    if (gSource) return gSource->GetQuerySetup();
    static const GameSetup* fallback = new GameSetup(); // never destroyed: queries may run at exit
    return *fallback;
}

const Preferences& Prefs() {
    if (gSource) return gSource->GetQueryPrefs();
    static const Preferences* fallback = new Preferences();
    return *fallback;
}

int32_t GameType() {
    return Setup().gameType;
}

// gEngineGlobals itself must already be set; only its game member may still be null, and callers
// test for that.
GEngine* Engine() {
    return gEngineGlobals->game;
}

// Null covers three cases alike: no engine, no source, or a source whose scene handle is 0 because
// no map is loaded.
GWSolid* CurrentWorld() {
    GEngine* engine = Engine();
    if (!engine || !gSource) return nullptr;
    const ResourceHandle scene = gSource->GetQuerySceneHandle();
    return scene ? engine->GetSceneWorld(scene) : nullptr;
}

// Only whether the file is found matters here; the path written to the buffer is dropped.
bool FileKnown(const char* name) {
    FileManager* files = gEngineGlobals->fileManager;
    char found[300];
    return files && files->Find(name, found, sizeof found);
}

// Loads the texture when it is not loaded; null for no texture.
GTexture* LoadedTexture(ResourceHandle handle) {
    GEngine* engine = Engine();
    GTexture* texture = engine ? engine->GetTexture(handle) : nullptr;
    // The result of Load is not looked at, so a texture can come back without pixels. That is why
    // the size and text functions also test Level(0) for null.
    if (texture && !texture->IsLoaded()) texture->Load();
    return texture;
}

// Raised before use, so the first duplicate is named "(CreateTexture1)". A call that finds no size
// to copy uses up no number.
int32_t gDuplicateCount = 0;

} // namespace

const GameSetup& CurrentGameSetup() {
    return Setup();
}

void SetGameStateSource(const GameStateSource* source) {
    gSource = source;
}
const GameStateSource* GetGameStateSource() {
    return gSource;
}

bool IsMultiplayer() {
    return Setup().multiplayer != 0;
}
bool IsLanGame() {
    return Setup().lan != 0;
}
bool IsHost() {
    return Setup().host != 0;
}
bool IsSinglePlayerMode() {
    return Setup().singlePlayerMode != 0;
}
// A range test, so it relies on the deathmatch types being numbered without a gap from
// kGameFreeForAll to kGameLastManStanding; a new type placed between them would count as
// deathmatch.
bool IsDeathmatchGame() {
    return GameType() >= kGameFreeForAll && GameType() <= kGameLastManStanding;
}
bool IsCoopGameType() {
    return GameType() == kGameCoop;
}
bool IsTeamGameType() {
    return GameType() == kGameCoop || GameType() == kGameTeamDeathmatch;
}
bool IsTeamDeathmatchGame() {
    return GameType() == kGameTeamDeathmatch;
}
bool IsLastManStandingGame() {
    return GameType() == kGameLastManStanding;
}
bool IsPaintballGame() {
    return Setup().paintball != 0;
}
bool IsLifeSupportOn() {
    return Setup().lifeSupport == 1;
}
const char* GetMapName() {
    return Setup().mapName.Text();
}
int32_t GetGameSeed() {
    return Setup().seed;
}
bool IsTutorial() {
    return (Setup().tutorialFlags & kTutorialOn) != 0;
}
bool IsTutorialMsgsOn() {
    return (Setup().tutorialFlags & kTutorialMessages) != 0;
}
// The zapper bit alone is not enough: with the tutorial bit clear the answer is false whatever
// else the flags hold.
bool IsTutorialZappersOn() {
    return IsTutorial() && (Setup().tutorialFlags & kTutorialZappers) != 0;
}
bool TutorialAllowsAI() {
    return !IsTutorial() || (Setup().tutorialFlags & kTutorialOfficerAI) != 0;
}
bool IsCustomCareer() {
    return gSource && gSource->IsCustomCampaignPlaying();
}

int32_t GetDifficulty() {
    return Prefs().difficulty;
}
int32_t GetDetailLevel() {
    return Prefs().detail;
}
bool IsHighDetail() {
    return Prefs().detail == 2;
}
int32_t GetBloodSetting() {
    return Prefs().blood;
}
bool ShowBloodEffects() {
    return Prefs().blood != 0 && !IsTutorial();
}
int32_t GetShootGoodGuysSetting() {
    return Prefs().shootGoodGuys;
}
int32_t GetDisplayDialogSetting() {
    return Prefs().displayDialog;
}
// Without a source the answer is true; otherwise any device number but 3 counts as hardware.
bool IsHardwareRendering() {
    return !gSource || gSource->GetDisplayDevice() != 3;
}
bool IsChangeTrackingOn() {
    return !gSource || gSource->IsChangeTrackingOn();
}
// One shared bit is enough: flags 0x6 with mask 0x3 leave 0x2, hence true. A mask of 0 gives
// false.
bool IsCheatOn(uint32_t mask) {
    return (Prefs().CheatFlags & mask) != 0;
}

// With no world loaded the result is 0 and neither output is written, so read them only after a
// nonzero result.
int32_t WorldSphereTest(const GVector& centre, float radius, float& outDistanceSquared, GVector& outPoint) {
    GWSolid* world = CurrentWorld();
    return world ? world->SphereTest(centre, radius, outDistanceSquared, outPoint) : 0;
}

int32_t WorldBoxTest(const GVector& centre, float halfWidth, float above, float below, float& outDistanceSquared,
                     GVector& outPoint) {
    GWSolid* world = CurrentWorld();
    return world ? world->BoxTest(centre, halfWidth, above, below, outDistanceSquared, outPoint) : 0;
}

// Reports nothing back when the cell is not found, so a caller who needs to know must fill the
// bounds with recognisable values first.
void GetCellBounds(uint32_t cell, GVector& outLower, GVector& outUpper) {
    GEngine* engine = Engine();
    if (!engine || !gSource) return;
    const ResourceHandle scene = gSource->GetQuerySceneHandle();
    const GCell* object = scene ? engine->GetSceneCellObject(scene, cell) : nullptr;
    if (!object) return;
    outLower = object->CollisionTree().min;
    outUpper = object->CollisionTree().max;
}

const char* GetSurfaceName(int32_t surface) {
    static const char* const kNames[] = {"Default", "Liquid", "Mud",        "Gravel", "Plaster",    "Carpet",
                                         "Glass",   "Wood",   "CreakyWood", "Brick",  "SheetMetal", "Steel"};
    // The 12 must follow the length of kNames. Surface 3 gives "Gravel"; -1 and 12 both give
    // "Default".
    return surface >= 0 && surface < 12 ? kNames[surface] : kNames[0];
}

// "wall" is tried as "wall.bmp" and then "wall.tga". A dot anywhere in the name, even in a folder
// part, stops the endings from being added.
bool TextureFileExists(const char* name) {
    if (!name) return false;
    if (std::strchr(name, '.')) return FileKnown(name);
    char file[300];
    std::snprintf(file, sizeof file, "%s.bmp", name);
    if (FileKnown(file)) return true;
    std::snprintf(file, sizeof file, "%s.tga", name);
    return FileKnown(file);
}

// The file check and the handle are independent: a handle can come back for a name that has no
// file, so only outExists tells whether there is one.
ResourceHandle GetTextureFileExists(const char* name, bool* outExists) {
    if (outExists) *outExists = TextureFileExists(name);
    GEngine* engine = Engine();
    return engine ? engine->FindOrCreateTexture(name, false) : 0;
}

int32_t CopyTexture(ResourceHandle destination, ResourceHandle source, int32_t x, int32_t y, bool load) {
    GEngine* engine = Engine();
    if (!engine) return 0;
    engine->CopyTexture(destination, source, x, y, load ? 1 : 0);
    // 1 means only that there was an engine to ask; the outcome of the copy itself is not
    // reported.
    return 1;
}

void CopyTextureRect(ResourceHandle destination, ResourceHandle source, const plat::Rect& to, const plat::Rect& from,
                     bool colourKey) {
    GEngine* engine = Engine();
    GTexture* target = LoadedTexture(destination);
    GTexture* origin = LoadedTexture(source);
    if (!engine || !target || !origin) return;
    origin->DropMipLevels();
    // Setting the key is not free; a sheet keeps it between copies.
    if (GTextureSurface* level = origin->Level(0); level && ((level->flags & GSurface::kColorKeyOn) != 0) != colourKey)
        level->SetColorKeyEnabled(colourKey);
    // Equal sizes take the direct copy. From {0,0,64,32} to {10,20,74,52} both measure 64 by 32,
    // so the pixels land at (10,20) unscaled; to {0,0,128,64} would go through the stretching
    // blit.
    if (to.right - to.left == from.right - from.left && to.bottom - to.top == from.bottom - from.top) {
        const plat::Point at{to.left, to.top};
        target->CopyFrom(*origin, &at, &from);
        return;
    }
    engine->StretchBlitTexture(destination, source, &to, &from);
}

void GetTextureSize(ResourceHandle texture, int32_t* outWidth, int32_t* outHeight) {
    GTexture* object = LoadedTexture(texture);
    GTextureSurface* level = object ? object->Level(0) : nullptr;
    if (outWidth) *outWidth = level ? level->width : 0;
    if (outHeight) *outHeight = level ? level->height : 0;
}

ResourceHandle DuplicateTexture(ResourceHandle texture) {
    GEngine* engine = Engine();
    int32_t width = 0, height = 0;
    // Asking for the size also loads the source, which is why CopyTexture below can be told not to
    // load it.
    GetTextureSize(texture, &width, &height);
    if (!engine || width <= 0 || height <= 0) return 0;
    char name[40];
    std::snprintf(name, sizeof name, "(CreateTexture%d)", ++gDuplicateCount);
    const ResourceHandle copy = engine->CreateTexture(name, width, height);
    CopyTexture(copy, texture, 0, 0, false);
    return copy;
}

void DrawTextOnTexture(ResourceHandle texture, const char* fontName, const char* text, uint32_t /*colour*/) {
    // The font sprite carries the colour of its glyphs.
    GEngine* engine = Engine();
    GTexture* object = LoadedTexture(texture);
    GTextureSurface* level = object ? object->Level(0) : nullptr;
    Font* font = gSource && fontName ? gSource->GetQueryFont(fontName) : nullptr;
    if (!engine || !level || !font || !text) return;
    const int32_t width = level->width, height = level->height;
    // Fonts draw on sprites: the text goes onto a key-coloured sprite of the
    // texture's size, and its drawn pixels into the texture. One scratch
    // sprite per size serves every call.
    static std::map<std::pair<int32_t, int32_t>, ResourceHandle> scratch;
    // A size seen for the first time inserts handle 0, which the test below treats as missing.
    // Being a reference, it also stores the newly created sprite in the map.
    ResourceHandle& sprite = scratch[{width, height}];
    GameSize size;
    // GetSpriteSize returns the height and fills in the width. A sprite the engine no longer has,
    // or one of another size, is replaced.
    if (!sprite || !engine->GetSprite(sprite) || engine->GetSpriteSize(sprite, &size) != height || size.width != width)
        sprite = engine->CreateSprite("(TextOnTexture)", width, height);
    // Wipes the text of the previous call and marks the background, so that the copy loop can tell
    // undrawn pixels by the key colour.
    engine->FillSprite(sprite, Font::kColorKey, nullptr, 1.0f);
    const plat::Rect box{0, 0, width, height};
    font->DrawTextBox(text, sprite, nullptr, &box, Font::kCentre, 0, Font::kWordWrap, nullptr);
    const bool alpha = (level->flags & GTextureSurface::kAlphaKind) != 0;
    const TexelFormat& format = alpha ? AlphaTexelFormat() : OpaqueTexelFormat();
    uint16_t* texels = level->Lock();
    if (!texels) return;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t pixel = engine->GetSpritePixel(sprite, x, y);
            if (pixel == Font::kColorKey) continue;
            // The pitch is in bytes and a texel takes two: with a pitch of 256, pixel (5, 3) is
            // texel 3 * 128 + 5 = 389. Stepping by width instead would skew the text on padded
            // rows.
            texels[y * (level->pitch / 2) + x] =
                PackTexel(format, pixel & 0xFF, (pixel >> 8) & 0xFF, (pixel >> 16) & 0xFF, 255);
        }
    level->Unlock();
}
