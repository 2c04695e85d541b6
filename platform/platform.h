#pragma once
// Start-up of the platform layer: chooses the backend once per process.
namespace plat {

enum class Backend { Headless, Sdl };

// Chooses the backend: VESK_PLATFORM=headless or sdl; with neither, SDL when a
// display is available (DISPLAY or WAYLAND_DISPLAY set and SDL video starts with
// a real driver, not SDL's offscreen or dummy one), else headless. When SDL was
// asked for and cannot start, the headless backend runs (a note on stderr).
// Initialise(backend) returns whether that backend is the one running; after an
// implicit start by an early call, it may still switch while no window exists. Safe to call more than once (the first
// call decides). Every other plat:: call initialises with the default on first use.
bool Initialise();
bool Initialise(Backend backend);
Backend CurrentBackend();

// Stops the backend (closes windows, audio, the SDL library). Later calls start it again.
void Shutdown();

} // namespace plat
