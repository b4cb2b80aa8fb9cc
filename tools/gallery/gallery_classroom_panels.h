#pragma once

#include <QString>

// The classroom's panels with a sample class of seven students: the Go and chess seat
// panels with players seated and a game running, the right bar with the clock and chat
// lines, the bottom bar of student tiles and the student selection popup. With a
// screenshot path "dir/name.png" it saves "dir/name_all.png", "..._go_seats.png",
// "..._chess_seats.png", "..._right_bar.png", "..._bottom_bar.png" and
// "..._select.png", then quits.
int RunClassroomPanelsGallery(const QString& screenshot);
