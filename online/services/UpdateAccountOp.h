#pragma once
// Changes the user's account on the profile servers over an authenticated
// connection: the new password, a second text and the profile fields.
#include <cstdint>
#include <string>

#include "online/core/SmartPtr.h"
#include "online/services/AuthContext.h"
#include "online/services/ProfileData.h"
#include "online/services/ServerRequestOp.h"

namespace QenAPI {

class UpdateAccountOp : public ServerRequestOp {
public:
    static constexpr uint16_t kService = 14;
    static constexpr uint16_t kMessage = 1002;
    static constexpr uint16_t kRequestKind = 4;
    static constexpr uint16_t kReplyKind = 5;

    UpdateAccountOp(SmartPtr<ServerContext> servers, SmartPtr<AuthContext> context);
    ~UpdateAccountOp() override;

    void SetNewPassword(const std::u16string& password);
    void SetSecondText(const std::string& text) { secondText_ = text; }
    const SmartPtr<ProfileData>& GetProfile() const { return profile_; }
    const std::string& GetReplyText() const { return replyText_; }

    WSStatus CheckResponse() override;

protected:
    WSStatus GetNextRequest() override;

private:
    void MakeProfile();

    SmartPtr<ProfileData> profile_;
    std::u16string newPassword_;
    std::string secondText_;
    std::string replyText_;
};

} // namespace QenAPI
