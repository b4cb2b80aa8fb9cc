#pragma once

// Registers the pictures of the courseware panel, centre and whiteboard tool bar compiled
// into this library. Every form calls it; further calls do nothing.
void InitCoursewarePanelResources();
