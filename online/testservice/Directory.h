#pragma once
// The directory tree and its service (service 2, queries 103 and 113).
//
// Text form, one entry a line ('#' starts a comment line):
//   dir PATH [DISPLAY NAME...]
//   service PATH NAME INSTANCE [DISPLAY NAME...]   a server of the named instance, or of
//                                                  "a.b.c.d:port" outside this service
//   object PATH TYPE [TEXT...]                     a data object of the entity at PATH
//   room PATH TEXT                                 a fixed chat room of the chat server at
//                                                  PATH, as its listing text "~NN~name~description~"
// An entity's path is its directory's path, "/", its name. A query of a
// directory lists what it holds: its sub-directories and its services.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "online/testservice/Bytes.h"

namespace testservice {

class TestService;

struct DirObject {
    std::string type;
    Bytes data;
};

struct DirNode {
    char kind = 'D'; // 'D' directory, 'S' service
    std::u16string name;
    std::u16string label;
    std::u16string displayName;
    uint32_t values[4] = {};
    bool dirFlag = false;
    std::string instance; // a service's instance
    std::vector<DirObject> objects;
    std::vector<std::unique_ptr<DirNode>> children;
};

// Computes a data object when it is read: the data, or nothing to leave it out.
using DirObjectProvider = std::function<std::optional<Bytes>()>;

class DirectoryTree {
public:
    DirectoryTree();
    bool Load(const std::string& text, std::string& error);
    // The node at a path ("/" is the root), or null.
    DirNode* Find(std::u16string_view path);
    // Makes the directories on the way.
    DirNode* AddDirectory(std::u16string_view path);
    DirNode* AddService(std::u16string_view directory, const std::u16string& name, const std::string& instance);
    // Replaces an object of the same type; false when the entity does not exist.
    bool SetObject(std::u16string_view entityPath, const std::string& type, const Bytes& data);
    void SetProvider(std::u16string_view entityPath, const std::string& type, DirObjectProvider provider);
    // The objects of an entity as read now: stored ones, then computed ones.
    std::vector<DirObject> ObjectsOf(std::u16string_view entityPath, const DirNode& node) const;
    // Every service with its path, in the tree's order.
    std::vector<std::pair<std::u16string, const DirNode*>> Services() const;
    // The fixed rooms of the "room" lines, by the chat server's path, in file order.
    const std::vector<std::pair<std::u16string, std::string>>& FixedRooms() const { return fixedRooms_; }

private:
    struct Provided {
        std::u16string path;
        std::string type;
        DirObjectProvider provider;
    };
    std::unique_ptr<DirNode> root_;
    std::vector<Provided> providers_;
    std::vector<std::pair<std::u16string, std::string>> fixedRooms_;
};

// One entity as a reply carries it under the get flags; `address` is the
// 6-byte net address (port then IPv4, network order) of a service.
void EncodeEntity(ByteWriter& w, const DirNode& node, uint32_t flags, const Bytes& address,
                  const std::vector<DirObject>& objects);

// Registers the directory queries on an instance; the tree is the service's shared one.
void RegisterDirectory(TestService& service, int instance);

constexpr int16_t kDirNotFound = -1200;

} // namespace testservice
