/*
 * Carries a patch download through two transfers, the patch itself and then its signature. Start
 * hands the job to the lobby client, Update pumps that client, and its events arrive in
 * OnNetMessage. The first finished transfer only starts the signature transfer; the second leads
 * to the check, after which the part file gets its final name and the owner receives the success
 * code. Both transfers report with the same message type, and signature_ is what tells them apart.
 */
#include "net/lobby/QenDownloadStatusPrompt.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "game/data/CheckedFormat.h"
#include "game/data/StringLookup.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/LobbyEvent.h"
#include "net/lobby/LobbyEventQueue.h"
#include "net/lobby/PatchDownload.h"
#include "net/lobby/SessionServices.h"
#include "online/services/HTTPGetOp.h"
#include "online/services/PatchSignature.h"
#include "platform/files.h"
#include "ui/prompts/ProgressControl.h"
#include "ui/prompts/PromptFactory.h"
#include "ui/prompts/TextControl.h"

namespace lobby {

namespace {

constexpr uint32_t kCloseTopPrompt = 7;

} // namespace

QenDownloadStatusPrompt::QenDownloadStatusPrompt(const char* background, GameSize size, uint32_t fillColour)
    : EPrompt(nullptr, 0, background, size, fillColour, 0) {}

QenDownloadStatusPrompt::~QenDownloadStatusPrompt() {
    // Without this the client could keep a pointer to a prompt that no longer exists.
    StopListening();
}

// Clears the link only while it still points at this prompt, so another listener that took its
// place is kept. A second call, such as the destructor's after a cancel, changes nothing.
void QenDownloadStatusPrompt::StopListening() {
    if (client_ && client_->next == this) client_->next = nullptr;
}

// The names, owner and codes are stored before the client is asked, because a refusal calls Failed
// at once and that needs the file name. Null strings are kept as empty ones.
void QenDownloadStatusPrompt::Start(LobbyClient* client, const char* fileName, const char* address,
                                    const RegisteredObject* owner, uint32_t successCode, uint32_t cancelCode) {
    client_ = client;
    fileName_ = Str(fileName ? fileName : "");
    address_ = Str(address ? address : "");
    owner_ = PromptOwner::Of(owner);
    successCode_ = successCode;
    cancelCode_ = cancelCode;
    if (!client_) return;
    if (client_->StartPatchDownload(fileName_.Text(), address_.Text()) == LobbyClient::PatchStart::Refused) Failed();
}

void QenDownloadStatusPrompt::Update() {
    EPrompt::Update();
    // The client it listens to is the program's one lobby client.
    if (LobbyClient* client = client_ ? client_ : LobbyClient::Instance()) client->Pump();
}

int32_t QenDownloadStatusPrompt::AddControl(SpriteControl* control) {
    const int32_t index = EPrompt::AddControl(control);
    if (index < 0 || !control) return index;
    if (strcasecmp(control->name.Text(), "txtProgress") == 0) {
        progressText_ = dynamic_cast<TextControl*>(control);
        // The cast gives null when the control of that name is of another type; progress is then
        // simply not shown there. Otherwise the text starts empty until the first progress event.
        if (progressText_) {
            progressText_->text = Str();
            progressText_->Layout();
        }
    } else if (strcasecmp(control->name.Text(), "prgProgress") == 0) {
        progressBar_ = dynamic_cast<ProgressControl*>(control);
    }
    return index;
}

void QenDownloadStatusPrompt::HandleNotify(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    if (code == kDownloadCancel) {
        Cancelled();
        return;
    }
    if (code == kDownloadStopMark) {
        if (client_) client_->SetDownloadStopMark(true);
        return;
    }
    EPrompt::HandleNotify(code, argument1, argument2);
}

// Handles two message types and ignores the rest. Progress only updates the display; a finished
// operation is taken from the event and sorted by its status.
void QenDownloadStatusPrompt::OnNetMessage(uint32_t, uint32_t, uint32_t, uint32_t type, const uint8_t* payload,
                                           uint32_t length, uintptr_t, uint32_t) {
    if (type == kLobbyPatchProgress) {
        OnProgress(payload, length);
        return;
    }
    if (type != kLobbyPatchDownloaded) return;
    QenAPI::SmartPtr<QenAPI::HTTPGetOp> op = TakeLobbyEventOperation<QenAPI::HTTPGetOp>();
    if (!op) return;
    // Compared before signature_ is cleared, as afterwards the answer would be lost. op still
    // holds the operation for the steps below.
    const bool isSignature = signature_ && op.get() == signature_.get();
    if (isSignature) signature_ = nullptr;
    switch (op->GetStatus()) {
    case QenAPI::WS_Success:
        if (isSignature)
            OnSignature(*op);
        else
            OnDownloaded();
        break;
    case QenAPI::WS_Killed:
        // Never posted for a killed operation; kept should that change.
        StopListening();
        TheSessionServices().PostAppEvent(kCloseTopPrompt);
        owner_.Post(cancelCode_);
        break;
    default:
        Failed();
        break;
    }
}

// The payload is two 32-bit values in the machine's byte order, received and then total; a shorter
// one is dropped. They are copied out because the byte pointer need not be aligned. For 25000 of
// 100000 the bar gets value 25000 and maximum 100000.
void QenDownloadStatusPrompt::OnProgress(const uint8_t* payload, uint32_t length) {
    if (!payload || length < 8) return;
    uint32_t received = 0, total = 0;
    std::memcpy(&received, payload, 4);
    std::memcpy(&total, payload + 4, 4);
    if (progressText_) {
        char text[256];
        CheckedFormat(text, sizeof text, LookupString("DownloadProgressFmt"), {received, total});
        progressText_->text = Str(text);
        progressText_->Layout();
    }
    if (progressBar_) {
        progressBar_->value = static_cast<int32_t>(received);
        progressBar_->maximum = static_cast<int32_t>(total);
    }
}

void QenDownloadStatusPrompt::OnDownloaded() {
    // The file is not kept on a transfer alone, even when it was found current.
    if (client_) signature_ = client_->StartSignatureDownload();
    // No operation means the signature cannot be fetched, and the patch then counts as failed.
    if (!signature_) Failed();
}

// Decides whether the part file becomes the patch. The file is verified under its part name, so
// this step gives the final name only to a file whose signature matched.
void QenDownloadStatusPrompt::OnSignature(QenAPI::HTTPGetOp& op) {
    const std::string name = fileName_.Text();
    const std::string part = PatchPartPath(name);
    const QenAPI::SmartPtr<QenAPI::ByteBuffer>& sig = op.GetResult();
    const std::string key = QenAPI::ReadPatchKeyFile(PatchKeyPath());
    // The tests run left to right: a missing or oversized signature and an empty key end the check
    // before VerifyPatchFile is called.
    const bool valid = sig && sig->GetLength() <= QenAPI::kMaxPatchSignatureFile && !key.empty() &&
                       QenAPI::VerifyPatchFile(part, name, sig->GetData(), sig->GetLength(),
                                               reinterpret_cast<const uint8_t*>(key.data()), key.size());
    const std::string saved = PatchFilePath(name);
    // The order of the tests is the order of work. An existing copy is deleted only when the
    // signature is valid, and the rename is tried only when no old copy remains.
    if (!valid || (plat::FileExists(saved) && !plat::DeleteFile(saved)) || !plat::RenameFile(part, saved)) {
        Failed();
        return;
    }
    StopListening();
    TheSessionServices().PostAppEvent(kCloseTopPrompt);
    const std::string shown = PatchShownName(name);
    // The size includes the terminating zero: "downloads/a.zip" has 15 characters and is posted
    // with 16.
    owner_.Post(successCode_, shown.c_str(), static_cast<uint32_t>(shown.size() + 1));
}

// Detaches from the client first, so later events of the transfer no longer reach a prompt that is
// about to close.
void QenDownloadStatusPrompt::Cancelled() {
    StopListening();
    TheSessionServices().PostAppEvent(kCloseTopPrompt);
    owner_.Post(cancelCode_);
}

// Shared end of each failure: a refused start, a bad status, no signature operation, a failed
// check or a failed rename. It shows the error box but neither closes this prompt nor posts a code
// to the owner.
void QenDownloadStatusPrompt::Failed() {
    // The name is joined straight into the path, so the part file is deleted only when the name
    // passes the plain-name test.
    if (QenAPI::IsPlainPatchName(fileName_.Text())) plat::DeleteFile(PatchPartPath(fileName_.Text()));
    TheSessionServices().OpenOkayPrompt(this, LookupString("GenericQenError"));
}

// Ties the class name used by the prompt factory to a constructor call; the download itself begins
// only with a later call of Start.
void RegisterQenDownloadStatusPrompt() {
    RegisterPromptClass("QenDownloadStatusPrompt",
                        [](const char* background, GameSize size, uint32_t fill) -> EPrompt* {
                            return new QenDownloadStatusPrompt(background, size, fill);
                        });
}

} // namespace lobby
