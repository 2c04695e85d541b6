/*
 * Turns a level's spawn keys into a room's replicated values and keeps its music, noise and
 * acoustics current afterwards. ParseSpawnKeys writes the values directly, while HandleCommand
 * changes sounds and noise later through SetSound and SetByte, which also call NoticeChange. Sound
 * and environment names are resolved to table indices, so clients receive numbers for them and not
 * text. UpdateSoundEnv then turns the environment index back into a pointer to its definition.
 */
#include "game/level/Cell.h"

#include <cstdlib>

#include "engine/EngineUtils.h"
#include "game/app/GameQueries.h"
#include "game/data/PluginRegistry.h"
#include "game/data/SoundDataTable.h"
#include "game/data/SoundEnvDataTable.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityParams.h"
#include "game/level/WorldSpawn.h"

namespace {

PluginRegistration<GameEntity, cell> gCellPlugin(kPluginEntity, "cell", 1020);

// "none" is no sound; any other name its index in the sound table.
uint16_t SoundIndexOf(const char* name) {
    if (StrEqualNoCase(name, "none")) return 0;
    int32_t index = 0;
    // The index starts at 0, the value of "none", so a lookup that writes nothing leaves the sound
    // off.
    GetSoundData(name, &index);
    return static_cast<uint16_t>(index);
}

void SetSound(NetVarU16& var, const char* name) {
    var.value = SoundIndexOf(name);
    var.NoticeChange();
}

// The level's default music of that kind, when an unnamed worldspawn exists and names one.
const char* LevelMusic(bool dynamic) {
    auto* level = dynamic_cast<worldspawn*>(FindEntity("", "worldspawn"));
    if (!level) return nullptr;
    const char* text = (dynamic ? level->mDynamicMusic : level->mMusic).value.Text();
    return text && text[0] ? text : nullptr;
}

// A key that is present wins over the level's default, even as "none", which silences this room.
// With neither key nor default the variable keeps its value.
void ReadMusic(NetVarU16& var, const EntityParams& params, const char* key, bool dynamic) {
    int found = 0;
    const char* name = params.GetString(key, &found);
    if (!found) name = LevelMusic(dynamic);
    if (name) var.value = SoundIndexOf(name);
}

// The cast keeps the low eight bits: 200 stays 200, 256 becomes 0 and -1 becomes 255.
uint8_t ByteKey(const EntityParams& params, const char* key) {
    return static_cast<uint8_t>(params.GetInt(key));
}

} // namespace

cell::cell() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&cell::mHandle>(*this, "mHandle", kModeServerToClient, 1);
        f.Add<&cell::mBoundBox1>(*this, "mBoundBox1", kModeServerToClient, 1);
        f.Add<&cell::mBoundBox2>(*this, "mBoundBox2", kModeServerToClient, 1);
        f.Add<&cell::mMultiLevels>(*this, "mMultiLevels", kModeServerToClient, 1);
        f.Add<&cell::mPos>(*this, "mPos", kModeServerToClient, 1);
        f.Add<&cell::mStealthMusicIndex>(*this, "mStealthMusicIndex", kModeServerToClient, 1);
        f.Add<&cell::mDynamicMusicIndex>(*this, "mDynamicMusicIndex", kModeServerToClient, 1);
        f.Add<&cell::mAmbientIndex>(*this, "mAmbientIndex", kModeServerToClient, 1);
        f.Add<&cell::mSoundEnv>(*this, "mSoundEnv", kModeServerToClient, 1);
        f.Add<&cell::mGoodCleared>(*this, "mGoodCleared", kModeServerToClient, 1);
        f.Add<&cell::mBadCleared>(*this, "mBadCleared", kModeServerToClient, 1);
        f.Add<&cell::mBaseName>(*this, "mBaseName", kModeServerToClient, 1);
        f.Add<&cell::mAssociatedCell>(*this, "mAssociatedCell", kModeServerToClient, 1);
        f.Add<&cell::mIsOutside>(*this, "mIsOutside", kModeServerToClient, 1);
        f.Add<&cell::mAtmosphere>(*this, "mAtmosphere", kModeServerToClient, 1);
        f.Add<&cell::mNoiseLevel>(*this, "mNoiseLevel", kModeServerToClient, 1);
        f.Add<&cell::mLightLevel>(*this, "mLightLevel", kModeServerToClient, 1);
        f.Add<&cell::mUseFlashlight>(*this, "mUseFlashlight", kModeServerToClient, 1);
        f.Add<&cell::mMustCrouch>(*this, "mMustCrouch", kModeServerToClient, 1);
    });
}

