/*
 * Turns a DirectX result code into a fatal error message that names the constant behind it.
 * DirectXError first drops the results that are not to be reported, then asks DirectXErrorName for
 * a name and words the message by whether a name and a source file are at hand. The names come
 * from one constant table searched from the top, so the order of its rows decides which name a
 * shared code gets. The code keeps no state of its own, but it raises an error only while the
 * global record holds an engine.
 */
#include "engine/DirectXError.h"

#include <array>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"

namespace {

// The name points at a string literal, so a pointer handed out by DirectXErrorName stays valid for
// the whole run and is not to be freed.
struct DirectXErrorRow {
    uint32_t code;
    const char* name;
};

// Failure codes of the DirectDraw and the DirectSound facilities.
constexpr uint32_t Dd(uint32_t code) {
    // The OR acts as an addition because the codes in the table stay below 0x10000 and leave the
    // upper half alone: Dd(450) is 0x88760000 | 0x1C2 = 0x887601C2, the value of
    // kDDErrSurfaceLost.
    return 0x88760000u | code;
}
// The upper half keeps equal low numbers of the two facilities apart: Dd(10) is 0x8876000A, Ds(10)
// is 0x8878000A.
constexpr uint32_t Ds(uint32_t code) {
    return 0x88780000u | code;
}
// General COM and Windows results carry neither facility's prefix, so they are written out whole
// instead of built with Dd or Ds.
constexpr uint32_t kEFail = 0x80004005u;
constexpr uint32_t kEInvalidArg = 0x80070057u;
constexpr uint32_t kEOutOfMemory = 0x8007000Eu;
constexpr uint32_t kENotImpl = 0x80004001u;
constexpr uint32_t kENoInterface = 0x80004002u;
constexpr uint32_t kClassENoAggregation = 0x80040110u;

// First match wins: the four DirectSound codes shared with DirectDraw keep their DDERR_ names.
constexpr std::array<DirectXErrorRow, 103> kDirectXErrors = {{
    {Dd(5), "DDERR_ALREADYINITIALIZED"},
    {Dd(10), "DDERR_CANNOTATTACHSURFACE"},
    {Dd(20), "DDERR_CANNOTDETACHSURFACE"},
    {Dd(40), "DDERR_CURRENTLYNOTAVAIL"},
    {Dd(55), "DDERR_EXCEPTION"},
    {kEFail, "DDERR_GENERIC"},
    {Dd(90), "DDERR_HEIGHTALIGN"},
    {Dd(95), "DDERR_INCOMPATIBLEPRIMARY"},
    {Dd(100), "DDERR_INVALIDCAPS"},
    {Dd(110), "DDERR_INVALIDCLIPLIST"},
    {Dd(120), "DDERR_INVALIDMODE"},
    {Dd(130), "DDERR_INVALIDOBJECT"},
    {kEInvalidArg, "DDERR_INVALIDPARAMS"},
    {Dd(145), "DDERR_INVALIDPIXELFORMAT"},
    {Dd(150), "DDERR_INVALIDRECT"},
    {Dd(160), "DDERR_LOCKEDSURFACES"},
    {Dd(170), "DDERR_NO3D"},
    {Dd(180), "DDERR_NOALPHAHW"},
    {Dd(205), "DDERR_NOCLIPLIST"},
    {Dd(210), "DDERR_NOCOLORCONVHW"},
    {Dd(212), "DDERR_NOCOOPERATIVELEVELSET"},
    {Dd(215), "DDERR_NOCOLORKEY"},
    {Dd(220), "DDERR_NOCOLORKEYHW"},
    {Dd(225), "DDERR_NOEXCLUSIVEMODE"},
    {Dd(230), "DDERR_NOFLIPHW"},
    {Dd(240), "DDERR_NOGDI"},
    {Dd(250), "DDERR_NOMIRRORHW"},
    {Dd(255), "DDERR_NOTFOUND"},
    {Dd(260), "DDERR_NOOVERLAYHW"},
    {Dd(280), "DDERR_NORASTEROPHW"},
    {Dd(290), "DDERR_NOROTATIONHW"},
    {Dd(310), "DDERR_NOSTRETCHHW"},
    {Dd(316), "DDERR_NOT4BITCOLOR"},
    {Dd(317), "DDERR_NOT4BITCOLORINDEX"},
    {Dd(320), "DDERR_NOT8BITCOLOR"},
    {Dd(330), "DDERR_NOTEXTUREHW"},
    {Dd(335), "DDERR_NOVSYNCHW"},
    {Dd(340), "DDERR_NOZBUFFERHW"},
    {Dd(350), "DDERR_NOZOVERLAYHW"},
    {Dd(360), "DDERR_OUTOFCAPS"},
    {kEOutOfMemory, "DDERR_OUTOFMEMORY"},
    {Dd(380), "DDERR_OUTOFVIDEOMEMORY"},
    {Dd(382), "DDERR_OVERLAYCANTCLIP"},
    {Dd(384), "DDERR_OVERLAYCOLORKEYONLYONEACTIVE"},
    {Dd(387), "DDERR_PALETTEBUSY"},
    {Dd(400), "DDERR_COLORKEYNOTSET"},
    {Dd(410), "DDERR_SURFACEALREADYATTACHED"},
    {Dd(420), "DDERR_SURFACEALREADYDEPENDENT"},
    {Dd(430), "DDERR_SURFACEBUSY"},
    {Dd(440), "DDERR_SURFACEISOBSCURED"},
    {Dd(450), "DDERR_SURFACELOST"},
    {Dd(460), "DDERR_SURFACENOTATTACHED"},
    {Dd(470), "DDERR_TOOBIGHEIGHT"},
    {Dd(480), "DDERR_TOOBIGSIZE"},
    {Dd(490), "DDERR_TOOBIGWIDTH"},
    {kENotImpl, "DDERR_UNSUPPORTED"},
    {Dd(510), "DDERR_UNSUPPORTEDFORMAT"},
    {Dd(520), "DDERR_UNSUPPORTEDMASK"},
    {Dd(537), "DDERR_VERTICALBLANKINPROGRESS"},
    {Dd(540), "DDERR_WASSTILLDRAWING"},
    {Dd(560), "DDERR_XALIGN"},
    {Dd(561), "DDERR_INVALIDDIRECTDRAWGUID"},
    {Dd(562), "DDERR_DIRECTDRAWALREADYCREATED"},
    {Dd(563), "DDERR_NODIRECTDRAWHW"},
    {Dd(564), "DDERR_PRIMARYSURFACEALREADYEXISTS"},
    {Dd(565), "DDERR_NOEMULATION"},
    {Dd(566), "DDERR_REGIONTOOSMALL"},
    {Dd(567), "DDERR_CLIPPERISUSINGHWND"},
    {Dd(568), "DDERR_NOCLIPPERATTACHED"},
    {Dd(569), "DDERR_NOHWND"},
    {Dd(570), "DDERR_HWNDSUBCLASSED"},
    {Dd(571), "DDERR_HWNDALREADYSET"},
    {Dd(572), "DDERR_NOPALETTEATTACHED"},
    {Dd(573), "DDERR_NOPALETTEHW"},
    {Dd(574), "DDERR_BLTFASTCANTCLIP"},
    {Dd(575), "DDERR_NOBLTHW"},
    {Dd(576), "DDERR_NODDROPSHW"},
    {Dd(577), "DDERR_OVERLAYNOTVISIBLE"},
    {Dd(578), "DDERR_NOOVERLAYDEST"},
    {Dd(579), "DDERR_INVALIDPOSITION"},
    {Dd(580), "DDERR_NOTAOVERLAYSURFACE"},
    {Dd(581), "DDERR_EXCLUSIVEMODEALREADYSET"},
    {Dd(582), "DDERR_NOTFLIPPABLE"},
    {Dd(583), "DDERR_CANTDUPLICATE"},
    {Dd(584), "DDERR_NOTLOCKED"},
    {Dd(585), "DDERR_CANTCREATEDC"},
    {Dd(586), "DDERR_NODC"},
    {Dd(587), "DDERR_WRONGMODE"},
    {Dd(588), "DDERR_IMPLICITLYCREATED"},
    {Ds(10), "DSERR_ALLOCATED"},
    {Ds(130), "DSERR_ALREADYINITIALIZED"},
    {Ds(100), "DSERR_BADFORMAT"},
    {Ds(150), "DSERR_BUFFERLOST"},
    {Ds(30), "DSERR_CONTROLUNAVAIL"},
    {kEFail, "DSERR_GENERIC"},
    {Ds(50), "DSERR_INVALIDCALL"},
    {kEInvalidArg, "DSERR_INVALIDPARAM"},
    {kClassENoAggregation, "DSERR_NOAGGREGATION"},
    {Ds(120), "DSERR_NODRIVER"},
    {kEOutOfMemory, "DSERR_OUTOFMEMORY"},
    {Ds(70), "DSERR_PRIOLEVELNEEDED"},
    {kENotImpl, "DSERR_UNSUPPORTED"},
    {kENoInterface, "This program requires DirectX 6.1 or higher"},
}};

} // namespace

