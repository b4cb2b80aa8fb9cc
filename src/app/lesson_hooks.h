#pragma once

// Connects the lesson's forms and the record dialogs with the folders above them that
// they cannot include: the manual library's tiles and load dialog, the lesson forms'
// record tiles and return button, and the course API's price request. Called once at
// start-up, on the UI thread.
void InstallLessonHooks();
