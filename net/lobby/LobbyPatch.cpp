// The patch offer, the download screen's start and the two downloads.
#include <string>

#include "game/app/GameApp.h"
#include "game/app/Prompts.h"
#include "game/data/StringLookup.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/LobbyCompletions.h"
#include "net/lobby/PatchDownload.h"
#include "net/lobby/QenDownloadStatusPrompt.h"
#include "net/lobby/SessionServices.h"
#include "online/services/HTTPGetOp.h"
#include "platform/files.h"

const RegisteredObject* SessionServices::ApplicationObject() {
    return TheGameApp();
}

namespace lobby {

namespace {

// Event codes the application receives from the patch prompts and the download screen. kPatchNo
// serves a refusal, the prompt without an address and the download screen alike.
constexpr uint32_t kPatchYes = 26;
constexpr uint32_t kPatchNo = 27;
constexpr uint32_t kPatchSaved = 28;

const RegisteredObject* Application() {
    return TheSessionServices().ApplicationObject();
}

} // namespace

// Without an address there is nothing to accept, so the single button answers with kPatchNo, as a
// refusal does.
void LobbyClient::ShowPatchPrompt() {
    SessionServices& services = TheSessionServices();
    if (HasPatchUrl())
        services.PushPrompt(MakeYesNoPrompt(Application(), LookupString("PatchAvailable"), 0, kPatchYes, kPatchNo));
    else
        services.PushPrompt(MakeOkayPrompt(Application(), LookupString("PatchAvailNoURL"), 0, kPatchNo, nullptr));
}

void LobbyClient::RunQenDownloadScript() {
    downloadStop_ = false;
    SessionServices& services = TheSessionServices();
    services.ExecuteCommand("run qendownload.con");
    // The script is expected to leave the download screen on top of the prompt stack. With any
    // other prompt there, nothing starts and `next` keeps its listener.
    auto* screen = dynamic_cast<QenDownloadStatusPrompt*>(services.TopPrompt());
    if (!screen) return;
    next = screen;
    screen->Start(this, patchFile_.Text(), patchUrl_.Text(), Application(), kPatchSaved, kPatchNo);
}

// Makes every check before it creates an operation. The remembered server and path are emptied
// first, so after a refusal StartSignatureDownload finds no server and returns null.
LobbyClient::PatchStart LobbyClient::StartPatchDownload(const char* fileName, const char* address) {
    downloadStop_ = false;
    downloadServer_.clear();
    downloadPath_.clear();
    // Both come from the directory, which nothing vouches for.
    if (!fileName || !QenAPI::IsPlainPatchName(fileName)) return PatchStart::Refused;
    std::string server, path;
    switch (QenAPI::ParsePatchAddress(address ? address : "", server, path)) {
    case QenAPI::PatchAddress::HostOnly:
        return PatchStart::NoAddress;
    case QenAPI::PatchAddress::Unsafe:
        return PatchStart::Refused;
    case QenAPI::PatchAddress::Usable:
        break;
    }
    // Without a queue both completions would be null, and nobody would hear of progress or the
    // end.
    if (!queue_) return PatchStart::NoAddress;
    const std::string folder = plat::GameFolder() + "/" + kPatchFolder;
    if (!plat::DirectoryExists(folder) && !plat::CreateDirectory(folder)) return PatchStart::Refused;
    // A request line needs a target.
    if (path.empty()) path.push_back('/');
    // Remembered only once all checks have passed, for the signature request that follows.
    downloadServer_ = server;
    downloadPath_ = path;
    QenAPI::SmartPtr<QenAPI::HTTPGetOp> op(new QenAPI::HTTPGetOp(server, path));
    op->SetTargetFile(PatchPartPath(fileName));
    // Progress is reported by its own completion, per kPatchChunkBytes; the one below reports the
    // end.
    op->SetChunkCompletion(Completion(PostPatchProgress), kPatchChunkBytes);
    op->SetCompletion(Completion(PostPatchDownloaded));
    op->RunAsync(QenAPI::AsyncOp::NoTimeout);
    return PatchStart::Started;
}

// Asks the same server for the patch's path with ".sig" added: "/p/a.bin" gives "/p/a.bin.sig". No
// target file is set, and the operation is returned so the caller can hold on to it. Its end is
// posted through the same function as the patch's own.
QenAPI::SmartPtr<QenAPI::HTTPGetOp> LobbyClient::StartSignatureDownload() {
    if (downloadServer_.empty() || !queue_) return nullptr;
    QenAPI::SmartPtr<QenAPI::HTTPGetOp> op(new QenAPI::HTTPGetOp(downloadServer_, downloadPath_ + ".sig"));
    op->SetCompletion(Completion(PostPatchDownloaded));
    op->RunAsync(QenAPI::AsyncOp::NoTimeout);
    return op;
}

} // namespace lobby
