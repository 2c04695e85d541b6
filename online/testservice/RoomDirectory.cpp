#include "online/testservice/RoomDirectory.h"

#include <map>
#include <vector>

#include "online/testservice/Routing.h"
#include "online/testservice/State.h"

namespace testservice {

void RegisterRoomDirectory(TestService& service) {
    DirectoryTree& tree = service.State().directory;
    for (const auto& [path, node] : tree.Services()) {
        const int instance = service.FindInstance(node->instance);
        if (instance < 0 || service.Config(instance).role != Role::Routing) continue;
        // Providers run inside the directory's answer, which holds the service's lock.
        tree.SetProvider(path, "_G", [&service, instance]() -> std::optional<Bytes> {
            return GroupListData(service, instance);
        });
    }
    std::map<std::u16string, std::vector<ListedObject>> rooms;
    for (const auto& [path, text] : tree.FixedRooms()) {
        ListedObject object;
        object.type = "ROOMINFO";
        object.name = u"ROOMINFO";
        object.data.assign(text.begin(), text.end());
        object.data.push_back(0);
        rooms[path].push_back(std::move(object));
    }
    for (const auto& [path, objects] : rooms) {
        const Bytes data = ObjectListData(objects);
        tree.SetProvider(path, "_D", [data]() -> std::optional<Bytes> { return data; });
    }
}

} // namespace testservice
