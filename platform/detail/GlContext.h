/*
 * Turns one list of GL function types and names into a table of function pointers, and wraps the
 * context those pointers work with behind a small abstract class. The two makers return that class
 * through a unique_ptr, so code that draws does not depend on which window system supplied the
 * context. LoadGlFunctions fills the table of the context it is given, asking the supplied lookup
 * for the entry points and handing data through to it. The order matters: a context is made, made
 * current on the calling thread, and its table loaded before anything is called through gl.
 */
#pragma once
// Internal to the platform layer: the one OpenGL 3.3 core context the OpenGL
// 3-D device draws with (EGL on Mesa's surfaceless platform, or a hidden SDL
// window's context under the SDL backend), and the GL entry points, loaded
// through the context's own lookup so that a machine without GL still starts.
#include <GL/glcorearb.h>

#include <memory>
#include <string>

namespace plat::detail {

// The entry points the device uses, as members named like the GL functions.
#define VESK_GL_FUNCTIONS(X)                                                                                           \
    X(PFNGLGETSTRINGPROC, GetString)                                                                                   \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                                                               \
    X(PFNGLGETERRORPROC, GetError)                                                                                     \
    X(PFNGLENABLEPROC, Enable)                                                                                         \
    X(PFNGLDISABLEPROC, Disable)                                                                                       \
    X(PFNGLVIEWPORTPROC, Viewport)                                                                                     \
    X(PFNGLSCISSORPROC, Scissor)                                                                                       \
    X(PFNGLCLEARPROC, Clear)                                                                                           \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                                                                 \
    X(PFNGLCLEARDEPTHPROC, ClearDepth)                                                                                 \
    X(PFNGLCOLORMASKPROC, ColorMask)                                                                                   \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                                                                   \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                                                                   \
    X(PFNGLBLENDFUNCPROC, BlendFunc)                                                                                   \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                                                               \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                                                                 \
    X(PFNGLFINISHPROC, Finish)                                                                                         \
    X(PFNGLFLUSHPROC, Flush)                                                                                           \
    X(PFNGLPROVOKINGVERTEXPROC, ProvokingVertex)                                                                       \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                                                               \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                                                         \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                                                               \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                                                           \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                                                                 \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                                                           \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                                                           \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                                                       \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                                                                 \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                                                       \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                                                             \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)                                                       \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                                                         \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                                                                     \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                                                               \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                                                                     \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                                                               \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                                                                 \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                                                           \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                                                                 \
    X(PFNGLBUFFERDATAPROC, BufferData)                                                                                 \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                                                       \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                                                                 \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                                                       \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                                                       \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray)                                                     \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                                                               \
    X(PFNGLVERTEXATTRIB4FPROC, VertexAttrib4f)                                                                         \
    X(PFNGLVERTEXATTRIB2FPROC, VertexAttrib2f)                                                                         \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                                                                 \
    X(PFNGLDRAWELEMENTSPROC, DrawElements)                                                                             \
    X(PFNGLCREATESHADERPROC, CreateShader)                                                                             \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                                                             \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                                                           \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                                               \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                                                     \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                                                             \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                                                           \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                                                             \
    X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                                                                 \
    X(PFNGLBINDFRAGDATALOCATIONPROC, BindFragDataLocation)                                                             \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                                               \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                                                             \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                                                   \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                                                           \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                                                                 \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                                                 \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                                                                   \
    X(PFNGLUNIFORM1UIPROC, Uniform1ui)                                                                                 \
    X(PFNGLUNIFORM2UIPROC, Uniform2ui)                                                                                 \
    X(PFNGLUNIFORM4UIPROC, Uniform4ui)                                                                                 \
    X(PFNGLUNIFORM2FPROC, Uniform2f)

// The table is generated from the list above, so a new GL function needs only one more X line
// there, and its pointer type and member name cannot drift apart. Every pointer starts null and a
// call through a member has no check of its own, so calling one before LoadGlFunctions has
// succeeded would jump through a null pointer. After a false answer the table must be treated as
// unusable, since some members may still be null.
struct GlFunctions {
// Turns one pair of the list into one data member: X(PFNGLCLEARPROC, Clear) becomes
// "PFNGLCLEARPROC Clear = nullptr;". The PFN types come from glcorearb.h and carry the full
// signature and calling convention, so calls through the members are type-checked like ordinary
// calls.
#define VESK_GL_MEMBER(type, name) type name = nullptr;
    // Expands the whole list in order, one member per entry. The helper macro is dropped straight
    // afterwards because macros ignore namespaces and would otherwise leak into every file that
    // includes this header. The list macro itself stays defined, so other code can walk the same
    // entries with a different X.
    VESK_GL_FUNCTIONS(VESK_GL_MEMBER)
#undef VESK_GL_MEMBER
};

// A made context: current on this thread after MakeCurrent.
class GlContext {
public:
    // Has to be virtual because the makers hand out derived contexts as unique_ptr<GlContext>:
    // deleting one through the base would otherwise be undefined behaviour and its window-system
    // handles would not be released properly. The derived destructor's body runs before gl and
    // renderer are destroyed, so it can still use both.
    virtual ~GlContext() = default;
    // GL keeps the current context per thread, and one context can be current on only one thread
    // at a time. Success on one thread therefore says nothing about another. The answer has to be
    // checked before the first GL call, because after a failure such calls would reach no context
    // or whichever one was current before.
    virtual bool MakeCurrent() = 0;
    // Callers should compare the text, for example with strcmp or a std::string, and not the
    // pointer, since equal literals need not share an address.
    virtual const char* Kind() const = 0; // "EGL" or "SDL"
    // Kept in the context and not in a global because on some platforms a loaded address is valid
    // only for the context it was looked up with. A call through it acts on the context current on
    // the calling thread, which is not necessarily the object the member belongs to, so
    // MakeCurrent comes first. It is public and writable so that LoadGlFunctions, a free function,
    // can fill it.
    GlFunctions gl;
    // An owned copy, empty until filled. glGetString needs a current context and returns memory
    // that belongs to GL, whereas this text can be read at any time while the object lives.
    std::string renderer; // GL_RENDERER and GL_VERSION, for the log
};

// Each fills why and answers null when no 3.3 core context can be made.
std::unique_ptr<GlContext> MakeEglContext(std::string* why);
// Has the same contract as the EGL maker, so a caller can use either result alike. The caller owns
// the context: destroying it ends the life of the GL objects made in it, and ids kept elsewhere
// then mean nothing. GlShared counts contexts in generation, and GlDevice stores that number
// beside its own ids, so that stale ones can be told apart.
std::unique_ptr<GlContext> MakeSdlGlContext(std::string* why); // sdl/SdlGl.cpp

// Loads the entry points through lookup and checks the version; false with why set when one is missing.
bool LoadGlFunctions(GlContext& context, void* (*lookup)(const char* name, void* data), void* data, std::string* why);

} // namespace plat::detail
