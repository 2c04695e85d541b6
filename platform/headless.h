#pragma once
// Control of the headless backend, for tests and scripted runs. These calls do
// nothing under the SDL backend.
#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat::headless {

// A whole program runs scripted when the environment asks for it (read when the
// backend starts): VESK_HEADLESS_FRAMES=N quits after N frames, VESK_HEADLESS_KEYS
// presses keys before numbered frames (the form of platform/keyscript.h), and
// VESK_HEADLESS_SHOT=FILE writes the last frame as a PNG when the backend stops.
// Any of them freezes the clock at 0 and moves it 40 ms before each frame;
// VESK_HEADLESS_PACE=MS then makes each frame last at least MS real milliseconds.

// The other machine of a scripted -host or -join run, VESK_HEADLESS_JOIN=ADDR:PORT
// (a dotted address and its game port): under -join the host to join, under
// -host the machine that joins it. Empty when the setting is absent.
std::string JoinSetting();

// Team orders the player gives by frame in a scripted run, VESK_HEADLESS_ORDERS
// (the form of ui/hud/HeadlessOrderDriver.h). Empty when absent, and always
// under the SDL backend.
std::string OrdersSetting();

// Back to the state of a fresh process: no windows or classes, empty queue,
// the clock following real time from 0, no recorded boxes, screen 1024x768,
// layout 0x0409, cursor at (0, 0) and shown (count 0), no key down, no display
// mode, no idle source or box handler. The program's resources (strings,
// icons), the game folder and the exit handler stay.
//
// Metrics under headless are those of the classic Win32 desktop: SM_CXFRAME and
// SM_CYFRAME 4, SM_CYCAPTION and SM_CYMENU 19 (under SDL all 0).
void Reset();

// Files: WriteFileAtomic fails, as on a full disk, once this many bytes of one
// file are written (it writes them first); negative, the default: never.
void FailFileWritesAfter(int64_t bytes);

// Clock. Freeze fixes the clock at a value; from then on it moves only by
// SetTime, Advance and Sleep.
void FreezeClock(uint32_t ms);
void SetTime(uint32_t ms);
void AdvanceTime(uint32_t ms);
// A frozen clock also moves by this much after every read (0, the default: not at all).
void SetClockReadStep(uint32_t ms);

// The screen the metrics and full-screen windows report.
void SetScreenSize(int width, int height);
void SetKeyboardLayout(uint16_t languageId);
// Where the system cursor is (screen coordinates); SetCursorPos calls are recorded.
void SetCursorScreenPos(int x, int y);
std::vector<Point> CursorMoves();

// Input: queued as the SDL backend would queue it, to the focus window (else
// the first window). Key messages carry the
// key-data bits (repeat count 1, bit 30 for a repeat, bit 31 on release,
// bit 29 with Alt down, WM_SYS* while Alt is down or for F10).
void PushMessage(const Msg& msg);
void KeyDown(uint32_t vk, bool repeat = false);
void KeyUp(uint32_t vk);
void Char(unsigned char cp1252);
// The mouse calls first move the cursor to the client point (as a real click
// happens where the cursor is). WM_XBUTTON* through MouseButton use XBUTTON1.
void MouseButton(uint32_t downMessage, int clientX, int clientY); // WM_LBUTTONDOWN, ... (down or up code)
void XButton(uint32_t xbutton, bool down, int clientX, int clientY); // XBUTTON1 or XBUTTON2
void MouseMove(int clientX, int clientY);                            // WM_MOUSEMOVE
// delta in wheel notches (+1 away from the user): WM_MOUSEWHEEL with delta * WHEEL_DELTA in the
// high word of wParam and the screen position in lParam.
void Wheel(int delta, int clientX, int clientY);
void Activate(bool active);
void CloseWindow(); // WM_CLOSE to the first window

// Called by PeekMessage and WaitMessage when the queue is empty, so a script
// can feed input frame by frame. Null removes it.
void SetIdleSource(std::function<void()> source);

// Message boxes: every call is recorded; the answer comes from the handler
// (which may itself raise more boxes, as a modal loop would), or is the first
// button (IDOK, IDYES) when none is set.
struct BoxRecord {
    std::string text;
    std::string caption;
    uint32_t style = 0;
};
std::vector<BoxRecord> MessageBoxes();
void ClearMessageBoxes();
void SetMessageBoxHandler(std::function<int(const BoxRecord&)> handler);

// The window list and what the last present showed.
std::vector<HWND> Windows();
bool IsShown(HWND hwnd);
int ShowCommand(HWND hwnd); // the last ShowWindow command
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint16_t> pixels; // width * height, rows packed
};
const Frame& LastFrame();
int PresentCount();
// Writes the last frame as a PNG (8-bit RGB); false on failure.
bool SaveLastFramePng(const std::string& nativePath);

// The display drivers (surface.h); Reset brings back the defaults: a 3-D capable
// primary adapter, no secondary, a 16-bit desktop, 32 MB of video memory free,
// and the 16-bit modes 640x480 to 2048x1536 (with 1920x1080, the front end's
// mode, 1152x864, and a few modes
// that callers filter out: 320x240 and 640x480 in 32 bits).
void SetSecondaryAdapter(bool present);
void SetPrimaryAdapter3D(bool capable);
void SetPrimaryDriverFails(bool fails);
void SetDesktopBitDepth(int bits);
void SetVideoMemory(uint32_t total, uint32_t free);
struct DisplayModeSpec {
    int width = 0, height = 0, bitsPerPixel = 16;
};
void SetDisplayModes(const std::vector<DisplayModeSpec>& modes);
// The display is taken away (another program went full-screen): the primary
// surface, its back buffer and every surface in video memory (not driver-managed
// textures) report DDERR_SURFACELOST until restored, which clears them.
void LoseSurfaces();
int LostSurfaceCount();

// How many times this process brought its window forward because a later copy
// of the game asked it to (instance.h); Reset leaves the count.
int RaisesForOtherCopies();

// Sound (sound.h). The mixer's play cursors follow the clock; this takes what
// it mixed since the last call, in the output format (the primary buffer's,
// 22050 Hz stereo until set): interleaved 16-bit samples, at most the last 60 s.
std::vector<int16_t> TakeMixedAudio();
// Every secondary buffer reports DSERR_BUFFERLOST until restored.
void LoseSoundBuffers();
// DirectSoundCreate answers DSERR_NODRIVER while set (Reset leaves it as it is).
void SetNoSoundDevice(bool none);

// Several headless programs (or a test's peers) on one machine each get an
// instance address 127.0.0.N, so that the far end can tell them apart: binds
// to the any-address take it, an unbound socket is bound to it before its
// connect or sendto, and the machine's name resolves to it. Loopback carries no
// broadcast, so a send to 255.255.255.255 becomes one datagram to each address
// of the broadcast list, on the same port. Programs take both from the
// environment: VESK_HEADLESS_ADDRESS=127.0.0.N (default 127.0.0.1) and
// VESK_HEADLESS_BROADCAST=ADDR,ADDR (default none). The setters replace them
// for the process; 0 and an empty list give the environment's back. Reset
// leaves them. Addresses in network order.
void SetInstanceAddress(uint32_t address);
uint32_t InstanceAddress();
void SetBroadcastList(const std::vector<uint32_t>& addresses);
std::vector<uint32_t> BroadcastList();

} // namespace plat::headless
