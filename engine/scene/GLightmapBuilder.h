#pragma once
// The engine's own lighting tool: for the loaded scene it computes a lightmap
// of 16-unit texels for every face from the scene's lights, with shadows cast
// by the world solid, packs them into 128 × 128 pages per world cell, gives
// each cell its block and writes the result back into the scene file.
// Switchable lights get an intensity map and a light link per face instead,
// so they can be switched at run time.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/GPlane.h"
#include "engine/math/GVector.h"

class GCell;
class GLight;
class GScene;
class GSolid;
class GWSolid;
class PtrArray;
struct GLightmapMapping;
struct GSolidFace;

// The occupancy of one lightmap page of a cell: 0 free, anything else used.
struct LightmapPageMap {
    static constexpr int kSize = 128;
    uint8_t used[kSize * kSize] = {};
    uint32_t cell = 0;
    uint32_t page = 0;
};

class GLightmapBuilder {
public:
    static constexpr uint32_t kPoolBytes = 16u << 20;
    static constexpr uint32_t kCellBlockBytes = 8u << 20;
    static constexpr uint32_t kSampleBytes = 124 * 124;
    static constexpr float kTexel = 16.0f;

    GLightmapBuilder();
    ~GLightmapBuilder();
    GLightmapBuilder(const GLightmapBuilder&) = delete;
    GLightmapBuilder& operator=(const GLightmapBuilder&) = delete;

    // lights: the scene's light list (GLight elements). quality 1 the normal
    // build, 0 the fast one. 1 when built; 0 when the scene was already lit,
    // has no world, or the user cancelled.
    int Build(GScene* scene, const PtrArray& lights, int quality);

    // The progress report: shown only at every 100th step and when the
    // percentage changed; with mayCancel, an Escape pending then asks whether
    // to stop. 0 for stop.
    int Progress(const char* title, bool mayCancel, int done, int total);
    // The percentage last shown (-1: none since the start of the process or the last reset).
    static int LastShownPercent();
    static void ResetShownPercent();

    const std::vector<std::unique_ptr<LightmapPageMap>>& PageMaps() const { return pageMaps_; }
    uint32_t PoolUsed() const { return poolUsed_; }
    // Shadow rays cast by the builds of this object (the lightmap benchmark counts them).
    uint64_t ShadowRays() const { return shadowRays_; }

private:
    void AssignSurfaces();
    void PlaceFaceLightmap(uint32_t faceIndex, uint32_t cellNumber);
    int CalcFace(uint32_t faceIndex);
    void ColourAmbient();
    bool FaceReachesLight(uint32_t faceIndex) const;
    int TestSample(float a, float b, GVector* out, int count, bool stopAtFirst);
    bool LightAtPoint(const GVector& p, float s, float& intensity) const;
    void StoreLightmap();
    void PackCellData();
    GVector MappingPoint(float a, float b) const;
    // Faces whose lightmap the build wrote are drawn anew.
    void MarkRebuilt();

    GScene* scene_ = nullptr;
    GWSolid* world_ = nullptr;
    GSolid* solid_ = nullptr;
    GLight* light_ = nullptr;
    GSolidFace* face_ = nullptr;
    GPlane plane_{{0, 0, 0}, 0};
    uint32_t width_ = 0, height_ = 0;
    const GLightmapMapping* mapping_ = nullptr;
    uint8_t samples_[kSampleBytes] = {};
    int done_ = 0, total_ = 0;
    std::unique_ptr<uint8_t[]> pool_;
    uint32_t poolUsed_ = 1;
    int quality_ = 1;
    uint8_t marker_ = 'a';
    uint64_t shadowRays_ = 0;
    std::vector<std::unique_ptr<LightmapPageMap>> pageMaps_;
};
