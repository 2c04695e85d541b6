#pragma once
// What the driver enumeration of GEngine::Init found, kept for the renderer choice.
#include "platform/surface.h"

struct AdapterStatics {
    plat::Guid primaryIdentity; // zero when not read
    plat::Guid secondaryDriver;
    bool secondaryFound = false;
    int probingKind = 0; // the kind the mode enumeration files new modes under
};

AdapterStatics& Adapters();

// DirectX results that the display steps do not handle themselves are fatal.
#define VESK_DX(call) DirectXError((call), __FILE__, __LINE__)
