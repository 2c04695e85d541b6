/*
 * Defines compile-time WSStatus constants and holds no logic or state. Failures come in both signs
 * here, small negatives as well as values above 100000, so a caller has to compare with 0 or with
 * a named code: a test for less than zero would let 100023 through as success. Each value is
 * written out, so reordering lines changes no code.
 */
#pragma once
// Status codes of the login, the peer authentication and the servers'
// authentication answers (their names are in the core's status-name table).
#include "online/core/WSStatus.h"

namespace QenAPI {

constexpr WSStatus WS_CommServ_Failure = -1;
constexpr WSStatus WS_CommServ_InvalidParameters = -4;
constexpr WSStatus WS_CommServ_ExpiredPeerCertificate = -19;

// These thirteen values run without a gap from 100023 to 100035, so a new code for this group
// cannot be squeezed in between without renumbering.
constexpr WSStatus WS_PeerAuthClient_Challenge1DecryptFailure = 100023;
constexpr WSStatus WS_PeerAuthClient_Challenge1InvalidSecretLen = 100024;
constexpr WSStatus WS_PeerAuthClient_Challenge1InvalidSecretKey = 100025;
constexpr WSStatus WS_PeerAuthClient_Challenge1CertificateUnpackFailure = 100026;
constexpr WSStatus WS_PeerAuthClient_Challenge1CertificateVerifyFailure = 100027;
constexpr WSStatus WS_PeerAuthClient_Challenge2EncryptFailure = 100028;
constexpr WSStatus WS_PeerAuthClient_CompleteDecryptFailure = 100029;
constexpr WSStatus WS_PeerAuthClient_CompleteInvalidSecretLen = 100030;
constexpr WSStatus WS_PeerAuthClient_CompleteInvalidSecretKey = 100031;
constexpr WSStatus WS_PeerAuthClient_InvalidServiceType = 100032;
constexpr WSStatus WS_PeerAuthClient_UnexpectedChallenge = 100033;
constexpr WSStatus WS_PeerAuthClient_InvalidMessage = 100034;
constexpr WSStatus WS_PeerAuthClient_MsgUnpackFailure = 100035;

// Unlike the group above, this one has gaps: 100063 is followed by 100068, then 100070 to 100075.
constexpr WSStatus WS_GetCert_PubKeyEncryptFailure = 100063;
constexpr WSStatus WS_GetCert_NeedVerifierKey = 100068;
constexpr WSStatus WS_GetCert_InvalidCertificate = 100070;
constexpr WSStatus WS_GetCert_InvalidPubKeyBlock = 100071;
constexpr WSStatus WS_GetCert_DecryptFailure = 100072;
constexpr WSStatus WS_GetCert_InvalidPrivateKey = 100073;
constexpr WSStatus WS_GetCert_InvalidSecretConfirm = 100074;
constexpr WSStatus WS_GetCert_MissingCertificate = 100075;

// Negative again, and 1509 and 1510 are skipped before -1511.
constexpr WSStatus WS_AuthServ_UserNotFound = -1506;
constexpr WSStatus WS_AuthServ_BadPassword = -1507;
constexpr WSStatus WS_AuthServ_InvalidUserName = -1508;
constexpr WSStatus WS_AuthServ_NotInCommunity = -1511;

} // namespace QenAPI
