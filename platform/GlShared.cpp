// The OpenGL context every OpenGL device draws with, its programs, and the
// textures of texture surfaces (uploaded again whenever a surface's content
// stamp moves: lightmap pages, movie frames, decals).
#include <cstdio>

#include "platform/detail/GlShared.h"
#include "platform/platform.h"

namespace plat::detail {
namespace {

// Textures unused for this many draws go; a surface used again is simply uploaded again.
constexpr uint64_t kTextureIdleDraws = 200000;

// Returns a shader the caller must delete, or 0 with the compiler's message in log. The message is
// cut to fit the 2048-byte buffer.
GLuint CompileStage(const GlFunctions& gl, GLenum kind, const char* source, std::string* log) {
    GLuint s = gl.CreateShader(kind);
    gl.ShaderSource(s, 1, &source, nullptr);
    gl.CompileShader(s);
    GLint ok = 0;
    gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char text[2048] = {};
        gl.GetShaderInfoLog(s, sizeof text, nullptr, text);
        *log = text;
        gl.DeleteShader(s);
        return 0;
    }
    return s;
}

// Sets up the objects and fixed state of a new context. CurrentContext calls this before its own
// MakeCurrent, so the context has to be current from its creation.
void MakeBuffers(GlShared& s) {
    const GlFunctions& gl = s.context->gl;
    gl.GenVertexArrays(1, &s.vertexArray);
    gl.GenVertexArrays(1, &s.pointArray);
    gl.GenVertexArrays(1, &s.emptyArray);
    gl.GenBuffers(1, &s.vertexBuffer);
    gl.GenBuffers(1, &s.indexBuffer);
    gl.GenBuffers(1, &s.pointBuffer);
    gl.ProvokingVertex(GL_FIRST_VERTEX_CONVENTION); // flat shading takes each triangle's first vertex
    gl.Enable(GL_DEPTH_CLAMP);                      // depth outside 0..1 is held at the ends, not clipped
    // Rows of 16-bit pixels are 2-byte aligned. GL's default of 4 would expect padding after rows
    // of odd width.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 2);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 2);
}

} // namespace

// Never deleted, so no destructor touches GL while the process is shutting down.
GlShared& Shared() {
    static GlShared* shared = new GlShared;
    return *shared;
}

// Makes the context on first use and makes it current on every call. Program and BindTexture use
// s.context without checking it, so a call here must have succeeded first. On failure the result
// is null and why says what went wrong.
GlContext* CurrentContext(std::string* why) {
    GlShared& s = Shared();
    if (!s.context) {
        if (s.failContexts) {
            *why = "OpenGL contexts are switched off";
            return nullptr;
        }
        // A failed creation is remembered: later calls return the same reason and do not try
        // again.
        if (!s.failure.empty()) {
            *why = s.failure;
            return nullptr;
        }
        std::string sdlWhy, eglWhy;
        std::unique_ptr<GlContext> made;
        if (CurrentBackend() == Backend::Sdl) made = MakeSdlGlContext(&sdlWhy);
        // EGL serves the other backends and is also the fallback when SDL gives no context. If
        // both fail, both reasons are reported.
        if (!made) made = MakeEglContext(&eglWhy);
        if (!made) {
            s.failure = sdlWhy.empty() ? eglWhy : sdlWhy + "; " + eglWhy;
            *why = s.failure;
            return nullptr;
        }
        s.context = std::move(made);
        // Object ids kept from a lower generation belong to a context that is gone.
        ++s.generation;
        MakeBuffers(s);
    }
    if (!s.context->MakeCurrent()) {
        *why = "the OpenGL context cannot be made current";
        return nullptr;
    }
    return s.context.get();
}

// The ids are only forgotten, not deleted one by one. Clearing the programs ends the life of
// references returned by Program, so callers must look them up again.
void DropContext() {
    GlShared& s = Shared();
    s.programs.clear();
    s.textures.clear();
    s.vertexArray = s.vertexBuffer = s.indexBuffer = s.pointArray = s.pointBuffer = s.emptyArray = 0;
    s.context.reset(); // its objects go with it
}

