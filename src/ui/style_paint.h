#pragma once

class QWidget;

// Paints the widget's style-sheet background (the widget primitive of its style),
// which plain QWidget subclasses otherwise skip.
void PaintStyleSheetBackground(QWidget* widget);

// Applies the style-sheet rules again, after the widget's object name changed.
void Restyle(QWidget* widget);

// Gives the widget a new object name and its style-sheet rules at once.
void SetStyledName(QWidget* widget, const char* name);

// Fills the widget's background (auto-fill, brush of its background role in every colour
// group) with the picture at path; a missing picture leaves the palette as it was.
void SetBackgroundPicture(QWidget* widget, const char* path);
