#pragma once
// The application's own entity classes register from static objects in their
// files; the application calls this so that every program linking it keeps them.
void LinkGameEntityClasses();
