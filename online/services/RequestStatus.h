#pragma once
// Status codes of the server requests, the HTTP download and the directory
// queries (their names are in the core's status-name table).
#include "online/core/WSStatus.h"

namespace QenAPI {

constexpr WSStatus WS_ServerReq_FailedAllServers = 100052;
constexpr WSStatus WS_ServerReq_NoServersSpecified = 100053;
constexpr WSStatus WS_ServerReq_NeedAuthContext = 100054;
constexpr WSStatus WS_ServerReq_TryNextServer = 100055;
constexpr WSStatus WS_ServerReq_Send = 100056;
constexpr WSStatus WS_ServerReq_Recv = 100057;
constexpr WSStatus WS_ServerReq_ExitCommunicationLoop = 100058;
constexpr WSStatus WS_ServerReq_SessionExpired = 100059;
constexpr WSStatus WS_ServerReq_GetCertFailure = 100060;
constexpr WSStatus WS_ServerReq_InvalidReplyHeader = 100061;
constexpr WSStatus WS_ServerReq_UnpackFailure = 100062;

} // namespace QenAPI
