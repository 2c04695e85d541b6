/*
 * Shares one datagram socket among its users under a mutex and a count: the first Acquire binds
 * it, later ones reuse it whatever port they pass, and the last Release closes it.
 */
#include "game/entity/SharedUdpSocket.h"

#include <mutex>

#include "game/entity/NetSocketErrors.h"

namespace {

struct Shared {
    std::mutex lock;
    QenAPI::SmartPtr<QenAPI::AsyncSocket> socket;
    int32_t users = 0;
};

Shared& TheShared() {
    static Shared shared;
    return shared;
}

} // namespace

namespace SharedUdpSocket {

QenAPI::SmartPtr<QenAPI::AsyncSocket> Acquire(uint16_t port) {
    Shared& shared = TheShared();
    std::unique_lock<std::mutex> lock(shared.lock);
    if (!shared.socket) {
        QenAPI::SmartPtr<QenAPI::AsyncSocket> socket(new QenAPI::AsyncSocket(QenAPI::AsyncSocket::Datagram));
        // A nonzero status is a failure. The count has not risen, so a caller given null must not
        // call Release.
        if (const QenAPI::WSStatus status = socket->Bind(port, false)) {
            lock.unlock();
            plat::WSASetLastError(status);
            ReportSocketError("bind", "");
            return nullptr;
        }
        shared.socket = socket;
    }
    ++shared.users;
    return shared.socket;
}

void Release(uint16_t) {
    // Declared outside the locked block, so that Close runs after the mutex is let go.
    QenAPI::SmartPtr<QenAPI::AsyncSocket> last;
    {
        Shared& shared = TheShared();
        std::lock_guard<std::mutex> lock(shared.lock);
        if (shared.users == 0) return;
        if (--shared.users > 0) return;
        last = std::move(shared.socket);
    }
    last->Close();
}

int32_t UserCount() {
    Shared& shared = TheShared();
    std::lock_guard<std::mutex> lock(shared.lock);
    return shared.users;
}

} // namespace SharedUdpSocket
