/*
 * Ties one light to one face of a solid and moves that tie to and from a stream as a record of six
 * 32-bit words. The record names solid, face and light by index, so the scene's solids and lights
 * must be in place before Read. Read enters the link with both light and face; Attach and Detach
 * deal with the face alone.
 */
#include "engine/world/GLightLink.h"

#include "engine/GStream.h"
#include "engine/world/RecordCursor.h"
#include "engine/world/GSolid.h"
#include "engine/world/GWorldLight.h"
#include "engine/world/GWorldScene.h"

GLightLink::GLightLink(GSolid* s, GSolidFace* f, GWorldLight* l, uint32_t offset, uint16_t w, uint16_t h)
    : solid(s), face(f), light(l), mapOffset(offset), width(w), height(h) {}

void GLightLink::Attach() {
    if (!face) return;
    face->staticLinks.Add(this);
    // The face's set of lights has changed, so its lightmap no longer matches; Detach sets the
    // flag for the same reason.
    face->flags |= kFaceLightmapDirty;
}

void GLightLink::Detach() {
    if (!face) return;
    face->staticLinks.Remove(this);
    face->flags |= kFaceLightmapDirty;
}

int GLightLink::Read(GStream& stream, GWorldScene& scene) {
    uint8_t raw[kRecordSize];
    if (!ReadExactly(stream, raw, kRecordSize)) return 0;
    RecordCursor c(raw, kRecordSize);
    const uint32_t solidIndex = c.U32(), faceIndex = c.U32(), lightIndex = c.U32();
    const uint32_t w = c.U32(), h = c.U32(), offset = c.U32();
    // All indices are checked before any member is set or any list touched, so a failed Read
    // leaves no trace in the scene.
    if (solidIndex >= static_cast<uint32_t>(scene.SolidCount())) return 0;
    if (lightIndex >= static_cast<uint32_t>(scene.LightCount())) return 0;
    GSolid* s = scene.SolidAt(static_cast<int32_t>(solidIndex));
    GWorldLight* l = scene.LightAt(static_cast<int32_t>(lightIndex));
    if (!s || !l || faceIndex >= s->faces.Size()) return 0;
    solid = s;
    face = &s->faces[faceIndex];
    light = l;
    width = static_cast<uint16_t>(w);
    height = static_cast<uint16_t>(h);
    mapOffset = offset;
    light->AddLink(this);
    Attach();
    return 1;
}

int GLightLink::Write(GStream& stream) const {
    if (!solid || !face || !light) return 0;
    GWorldScene* scene = solid->Scene();
    if (!scene) return 0;
    uint32_t solidIndex = 0, lightIndex = 0;
    // The link keeps pointers, so the indices are found again by searching the scene.
    for (int32_t i = 0; i < scene->SolidCount(); ++i)
        if (scene->SolidAt(i) == solid) solidIndex = static_cast<uint32_t>(i);
    for (int32_t i = 0; i < scene->LightCount(); ++i)
        if (scene->LightAt(i) == light) lightIndex = static_cast<uint32_t>(i);
    // The order must match the one Read takes the words in. Each goes out low byte first: 0x0102
    // becomes 02 01 00 00.
    const uint32_t words[6] = {solidIndex, solid->FaceIndex(face), lightIndex, width, height, mapOffset};
    uint8_t raw[kRecordSize];
    for (int i = 0; i < 6; ++i)
        for (int b = 0; b < 4; ++b)
            raw[4 * i + b] = static_cast<uint8_t>(words[i] >> (8 * b));
    return stream.Write(raw, kRecordSize) == kRecordSize ? 1 : 0;
}

GLightLink* ReadLightLink(GStream& stream, GWorldScene& scene) {
    auto* link = new GLightLink;
    if (link->Read(stream, scene)) return link;
    // Deleting is enough here, because a Read that fails has not yet given the link to the light
    // or the face.
    delete link;
    return nullptr;
}
