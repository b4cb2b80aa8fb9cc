#pragma once

#include <QString>

// The classroom window of a Go (1047) or chess (1048) lesson without services, rebuilt
// from a sample channel record (Go: a game under way, a mark and a stroke on the board).
// With a screenshot path it saves the window there and, beside it ("_settings"), the
// window with the board settings dialog its top bar opens; then quits.
int RunClassroomWindowGallery(int subject, const QString& screenshot);
