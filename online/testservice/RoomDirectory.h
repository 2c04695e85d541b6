#pragma once
// The directory's chat room entries: each chat routing server's "_G" (its
// live groups, read when the directory answers) and "_D" (the fixed rooms of
// the directory file, as "ROOMINFO" objects).
#include "online/testservice/Service.h"

namespace testservice {

// After the instances are added; under the service's lock.
void RegisterRoomDirectory(TestService& service);

} // namespace testservice
