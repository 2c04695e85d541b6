#pragma once
// The program-wide count of Winsock users among the stream transports: the
// first starts Winsock 2.0, the last cleans it up.
#include <cstdint>

void WinsockAcquire();
// Drops one user of a non-zero count.
void WinsockRelease();
int32_t WinsockUserCount();
