#pragma once

#include <QString>

// The real one-to-one lesson window over the service double, mid-game on a Go board
// (subject 1047) or a chess board (1048): started, the student confirmed, moves on the
// board, the lesson clock and the balance in the video bar. With a screenshot file the
// window is saved once everything is shown, and the program quits.
int RunLessonWindowGallery(int subject, const QString& screenshot);
