#pragma once
// The 3-D sprites entities and effects draw: how each faces the camera, how
// it is blended, its size, alpha, brightness and animation frames.
#include <cstdint>
#include <vector>

#include "engine/GResource.h"
#include "game/data/DataTable.h"
#include "game/data/Str.h"

enum SpriteType : int32_t {
    kSpriteFacing = 0,
    kSpriteUpright = 1,
    kSpriteCorona = 2,
    kSpriteXform = 3,
    kSpriteShadow = 4,
    kSpriteVolume = 5,
    kSpriteText = 6,
    kSpriteVolumeC2 = 7,
    kSpriteVolumeC3 = 8,
};

// Alpha modes as the renderer knows them.
enum SpriteAlphaMode : int32_t {
    kAlphaNormal = 1,
    kAlphaChannel = 9,
    kAlphaConstant = 12,
    kAlphaBlend = 15,
    kAlphaCorona = 17,
    kAlphaAdd = 18,
};

// Longest name, and longest frame count a line may ask for.
inline constexpr size_t kSpriteNameMax = 29;
inline constexpr int32_t kSpriteFrameMax = 1000;

struct SpriteData : TrackedObject {
    ~SpriteData();

    Str name;
    int32_t type = 0;
    std::vector<ResourceHandle> frames; // texture handles
    float frameTime = 0.0f;
    int32_t loop = 0;
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    int32_t alpha = 0;
    float brightness = 0.0f;
    int32_t alphaMode = 0;
    int32_t locked = 0;
    float scale = 1.0f;

    bool Parse(const char* line, const char*& reason);
    void LockTextures();
    void UnlockTextures();
};

IndexKey SpriteDataKey(const SpriteData& entry);

class SpriteDataTable : public KeyedDataTable<SpriteData, &SpriteDataKey> {
public:
    static constexpr const char* kClassName = "SpriteDataTable";
    static constexpr uint32_t kClassId = 1003;

    void Parse(GMemStream& stream, int required) override;
    const char* GetClassName() const override { return kClassName; }

    // Locks the frames of every entry not yet locked.
    void LockAllTextures();

protected:
    void* ParseEntry(DataFileReader& reader, const char*& reason) override;
};

// The running game's "sprites.dat" with its overrides; null without game tables.
SpriteDataTable* GetSpriteTable();
// Entry 0 when absent; null without a table.
SpriteData* GetSpriteData(const char* name, int32_t* outIndex = nullptr);
SpriteData* GetSpriteDataByIndex(int32_t index);
