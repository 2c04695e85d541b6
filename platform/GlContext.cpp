// The OpenGL context made through EGL on Mesa's surfaceless platform (no
// window, no display server), and the loading of the GL entry points. libEGL
// is opened at run time, so a machine without it starts on the reference device.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "platform/detail/GlContext.h"

namespace plat::detail {

// Resolves the GL entry points through a caller-supplied lookup and refuses a context older than
// 3.3; the EGL half builds such a context. MakeEglContext runs EglContext::Make, which opens the
// library, fills the Egl table, initializes a display, creates a context, makes it current and
// then calls LoadGlFunctions. That order matters, since version and renderer queries need a
// current context. A failing step writes its reason to why and returns false, and the destructor
// copes with an object whose context was never made.
bool LoadGlFunctions(GlContext& context, void* (*lookup)(const char*, void*), void* data, std::string* why) {
    GlFunctions& gl = context.gl;
// The return inside the macro leaves LoadGlFunctions itself, so the first missing entry point ends
// the load with the earlier members already set.
#define VESK_GL_LOAD(type, name)                                                                                       \
    gl.name = reinterpret_cast<type>(lookup("gl" #name, data));                                                        \
    if (!gl.name) {                                                                                                    \
        *why = "the GL driver lacks gl" #name;                                                                         \
        return false;                                                                                                  \
    }
    VESK_GL_FUNCTIONS(VESK_GL_LOAD)
#undef VESK_GL_LOAD
    GLint major = 0, minor = 0;
    // Both numbers start at 0 because a driver older than 3.0 rejects these queries and leaves
    // them untouched; 0.0 then fails the version test.
    gl.GetIntegerv(GL_MAJOR_VERSION, &major);
    gl.GetIntegerv(GL_MINOR_VERSION, &minor);
    // Version 3.2 gives 32 and is refused, 3.3 gives 33 and 4.0 gives 40, which pass.
    if (major * 10 + minor < 33) {
        *why = "OpenGL " + std::to_string(major) + "." + std::to_string(minor) + " is older than 3.3";
        return false;
    }
    // GetString may return null, and building a std::string from null is undefined, hence the
    // fallbacks.
    const auto* name = reinterpret_cast<const char*>(gl.GetString(GL_RENDERER));
    const auto* version = reinterpret_cast<const char*>(gl.GetString(GL_VERSION));
    context.renderer = std::string(name ? name : "unknown renderer") + ", OpenGL " + (version ? version : "?");
    return true;
}

namespace {

// EglLookup reads library and GetProcAddress, so those two must be set before the other members
// can be loaded.
struct Egl {
    void* library = nullptr;
    PFNEGLGETPROCADDRESSPROC GetProcAddress = nullptr;
    PFNEGLQUERYSTRINGPROC QueryString = nullptr;
    PFNEGLGETPLATFORMDISPLAYEXTPROC GetPlatformDisplay = nullptr;
    PFNEGLINITIALIZEPROC Initialize = nullptr;
    PFNEGLTERMINATEPROC Terminate = nullptr;
    PFNEGLBINDAPIPROC BindAPI = nullptr;
    PFNEGLCHOOSECONFIGPROC ChooseConfig = nullptr;
    PFNEGLCREATECONTEXTPROC CreateContext = nullptr;
    PFNEGLDESTROYCONTEXTPROC DestroyContext = nullptr;
    PFNEGLMAKECURRENTPROC MakeCurrent = nullptr;
    PFNEGLGETCURRENTCONTEXTPROC GetCurrentContext = nullptr;
    PFNEGLGETERRORPROC GetError = nullptr;
};

// Falls back to dlsym because an older eglGetProcAddress may answer for extensions alone and
// return null for core functions. The signature matches the lookup parameter of LoadGlFunctions,
// so one function fills both tables.
void* EglLookup(const char* name, void* data) {
    auto* egl = static_cast<Egl*>(data);
    void* f = reinterpret_cast<void*>(egl->GetProcAddress(name));
    return f ? f : dlsym(egl->library, name);
}

// Matches whole words in a space-separated list: EGL_KHR_create_context is not found inside
// EGL_KHR_create_context_no_error, because the next character is an underscore. A null list, which
// EGL returns when a query is unsupported, counts as empty.
bool HasWord(const char* list, const char* word) {
    if (!list) return false;
    const size_t n = std::strlen(word);
    for (const char* p = list; (p = std::strstr(p, word)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

class EglContext final : public GlContext {
public:
    // The display and the library stay for the process: terminating or unloading them under a
    // later context upsets the driver's dispatch.
    ~EglContext() override {
        // context_ is set after the whole table is loaded, so this test also keeps a failed Make
        // from calling null pointers here.
        if (context_ != EGL_NO_CONTEXT) {
            // A context that is still current is merely marked for deletion, so it is released
            // first.
            egl_.MakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            egl_.DestroyContext(display_, context_);
        }
    }
    bool MakeCurrent() override {
        if (egl_.GetCurrentContext() == context_) return true;
        return egl_.MakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
    }
    const char* Kind() const override { return "EGL"; }

    bool Make(std::string* why) {
        // RTLD_NOW makes unresolved symbols fail here, not at a later call; RTLD_LOCAL keeps the
        // library's symbols out of the global scope.
        egl_.library = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!egl_.library) {
            *why = "libEGL.so.1 is not installed";
            return false;
        }
        egl_.GetProcAddress = reinterpret_cast<PFNEGLGETPROCADDRESSPROC>(dlsym(egl_.library, "eglGetProcAddress"));
        if (!egl_.GetProcAddress) {
            *why = "libEGL has no eglGetProcAddress";
            return false;
        }
// The name must be a string literal, since it is joined to the message at compile time.
#define VESK_EGL_LOAD(member, name)                                                                                    \
    egl_.member = reinterpret_cast<decltype(egl_.member)>(EglLookup(name, &egl_));                                     \
    if (!egl_.member) {                                                                                                \
        *why = "libEGL lacks " name;                                                                                   \
        return false;                                                                                                  \
    }
        VESK_EGL_LOAD(QueryString, "eglQueryString")
        VESK_EGL_LOAD(GetPlatformDisplay, "eglGetPlatformDisplayEXT")
        VESK_EGL_LOAD(Initialize, "eglInitialize")
        VESK_EGL_LOAD(Terminate, "eglTerminate")
        VESK_EGL_LOAD(BindAPI, "eglBindAPI")
        VESK_EGL_LOAD(ChooseConfig, "eglChooseConfig")
        VESK_EGL_LOAD(CreateContext, "eglCreateContext")
        VESK_EGL_LOAD(DestroyContext, "eglDestroyContext")
        VESK_EGL_LOAD(MakeCurrent, "eglMakeCurrent")
        VESK_EGL_LOAD(GetCurrentContext, "eglGetCurrentContext")
        VESK_EGL_LOAD(GetError, "eglGetError")
#undef VESK_EGL_LOAD
        if (!HasWord(egl_.QueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless")) {
            *why = "EGL has no surfaceless platform";
            return false;
        }
        display_ = egl_.GetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (display_ == EGL_NO_DISPLAY || egl_.Initialize(display_, &major, &minor) != EGL_TRUE) {
            display_ = EGL_NO_DISPLAY;
            *why = "eglInitialize failed on the surfaceless platform";
            return false;
        }
        // These are the display's extensions, available once it is initialized; the query above
        // with EGL_NO_DISPLAY read the client's list.
        const char* extensions = egl_.QueryString(display_, EGL_EXTENSIONS);
        if (!HasWord(extensions, "EGL_KHR_surfaceless_context") || !HasWord(extensions, "EGL_KHR_create_context")) {
            *why = "EGL cannot make a context without a surface";
            return false;
        }
        // EGL starts each thread on OpenGL ES, so without this CreateContext would make an ES
        // context.
        if (egl_.BindAPI(EGL_OPENGL_API) != EGL_TRUE) {
            *why = "EGL has no desktop OpenGL";
            return false;
        }
        // EGL_SURFACE_TYPE defaults to the window bit, which would filter out configurations
        // without window support; 0 asks for no kind of surface.
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint configs = 0;
        const bool noConfig = HasWord(extensions, "EGL_KHR_no_config_context");
        // Finding no configuration is fatal only if the display cannot create a context without
        // one.
        if (egl_.ChooseConfig(display_, configAttributes, &config, 1, &configs) != EGL_TRUE || configs < 1) {
            if (!noConfig) {
                *why = "EGL offers no OpenGL configuration";
                return false;
            }
            config = nullptr; // EGL_NO_CONFIG_KHR
        }
        const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION_KHR,
                                            3,
                                            EGL_CONTEXT_MINOR_VERSION_KHR,
                                            3,
                                            EGL_CONTEXT_OPENGL_PROFILE_MASK_KHR,
                                            EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT_KHR,
                                            EGL_NONE};
        context_ = egl_.CreateContext(display_, config, EGL_NO_CONTEXT, contextAttributes);
        if (context_ == EGL_NO_CONTEXT) {
            char text[96];
            std::snprintf(text, sizeof text, "EGL could not make an OpenGL 3.3 core context (error 0x%x)",
                          static_cast<unsigned>(egl_.GetError()));
            *why = text;
            return false;
        }
        // context_ is already stored, so the destructor destroys it if this or the load below
        // fails.
        if (!MakeCurrent()) {
            *why = "EGL could not make its context current";
            return false;
        }
        return LoadGlFunctions(*this, EglLookup, &egl_, why);
    }

private:
    Egl egl_;
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
};

} // namespace

// Returns null on failure. why must point to a string, because the failure paths write through it
// without a test.
std::unique_ptr<GlContext> MakeEglContext(std::string* why) {
    auto context = std::make_unique<EglContext>();
    if (!context->Make(why)) return nullptr;
    return context;
}

} // namespace plat::detail
