#pragma once
// One room of the world solid: the faces of its leaves, its portals, the
// lights that reach it, its sky, its collision tree, and the lightmap data and
// pages of the faces whose lightmaps it keeps (read from the scene on demand).
#include <cstdint>

#include "engine/PtrArray.h"
#include "engine/world/GCollisionNode.h"
#include "engine/world/GPortal.h"

class GRenderable;
class GStream;
class GWSolid;
class GWorldLight;
class GWorldScene;
struct GLightmapPage;

// Lights of a cell; the scene owns them.
class CellLightList : public PtrArray {
public:
    CellLightList() : PtrArray(20) {}
    ~CellLightList() override { Reset(true); }
    void DeleteElement(void*) override {}
    GWorldLight* At(int32_t i) const { return static_cast<GWorldLight*>(PtrArray::At(i)); }
};

class GCell : public TrackedObject {
public:
    static constexpr uint32_t kRecordSize = 76;

    GCell(uint32_t number, GWorldScene* scene);
    ~GCell();
    GCell(const GCell&) = delete;
    GCell& operator=(const GCell&) = delete;

    // The record, its leaves, portals and collision tree. 0 on a short read or
    // an index outside the world's arrays (noted in the world's load problem).
    int Read(GWSolid& world, GStream& stream);
    // Turns each portal's neighbour index into its cell; 0 for an index beyond the list.
    int LinkPortals(GCell* const* cells, uint32_t cellCount);
    GCollisionNode& CollisionTree() { return collisionTree; }
    const GCollisionNode& CollisionTree() const { return collisionTree; }
    GPortal* Portal(int32_t i) const { return portals.At(i); }
    int32_t PortalCount() const { return portals.Count(); }

    // Lightmap block header: notes where the data lies and skips it. 0 on a short read or data past the end.
    int ReadLightmapHeader(GStream& stream);
    int WriteLightmap(GStream& stream);
    // Data in memory and pages made; the scene's lightmap stream is used when none is given.
    void BuildPages(GStream* stream);
    void ReleasePages();
    // Null for an index outside the pages, or when they cannot be made.
    GLightmapPage* GetPage(int32_t index);
    uint32_t PageMemory() const;
    uint32_t MemoryUsage(uint32_t& secondBytes) const;
    // Replaces the data block with a copy (the lightmap builder's result).
    void SetLightmapData(const uint8_t* bytes, uint32_t size);
    void SetPageCount(uint32_t n);
    void AddLight(GWorldLight* light);
    void RemoveLight(GWorldLight* light);

    char name[32] = {};
    ObjectPtrArray<GPortal> portals{20};
    CellLightList lights;
    uint32_t dynamicLightStamp = 0;
    CellLightList dynamicLights;
    uint32_t number;
    uint16_t* faces = nullptr; // owned; indices into the world solid's faces
    uint32_t faceCount = 0;
    GRenderable* sky = nullptr;
    uint32_t pagesBuilt = 0;
    GWorldScene* scene;
    uint32_t dirty = 1;
    GLightmapPage** pages = nullptr; // owned, pageCount entries
    uint32_t pageCount = 0;
    uint8_t* lightmapData = nullptr; // owned
    uint32_t lightmapDataSize = 0;
    uint32_t lightmapDataPosition = 0;
    uint32_t lastUsedFrame = 0;
    GCollisionNode collisionTree;

private:
    int ReadLeaves(GWSolid& world, GStream& stream, uint32_t leafCount);
    void FreePages();
};
