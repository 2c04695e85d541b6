#include "ui/hud/HeadlessOrderDriver.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

#include "ai/core/CommandTypes.h"
#include "engine/DebugPrint.h"
#include "engine/EngineUtils.h"
#include "game/app/GameApp.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/GameEntity.h"
#include "platform/headless.h"
#include "ui/hud/CommandGame.h"

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

bool WholeNumber(const std::string& text, long low, long high, int32_t& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno || *end != '\0' || value < low || value > high) return false;
    out = static_cast<int32_t>(value);
    return true;
}

bool ReadPoint(const std::string& text, HeadlessOrder& order) {
    if (StrEqualNoCase(text.c_str(), "nan")) {
        order.pointKind = 1;
        return true;
    }
    float v[3];
    char tail = 0;
    if (std::sscanf(text.c_str(), "%f %f %f %c", &v[0], &v[1], &v[2], &tail) != 3) return false;
    order.pointKind = 2;
    order.point = {v[0], v[1], v[2]};
    return true;
}

// The client's entity of that name, without regard to case; a character also by its own
// name (the placed people carry their start's name there, not as an entity name).
GameEntity* ClientEntityNamed(const std::string& name) {
    if (name.empty()) return nullptr;
    EntityHandle cursor;
    while (GameEntity* e = cursor.NextClientEntity())
        if (StrEqualNoCase(e->GetName(), name.c_str()) || StrEqualNoCase(e->GetCharName(), name.c_str())) return e;
    return nullptr;
}

// The entity of that name as an order names it: the client's copy, or, where client copies carry
// no name (characters), the host's own entity of that name, when this program hosts the game. A
// handle names the same entity on every machine, so the order goes out as the menu would send it.
GameEntity* OrderEntityNamed(const std::string& name, EntityHandle& handle) {
    handle.Clear();
    if (GameEntity* e = ClientEntityNamed(name)) {
        handle.SetFromEntity(e);
        return e;
    }
    if (name.empty() || !TheServerGame()) return nullptr;
    EntityHandle cursor;
    while (GameEntity* e = cursor.NextServerEntity())
        if (StrEqualNoCase(e->GetName(), name.c_str())) {
            handle.SetFromEntity(e);
            GameEntity* copy = handle.GetClientEntity();
            return copy ? copy : e;
        }
    return nullptr;
}

// The script read at start; the driver is made when the first HUD root is.
std::vector<HeadlessOrder>* gScript = nullptr;
HeadlessOrderDriver* gDriver = nullptr;

} // namespace

bool ParseHeadlessOrders(const std::string& text, std::vector<HeadlessOrder>& out, std::string& error) {
    out.clear();
    for (const std::string& item : Split(text, ',')) {
        const std::vector<std::string> f = Split(item, ':');
        HeadlessOrder order;
        if (f.size() < 6 || f.size() > 7) {
            error = "'" + item + "' is not FRAME:COMMAND:RED:BLUE:TARGET:DOOR[:POINT]";
            return false;
        }
        if (!WholeNumber(f[0], 1, 100000000, order.frame)) {
            error = "'" + f[0] + "' is no frame";
            return false;
        }
        if (!WholeNumber(f[1], 0, 255, order.command)) {
            order.command = FindCommandType(f[1].c_str());
            if (order.command == Cmd::None && !StrEqualNoCase(f[1].c_str(), CommandTypeName(Cmd::None))) {
                error = "'" + f[1] + "' is no command";
                return false;
            }
        }
        if (!WholeNumber(f[2], 0, 15, order.red) || !WholeNumber(f[3], 0, 15, order.blue)) {
            error = "'" + item + "' has team flags outside 0-15";
            return false;
        }
        order.target = f[4];
        order.door = f[5];
        if (f.size() == 7 && !ReadPoint(f[6], order)) {
            error = "'" + f[6] + "' is neither nan nor X Y Z";
            return false;
        }
        out.push_back(std::move(order));
    }
    return true;
}

HeadlessOrderDriver::HeadlessOrderDriver(std::vector<HeadlessOrder> orders) : orders_(std::move(orders)) {}

void HeadlessOrderDriver::Update() {
    // The key script's numbering: the frame about to be presented.
    GiveDue(plat::headless::PresentCount() + 1);
}

void HeadlessOrderDriver::GiveDue(int32_t frame) {
    while (next_ < orders_.size() && orders_[next_].frame <= frame) {
        if (!TheCommandGame().LocalPlayer()) return;
        Give(orders_[next_]);
        ++next_;
    }
}

void HeadlessOrderDriver::Give(const HeadlessOrder& order) {
    GameEntity* player = TheCommandGame().LocalPlayer();
    EntityHandle targetHandle;
    EntityHandle doorHandle;
    GameEntity* target = OrderEntityNamed(order.target, targetHandle);
    GameEntity* door = OrderEntityNamed(order.door, doorHandle);
    GVector point = door ? door->GetPos() : target ? target->GetPos() : player->GetPos();
    if (order.pointKind == 1) point.x = point.y = point.z = std::numeric_limits<float>::quiet_NaN();
    if (order.pointKind == 2) point = order.point;
    DebugPrint("Headless order %d (red %d, blue %d) about '%s' (%s), door '%s' (%s)\n", static_cast<int>(order.command),
               static_cast<int>(order.red), static_cast<int>(order.blue), order.target.c_str(),
               target ? "found" : "none", order.door.c_str(), door ? "found" : "none");
    TheCommandGame().SendOrder(*player, order.command, targetHandle, doorHandle, point,
                               static_cast<uint8_t>(order.red), static_cast<uint8_t>(order.blue));
}

void InstallHeadlessOrderDriver() {
    const std::string text = plat::headless::OrdersSetting();
    if (text.empty() || gScript) return;
    std::vector<HeadlessOrder> orders;
    std::string error;
    if (!ParseHeadlessOrders(text, orders, error)) {
        std::fprintf(stderr, "VESK_HEADLESS_ORDERS: %s; no orders given\n", error.c_str());
        return;
    }
    gScript = new std::vector<HeadlessOrder>(std::move(orders));
}

void AttachHeadlessOrderDriver() {
    GameApp* app = TheGameApp();
    if (!gScript || !app) return;
    // Lives as long as the program: the layer list keeps pointing at it.
    if (!gDriver) gDriver = new HeadlessOrderDriver(*gScript);
    if (app->layers.IndexOf(gDriver) < 0) app->AddLayer(gDriver);
}
