#pragma once

// Registers the pictures of the lesson's bars, columns and dialogs compiled into this
// library. Every form calls it before it uses a picture; calls after the first do nothing.
void InitLessonSideFormsResources();
