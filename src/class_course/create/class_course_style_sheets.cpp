/*
 * Turns a style number into Qt style sheet text, and a scroll position into the alpha some of
 * those texts take. The table and the enum in the header are tied only by position. A fading title
 * gets its sheet by passing the result of ScrollFadeAlpha to the two-argument
 * ClassCourseStyleSheet, which fills the sheet's place marker.
 */
#include "class_course/create/class_course_style_sheets.h"

#include <algorithm>

namespace {

// The order must match ClassCourseStyle. Adjacent string literals join into one entry, so only the
// commas separate the sheets: losing one would merge two sheets and shift every later index.
const char* const kSheets[] = {
    "QFrame{background-color:#FFFFFF;border:none;}",
    "QLabel{font-family:'Microsoft YaHei';font-size:20px;font-weight:600;"
    "color:rgba(34,34,34,%1);background:transparent;}",
    "QFrame{background-color:rgba(235,235,235,%1);border:none;}",
    "QPushButton{border:none;image:url(:/class_course/navi_arrow_normal.svg);}"
    "QPushButton:disabled{image:url(:/class_course/navi_arrow_gray.svg);}",
    "QPushButton{background-color:#FF8000;color:#FFFFFF;font-family:'Microsoft YaHei';"
    "font-size:14px;border:none;border-bottom-left-radius:6px;border-bottom-right-radius:6px;}"
    "QPushButton:disabled{background-color:#ECECEC;}",
    "QPushButton{background:transparent;border:1px solid #FF8000;border-radius:15px;"
    "color:#FF8000;font-family:'Microsoft YaHei';font-size:14px;}"
    "QPushButton:hover{font-size:15px;}"
    "QPushButton:disabled{border-color:#CCCCCC;color:#CCCCCC;}",
    "QCheckBox{font-family:'Microsoft YaHei';font-size:14px;color:#AAAAAA;spacing:6px;}"
    "QCheckBox:checked{color:#666666;}"
    "QCheckBox::indicator{width:16px;height:16px;border-radius:2px;background:#F7F7F7;"
    "border:1px solid #F7F7F7;}"
    "QCheckBox::indicator:hover{border:1px solid #FF8000;}"
    "QCheckBox::indicator:checked{background:#FF8000;border:1px solid #FF8000;"
    "image:url(:/class_course/check_mark.svg);}",
    "QScrollBar:vertical{width:6px;background:transparent;margin:0;border:none;}"
    "QScrollBar::handle:vertical{background:rgba(0,0,0,10%);border-radius:3px;min-height:20px;}"
    "QScrollBar::handle:vertical:hover{background:rgba(0,0,0,25%);}"
    "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;border:none;}"
    "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}",
    "QComboBox::down-arrow{image:url(:/class_course/combo_arrow_down.svg);width:11px;height:10px;}",
    "QComboBox::down-arrow:on{image:url(:/class_course/combo_arrow_up.svg);width:11px;height:10px;}",
    "QComboBox{background-color:#F7F7F7;border:none;font-family:'Microsoft YaHei';"
    "font-size:12px;color:#666666;padding-right:4px;}"
    "QComboBox::drop-down{border:none;width:18px;}"
    "QComboBox::down-arrow{image:url(:/class_course/combo_arrow_down.svg);width:11px;height:10px;}"
    "QComboBox::down-arrow:on{image:url(:/class_course/combo_arrow_up.svg);}"
    "QComboBox QAbstractItemView{color:rgb(102,102,102);background:#FFFFFF;"
    "selection-color:rgb(102,102,102);selection-background-color:#ECECEC;outline:0;"
    "border:1px solid #ECECEC;}"
    "QListView::item{min-height:30px;color:rgba(0,0,0,0);}"
    "QListView::item:selected,QListView::item:hover{min-height:30px;"
    "background:rgba(102,102,102,10%);}",
    "QLineEdit{background-color:#F7F7F7;border:none;font-family:'Microsoft YaHei';"
    "font-size:12px;color:#666666;}",
};

}  // namespace

// A number outside the table gives an empty string, which as a style sheet sets no rules.
QString ClassCourseStyleSheet(ClassCourseStyle style) {
  const int index = static_cast<int>(style);
  if (index < 0 || index >= static_cast<int>(sizeof kSheets / sizeof kSheets[0])) return {};
  return QString::fromUtf8(kSheets[index]);
}

// Meant for the sheets holding %1; the one-argument form leaves that marker in their text. Alpha
// is limited first, so 300 is written as 255.
QString ClassCourseStyleSheet(ClassCourseStyle style, int alpha) {
  return ClassCourseStyleSheet(style).arg(std::clamp(alpha, 0, 255));
}

// The factor is 255 / 27, the alpha lost per pixel. At y = -10 the sum is about 160.56, which
// gives 160; at -27 it reaches 0, and a positive y stays at 255. Huge values are settled before
// the cast, because converting a float that does not fit in an int is undefined.
int ScrollFadeAlpha(int y) {
  const float a = static_cast<float>(y) * 9.444445f + 255.0f;
  // Truncated toward zero, then limited.
  const int truncated = a > 1e6f ? 255 : a < -1e6f ? 0 : static_cast<int>(a);
  return std::clamp(truncated, 0, 255);
}
