#pragma once
// The side leader's own team orders. An AI-driven officer in a leader role
// also leads his side's element; what he orders it to do is the team
// behaviour's, which installs its turn at start. Without one the leader only
// does his own work.
class AIOfficer;

using ElementLeaderTurn = void (*)(AIOfficer& leader, float now);
// Null removes the installed turn.
void SetElementLeaderTurn(ElementLeaderTurn turn);
ElementLeaderTurn GetElementLeaderTurn();
