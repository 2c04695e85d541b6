#pragma once
// The prompt editor's "ed_" variables, which read and write the properties
// of the control whose property sheet is open, and the test variable
// "testpd"; registered with the prompt variables at start.
void InstallEditorVars();
