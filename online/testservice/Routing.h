#pragma once
// The routing server: registered clients, groups with members, client flags,
// chat and relayed data to groups or clients, data objects with
// subscriptions (and each client's "_IP" object), and the firewall test that
// connects back to the client. Every request is answered in the order it came;
// a closed connection takes its client, memberships, objects and
// subscriptions with it.
//
// Client ids count from 1, group ids from 0x4000, so a recipient id names
// either a client or a group.
#include <cstdint>
#include <string>
#include <vector>

#include "online/testservice/Service.h"

namespace testservice {

constexpr uint16_t kFirstGroupId = 0x4000;

// Statuses the server answers with.
constexpr int16_t kRoutingAlreadyExists = -2503;
constexpr int16_t kRoutingAlreadyInGroup = -2504;
constexpr int16_t kRoutingAlreadyRegistered = -2506;
constexpr int16_t kRoutingNotInGroup = -2510;
constexpr int16_t kRoutingConnectFailure = -2514;
constexpr int16_t kRoutingDuplicateObject = -2515;
constexpr int16_t kRoutingGroupExists = -2517;
constexpr int16_t kRoutingNoGroup = -2520;
constexpr int16_t kRoutingGroupFull = -2521;
constexpr int16_t kRoutingInvalidPassword = -2524;
constexpr int16_t kRoutingMustBeClient = -2531;
constexpr int16_t kRoutingNoObject = -2538;
constexpr int16_t kRoutingPending = -2541;
constexpr int16_t kRoutingSubscribed = -2545;
constexpr int16_t kRoutingNotSubscribed = -2546;

// What a test or the program sets on one routing instance.
struct RoutingSettings {
    // The firewall test answers "cannot connect" without trying.
    bool firewalled = false;
    // The next N joins are answered "pending" first, then with their outcome.
    int pendingJoins = 0;
    // Longest wait of the connect back, whatever the client asks.
    uint32_t maxConnectBackMs = 3000;
};

void RegisterRouting(TestService& service, int instance);
// Under the service's lock.
RoutingSettings& RoutingSettingsOf(TestService& service, int instance);
// Clients registered on the instance now.
size_t RoutingClientCount(TestService& service, int instance);
// Data messages the instance relayed to at least one member from clients registered under the name,
// counted over the instance's life (a client that went still counts).
size_t RelayedMessageCount(TestService& service, int instance, const std::u16string& senderName);

// The directory's view of the routing servers, in the layouts the routing
// replies use: the instance's live groups as a group list (name, captain,
// flags and member count), and data objects as an object list. Under the
// service's lock.
Bytes GroupListData(TestService& service, int instance);
// A fixed room's group on the routing server: no captain, kept when its last member leaves; the
// group of that name when there is one already. Its id.
uint16_t AddFixedRoomGroup(TestService& service, int instance, const std::u16string& name);
struct ListedObject {
    uint16_t linkId = 0;
    std::string type;
    std::u16string name;
    Bytes data;
};
Bytes ObjectListData(const std::vector<ListedObject>& objects);

} // namespace testservice
