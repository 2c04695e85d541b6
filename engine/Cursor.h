#pragma once
// One call leaves the system cursor shown or hidden, whatever its display count was.
void ShowCursorState(bool show);
