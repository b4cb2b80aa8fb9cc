#pragma once

// Registers the whiteboard's and the image tools' compiled-in pictures; safe to call
// often. Static libraries drop resource initialisers nobody references.
void InitCoursewareResources();
