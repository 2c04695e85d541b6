#pragma once
// Whether this test binary runs a sanitizer build of the program, which runs several times slower:
// pictures timed by frame and paced two-program runs are checked in the normal build only.
namespace e2e {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif

} // namespace e2e
