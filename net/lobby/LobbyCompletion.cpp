/*
 * Hands a finished operation and the event queue to one plain function; if the function, queue or
 * operation is null, nothing runs.
 */
#include "net/lobby/LobbyCompletion.h"

void LobbyCompletion::Complete(QenAPI::SmartPtr<QenAPI::AsyncOp> op) {
    if (function_ && queue_ && op) function_(op, *queue_);
}

QenAPI::SmartPtr<QenAPI::AsyncOpCompletion> MakeLobbyCompletion(LobbyCompletionFunction function,
                                                                QenAPI::SmartPtr<LobbyEventQueue> queue) {
    return QenAPI::SmartPtr<QenAPI::AsyncOpCompletion>(new LobbyCompletion(function, std::move(queue)));
}
