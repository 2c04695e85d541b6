#pragma once
// How the menu pieces talk: a MenuCommand posted to a registered object's
// handle with the sender's slot as the code and size 4. A record posted with
// DeleteAfter 1 belongs to its message and goes with it, delivered or not;
// any other record stays its sender's.
#include <cstdint>
#include <memory>

#include "game/app/MenuCommand.h"

class RegisteredObject;

// The handle of a registered object packed into a record's Param.
uintptr_t MenuHandle(const RegisteredObject* object);
// The object of a packed handle; null when it has gone (or for 0).
RegisteredObject* FindMenuObject(uintptr_t handle);

// Posts the record to the object of the handle.
void PostMenuCommand(uintptr_t handle, int32_t code, MenuCommand* record);
void PostMenuCommand(const RegisteredObject* receiver, int32_t code, MenuCommand* record);

// A record a control keeps and posts again and again: receiver, code, record.
struct MenuAction {
    uintptr_t receiver = 0;
    int32_t code = 0;
    std::unique_ptr<MenuCommand> record;

    void Post() const {
        if (record) PostMenuCommand(receiver, code, record.get());
    }
};

// The record a HandleMessage call received, or null when argument 1 is not one.
inline MenuCommand* MenuRecordOf(uintptr_t argument1) {
    return reinterpret_cast<MenuCommand*>(argument1);
}
