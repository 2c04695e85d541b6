// A client's order fields from outside, as the host's dispatch takes them:
// the command, both flags, the side, the point and the two handles. Nothing
// may crash, and only commands of the table with a finite point may reach a
// handler.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ai/core/CommandTypes.h"
#include "ai/core/OrderDispatch.h"
#include "ai/core/tests/RecordingOrderHandlers.h"
#include "game/entity/EntityHandle.h"
#include "platform/platform.h"

namespace {

template <class T> T Take(const uint8_t*& data, size_t& size) {
    T value{};
    const size_t n = size < sizeof(T) ? size : sizeof(T);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

// Fails loudly when the dispatch let a bad order through.
class CheckingHandlers : public RecordingOrderHandlers {
public:
    void Check(const TeamOrder& order) {
        if (!IsCommandType(order.command) || !std::isfinite(order.point.x) || !std::isfinite(order.point.y) ||
            !std::isfinite(order.point.z))
            std::abort();
    }
    void OrderStack(int32_t team, const TeamOrder& o, float d) override {
        if (team < 0 || team > 5) std::abort();
        Check(o);
        RecordingOrderHandlers::OrderStack(team, o, d);
    }
    void ReportDown(const TeamOrder& o, GameEntity* s) override {
        Check(o);
        RecordingOrderHandlers::ReportDown(o, s);
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CheckingHandlers handlers;
    SetTeamOrderHandlers(size % 7 == 0 ? nullptr : &handlers);
    while (size > 0) {
        const int32_t command = Take<int32_t>(data, size);
        const int32_t red = Take<int32_t>(data, size);
        const int32_t blue = Take<int32_t>(data, size);
        const int32_t side = Take<int8_t>(data, size);
        GVector point;
        point.x = Take<float>(data, size);
        point.y = Take<float>(data, size);
        point.z = Take<float>(data, size);
        EntityHandle target, door;
        target.Set(Take<int16_t>(data, size), Take<uint16_t>(data, size));
        door.Set(Take<int16_t>(data, size), Take<uint16_t>(data, size));
        DispatchOrderFields(command, target, door, point, side, red, blue, nullptr);
        if (handlers.calls.size() > 1000) handlers.calls.clear();
    }
    return 0;
}
