/*
 * Keeps the registered clients, groups, data objects and subscriptions of each routing server and
 * answers the messages that change or list them. A handler parses its request, closes the
 * connection if the message is too short, replies, and pushes notices to the others concerned. A
 * connection must register before it can join, send, publish or subscribe. Drop removes its
 * subscriptions, objects, memberships and registration on a disconnect message or a close. The
 * functions at the end serve set-up, counters and the directory.
 */
#include "online/testservice/Routing.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "online/testservice/State.h"
#include "platform/sockets.h"

namespace testservice {

namespace {

constexpr uint8_t kKind = 3;
constexpr uint8_t kRoutingService = 7;
constexpr uint8_t kDerivedService = 8;
constexpr uint16_t kAnyLink = 0xFFFF;
// As a requested id this asks the server to choose one, so the id search skips the value and never
// hands it out.
constexpr uint16_t kNewGroup = 0xFFFF;
// Client ids stay below kFirstGroupId, so this value matches no client and Leave never passes on
// the captaincy of a fixed room.
constexpr uint16_t kNoCaptain = 0xFFFF;
constexpr uint8_t kCaptainFlag = 0x01;
// Client ids run from 1 to this limit and group ids start right above it, which lets one recipient
// field name either kind.
constexpr size_t kMaxClients = kFirstGroupId - 1;

// Message types, requests and what the server sends.
enum : uint8_t {
    kClientFlagsChanged = 6,
    kClientJoinedGroup = 7,
    kClientLeftGroup = 9,
    kCreateDataObject = 11,
    kCreateGroupReply = 12,
    kCreateGroup = 13,
    kObjectCreated = 14,
    kObjectDeleted = 15,
    kObjectModified = 16,
    kDeleteDataObject = 17,
    kDetectFirewall = 18,
    kFirewallResult = 19,
    kDisconnect = 20,
    kClientListReply = 23,
    kGetClientList = 24,
    kGroupListReply = 25,
    kGetGroupList = 26,
    kMemberListReply = 29,
    kGetMembers = 30,
    kGroupCreated = 32,
    kGroupDeleted = 33,
    kJoinReply = 41,
    kJoinGroup = 42,
    kLeaveGroup = 43,
    kPeerChat = 47,
    kPeerData = 48,
    kObjectListReply = 49,
    kReadDataObject = 50,
    kRegisterReply = 51,
    kRegister = 52,
    kSendChat = 54,
    kSendData = 55,
    kSetClientFlags = 60,
    kStatusReply = 66,
    kSubscribe = 67,
    kUnsubscribe = 68,
};

struct Client {
    uint16_t id = 0;
    uint32_t connection = 0;
    std::u16string name;
    uint32_t flags = 0;
};

struct Group {
    uint16_t id = 0;
    std::u16string name, password;
    uint16_t maxPlayers = 0, captain = 0;
    uint32_t flags = 0, flags2 = 0;
    std::map<uint16_t, uint8_t> members; // client id: member flags
    bool permanent = false;              // a fixed room's: it outlives its last member
};

// Link, type and name together identify an object; OnCreateObject refuses a second one with the
// same three.
struct Object {
    uint16_t linkId = 0;
    std::string type;
    std::u16string name;
    Bytes data;
    uint32_t owner = 0; // the connection that made it
};

struct Subscription {
    uint32_t connection = 0;
    uint16_t linkId = 0;
    std::string type;
    // The wildcard applies to the link alone; the type has to be equal.
    bool Matches(uint16_t link, const std::string& t) const {
        return (linkId == kAnyLink || linkId == link) && type == t;
    }
};

// The state of one routing instance. byConnection and clients describe the same registrations, so
// an entry is added to or removed from both together; group members are ids that must have an
// entry in clients.
struct Server {
    RoutingSettings settings;
    std::map<uint32_t, uint16_t> byConnection;
    std::map<uint16_t, Client> clients;
    std::map<uint16_t, Group> groups;
    std::vector<Object> objects; // in creation order
    std::vector<Subscription> subscriptions;
    uint16_t nextGroup = kFirstGroupId;
    // Keyed by name and untouched by Drop, so a count outlives the sender's connection and
    // continues when the name registers again.
    std::map<std::u16string, size_t> relayedFrom; // data messages relayed, by the sender's registered name

