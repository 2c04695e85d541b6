// The OpenGL context under the SDL backend: SDL's own GL context on a hidden
// window of its own, so the game window's presentation is left as it is and a
// resize or a switch to full screen never touches the device's context.
#include <SDL.h>

#include "platform/detail/GlContext.h"

namespace plat::detail {
namespace {

void* SdlLookup(const char* name, void*) {
    return SDL_GL_GetProcAddress(name);
}

class SdlGlContext final : public GlContext {
public:
    ~SdlGlContext() override {
        if (context_) {
            if (SDL_GL_GetCurrentContext() == context_) SDL_GL_MakeCurrent(window_, nullptr);
            SDL_GL_DeleteContext(context_);
        }
        if (window_) SDL_DestroyWindow(window_);
    }
    bool MakeCurrent() override {
        if (SDL_GL_GetCurrentContext() == context_ && SDL_GL_GetCurrentWindow() == window_) return true;
        return SDL_GL_MakeCurrent(window_, context_) == 0;
    }
    const char* Kind() const override { return "SDL"; }

    bool Make(std::string* why) {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) {
            *why = "SDL video is not running";
            return false;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        window_ = SDL_CreateWindow("vesk-gl", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window_) {
            *why = std::string("SDL could not make a GL window: ") + SDL_GetError();
            return false;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            *why = std::string("SDL could not make an OpenGL 3.3 core context: ") + SDL_GetError();
            return false;
        }
        if (!MakeCurrent()) {
            *why = std::string("SDL could not make its GL context current: ") + SDL_GetError();
            return false;
        }
        return LoadGlFunctions(*this, SdlLookup, nullptr, why);
    }

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
};

} // namespace

std::unique_ptr<GlContext> MakeSdlGlContext(std::string* why) {
    auto context = std::make_unique<SdlGlContext>();
    if (!context->Make(why)) return nullptr;
    return context;
}

} // namespace plat::detail
