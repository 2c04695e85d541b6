/*
 * Makes the first step of a socket operation and decides what follows a time-out. In asynchronous
 * mode the operation is registered and left unfinished; otherwise one more step runs and its
 * status is final.
 */
#include "online/core/SocketOp.h"

#include "online/core/QenAPICore.h"

namespace QenAPI {

SocketOp::SocketOp(SmartPtr<AsyncSocket> socket, bool read, bool write, bool except)
    : socket_(std::move(socket)), waitsFor_{read, write, except} {}

void SocketOp::RunHook() {
    if (!socket_) {
        Finish(WS_SocketOp_InvalidSocket);
        return;
    }
    WSStatus status = Start();
    if (status == WS_TimedOut) {
        if (GetMode() == ModeAsync) {
            QenAPICore::AddSocketOp(this);
            return;
        }
        status = Continue();
    }
    Finish(status);
}

void SocketOp::CleanupHook() {
    if (IsRegistered()) QenAPICore::RemoveSocketOp(this);
}

} // namespace QenAPI
