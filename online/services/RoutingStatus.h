#pragma once
// Status codes of the routing layer and the routing server's answers that the
// library or its callers act on (their names are in the core's status-name table).
#include "online/core/WSStatus.h"

namespace QenAPI {

constexpr WSStatus WS_BlockMode_NotSupported = 100009;
constexpr WSStatus WS_RoutingOp_ReplyUnpackFailure = 100099;
constexpr WSStatus WS_RoutingOp_DontWantReply = 100100;
constexpr WSStatus WS_RoutingOp_NeedMoreReplies = 100101;

constexpr WSStatus WS_RoutingServG2_ClientAlreadyRegistered = -2506;
constexpr WSStatus WS_RoutingServG2_ConnectFailure = -2514;
constexpr WSStatus WS_RoutingServG2_DuplicateDataObject = -2515;
constexpr WSStatus WS_RoutingServG2_GroupAlreadyExists = -2517;
constexpr WSStatus WS_RoutingServG2_GroupDoesNotExist = -2520;
constexpr WSStatus WS_RoutingServG2_GroupFull = -2521;
constexpr WSStatus WS_RoutingServG2_InvalidPassword = -2524;
constexpr WSStatus WS_RoutingServG2_ObjectDoesNotExist = -2538;
constexpr WSStatus WS_RoutingServG2_Pending = -2541;

} // namespace QenAPI