// Scans the rows in order and stops at the first equal code: 0x80004005 gives DDERR_GENERIC and
// never gets as far as DSERR_GENERIC. An unknown code, 0 included, gives null, so a caller must
// test the result before printing it.
const char* DirectXErrorName(uint32_t code) {
    for (const DirectXErrorRow& row : kDirectXErrors) {
        if (row.code == code) return row.name;
    }
    return nullptr;
}

void DirectXError(uint32_t code, const char* sourceFile, int line) {
    GEngine* game = gEngineGlobals->game;
    // This test has to precede the lookup, since the table also holds a row for the lost surface,
    // which would otherwise be reported like any other failure. Without an engine there is no
    // object to pass to GEngine::Error, so the call just returns.
    if (code == 0 || !game || code == kDDErrSurfaceLost) return;
    const char* name = DirectXErrorName(code);
    if (name) {
        // The line number is used only together with a file: Dd(430) with "draw.cpp" and 12 reads
        // "DirectX error DDERR_SURFACEBUSY, file=draw.cpp, line=12".
        if (sourceFile)
            GEngine::Error(game, "DirectX error %s, file=%s, line=%d", name, sourceFile, line);
        else
            GEngine::Error(game, "DirectX error %s", name);
    } else {
        // Dd(451) has no row, so it reads "DirectX error 887601c3", without a 0x prefix.
        if (sourceFile)
            GEngine::Error(game, "DirectX error %x, file=%s, line=%d", code, sourceFile, line);
        else
            GEngine::Error(game, "DirectX error %x", code);
    }
}
