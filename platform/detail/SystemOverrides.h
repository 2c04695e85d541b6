#pragma once
// Internal to the platform layer: what headless::Reset clears of system.h.
namespace plat::detail {
void ResetSystemOverrides();
} // namespace plat::detail
