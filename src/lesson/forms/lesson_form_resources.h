#pragma once

// Registers the pictures of the lesson side forms compiled into this library (bowls, piece
// tray, navigation buttons, markers, frames). Every form calls it; further calls do nothing.
void InitLessonFormResources();
