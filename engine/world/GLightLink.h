#pragma once
// A static light's tie to one face: a flat amount, or an intensity map kept in
// the face's lightmap cell. Held by its light (owning) and by the face.
#include <cstdint>

#include "engine/Memory.h"

class GSolid;
class GStream;
class GWorldLight;
class GWorldScene;
struct GSolidFace;

class GLightLink : public TrackedObject {
public:
    static constexpr uint32_t kRecordSize = 24;

    GLightLink() = default;
    GLightLink(GSolid* solid, GSolidFace* face, GWorldLight* light, uint32_t mapOffset, uint16_t width,
               uint16_t height);
    ~GLightLink() = default;
    GLightLink(const GLightLink&) = delete;
    GLightLink& operator=(const GLightLink&) = delete;

    // Adds the link to its face's list and marks the face's lightmap dirty.
    void Attach();
    // Removes it from the face's list and marks the face dirty.
    void Detach();
    // Reads a record, resolves its solid, face and light in the scene, hands
    // the link to the light and attaches it. 0 on a short read or an index
    // outside the scene's lists.
    int Read(GStream& stream, GWorldScene& scene);
    int Write(GStream& stream) const;
    uint32_t MemoryUsage() const { return 20; }

    GSolid* solid = nullptr;
    GSolidFace* face = nullptr;
    GWorldLight* light = nullptr;
    uint32_t mapOffset = 0; // 0: a flat amount over the whole face
    uint16_t width = 0, height = 0;
};

// Makes a link from a record and hands it to its light; null (nothing kept) when the record is bad.
GLightLink* ReadLightLink(GStream& stream, GWorldScene& scene);