void cell::ParseSpawnKeys(int32_t, int32_t, const EntityParams& params) {
    int found = 0;
    const int32_t index = params.GetInt("cell_index", &found);
    if (found) {
        // Handles run one above the key's index, so cell_index 0 becomes handle 1. An index of -1
        // becomes handle 0, and negative indices skip the bounds lookup.
        mHandle.value = index + 1;
        // A cell the scene lacks leaves the bounds at zero.
        GVector lo{0, 0, 0}, hi{0, 0, 0};
        if (index >= 0) GetCellBounds(static_cast<uint32_t>(index + 1), lo, hi);
        mBoundBox1.value = lo;
        mBoundBox2.value = hi;
    }
    mMultiLevels.value = ByteKey(params, "MultiLevels");
    params.GetVector(mPos.value, "Origin");
    ReadMusic(mStealthMusicIndex, params, "music", false);
    ReadMusic(mDynamicMusicIndex, params, "dynamicmusic", true);
    const char* ambient = params.GetString("ambientsound", &found);
    if (found) mAmbientIndex.value = SoundIndexOf(ambient);
    const uint8_t noise = ByteKey(params, "noiselevel");
    // The cap applies to the byte already read: 150 is stored as 100.
    mNoiseLevel.value = noise >= 100 ? 100 : noise;
    mAssociatedCell.value.Assign(params.GetString("associatedcell"));
    mIsOutside.value = params.GetString("skyboxname")[0] ? 1 : 0;
    // Environment 0 stands when the key is missing.
    int32_t env = 0;
    const char* envName = params.GetString("SoundEnvironment", &found);
    if (found) GetSoundEnvData(envName, &env);
    mSoundEnv.value = static_cast<uint8_t>(env);
    mAtmosphere.value = ByteKey(params, "Atmosphere");
    mLightLevel.value = ByteKey(params, "lightlevel");
    mUseFlashlight.value = ByteKey(params, "useflashlight");
    mMustCrouch.value = ByteKey(params, "mustcrouch");
    mBaseName.value.Assign(params.GetString("TargetName"));
    mGoodCleared.value = 0;
    mBadCleared.value = 0;
}

// Sound and noise commands return 1 even without an argument, leaving the value alone, so they do
// not reach GameEntity; words not known here go on to it.
int cell::HandleCommand(const char* const* words, int count, const EntityMessage* reply) {
    if (count < 1) return GameEntity::HandleCommand(words, count, reply);
    const char* word = words[0];
    NetVarU16* sound = nullptr;
    if (StrEqualNoCase(word, "setmusic") || StrEqualNoCase(word, "setstealthmusic"))
        sound = &mStealthMusicIndex;
    else if (StrEqualNoCase(word, "setdynamicmusic"))
        sound = &mDynamicMusicIndex;
    else if (StrEqualNoCase(word, "setambient"))
        sound = &mAmbientIndex;
    if (sound) {
        if (count > 1) SetSound(*sound, words[1]);
        return 1;
    }
    if (StrEqualNoCase(word, "setnoiselevel")) {
        if (count > 1) {
            // Clamped while still a long, before the cast to a byte: 300 gives 100 and -5 gives 0.
            // Text without a leading number reads as 0.
            const long level = std::strtol(words[1], nullptr, 10);
            SetByte(mNoiseLevel, static_cast<uint8_t>(level < 0 ? 0 : level > 100 ? 100 : level));
        }
        return 1;
    }
    return GameEntity::HandleCommand(words, count, reply);
}

// Repeated on each render update because mSoundEnv can change by replication after the start. With
// no table, or an index at or past its count, the pointer becomes null instead of keeping the
// previous definition.
void cell::UpdateSoundEnv() {
    SoundEnvDataTable* table = GetSoundEnvTable();
    soundEnv_ = table && mSoundEnv.value < table->Count() ? GetSoundEnvDataByIndex(mSoundEnv.value) : nullptr;
}
