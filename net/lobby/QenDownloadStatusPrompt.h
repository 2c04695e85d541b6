#pragma once
// The patch download screen: it listens to the lobby client while the patch
// and then its signature come, shows the bytes received, and only a file whose
// signature holds under the publisher's key is kept under its name and
// reported to the owner. Every other end deletes the part file.
#include <cstdint>

#include "game/data/Str.h"
#include "online/core/SmartPtr.h"
#include "ui/prompts/EPrompt.h"
#include "ui/prompts/MessagePrompts.h"

class ProgressControl;
class TextControl;

namespace QenAPI {
class HTTPGetOp;
}

namespace lobby {

class LobbyClient;

// The screen's button, and the button of its error notice.
inline constexpr uint32_t kDownloadCancel = 6000;
inline constexpr uint32_t kDownloadStopMark = 22006;

class QenDownloadStatusPrompt : public EPrompt {
public:
    QenDownloadStatusPrompt(const char* background, GameSize size, uint32_t fillColour);
    ~QenDownloadStatusPrompt() override;
    const char* GetClassName() const override { return "QenDownloadStatusPrompt"; }

    void Start(LobbyClient* client, const char* fileName, const char* address, const RegisteredObject* owner,
               uint32_t successCode, uint32_t cancelCode);
    void Update() override;
    int32_t AddControl(SpriteControl* control) override;
    void OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type, const uint8_t* payload,
                      uint32_t payloadLength, uintptr_t connection, uint32_t port) override;

    TextControl* ProgressText() const { return progressText_; }
    ProgressControl* ProgressBar() const { return progressBar_; }
    // The signature is being fetched.
    bool FetchingSignature() const { return signature_ != nullptr; }

protected:
    void HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;

private:
    void StopListening();
    void OnProgress(const uint8_t* payload, uint32_t length);
    void OnDownloaded();
    // The signature has come: the check, then the file's rename and the success code.
    void OnSignature(QenAPI::HTTPGetOp& op);
    void Cancelled();
    void Failed();

    LobbyClient* client_ = nullptr;
    Str fileName_;
    Str address_;
    PromptOwner owner_;
    uint32_t successCode_ = 0;
    uint32_t cancelCode_ = 0;
    TextControl* progressText_ = nullptr;
    ProgressControl* progressBar_ = nullptr;
    QenAPI::SmartPtr<QenAPI::HTTPGetOp> signature_;
};

// The screen's class for the prompt scripts.
void RegisterQenDownloadStatusPrompt();

} // namespace lobby