// Finds or builds the program for key. On a hit the sources are ignored, so key has to stand for
// both of them. Only a fresh build leaves the program in use; after a hit the caller must select
// it.
const GlProgram& Program(const std::string& key, const char* vertex, const std::string& fragment) {
    GlShared& s = Shared();
    auto found = s.programs.find(key);
    if (found != s.programs.end()) return found->second;
    const GlFunctions& gl = s.context->gl;
    GlProgram p;
    std::string log;
    GLuint vs = CompileStage(gl, GL_VERTEX_SHADER, vertex, &log);
    GLuint fs = vs ? CompileStage(gl, GL_FRAGMENT_SHADER, fragment.c_str(), &log) : 0;
    if (vs && fs) {
        p.id = gl.CreateProgram();
        gl.AttachShader(p.id, vs);
        gl.AttachShader(p.id, fs);
        gl.LinkProgram(p.id);
        GLint ok = 0;
        gl.GetProgramiv(p.id, GL_LINK_STATUS, &ok);
        if (!ok) {
            char text[2048] = {};
            gl.GetProgramInfoLog(p.id, sizeof text, nullptr, text);
            log = text;
            gl.DeleteProgram(p.id);
            p.id = 0;
        }
    }
    // After linking the program no longer needs the shader objects. GL keeps an attached one alive
    // until the program itself goes.
    if (vs) gl.DeleteShader(vs);
    if (fs) gl.DeleteShader(fs);
    if (!p.id) {
        std::fprintf(stderr, "platform: an OpenGL device shader failed: %s\n", log.c_str());
    } else {
        gl.UseProgram(p.id);
        p.scale = gl.GetUniformLocation(p.id, "uScale");
        p.perspective = gl.GetUniformLocation(p.id, "uPerspective");
        p.factor = gl.GetUniformLocation(p.id, "uFactor");
        p.fogColour = gl.GetUniformLocation(p.id, "uFogColour");
        p.alphaRef = gl.GetUniformLocation(p.id, "uAlphaRef");
        // Sampler units are part of the program's state, so setting them once is enough:
        // uTexture[i] reads unit i. Uniforms a shader does not use have location -1, which GL
        // ignores when they are set.
        for (uint32_t i = 0; i < kTextureStages; ++i) {
            const std::string n = std::to_string(i);
            p.key[i] = gl.GetUniformLocation(p.id, ("uKey[" + n + "]").c_str());
            GLint unit = gl.GetUniformLocation(p.id, ("uTexture[" + n + "]").c_str());
            if (unit >= 0) gl.Uniform1i(unit, static_cast<GLint>(i));
        }
        GLint source = gl.GetUniformLocation(p.id, "uSource");
        if (source >= 0) gl.Uniform1i(source, 0);
    }
    // A failed program is cached too, with id 0, so its message is printed once and not on every
    // draw.
    return s.programs.emplace(key, p).first->second;
}

// Binds the surface's texture to the unit, uploading its pixels first if they changed. Returns
// false when the surface has no pixels to read.
bool BindTexture(const DDSurface& surface, uint32_t unit) {
    GlShared& s = Shared();
    const GlFunctions& gl = s.context->gl;
    ++s.draws;
    // The sweep runs once in 4096 calls to keep its cost low, and comes before the lookup so that
    // it cannot remove the entry about to be used.
    if (s.draws % 4096 == 0) {
        for (auto it = s.textures.begin(); it != s.textures.end();) {
            if (s.draws - it->second.used > kTextureIdleDraws) {
                gl.DeleteTextures(1, &it->second.id);
                it = s.textures.erase(it);
            } else {
                ++it;
            }
        }
    }
    GlTexture& t = s.textures[&surface];
    t.used = s.draws;
    gl.ActiveTexture(GL_TEXTURE0 + unit);
    if (t.id && t.stamp == surface.ContentStamp()) {
        gl.BindTexture(GL_TEXTURE_2D, t.id);
        return true;
    }
    SurfaceDesc d;
    surface.GetSurfaceDesc(&d);
    uint32_t pitch = 0;
    const uint8_t* pixels = SurfaceHolder::Peek(surface, &pitch);
    if (!pixels) return false;
    if (!t.id) {
        gl.GenTextures(1, &t.id);
        gl.BindTexture(GL_TEXTURE_2D, t.id);
        // An integer texture is complete only with nearest filtering, and there is just one level.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    } else {
        gl.BindTexture(GL_TEXTURE_2D, t.id);
    }
    // Row length counts pixels and pitch counts bytes, at 2 bytes a pixel: a pitch of 256 is 128
    // pixels, even if the surface is only 100 wide.
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / 2));
    if (t.width != d.width || t.height != d.height) {
        // Stored as plain 16-bit integers, so the shader gets the exact bits for its colour key
        // test and decoding. New storage is made only when the size changes.
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_R16UI, static_cast<GLsizei>(d.width), static_cast<GLsizei>(d.height), 0,
                      GL_RED_INTEGER, GL_UNSIGNED_SHORT, pixels);
        t.width = d.width;
        t.height = d.height;
    } else {
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(d.width), static_cast<GLsizei>(d.height),
                         GL_RED_INTEGER, GL_UNSIGNED_SHORT, pixels);
    }
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Noted only after the upload, so a call that found no pixels is tried again next time.
    t.stamp = surface.ContentStamp();
    return true;
}

} // namespace plat::detail
