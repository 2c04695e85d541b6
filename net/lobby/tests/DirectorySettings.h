/*
 * Builds a finished directory query by hand, posts it to the client's queue as a completed read
 * and pumps the client once, so the settings have been handled when the call returns. No server is
 * asked.
 */
#pragma once
// The lobby client reads a directory answer whose "Settings" folder holds
// these keys and texts, through its own handler and queue.
#include <string>
#include <utility>
#include <vector>

#include "net/lobby/LobbyClient.h"
#include "net/lobby/LobbyCompletions.h"
#include "net/lobby/LobbyEvent.h"
#include "online/services/GetDirOp.h"

namespace lobby_test {

inline void ReadDirectorySettings(lobby::LobbyClient& client,
                                  const std::vector<std::pair<std::string, std::string>>& values) {
    QenAPI::SmartPtr<QenAPI::GetMultiDirOp> op(new QenAPI::GetMultiDirOp(client.DirectoryServers()));
    auto request = op->AddPath(lobby::kChatPath);
    // Status 0 here and ForceFinish(0) below mark the path and the whole operation as succeeded.
    request->Status = 0;
    QenAPI::SmartPtr<QenAPI::DirEntity> dir(new QenAPI::DirEntity);
    dir->Type = QenAPI::DirEntity::kDirectory;
    dir->Name = u"Settings";
    for (const auto& [key, text] : values)
        dir->DataObjects.push_back(
            {key, QenAPI::SmartPtr<QenAPI::ByteBuffer>(new QenAPI::ByteBuffer(
                      reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), false))});
    request->Entities.push_back(dir);
    op->SetMode(QenAPI::AsyncOp::ModeBlock);
    op->ForceFinish(0);
    // Posting must come before Pump, which takes the completion from the queue.
    LobbyPayload().Post(*client.Queue(), kLobbyDirectoryRead, QenAPI::SmartPtr<QenAPI::AsyncOp>(op));
    client.Pump();
}

} // namespace lobby_test
