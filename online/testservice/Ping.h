#pragma once
// Ping and keep-alive on every TCP instance, and the UDP responders.
//
// 3,1,5 + u32 tick + u8 flag is answered by 3,1,6 + the tick; with the flag 1
// the extended information follows: two texts, a u32, a text, a u32, a text,
// a flag byte, then two more texts (texts with u16 byte counts). Keep-alive
// 3,1,7 is counted and never answered. A UDP responder answers exactly the
// 8 bytes 3,1,5 + u32 id + 0 with 3,1,6 + the id and ignores anything else.
#include "online/testservice/Bytes.h"

namespace testservice {

class TestService;

void RegisterPing(TestService& service, int instance);
// The answer to a datagram, or nothing for one that is ignored.
bool AnswerDatagram(const Bytes& datagram, Bytes& answer);

} // namespace testservice
