#pragma once

#include <QString>

#include <string>
#include <vector>

class ClassOnlineGoBoardFormEx;
class GoButton;
class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

// The look the record forms and lists share: pictures, button and caption styles, the
// move list. Pictures are compiled in; InitRecordResources registers them.
namespace records_ui {

constexpr char kCloseButtonStyle[] =
    "QPushButton{background-image: url(:/common/images/common/close_bk.png);border: 0px;}";
constexpr char kTitleStyle[] =
    "QLabel{font-family:'Microsoft YaHei';font-size:14px;padding-bottom:5px;}";
constexpr char kCaptionStyle[] =
    "QLabel{font-family:'Microsoft YaHei';font-size:14px;padding-right:10px;}";
constexpr char kCaptionSelectedStyle[] =
    "QLabel{font-family:'Microsoft YaHei';font-size:14px;color:#ffffff;padding-right:10px;}";

// Registers the records' pictures (and the boards'); safe to call often.
void InitRecordResources();

// Fills the widget's background with the picture, in every colour group.
void SetBackgroundPicture(QWidget* widget, const QString& path);

// "第一局" for 1: the number in Chinese numerals.
QString GameTitle(unsigned number);

// The move list of the record forms: 88 x 300, transparent, thin scroll bar.
void StyleMoveList(QListWidget* list);
// Appends one 20 px row whose item widget is a width x 20 label with the text.
void AddMoveRow(QListWidget* list, int width, const QString& text);

// The layout values a record-view Go board takes (star size, origin x and y, frame length,
// grid length, frame width, margin) for one board size.
struct GoRecordBoardLayout {
  int size;
  int values[7];
};
// A read-only Go board of the stones, laid out by the table's row for the size; null when
// the table has no row for it.
ClassOnlineGoBoardFormEx* MakeRecordGoBoard(int size, const GoRecordBoardLayout (&table)[3],
                                            const QString& background, const QString& star,
                                            const std::vector<GoButton*>& stones, bool big);

}  // namespace records_ui
