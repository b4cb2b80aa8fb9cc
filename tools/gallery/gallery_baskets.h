#pragma once

class QWidget;

// The lesson's side columns and tiles with sample data: the Go bowls and the chess basket
// in both modes, courseware page items, the return tile and chess record tiles. The upload
// progress window opens beside them as its own window.
QWidget* BuildLessonBaskets();
