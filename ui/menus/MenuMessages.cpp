/*
 * Posts menu records to registered objects by handle instead of by pointer, so a receiver that has
 * gone is looked up and not dereferenced. The message, not the receiver, frees a DeleteAfter
 * record.
 */
#include "ui/menus/MenuMessages.h"

#include "engine/EngineGlobals.h"
#include "engine/GameMessage.h"
#include "engine/MessageDispatcher.h"
#include "engine/RegisteredObject.h"

namespace {

// Frees a DeleteAfter record with the message: after delivery, or when the
// queue drops it (full queue, receiver gone, dispatcher deleted).
class MenuMessage : public GameMessage {
public:
    // Ownership is settled here once; changing DeleteAfter after posting has no effect on who
    // frees the record.
    MenuMessage(uint32_t index, uint32_t serial, int32_t code, MenuCommand* record)
        : GameMessage(index, serial, static_cast<uint32_t>(code), reinterpret_cast<uintptr_t>(record), 4, 0),
          owned_(record && record->DeleteAfter == 1 ? record : nullptr) {}
    ~MenuMessage() override { delete owned_; }

private:
    MenuCommand* owned_;
};

} // namespace

// Serial in the high half, registry index in the low: serial 3 and index 5 give
// 0x0000000300000005. This needs a 64-bit uintptr_t.
uintptr_t MenuHandle(const RegisteredObject* object) {
    if (!object) return 0;
    return (static_cast<uintptr_t>(object->Serial()) << 32) | object->RegistryIndex();
}

RegisteredObject* FindMenuObject(uintptr_t handle) {
    MessageDispatcher* dispatcher = gEngineGlobals->dispatcher;
    if (!handle || !dispatcher) return nullptr;
    return dispatcher->FindObject(static_cast<uint32_t>(handle & 0xFFFFFFFFu), static_cast<uint32_t>(handle >> 32));
}

void PostMenuCommand(uintptr_t handle, int32_t code, MenuCommand* record) {
    MessageDispatcher* dispatcher = gEngineGlobals->dispatcher;
    // Without a dispatcher no message exists to own the record, so it is freed here.
    if (!dispatcher) {
        if (record && record->DeleteAfter == 1) delete record;
        return;
    }
    dispatcher->PostObjectMessage(new MenuMessage(static_cast<uint32_t>(handle & 0xFFFFFFFFu),
                                                  static_cast<uint32_t>(handle >> 32), code, record));
}

void PostMenuCommand(const RegisteredObject* receiver, int32_t code, MenuCommand* record) {
    PostMenuCommand(MenuHandle(receiver), code, record);
}
