/*
 * Reduces a wait to signalled or not; timeout and failure both give false.
 */
#include "online/core/Event.h"

#include "platform/constants.h"

namespace QenAPI {

bool Event::Wait(uint32_t timeoutMs) {
    return event_.Wait(timeoutMs) == plat::WAIT_OBJECT_0;
}

} // namespace QenAPI
