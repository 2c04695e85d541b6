/*
 * Connects the directory tree to the routing servers. Each service on a routing instance gets a
 * "_G" provider that lists the groups at the time of the query, while the fixed rooms are turned
 * into groups and into "_D" data once, at registration. The instances must exist by then, as they
 * are looked up by name.
 */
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
    // Maps a directory path to its routing instance, so that a fixed room can find the server it
    // belongs to.
    std::map<std::u16string, int> routingAt;
    for (const auto& [path, node] : tree.Services()) {
        const int instance = service.FindInstance(node->instance);
        if (instance >= 0 && service.Config(instance).role == Role::Routing) routingAt[path] = instance;
    }
    std::map<std::u16string, std::vector<ListedObject>> rooms;
    for (const auto& [path, text] : tree.FixedRooms()) {
        // "~NN~name~description~": the room exists on its server from the start, as a fixed room does.
        const size_t first = text.find('~', 1), second = first == std::string::npos ? first : text.find('~', first + 1);
        // In "~01~Lobby~Talk~" the separators are found at 3 and 9, and the characters between
        // them, "Lobby", name the group. A text with fewer separators makes no group but is still
        // listed below.
        if (second != std::string::npos && routingAt.count(path))
            AddFixedRoomGroup(service, routingAt[path],
                              std::u16string(text.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                                             text.begin() + static_cast<std::ptrdiff_t>(second)));
        ListedObject object;
        object.type = "ROOMINFO";
        object.name = u"ROOMINFO";
        object.data.assign(text.begin(), text.end());
        // The object carries the whole room text with a terminating zero byte.
        object.data.push_back(0);
        rooms[path].push_back(std::move(object));
    }
    for (const auto& [path, objects] : rooms) {
        // The list is captured by value, so the provider does not depend on the local map after
        // this function returns.
        const Bytes data = ObjectListData(objects);
        tree.SetProvider(path, "_D", [data]() -> std::optional<Bytes> { return data; });
    }
}

} // namespace testservice
