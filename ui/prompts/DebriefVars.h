#pragma once
// The debrief screens', score prompt's and loading screen's prompt variables.
void InstallDebriefVars();
// The career, save and custom-mission screens' prompt variables.
void InstallCareerVars();
// The career and restore picks back to -1 and 0; for tests.
void ResetCareerPicks();
