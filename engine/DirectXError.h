#pragma once
// Every DirectX result goes through here: any failure but a lost surface is fatal.
#include <cstdint>

inline constexpr uint32_t kDDErrSurfaceLost = 0x887601C2u;

// 0 and a lost surface (restored by the presentation step) are not reported.
// Otherwise a fatal error "DirectX error NAME, file=F, line=L" (or without the
// file part when no file is given); a code without a name is shown in lower-case hex.
void DirectXError(uint32_t code, const char* sourceFile, int line);

// The constant's name of a DirectX result (the first of equal codes), or null.
const char* DirectXErrorName(uint32_t code);
