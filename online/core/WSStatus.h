#pragma once
// Status codes every operation of the library ends with, and their names.
#include <cstdint>

namespace QenAPI {

using WSStatus = int32_t;

constexpr WSStatus WS_Success = 0;
constexpr WSStatus WS_Pending = 100000;
constexpr WSStatus WS_TimedOut = 100001;
constexpr WSStatus WS_Killed = 100002;
constexpr WSStatus WS_Incomplete = 100003;
constexpr WSStatus WS_None = 100004;
constexpr WSStatus WS_AwaitingCompletion = 100005;
constexpr WSStatus WS_InvalidMessage = 100006;
constexpr WSStatus WS_FailedToOpenFile = 100007;
constexpr WSStatus WS_FailedToWriteToFile = 100008;
constexpr WSStatus WS_AsyncSocket_InvalidSocket = 100014;
constexpr WSStatus WS_AsyncSocket_PartialSendTo = 100015;
constexpr WSStatus WS_AsyncSocket_StreamNotAllowed = 100016;
constexpr WSStatus WS_AsyncSocket_DatagramNotAllowed = 100017;
constexpr WSStatus WS_AsyncSocket_Shutdown = 100018;
constexpr WSStatus WS_AsyncSocket_ConnectFailed = 100019;
constexpr WSStatus WS_SocketOp_InvalidSocket = 100020;
constexpr WSStatus WS_RecvMsg_InvalidLengthFieldSize = 100021;
constexpr WSStatus WS_RecvMsg_InvalidMessageLength = 100022;
constexpr WSStatus WS_PeerAuth_GetCertFailure = 100051;
constexpr WSStatus WS_AuthSession_EncryptFailure = 100080;
constexpr WSStatus WS_AuthSession_DecryptSessionIdMismatch = 100081;
constexpr WSStatus WS_AuthSession_DecryptFailure = 100082;
constexpr WSStatus WS_AuthSession_DecryptBadLen = 100083;
constexpr WSStatus WS_AuthSession_DecryptInvalidSequenceNum = 100084;
constexpr WSStatus WS_AuthSession_DecryptUnpackFailure = 100085;

// The code's name; an unnamed code gives its number as text, in a buffer of
// the calling thread that its next unnamed code overwrites.
const char* WSStatusToString(WSStatus status);

} // namespace QenAPI
