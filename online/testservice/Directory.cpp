/*
 * Keeps a tree of directories and services and answers clients' queries for one directory with a
 * binary listing. The tree is filled from text by Load or piece by piece through the Add and Set
 * calls, and an entity must exist before an object can be stored on it. A query is parsed whole,
 * its path is looked up with Find, and the matching children are encoded into one or more replies.
 * Data objects are either stored on the node or computed by a provider, and the two meet in
 * ObjectsOf. A service holds an instance name, which becomes a network address while a reply is
 * built.
 */
#include "online/testservice/Directory.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>

#include "online/testservice/Service.h"
#include "online/testservice/State.h"
#include "online/testservice/TextFile.h"
#include "platform/sockets.h"

namespace testservice {

namespace {

// Either of the two directory bits asks for directories, so tests against kBitDirs check for
// nonzero, not for equality.
constexpr uint32_t kBitDirs = 0x1 | 0x4, kBitServices = 0x2, kBitKind = 0x10;

// Empty parts are dropped: "/a//b/" gives a and b, and "/" gives no parts, which is how Find and
// AddDirectory end up at the root.
std::vector<std::u16string> Split(std::u16string_view path) {
    std::vector<std::u16string> parts;
    std::u16string part;
    for (char16_t c : path) {
        if (c == u'/') {
            if (!part.empty()) parts.push_back(std::move(part));
            // A moved-from string has unspecified contents, so it is cleared before it collects
            // the next part.
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    if (!part.empty()) parts.push_back(std::move(part));
    return parts;
}

// The root already ends in a slash, so "/" and "a" give "/a", while "/a" and "b" give "/a/b".
std::u16string Join(std::u16string_view directory, const std::u16string& name) {
    std::u16string p(directory);
    if (p.empty() || p.back() != u'/') p.push_back(u'/');
    return p + name;
}

// Extraction with >> leaves the separating space in the stream, so leading spaces are cut here.
// Spaces inside the text stay, and a line with nothing more gives an empty string.
std::string Rest(std::istringstream& in) {
    std::string rest;
    std::getline(in, rest);
    const size_t start = rest.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : rest.substr(start);
}

} // namespace

DirectoryTree::DirectoryTree() : root_(std::make_unique<DirNode>()) {}

// The inner loop runs on after a match, so among siblings of the same name the one added last is
// found.
DirNode* DirectoryTree::Find(std::u16string_view path) {
    DirNode* node = root_.get();
    for (const auto& part : Split(path)) {
        DirNode* next = nullptr;
        for (auto& child : node->children)
            if (child->name == part) next = child.get();
        if (!next) return nullptr;
        node = next;
    }
    return node;
}

// Existing directories on the way are reused, so a repeated call returns the same node and adds
// nothing.
DirNode* DirectoryTree::AddDirectory(std::u16string_view path) {
    DirNode* node = root_.get();
    for (const auto& part : Split(path)) {
        DirNode* next = nullptr;
        for (auto& child : node->children)
            if (child->name == part && child->kind == 'D') next = child.get();
        if (!next) {
            if (node->kind != 'D') return nullptr;
            auto child = std::make_unique<DirNode>();
            child->name = child->label = part;
            // The raw pointer is taken before ownership moves into the vector. Nodes live on the
            // heap, so it stays valid when the vector grows.
            next = child.get();
            node->children.push_back(std::move(child));
        }
        node = next;
    }
    return node;
}

// Siblings are not searched for the name, so a second call with the same arguments adds a second
// service.
DirNode* DirectoryTree::AddService(std::u16string_view directory, const std::u16string& name,
                                   const std::string& instance) {
    DirNode* dir = AddDirectory(directory);
    if (!dir || name.empty()) return nullptr;
    auto child = std::make_unique<DirNode>();
    child->kind = 'S';
    child->name = child->label = name;
    child->instance = instance;
    DirNode* made = child.get();
    dir->children.push_back(std::move(child));
    return made;
}

bool DirectoryTree::SetObject(std::u16string_view entityPath, const std::string& type, const Bytes& data) {
    DirNode* node = Find(entityPath);
    if (!node) return false;
    for (auto& o : node->objects)
        if (o.type == type) return o.data = data, true;
    node->objects.push_back({type, data});
    return true;
}

// The entity need not exist yet. The path is later compared as exact text, so it must be spelled
// as Join builds it, without doubled slashes, although Find would accept those.
void DirectoryTree::SetProvider(std::u16string_view entityPath, const std::string& type, DirObjectProvider provider) {
    providers_.push_back({std::u16string(entityPath), type, std::move(provider)});
}

std::vector<DirObject> DirectoryTree::ObjectsOf(std::u16string_view entityPath, const DirNode& node) const {
    std::vector<DirObject> out = node.objects;
    for (const auto& p : providers_) {
        if (p.path != entityPath) continue;
        auto data = p.provider();
        auto same = std::find_if(out.begin(), out.end(), [&](const DirObject& o) { return o.type == p.type; });
        // The stored object goes even when the provider returned nothing, so a provider can hide
        // stored data as well as replace it.
        if (same != out.end()) out.erase(same);
        if (data) out.push_back({p.type, std::move(*data)});
    }
    return out;
}

// Depth first, each directory's contents coming at its place among its siblings. The node pointers
// belong to the tree and must not outlive it.
std::vector<std::pair<std::u16string, const DirNode*>> DirectoryTree::Services() const {
    std::vector<std::pair<std::u16string, const DirNode*>> out;
    std::function<void(const DirNode&, const std::u16string&)> walk = [&](const DirNode& node,
                                                                        const std::u16string& path) {
        for (const auto& child : node.children) {
            const std::u16string childPath = Join(path, child->name);
            if (child->kind == 'S') out.emplace_back(childPath, child.get());
            else walk(*child, childPath);
        }
    };
    walk(*root_, u"/");
    return out;
}

// Lines take effect as they are read, so a service must come before the object and room lines that
// name it, and lines before a bad one stay applied.
bool DirectoryTree::Load(const std::string& text, std::string& error) {
    return ForEachLine(text, [&](int number, const std::string& line) {
        std::istringstream in(line);
        std::string word, path;
        in >> word;
        const auto bad = [&](const char* what) {
            error = "directory line " + std::to_string(number) + ": " + what;
            return false;
        };
        if (!(in >> path) || path[0] != '/') return bad("expected a path starting with /");
        const std::u16string wpath = Widen(path);
        if (word == "dir") {
            DirNode* node = AddDirectory(wpath);
            if (!node) return bad("a directory inside a service");
            const std::string display = Rest(in);
            // A repeated dir line without a display name keeps the name given earlier.
            if (!display.empty()) node->displayName = Widen(display);
        } else if (word == "service") {
            std::string name, instance;
            if (!(in >> name >> instance)) return bad("expected a service name and an instance");
            DirNode* node = AddService(wpath, Widen(name), instance);
            if (!node) return bad("a service inside a service");
            node->displayName = Widen(Rest(in));
        } else if (word == "object") {
            std::string type;
            if (!(in >> type)) return bad("expected a data type");
            const std::string data = Rest(in);
            if (!SetObject(wpath, type, Bytes(data.begin(), data.end()))) return bad("no such entity");
        } else if (word == "room") {
            const DirNode* node = Find(wpath);
            if (!node || node->kind != 'S') return bad("no such service");
            const std::string text = Rest(in);
            if (text.empty()) return bad("expected the room's text");
            fixedRooms_.emplace_back(wpath, text);
        } else {
            return bad("expected dir, service, object or room");
        }
        return true;
    });
}

void EncodeEntity(ByteWriter& w, const DirNode& node, uint32_t f, const Bytes& address,
                  const std::vector<DirObject>& objects) {
    // The order and conditions the clients read them in.
    uint8_t type = 0;
    // The kind byte also steers the rest: without it type stays 0 and the request bits alone
    // choose the block. Flags 0x1 give the directory block and 0x2 the service block, but 0x3
    // without 0x10 gives neither, which is why Answer adds the kind bit.
    if (f & kBitKind) w.U8(type = static_cast<uint8_t>(node.kind));
    const bool asService = type == 'S' || !(f & kBitDirs);
    const bool asDirectory = !asService && (type == 'D' || !(f & kBitServices));
    if (asService) {
        if (f & 0x1000000) w.Wide16(node.label);
        if (f & 0x2000000) w.Wide16(node.name);
        // An empty address is written as a single zero length byte, so the fields after it keep
        // their places.
        if (f & 0x4000000) w.U8(static_cast<uint8_t>(address.size())).Raw(address);
    } else if (asDirectory) {
        if (f & 0x10000) w.Wide16(node.label);
        if (f & 0x20000) w.Wide16(node.name);
        if (f & 0x40000) w.U8(node.dirFlag ? 1 : 0);
    }
    if (f & 0x20) w.Wide16(node.displayName);
    // The values go out in index order, which is not the order of their flag bits; sorting these
    // lines by bit would change the format.
    if (f & 0x100) w.U32(node.values[0]);
    if (f & 0x40) w.U32(node.values[1]);
    if (f & 0x80) w.U32(node.values[2]);
    if (f & 0x2000) w.U32(node.values[3]);
    if (f & 0x800) {
        w.U16(static_cast<uint16_t>(objects.size()));
        // The count is written even when neither types nor data are asked for.
        for (const auto& o : objects) {
            if (f & 0x200) w.Narrow(o.type, 1);
            if (f & 0x400) w.Blob16(o.data);
        }
    }
    if (f & 0x1000) w.U16(0); // no access lists
}

namespace {

struct Query {
    uint32_t flags = 0;
    std::u16string path;
    std::set<std::string> types;
};

// The two query forms differ in the reserved field, one byte in a multi query and two in a single
// one. Types go into a set, so a repeated type counts once.
bool ReadQuery(ByteReader& r, bool multi, Query& q) {
    uint16_t reserved16;
    uint8_t reserved8, typeCount8;
    uint16_t typeCount;
    if (!r.U32(q.flags)) return false;
    if (multi ? !r.U8(reserved8) : !r.U16(reserved16)) return false;
    if (!r.Wide16(q.path) || !r.U16(typeCount)) return false;
    (void)typeCount8;
    for (uint16_t i = 0; i < typeCount; ++i) {
        std::string type;
        if (!r.Narrow(type, 1)) return false;
        q.types.insert(type);
    }
    return true;
}

Bytes StatusOnly(int16_t status) {
    ByteWriter w;
    w.U8(5).U16(2).U16(3).I16(status);
    return w.Take();
}

// "a.b.c.d:port" names a server outside this service.
bool LiteralAddress(const std::string& text, uint32_t& addr, uint16_t& port) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    addr = plat::ntohl(plat::inet_addr(text.substr(0, colon).c_str()));
    char* end = nullptr;
    const unsigned long p = std::strtoul(text.c_str() + colon + 1, &end, 10);
    if (addr == plat::INADDR_NONE || *end || p == 0 || p > 0xFFFF) return false;
    port = static_cast<uint16_t>(p);
    return true;
}

Bytes NetAddress(TestService& service, const std::string& instanceName) {
    const int instance = service.FindInstance(instanceName);
    uint16_t port = 0;
    uint32_t addr = 0;
    if (instance >= 0) {
        port = service.Port(instance);
        addr = service.PublicAddress(instance);
    } else if (!LiteralAddress(instanceName, addr, port)) {
        return {};
    }
    ByteWriter w;
    w.U8(static_cast<uint8_t>(port >> 8)).U8(static_cast<uint8_t>(port));
    for (int shift = 24; shift >= 0; shift -= 8)
        w.U8(static_cast<uint8_t>(addr >> shift));
    return w.Take();
}

// The reply set of one query: one reply, or with a split switch several.
void Answer(Exchange& ex, const Query& q, int32_t perReply) {
    // A forced status is answered before the lookup, so it also hides a missing directory.
    if (ex.ForcedStatus()) return ex.Reply(StatusOnly(*ex.ForcedStatus()));
    DirectoryTree& tree = ex.State().directory;
    DirNode* dir = tree.Find(q.path);
    if (!dir || dir->kind != 'D') return ex.Reply(StatusOnly(kDirNotFound));
    // Data objects come when types are asked for: the reply's flags then say so.
    uint32_t flags = q.types.empty() ? q.flags : (q.flags | 0x800);
    // With both kinds asked for, only the kind byte tells them apart.
    if ((flags & kBitServices) && (flags & kBitDirs)) flags |= kBitKind;
    std::vector<const DirNode*> listed;
    for (const auto& child : dir->children) {
        if (child->kind == 'D' ? (q.flags & kBitDirs) : (q.flags & kBitServices)) listed.push_back(child.get());
    }
    // Without a split everything goes in one reply. The minimum of 1 keeps the division below from
    // dividing by zero when nothing is listed.
    const size_t per = perReply > 0 ? static_cast<size_t>(perReply) : std::max<size_t>(listed.size(), 1);
    // Rounded up: 5 entries at 2 per reply make 3 replies. An empty listing still gets one reply,
    // with a count of 0.
    const size_t replies = std::max<size_t>(1, (listed.size() + per - 1) / per);
    for (size_t i = 0; i < replies; ++i) {
        const size_t from = i * per, to = std::min(listed.size(), from + per);
        ByteWriter w;
        w.U8(5).U16(2).U16(3).I16(0);
        // The low seven bits number the reply and the top bit marks the last, so three replies
        // carry 0x00, 0x01 and 0x82.
        w.U8(static_cast<uint8_t>((i & 0x7F) | (i + 1 == replies ? 0x80 : 0)));
        w.U32(flags).U16(static_cast<uint16_t>(to - from));
        for (size_t k = from; k < to; ++k) {
            const DirNode& node = *listed[k];
            const std::u16string path = Join(q.path, node.name);
            std::vector<DirObject> objects;
            // The path is built from the query's own spelling, and providers are matched against
            // that text.
            for (auto& o : tree.ObjectsOf(path, node))
                if (q.types.count(o.type)) objects.push_back(std::move(o));
            EncodeEntity(w, node, flags, node.kind == 'S' ? NetAddress(ex.Service(), node.instance) : Bytes{}, objects);
        }
        ex.Reply(w.Data());
    }
}

int32_t SplitOf(Exchange& ex) {
    // A split switch is taken once per query message.
    const auto sw = ex.Service().TakeSwitchFor(ex.Instance(), Action::Split, ex.Key());
    return sw ? sw->value : 0;
}

} // namespace

void RegisterDirectory(TestService& service, int instance) {
    service.Register(instance, Form::Request, 2, 103, [](Exchange& ex) {
        ByteReader r(ex.Message());
        Query q;
        if (!r.Skip(5) || !ReadQuery(r, false, q)) return ex.Close();
        Answer(ex, q, SplitOf(ex));
    });
    // Each query gets its own reply set, numbered from 0 with its own last mark. All queries are
    // parsed before the first is answered, so a malformed one closes the connection with no reply
    // sent.
    service.Register(instance, Form::Request, 2, 113, [](Exchange& ex) {
        ByteReader r(ex.Message());
        uint16_t reserved;
        uint8_t count;
        if (!r.Skip(5) || !r.U16(reserved) || !r.U8(count)) return ex.Close();
        std::vector<Query> queries(count);
        for (auto& q : queries)
            if (!ReadQuery(r, true, q)) return ex.Close();
        const int32_t split = SplitOf(ex);
        for (const auto& q : queries)
            Answer(ex, q, split);
    });
}

} // namespace testservice