    // Null means that the connection has not registered. The pointer stays valid while other
    // clients come and go, because map nodes do not move.
    Client* ClientOf(uint32_t connection) {
        auto it = byConnection.find(connection);
        return it == byConnection.end() ? nullptr : &clients[it->second];
    }
    // The pointer leads into a vector, so adding or deleting an object ends its validity.
    Object* FindObject(uint16_t link, const std::string& type, const std::u16string& name) {
        for (auto& o : objects)
            if (o.linkId == link && o.type == type && o.name == name) return &o;
        return nullptr;
    }
};

struct RoutingState {
    std::map<int, Server> servers;
    std::set<int> observed; // instances whose close observer is in
};

// Creates an empty server for an instance not seen before. It takes no lock itself; the exported
// counters lock before calling it.
Server& ServerOf(TestService& service, int instance) {
    return service.State().Get<RoutingState>().servers[instance];
}

// Reads of the 1-byte-count texts the generic reader lacks.
bool Wide8(ByteReader& r, std::u16string& out) {
    // The count is in 16-bit units, not bytes: a two-character name takes 1 + 4 = 5 bytes.
    uint8_t n = 0;
    if (!r.U8(n)) return false;
    out.clear();
    for (uint8_t i = 0; i < n; ++i) {
        uint16_t unit = 0;
        if (!r.U16(unit)) return false;
        out.push_back(static_cast<char16_t>(unit));
    }
    return true;
}

// The count has to fit one byte, so a longer text is cut to its first 255 units.
ByteWriter& PutWide8(ByteWriter& w, const std::u16string& text) {
    const size_t n = std::min<size_t>(text.size(), 255);
    w.U8(static_cast<uint8_t>(n));
    for (size_t i = 0; i < n; ++i)
        w.U16(static_cast<uint16_t>(text[i]));
    return w;
}

ByteWriter Header(uint8_t type, uint8_t service = kRoutingService) {
    ByteWriter w;
    w.U8(kKind).U8(service).U8(type);
    return w;
}

// The reply's header echoes the request's service byte, so a derived-server op gets its answer.
ByteWriter ReplyHeader(const Exchange& ex, uint8_t type) {
    // Pushed notices use Header with its default instead, since they answer no request whose
    // service byte could be echoed.
    return Header(type, static_cast<uint8_t>(ex.Key().service));
}

void Status(Exchange& ex, int16_t status) {
    ex.Reply(ReplyHeader(ex, kStatusReply).I16(status).Take());
}

// An id without a client is passed over silently.
void PushTo(TestService& service, const Server& server, uint16_t clientId, const Bytes& message) {
    auto it = server.clients.find(clientId);
    if (it != server.clients.end()) service.Push(it->second.connection, message);
}

// Client ids start at 1, so 0 for the last argument leaves nobody out.
void PushToMembers(TestService& service, const Server& server, const Group& group, const Bytes& message,
                   uint16_t except) {
    for (const auto& [id, flags] : group.members)
        if (id != except) PushTo(service, server, id, message);
}

void PushToAll(TestService& service, const Server& server, const Bytes& message) {
    for (const auto& [id, client] : server.clients)
        service.Push(client.connection, message);
}

// Everyone who shares a group with the client, once each.
std::set<uint16_t> CoMembers(const Server& server, uint16_t clientId) {
    // The set removes duplicates when two clients share several groups.
    std::set<uint16_t> out;
    for (const auto& [gid, group] : server.groups)
        if (group.members.count(clientId))
            for (const auto& [id, flags] : group.members)
                if (id != clientId) out.insert(id);
    return out;
}

// A recipient id names a group (its members but the sender) or a client.
std::set<uint16_t> Recipients(const Server& server, const std::vector<uint16_t>& ids, uint16_t sender) {
    // For a group of 1, 2 and 3 plus client 2, a message from 1 goes to 2 and 3, once each. The
    // sender is left out of groups but is kept when it names its own id directly. Ids that match
    // nothing are dropped.
    std::set<uint16_t> out;
    for (uint16_t id : ids) {
        auto group = server.groups.find(id);
        if (group != server.groups.end()) {
            for (const auto& [member, flags] : group->second.members)
                if (member != sender) out.insert(member);
        } else if (server.clients.count(id)) {
            out.insert(id);
        }
    }
    return out;
}

// The three notices share link, type and name. A deletion ends there, a creation adds the data,
// and a modification puts three more bytes before the data.
Bytes ObjectNotice(uint8_t type, const Object& o) {
    ByteWriter w = Header(type);
    w.U16(o.linkId).Narrow(o.type, 1);
    PutWide8(w, o.name);
    if (type == kObjectModified) w.U16(0).U8(1);
    if (type != kObjectDeleted) w.Blob16(o.data);
    return w.Take();
}

void NotifySubscribers(TestService& service, const Server& server, uint8_t type, const Object& o) {
    const Bytes message = ObjectNotice(type, o);
    // A connection may hold both an any-link and a single-link subscription that match; this set
    // keeps it from getting the notice twice.
    std::set<uint32_t> told;
    for (const auto& s : server.subscriptions)
        if (s.Matches(o.linkId, o.type) && told.insert(s.connection).second) service.Push(s.connection, message);
}

Bytes MemberList(const Server& server, const Group& group, uint8_t service) {
    ByteWriter w = Header(kMemberListReply, service);
    w.I16(0).U16(group.id).U8(3).U16(0).U16(static_cast<uint16_t>(group.members.size()));
    for (const auto& [id, flags] : group.members) {
        // The lookup throws for an unknown id, so a client has to leave its groups before its
        // entry is erased, as Drop does.
        const Client& c = server.clients.at(id);
        ByteWriter record;
        record.U16(id).U8(flags).Wide16(c.name).U32(c.flags);
        // The size before each record covers the record's bytes without the two of the size
        // itself.
        w.U16(static_cast<uint16_t>(record.Size())).Raw(record.Data());
    }
    return w.Take();
}

Bytes ClientJoined(const Client& c, const Group& group, uint8_t memberFlags) {
    return Header(kClientJoinedGroup).U8(3).U16(group.id).U16(c.id).U8(memberFlags).Wide16(c.name).U32(c.flags).Take();
}

// The client leaves the group; an empty group goes, and everybody hears of it.
void Leave(TestService& service, Server& server, Group& group, uint16_t clientId) {
    // For a client that is not a member nothing changes and no notice goes out.
    if (!group.members.erase(clientId)) return;
    // The member is already erased, so this reaches those who remain and not the one leaving.
    PushToMembers(service, server, group, Header(kClientLeftGroup).U16(group.id).U16(clientId).Take(), 0);
    if (!group.members.empty()) {
        // The captaincy passes to the lowest remaining client id; no notice is pushed for it.
        if (group.captain == clientId) group.captain = group.members.begin()->first;
        return;
    }
    if (group.permanent) return;
    // The id is copied because erasing the group ends the life of the reference. Callers must not
    // touch the group after Leave either.
    const uint16_t id = group.id;
    server.groups.erase(id);
    PushToAll(service, server, Header(kGroupDeleted).U16(id).Take());
}

void DeleteObjectAt(TestService& service, Server& server, size_t index) {
    // The copy is needed because the notice is built after the object has left the list.
    const Object gone = server.objects[index];
    server.objects.erase(server.objects.begin() + static_cast<std::ptrdiff_t>(index));
    NotifySubscribers(service, server, kObjectDeleted, gone);
}

// Subscriptions go first, so the leaving connection is not notified of the deletion of its own
// objects. A second call for the same connection finds nothing more to remove, which matters
// because OnDisconnect drops and the close observer may do so again.
void Drop(TestService& service, int instance, uint32_t connection) {
    Server& server = ServerOf(service, instance);
    auto& subs = server.subscriptions;
    subs.erase(
        std::remove_if(subs.begin(), subs.end(), [&](const Subscription& s) { return s.connection == connection; }),
        subs.end());
    // Counting down keeps the indexes still to be visited right while objects are erased.
    for (size_t i = server.objects.size(); i-- > 0;)
        if (server.objects[i].owner == connection) DeleteObjectAt(service, server, i);
    auto it = server.byConnection.find(connection);
    if (it == server.byConnection.end()) return;
    const uint16_t id = it->second;
    // The group ids are collected first, because Leave may erase a group from the map and would
    // break an iteration over it.
    std::vector<uint16_t> groups;
    for (const auto& [gid, group] : server.groups)
        if (group.members.count(id)) groups.push_back(gid);
    for (uint16_t gid : groups)
        if (server.groups.count(gid)) Leave(service, server, server.groups[gid], id);
    // The registration goes last, so that each member id still has a client while the groups are
    // being left.
    server.byConnection.erase(it);
    server.clients.erase(id);
}

// The client's address as a 16-byte socket address: u16 family, port and
// address in network order, eight zero bytes.
Bytes SocketAddress(uint32_t address, uint16_t port) {
    ByteWriter w;
    w.U16(plat::AF_INET).U8(static_cast<uint8_t>(port >> 8)).U8(static_cast<uint8_t>(port));
    // The highest byte comes first: 0x7F000001 is written as 127, 0, 0, 1, as the port above is
    // written high byte first.
    for (int shift = 24; shift >= 0; shift -= 8)
        w.U8(static_cast<uint8_t>(address >> shift));
    w.U32(0).U32(0);
    return w.Take();
}

// Assigns the client its id and answers with the name and the first value echoed. The client's
// stored flags start at 0 and change through OnSetClientFlags, not through the flags in this
// request.
void OnRegister(Exchange& ex) {
    Server& server = ServerOf(ex.Service(), ex.Instance());
    ByteReader r(ex.Message());
    std::u16string name, password;
    uint32_t value1 = 0, value2 = 0, flags = 0, value4 = 0;
    r.Skip(3), r.Wide16(name), r.Wide16(password), r.U32(value1), r.U32(value2), r.U32(flags), r.U32(value4);
    if (!r.Ok()) return ex.Close();
    auto reply = [&ex](int16_t status) { ex.Reply(ReplyHeader(ex, kRegisterReply).I16(status).Take()); };
    if (const auto forced = ex.ForcedStatus()) return reply(*forced);
    if (server.ClientOf(ex.Connection())) return reply(kRoutingAlreadyRegistered);
    if (name.empty()) return reply(-2500);
    // This limit also guarantees that the search below ends under kFirstGroupId.
    if (server.clients.size() >= kMaxClients) return reply(-2542);
    // The lowest free id is taken, so with 1, 2 and 4 in use the next client is 3, and an id
    // returns to use after its client leaves.
    uint16_t id = 1;
    while (server.clients.count(id))
        ++id;
    Client& c = server.clients[id];
    c.id = id;
    c.connection = ex.Connection();
    c.name = name;
    server.byConnection[ex.Connection()] = id;
    ex.Reply(ReplyHeader(ex, kRegisterReply).I16(0).U16(id).Wide16(name).U32(value1).Take());
    // This bit asks for the client list right after the reply; the new client is already in it.
    if (flags & 0x4) {
        ByteWriter w = ReplyHeader(ex, kClientListReply);
        w.I16(0).U16(static_cast<uint16_t>(server.clients.size()));
        for (const auto& [cid, client] : server.clients)
            w.U16(cid).Wide16(client.name).U32(client.flags);
        ex.Reply(w.Take());
    }
    uint32_t address = 0;
    uint16_t port = 0;
    if (ex.Service().PeerAddress(ex.Connection(), address, port)) {
        // The client's address is published as an object under its own id, so others can read it
        // by link. Its owner is the connection, so Drop removes it with the rest. It is added
        // without a notice to subscribers.
        Object ip;
        ip.linkId = id;
        ip.type = "_IP";
        ip.name = u"_IP";
        ip.data = SocketAddress(address, port);
        ip.owner = ex.Connection();
        server.objects.push_back(ip);
    }
    ex.Service().Log("routing client " + std::to_string(id) + " registered");
}

void OnDisconnect(Exchange& ex) {
    // The state is cleared before the close, so a close observer run for this connection finds
    // nothing left.
    Drop(ex.Service(), ex.Instance(), ex.Connection());
    ex.Close();
}

void OnGetClientList(Exchange& ex) {
    Server& server = ServerOf(ex.Service(), ex.Instance());
    ByteWriter w = ReplyHeader(ex, kClientListReply);
    w.I16(0).U16(static_cast<uint16_t>(server.clients.size()));
    for (const auto& [id, c] : server.clients)
        w.U16(id).Wide16(c.name).U32(c.flags);
    ex.Reply(w.Take());
}

// The content mask selects the fields of each record and is echoed in the reply, so that the
// reader knows which are present. A mask of 0x21 gives id, name and member count.
void OnGetGroupList(Exchange& ex) {
    Server& server = ServerOf(ex.Service(), ex.Instance());
    ByteReader r(ex.Message());
    uint16_t content = 0;
    r.Skip(3), r.U16(content);
    if (!r.Ok()) return ex.Close();
    ByteWriter w = ReplyHeader(ex, kGroupListReply);
    w.I16(0).U16(content).U16(static_cast<uint16_t>(server.groups.size()));
    for (const auto& [id, g] : server.groups) {
        ByteWriter record;
        record.U16(id);
        if (content & 0x01) record.Wide16(g.name);
        if (content & 0x02) record.U16(g.captain);
        if (content & 0x04) record.U16(g.maxPlayers);
        if (content & 0x08) record.U32(g.flags);
        if (content & 0x10) record.U32(g.flags2);
        // The field of bit 0x40 stands before the one of bit 0x20; the write order, not the bit
        // value, fixes the layout.
        if (content & 0x40) record.U16(0);
        if (content & 0x20) record.U16(static_cast<uint16_t>(g.members.size()));
        // The members need both bits, 0x80 and 0x20, because the reader needs the count in front
        // of them.
        if ((content & 0xA0) == 0xA0)
            for (const auto& [member, flags] : g.members)
                record.U16(member).U8(flags);
        w.U16(static_cast<uint16_t>(record.Size())).Raw(record.Data());
    }
    ex.Reply(w.Take());
}

void OnGetMembers(Exchange& ex) {
    Server& server = ServerOf(ex.Service(), ex.Instance());
    ByteReader r(ex.Message());
    uint16_t groupId = 0;
    r.Skip(3), r.U16(groupId);
    if (!r.Ok()) return ex.Close();
    auto group = server.groups.find(groupId);
    // The refusal names the group asked for but carries no list.
    if (group == server.groups.end())
        return ex.Reply(ReplyHeader(ex, kMemberListReply).I16(kRoutingNoGroup).U16(groupId).Take());
    ex.Reply(MemberList(server, group->second, static_cast<uint8_t>(ex.Key().service)));
}

// Puts the client in the group and tells the others; the join reply and member list are the caller's.
void Enter(TestService& service, Server& server, Group& group, const Client& c, uint8_t memberFlags) {
    group.members[c.id] = memberFlags;
    // The joining client is left out, since it learns of its entry from the join reply.
    PushToMembers(service, server, group, ClientJoined(c, group, memberFlags), c.id);
}

// Checks the caller and the name, settles the id, stores the group, then replies to the creator
// and announces the group to every client. With joinAfter set the creator also enters it and gets
// a join reply.
void OnCreateGroup(Exchange& ex) {
    Server& server = ServerOf(ex.Service(), ex.Instance());
    ByteReader r(ex.Message());
    uint16_t groupId = 0, maxPlayers = 0;
    std::u16string name, password;
    uint8_t joinAfter = 0;
    uint32_t flags = 0, flags2 = 0;
    r.Skip(3), r.U16(groupId), r.Wide16(name), r.Wide16(password), r.U16(maxPlayers), r.U8(joinAfter);
    r.U32(flags), r.U32(flags2);
    if (!r.Ok()) return ex.Close();
    auto reply = [&ex](int16_t status) { ex.Reply(ReplyHeader(ex, kCreateGroupReply).I16(status).Take()); };
    const Client* c = server.ClientOf(ex.Connection());
    if (const auto forced = ex.ForcedStatus()) return reply(*forced);
    if (!c) return reply(kRoutingMustBeClient);
    if (name.empty()) return reply(-2500);
    // Names are unique within a server, fixed rooms included, whatever id is asked for.
    for (const auto& [id, g] : server.groups)
        if (g.name == name) return reply(kRoutingGroupExists);
    // An id from the client range is treated like kNewGroup and replaced, which keeps client and
    // group ids apart. Another id is used as requested if it is free.
    if (groupId == kNewGroup || groupId < kFirstGroupId) {
        // Skips ids in use and the reserved 0xFFFF. After 0xFFFE is handed out the counter stands
        // at 0xFFFF, and the next search starts over at kFirstGroupId.
        while (server.groups.count(server.nextGroup) || server.nextGroup == kNewGroup)
            server.nextGroup = server.nextGroup == kNewGroup ? kFirstGroupId : server.nextGroup + 1;
        groupId = server.nextGroup++;
    } else if (server.groups.count(groupId)) {
        return reply(kRoutingGroupExists);
    }
    Group& g = server.groups[groupId];
    g.id = groupId;
    g.name = name;
    g.password = password;
    g.maxPlayers = maxPlayers;
    g.flags = flags;
    g.flags2 = flags2;
    // The creator is captain even if it does not join.
    g.captain = c->id;
    ex.Reply(ReplyHeader(ex, kCreateGroupReply).I16(0).U16(groupId).Wide16(name).Take());
    PushToAll(ex.Service(), server,
              Header(kGroupCreated).U16(groupId).Wide16(name).U16(maxPlayers).U32(flags).U32(flags2).Take());
    // A group can exist without members; it is deleted when its last member leaves, not for being
    // empty at the start.
    if (!joinAfter) return;
    Enter(ex.Service(), server, g, *c, kCaptainFlag);
    ex.Reply(ReplyHeader(ex, kJoinReply).I16(0).U16(groupId).Wide16(u"").Take());
}

void OnJoinGroup(Exchange& ex) {
    Server& server = ServerOf(ex.Service(), ex.Instance());
    ByteReader r(ex.Message());
    uint16_t groupId = 0;
    std::u16string password, comment;
    uint8_t joinFlags = 0, option = 0;
    r.Skip(3), r.U16(groupId), r.Wide16(password), r.Wide16(comment), r.U8(joinFlags), r.U8(option);
    if (!r.Ok()) return ex.Close();
    // The client's comment goes back in every join reply, refusals and the pending one included.
    auto reply = [&](int16_t status) {
        ex.Reply(ReplyHeader(ex, kJoinReply).I16(status).U16(groupId).Wide16(comment).Take());
    };
    // While the counter lasts, a join gets a pending reply first and then its real outcome as a
    // second reply.
    if (server.settings.pendingJoins > 0) {
        --server.settings.pendingJoins;
        reply(kRoutingPending);
    }
    const Client* c = server.ClientOf(ex.Connection());
    if (const auto forced = ex.ForcedStatus()) return reply(*forced);
    if (!c) return reply(kRoutingMustBeClient);
    auto it = server.groups.find(groupId);
    if (it == server.groups.end()) return reply(kRoutingNoGroup);
    Group& g = it->second;
    if (g.members.count(c->id)) return reply(kRoutingAlreadyInGroup);
    // A group without a password accepts whatever the client sent.
    if (!g.password.empty() && g.password != password) return reply(kRoutingInvalidPassword);
    // A maximum of 0 means no limit; with a maximum of 2, the third client is refused.
    if (g.maxPlayers && g.members.size() >= g.maxPlayers) return reply(kRoutingGroupFull);
    Enter(ex.Service(), server, g, *c, 0);
    reply(0);
    // The list is built after the entry, so it contains the joining client too.
    if (joinFlags & 1) ex.Reply(MemberList(server, g, static_cast<uint8_t>(ex.Key().service)));
}

void OnLeaveGroup(Exchange& ex) {
    Server& server = ServerOf(ex.Service(), ex.Instance());
    ByteReader r(ex.Message());
    uint16_t groupId = 0;
    r.Skip(3), r.U16(groupId);
    if (!r.Ok()) return ex.Close();
    const Client* c = server.ClientOf(ex.Connection());
    if (!c) return Status(ex, kRoutingMustBeClient);
    auto it = server.groups.find(groupId);
    if (it == server.groups.end()) return Status(ex, kRoutingNoGroup);
    if (!it->second.members.count(c->id)) return Status(ex, kRoutingNotInGroup);
    // The id is copied first, and the status is issued before Leave, which may delete the group
    // and push that news to this client as well.
    const uint16_t id = c->id;
    Status(ex, 0);
    Leave(ex.Service(), server, it->second, id);
}

void OnSetClientFlags(Exchange& ex) {
    Server& server = ServerOf(ex.Service(), ex.Instance());
    ByteReader r(ex.Message());
    uint32_t third = 0, fourth = 0, first = 0, second = 0;
    // The pair that comes first in the message is applied second, so it wins where the masks
    // overlap.
    r.Skip(3), r.U32(third), r.U32(fourth), r.U32(first), r.U32(second);
    if (!r.Ok()) return ex.Close();
    Client* c = server.ClientOf(ex.Connection());
    if (!c) return Status(ex, kRoutingMustBeClient);
    // Two mask and value pairs over the one flag word.
    c->flags = (c->flags & ~first) | (second & first);
    // A pair replaces just the bits of its mask. Flags 0x0F with first 0x03 and second 0x01 become
    // 0x0D; third 0x08 with fourth 0 then gives 0x05.
    c->flags = (c->flags & ~third) | (fourth & third);
    Status(ex, 0);
    const Bytes notice = Header(kClientFlagsChanged).U16(c->id).U32(c->flags).Take();
    // The news goes to clients that share a group with this one; others see the new flags when
    // they ask for a list.
    for (uint16_t id : CoMembers(server, c->id))
        PushTo(ex.Service(), server, id, notice);
}

bool ReadIds(ByteReader& r, std::vector<uint16_t>& ids) {
    uint16_t n = 0;
    // The byte count is compared before the vector grows, so a count without its ids is refused
    // early: 3 ids need 6 bytes.
    if (!r.U16(n) || r.Remaining() < size_t{n} * 2) return false;
    ids.resize(n);
    for (auto& id : ids)
        r.U16(id);
    return r.Ok();
}

// Bit 0 of the flags asks for a status. Without it an unregistered sender is ignored silently and
// success is not confirmed either.
void OnSendChat(Exchange& ex) {
    Server& server = ServerOf(ex.Service(), ex.Instance());
    ByteReader r(ex.Message());
    uint16_t flags = 0;
    std::u16string text;
    std::vector<uint16_t> ids;
    r.Skip(3), r.U16(flags), r.Wide16(text);
    if (!r.Ok() || !ReadIds(r, ids)) return ex.Close();
    const Client* c = server.ClientOf(ex.Connection());
    if (!c) {
        if (flags & 1) Status(ex, kRoutingMustBeClient);
        return;
    }
    if (flags & 1) Status(ex, 0);
    ByteWriter w = Header(kPeerChat);
    // The notice repeats the recipient ids as sent, groups not expanded, so a receiver can tell a
    // group message from a direct one.
    w.U16(c->id).U16(flags).Wide16(text).U16(static_cast<uint16_t>(ids.size()));
    for (uint16_t id : ids)
        w.U16(id);
    const Bytes notice = w.Take();
    for (uint16_t id : Recipients(server, ids, c->id))
        PushTo(ex.Service(), server, id, notice);
}

// Works like OnSendChat, but the notice holds the sender and the data alone, without flags or
// recipients.
void OnSendData(Exchange& ex) {
    Server& server = ServerOf(ex.Service(), ex.Instance());
    ByteReader r(ex.Message());
    uint8_t flags = 0;
    Bytes data;
    std::vector<uint16_t> ids;
    r.Skip(3), r.U8(flags), r.Blob16(data);
    if (!r.Ok() || !ReadIds(r, ids)) return ex.Close();
    const Client* c = server.ClientOf(ex.Connection());
    if (!c) {
        if (flags & 1) Status(ex, kRoutingMustBeClient);
        return;
    }
    if (flags & 1) Status(ex, 0);
    std::string to;
    for (uint16_t id : ids)
        to += (to.empty() ? "" : ",") + std::to_string(id);
    ex.Service().Log("routing data from client " + std::to_string(c->id) + " to " + to + ": " +
                     std::to_string(data.size()) + " bytes" + (data.size() == 1 && data[0] == 0 ? " (zero)" : ""));
    const Bytes notice = Header(kPeerData).U16(c->id).Blob16(data).Take();
    const std::set<uint16_t> recipients = Recipients(server, ids, c->id);
    // Counts one per message however many clients receive it, and nothing when the ids lead to
    // nobody.
    if (!recipients.empty()) ++server.relayedFrom[c->name];
    for (uint16_t id : recipients)
        PushTo(ex.Service(), server, id, notice);
}

void OnCreateObject(Exchange& ex) {
    Server& server = ServerOf(ex.Service(), ex.Instance());
    ByteReader r(ex.Message());
    uint8_t flags = 0;
    Object o;
    r.Skip(3), r.U8(flags), r.U16(o.linkId), r.Narrow(o.type, 1), Wide8(r, o.name), r.Blob16(o.data);
    if (!r.Ok()) return ex.Close();
    if (const auto forced = ex.ForcedStatus()) return Status(ex, *forced);
    if (!server.ClientOf(ex.Connection())) return Status(ex, kRoutingMustBeClient);
    // The owner is the connection rather than the client id, as ids are given out again.
    o.owner = ex.Connection();
    if (Object* existing = server.FindObject(o.linkId, o.type, o.name)) {
        // Flag bit 0 lets the owner republish the object in place.
        if (!(flags & 1) || existing->owner != o.owner) return Status(ex, kRoutingDuplicateObject);
        // Just the data is replaced. The object keeps its place in the list, and subscribers hear
        // of a modification instead of a creation.
        existing->data = o.data;
        Status(ex, 0);
        return NotifySubscribers(ex.Service(), server, kObjectModified, *existing);
    }
    server.objects.push_back(o);
    Status(ex, 0);
    NotifySubscribers(ex.Service(), server, kObjectCreated, o);
}

void OnDeleteObject(Exchange& ex) {
    Server& server = ServerOf(ex.Service(), ex.Instance());
    ByteReader r(ex.Message());
    uint16_t link = 0;
    std::string type;
    std::u16string name;
    r.Skip(3), r.U16(link), r.Narrow(type, 1), Wide8(r, name);
    if (!r.Ok()) return ex.Close();
    for (size_t i = 0; i < server.objects.size(); ++i) {
        const Object& o = server.objects[i];
        if (o.linkId != link || o.type != type || o.name != name) continue;
        // Only the connection that made the object may delete it.
        if (o.owner != ex.Connection()) return Status(ex, -2513);
        Status(ex, 0);
        // Deleting shifts the later objects and ends the validity of o, so the loop must not go
        // on; one match is all there can be.
        return DeleteObjectAt(ex.Service(), server, i);
    }
    Status(ex, kRoutingNoObject);
}

// Serves both the plain read and the subscription, which differ by message type. A read needs no
// registration. A subscription does, and its reply lists what exists already, with later changes
// following as notices.
void OnReadObjects(Exchange& ex) {
    Server& server = ServerOf(ex.Service(), ex.Instance());
    ByteReader r(ex.Message());
    uint16_t link = 0;
    std::string type;
    uint8_t flags = 0;
    r.Skip(3), r.U16(link), r.Narrow(type, 1), r.U8(flags);
    if (!r.Ok()) return ex.Close();
    auto fail = [&ex](int16_t status) { ex.Reply(ReplyHeader(ex, kObjectListReply).I16(status).Take()); };
    if (const auto forced = ex.ForcedStatus()) return fail(*forced);
    if (ex.Key().type == kSubscribe) {
        if (!server.ClientOf(ex.Connection())) return fail(kRoutingMustBeClient);
        // The link is compared literally, so an any-link subscription can stand beside one for a
        // single link of the same type.
        for (const auto& s : server.subscriptions)
            if (s.connection == ex.Connection() && s.linkId == link && s.type == type) return fail(kRoutingSubscribed);
        server.subscriptions.push_back({ex.Connection(), link, type});
    }
    // The pointers into the object list hold because nothing alters the list before the reply is
    // written.
    std::vector<const Object*> found;
    for (const auto& o : server.objects)
        if ((link == kAnyLink || o.linkId == link) && o.type == type) found.push_back(&o);
    ByteWriter w = ReplyHeader(ex, kObjectListReply);
    w.I16(0).U16(static_cast<uint16_t>(found.size()));
    for (const Object* o : found) {
        w.U16(o->linkId).Narrow(o->type, 1);
        PutWide8(w, o->name);
        w.Blob16(o->data);
    }
    ex.Reply(w.Take());
}

void OnUnsubscribe(Exchange& ex) {
    Server& server = ServerOf(ex.Service(), ex.Instance());
    ByteReader r(ex.Message());
    uint16_t link = 0;
    std::string type;
    uint8_t flags = 0;
    r.Skip(3), r.U16(link), r.Narrow(type, 1), r.U8(flags);
    if (!r.Ok()) return ex.Close();
    auto& subs = server.subscriptions;
    // The link must be the one used to subscribe; a subscription to any link is removed by naming
    // 0xFFFF again.
    auto it = std::find_if(subs.begin(), subs.end(), [&](const Subscription& s) {
        return s.connection == ex.Connection() && s.linkId == link && s.type == type;
    });
    if (it == subs.end()) return Status(ex, kRoutingNotSubscribed);
    subs.erase(it);
    Status(ex, 0);
}

// A connect to the address within the wait; the socket is closed at once.
bool ConnectBack(uint32_t address, uint16_t port, uint32_t waitMs) {
    const plat::SOCKET s = plat::socket(plat::AF_INET, plat::SOCK_STREAM, 0);
    if (s == plat::INVALID_SOCKET) return false;
    uint32_t nonBlocking = 1;
    // Without blocking, connect returns at once and the select below limits the wait.
    plat::ioctlsocket(s, plat::FIONBIO, &nonBlocking);
    plat::sockaddr_in to{};
    to.sin_family = plat::AF_INET;
    to.sin_port = plat::htons(port);
    to.sin_addr.s_addr = plat::htonl(address);
    bool connected = plat::connect(s, reinterpret_cast<const plat::sockaddr*>(&to), sizeof to) == 0;
    const int error = connected ? 0 : plat::WSAGetLastError();
    if (!connected && (error == plat::WSAEINPROGRESS || error == plat::WSAEWOULDBLOCK)) {
        plat::fd_set writable, failed;
        writable.Add(s);
        failed.Add(s);
        // 2500 milliseconds become 2 seconds and 500000 microseconds.
        const plat::timeval timeout{static_cast<int32_t>(waitMs / 1000), static_cast<int32_t>(waitMs % 1000 * 1000)};
        if (plat::select(0, nullptr, &writable, &failed, &timeout) > 0 && writable.Contains(s)) {
            // A socket also turns writable when the connect has failed, so the pending error
            // decides; 0 means connected.
            int late = 1, size = sizeof late;
            plat::getsockopt(s, plat::SOL_SOCKET, plat::SO_ERROR, reinterpret_cast<char*>(&late), &size);
            connected = late == 0;
        }
    }
    plat::closesocket(s);
    return connected;
}

// Confirms the request with a status, then tries to connect to the client and reports the outcome
// in a second message. The address is that of the connection and the port comes from the request.
// A forced status ends the exchange without a result message.
void OnDetectFirewall(Exchange& ex) {
    Server& server = ServerOf(ex.Service(), ex.Instance());
    ByteReader r(ex.Message());
    uint16_t port = 0;
    uint32_t wait = 0;
    r.Skip(3), r.U16(port), r.U32(wait);
    if (!r.Ok()) return ex.Close();
    if (const auto forced = ex.ForcedStatus()) return Status(ex, *forced);
    Status(ex, 0);
    int16_t status = kRoutingConnectFailure;
    uint32_t address = 0;
    uint16_t peerPort = 0;
    // With firewalled set no connect is tried. The attempt runs inside the handler, so the
    // client's wait is capped by the settings.
    if (!server.settings.firewalled && ex.Service().PeerAddress(ex.Connection(), address, peerPort) &&
        ConnectBack(address, port, std::min(wait, server.settings.maxConnectBackMs)))
        status = 0;
    ex.Reply(ReplyHeader(ex, kFirewallResult).I16(status).U16(port).Take());
}

} // namespace

void RegisterRouting(TestService& service, int instance) {
    auto lock = service.Lock();
    RoutingState& state = service.State().Get<RoutingState>();
    // Creates the entry now, since the close observer passes over instances without one.
    state.servers[instance];
    struct Entry {
        uint8_t type;
        Handler handler;
    };
    const Entry entries[] = {
        {kRegister, OnRegister},
        {kDisconnect, OnDisconnect},
        {kGetClientList, OnGetClientList},
        {kGetGroupList, OnGetGroupList},
        {kGetMembers, OnGetMembers},
        {kCreateGroup, OnCreateGroup},
        {kJoinGroup, OnJoinGroup},
        {kLeaveGroup, OnLeaveGroup},
        {kSetClientFlags, OnSetClientFlags},
        {kSendChat, OnSendChat},
        {kSendData, OnSendData},
        {kCreateDataObject, OnCreateObject},
        {kDeleteDataObject, OnDeleteObject},
        {kReadDataObject, OnReadObjects},
        {kSubscribe, OnReadObjects},
        {kUnsubscribe, OnUnsubscribe},
        {kDetectFirewall, OnDetectFirewall},
    };
    // Both service bytes lead to the same handlers and state; ReplyHeader sees to it that the
    // answer carries the one used.
    for (const auto& e : entries)
        for (uint8_t s : {kRoutingService, kDerivedService})
            service.Register(instance, Form::Small, s, e.type, e.handler);
    // The fixed 0 marks the whole service, so the one observer is added at the first registration
    // and serves the instances registered later too.
    if (state.observed.insert(0).second)
        service.AddCloseObserver([&service](int inst, uint32_t connection) {
            RoutingState& routing = service.State().Get<RoutingState>();
            // The check keeps Drop from creating a server for an instance that does no routing.
            if (routing.servers.count(inst)) Drop(service, inst, connection);
        });
}

// The reference leads to the settings the handlers read, so a change affects the following
// requests.
RoutingSettings& RoutingSettingsOf(TestService& service, int instance) {
    return ServerOf(service, instance).settings;
}

size_t RoutingClientCount(TestService& service, int instance) {
    auto lock = service.Lock();
    return ServerOf(service, instance).clients.size();
}

// Yields 0 for a name that has relayed nothing, without adding an entry.
size_t RelayedMessageCount(TestService& service, int instance, const std::u16string& senderName) {
    auto lock = service.Lock();
    const Server& server = ServerOf(service, instance);
    auto it = server.relayedFrom.find(senderName);
    return it == server.relayedFrom.end() ? 0 : it->second;
}

// What the directory shows of the routing servers.
uint16_t AddFixedRoomGroup(TestService& service, int instance, const std::u16string& name) {
    auto lock = service.Lock();
    Server& server = ServerOf(service, instance);
    // A room listed twice gets one group; the second call returns the id of the first.
    for (const auto& [id, g] : server.groups)
        if (g.name == name) return id;
    while (server.groups.count(server.nextGroup) || server.nextGroup == kNewGroup)
        server.nextGroup = server.nextGroup == kNewGroup ? kFirstGroupId : server.nextGroup + 1;
    const uint16_t id = server.nextGroup++;
    Group& g = server.groups[id];
    g.id = id;
    g.name = name;
    // Password and maximum keep their defaults, so anyone registered can join and there is no
    // limit.
    g.captain = kNoCaptain;
    g.permanent = true;
    return id;
}

// Takes no lock of its own, because the directory's provider calls it while holding the service's
// lock.
Bytes GroupListData(TestService& service, int instance) {
    const Server& server = ServerOf(service, instance);
    // The mask is 0x2B. The records below must keep the field order that OnGetGroupList uses for
    // these bits; unlike that reply, this data starts without a status.
    constexpr uint16_t kContent = 0x01 | 0x02 | 0x08 | 0x20; // name, captain, flags, member count
    ByteWriter w;
    w.U16(kContent).U16(static_cast<uint16_t>(server.groups.size()));
    for (const auto& [id, g] : server.groups) {
        ByteWriter record;
        record.U16(id).Wide16(g.name).U16(g.captain).U32(g.flags).U16(static_cast<uint16_t>(g.members.size()));
        w.U16(static_cast<uint16_t>(record.Size())).Raw(record.Data());
    }
    return w.Take();
}

// Writes each object as OnReadObjects does, again without a status in front; an empty list gives a
// zero count.
Bytes ObjectListData(const std::vector<ListedObject>& objects) {
    ByteWriter w;
    w.U16(static_cast<uint16_t>(objects.size()));
    for (const auto& o : objects) {
        w.U16(o.linkId).Narrow(o.type, 1);
        PutWide8(w, o.name);
        w.Blob16(o.data);
    }
    return w.Take();
}

} // namespace testservice
