// Which 3-D device CreateDevice makes, and the line that tells which one is in use.
#include <cstdlib>
#include <cstring>

#include "platform/detail/GlShared.h"
#include "platform/device3d.h"
#include "platform/platform.h"

namespace plat {
namespace {

// State shared by the whole process. The first pair is the request and the second is the outcome,
// and they differ when OpenGL was wanted but could not be had.
struct Choice {
    bool used = false; // Use was called
    device3d::Kind use = device3d::Kind::Reference;
    bool made = false; // a device was made
    device3d::Kind inUse = device3d::Kind::Reference;
    std::string why;   // why the last device fell back to the reference device
    std::string taken; // the report last taken
};

Choice& Stored() {
    static Choice* choice = new Choice;
    return *choice;
}

} // namespace

namespace detail {

// Each new device overwrites the last note, so the report describes the most recently made one.
void NoteDeviceMade(device3d::Kind kind, const std::string& why) {
    Choice& c = Stored();
    c.made = true;
    c.inUse = kind;
    c.why = why;
}

} // namespace detail

namespace device3d {

// An explicit Use wins over the environment variable, which wins over the backend's default. An
// empty or unknown value, such as "vulkan", falls through to the default.
Kind Wanted() {
    const Choice& c = Stored();
    if (c.used) return c.use;
    if (const char* v = std::getenv("VESK_DEVICE3D"); v && *v) {
        if (!std::strcmp(v, "gl") || !std::strcmp(v, "opengl")) return Kind::OpenGL;
        if (!std::strcmp(v, "reference")) return Kind::Reference;
    }
    return CurrentBackend() == Backend::Sdl ? Kind::OpenGL : Kind::Reference;
}

Kind InUse() {
    const Choice& c = Stored();
    // Until a device is made this is only the expected kind.
    return c.made ? c.inUse : Wanted();
}

std::string Report() {
    const Choice& c = Stored();
    if (InUse() == Kind::OpenGL) {
        const detail::GlShared& s = detail::Shared();
        return "3-D device: OpenGL (" + (s.context ? s.context->renderer : std::string("no context yet")) + ")";
    }
    if (c.made && !c.why.empty()) return "3-D device: reference (OpenGL unavailable: " + c.why + ")";
    return "3-D device: reference";
}

// Returns a line only when it differs from the last one taken, so a caller can poll it and print
// each change once.
std::string TakeReport() {
    std::string line = Report();
    if (line == Stored().taken) return std::string();
    Stored().taken = line;
    return line;
}

bool OpenGLAvailable(std::string* why) {
    std::string reason;
    const bool ok = detail::CurrentContext(&reason) != nullptr;
    if (why) *why = reason;
    return ok;
}

// Affects devices made later; existing ones keep their kind. The stored failure belonged to the
// earlier choice and is dropped with it.
void Use(Kind kind) {
    Choice& c = Stored();
    c.used = true;
    c.use = kind;
    detail::Shared().failure.clear();
}

void Reset() {
    Choice& c = Stored();
    c = Choice{};
    detail::Shared().failure.clear();
    detail::Shared().failContexts = false;
}

void FailContexts(bool fail) {
    detail::Shared().failContexts = fail;
    detail::Shared().failure.clear();
    // An existing context has to go too, or the switch would not reach code already using one.
    // Turning the switch off makes no new context here.
    if (fail) detail::DropContext();
}

void LoseContext() {
    detail::DropContext();
}

} // namespace device3d
} // namespace plat
