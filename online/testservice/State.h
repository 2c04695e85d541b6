#pragma once
// What every instance of one service shares.
#include "online/testservice/Directory.h"
#include "online/testservice/Keys.h"
#include "online/testservice/Users.h"

#include <memory>
#include <typeindex>
#include <unordered_map>

namespace testservice {

struct SharedState {
    UserTable users;
    DirectoryTree directory;
    KeySet keys;

    // State a later part of the service keeps in its own files (routing
    // groups, lobby listings): one object of each type, made on first use.
    template <typename T> T& Get() {
        auto& slot = parts_[std::type_index(typeid(T))];
        if (!slot) slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> parts_;
};

} // namespace testservice
