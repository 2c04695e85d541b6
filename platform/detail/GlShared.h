#pragma once
// Internal to the OpenGL device: what every device shares, since there is one
// context per process: the context, compiled programs, textures made from
// texture surfaces, and the buffers vertices stream through.
#include <GL/glcorearb.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/detail/GlContext.h"
#include "platform/device3d.h"

namespace plat::detail {

struct GlProgram {
    GLuint id = 0;
    GLint scale = -1, perspective = -1, factor = -1, fogColour = -1, alphaRef = -1, key[kTextureStages] = {};
};

struct GlTexture {
    GLuint id = 0;
    uint64_t stamp = 0; // the surface's content stamp when uploaded
    uint32_t width = 0, height = 0;
    uint64_t used = 0; // the draw count when last used
};

struct GlShared {
    std::unique_ptr<GlContext> context;
    uint64_t generation = 0; // rises with each new context
    std::string failure;     // why the last try failed; not tried again until the choice changes
    bool failContexts = false;
    std::unordered_map<std::string, GlProgram> programs;
    std::unordered_map<const DDSurface*, GlTexture> textures;
    GLuint vertexArray = 0, vertexBuffer = 0, indexBuffer = 0, pointArray = 0, pointBuffer = 0, emptyArray = 0;
    uint64_t draws = 0;
};

GlShared& Shared();
// The context, current; null with why set when none can be made.
GlContext* CurrentContext(std::string* why);
void DropContext();
// A program of the two sources (cached under key); null id when it does not compile.
const GlProgram& Program(const std::string& key, const char* vertex, const std::string& fragment);
// The surface's pixels as an unsigned 16-bit texture on unit, uploaded when they changed; false while locked or lost.
bool BindTexture(const DDSurface& surface, uint32_t unit);

// The device choice records each device made (device3d::InUse and Report).
void NoteDeviceMade(device3d::Kind kind, const std::string& why);

} // namespace plat::detail
