#pragma once

#include <QString>

// The style sheets shared by the creation wizard and its pages. Entries 1 and 2 take an
// alpha (0 to 255) for %1: the scrolling pages fade their title out and the grey line
// under it in.
enum ClassCourseStyle {
  kStyleWhiteFrame = 0,
  kStyleTitleLabel = 1,
  kStyleGreyLine = 2,
  kStyleNaviArrow = 3,
  kStyleStepTab = 4,
  kStyleRoundButton = 5,
  kStyleCheckBox = 6,
  kStyleScrollBar = 7,
  kStyleComboArrowDown = 8,
  kStyleComboArrowUp = 9,
  kStyleComboBox = 10,
  kStyleLineEdit = 11,
};

QString ClassCourseStyleSheet(ClassCourseStyle style);
QString ClassCourseStyleSheet(ClassCourseStyle style, int alpha);

// The title's alpha for the content scrolled to y (0 at rest, negative when scrolled):
// gone after 27 px.
int ScrollFadeAlpha(int y);
