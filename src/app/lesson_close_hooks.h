#pragma once

// Connects the end and the close of a one-to-one lesson with the shell's pages. Called
// once at start-up by InstallLessonHooks, on the UI thread.
void InstallLessonCloseHooks();
