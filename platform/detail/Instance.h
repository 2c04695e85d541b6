#pragma once
// The message pump's side of the single-instance name (instance.h).
namespace plat::detail {

// On the game thread: raises the holder's window when another copy asked for it.
void ServeRaiseRequests();
// How many such raises this process made.
int RaisesServed();
// Wakes a pump that waits for messages, from any thread (Window.cpp).
void WakeQueue();

} // namespace plat::detail
