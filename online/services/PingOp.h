#pragma once
// One ping of one server over TCP: the message carries the send time, the
// answer echoes it, optionally with the server's extended information.
#include <cstdint>
#include <string>

#include "online/core/ReadBuffer.h"
#include "online/services/ServerRequestOp.h"

namespace QenAPI {

class PingOp : public ServerRequestOp {
public:
    PingOp(const IPAddr& server, uint8_t lengthFieldSize, bool extended);
    ~PingOp() override;

    uint32_t GetRoundTripTime() const { return roundTripTime_; }
    // The extended information, as the server sent it; its meaning is the server's.
    const std::string& GetInfoText1() const { return infoText1_; }
    const std::string& GetInfoText2() const { return infoText2_; }
    uint32_t GetInfoValue1() const { return infoValue1_; }
    const std::string& GetInfoText3() const { return infoText3_; }
    uint32_t GetInfoValue2() const { return infoValue2_; }
    const std::string& GetInfoText4() const { return infoText4_; }
    bool GetInfoFlag() const { return infoFlag_; }
    const std::string& GetInfoText5() const { return infoText5_; }
    const std::string& GetInfoText6() const { return infoText6_; }

    // The reply check on its own (also for the fuzz target).
    WSStatus CheckResponse() override;

    // A text of the answer: a u16 byte count, then the bytes.
    static std::string ReadText(ReadBuffer& reader);

protected:
    WSStatus GetNextRequest() override;
    void Reset() override;

private:
    bool extended_;
    uint32_t roundTripTime_ = 0;
    std::string infoText1_, infoText2_;
    uint32_t infoValue1_ = 0;
    std::string infoText3_;
    uint32_t infoValue2_ = 0;
    std::string infoText4_;
    bool infoFlag_ = false;
    std::string infoText5_, infoText6_;
};

} // namespace QenAPI
