#pragma once
// Fault switches: what an instance does wrong on purpose, for the next N
// messages (or connections) of a kind, or for all of them.
#include <cstdint>
#include <optional>

namespace testservice {

// How a plain message is told apart: its header form, service and type.
enum class Form : uint8_t {
    Peer,    // u32 service 203, u32 type
    Request, // 5, u16 service, u16 type
    Small,   // 3, u8 service, u8 type: ping, keep-alive, routing
};

struct MessageKey {
    Form form = Form::Request;
    uint32_t service = 0;
    uint32_t type = 0;
    auto operator<=>(const MessageKey&) const = default;
};

enum class Action : uint8_t {
    // Per connection, at accept.
    Refuse,      // no listener: connects are refused until the switches are cleared (count unused)
    AcceptClose, // accepted, then closed at once
    AcceptMute,  // accepted, read and recorded, never answered
    // Per message, on its answer.
    // value: milliseconds slept (plat::Sleep) before answering. A frozen headless
    // clock just steps; under a running clock the whole service waits with it.
    Delay,
    Cut,         // value: bytes of the framed answer sent before the close
    WrongHeader, // the answer's message type is one more than it should be
    // value: the status the answer carries in place of its content; handlers
    // read it from Exchange::ForcedStatus (count 1: one forced status).
    Status,
    Notice,            // the session-expired notice is sent in place of the answer
    ReplyHeader,       // value: 2, 4, 6, 8 or 12, the header of an encrypted answer
    Split,             // value: directory entities per reply
    PingNoGroups,      // the extended information is left out
    PingNoSecondGroup, // the extended information stops after its flag
    // Per HTTP request.
    HttpDate,           // value: Last-Modified form, 0 RFC 1123, 1 RFC 850, 2 asctime, 3 none
    HttpNoLength,       // no Content-Length; the body ends with the connection
    HttpNegativeLength, // Content-Length: -1
    HttpOneWordStatus,  // the status line is a single word
    HttpBadLocation,    // a redirection's Location has no "/" after the host
    HttpCloseMidBody,   // half the body is sent, then the connection closes
};

struct Switch {
    Action action = Action::Delay;
    int32_t value = 0;
    int32_t count = -1;            // the next N times; -1: every time
    std::optional<MessageKey> key; // only messages of this kind; none: any
};

// The 10 bytes (after the length field) that tell a client its session has expired.
inline constexpr uint8_t kSessionExpiredNotice[10] = {0x01, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x00};

} // namespace testservice
