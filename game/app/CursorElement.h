#pragma once
// The application's mouse cursor element (the label that follows the pointer),
// hidden and shown again by the screens that take the whole picture. Its hides
// are counted, so each hide must be undone by one show. Nothing happens
// without the application or its label.
void HideCursorElement();
void ShowCursorElement();
