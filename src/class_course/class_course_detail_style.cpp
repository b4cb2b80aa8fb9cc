/*
 * Supplies the shared look of the course detail widgets and the common shell of their popups. A
 * widget's look needs two things: the sheet on the widget itself or on an ancestor, and a style
 * name in its "qss" property that picks the rule. BuildDetailPopup joins the two: it puts the
 * sheet on the popup first, then builds the frame, title and close button and gives them their
 * names. The sheet is built once and shared by reference, after the image resource it refers to
 * has been registered. The functions that touch widgets belong on the GUI thread.
 */
#include "class_course/class_course_detail_style.h"
#include "ui/close_on_escape.h"
#include <QVariant>

#include <QString>
#include <QStyle>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

// Outside any namespace: the resource's initialiser is a global function.
static void InitDetailResources() { Q_INIT_RESOURCE(class_course_detail); }

// Both statics are initialised at the first call and kept until the program ends, so the returned
// reference stays valid and later calls do no conversion.
const QString& ClassCourseDetailStyleSheet() {
  // The static's initialiser is a way to run the registration exactly once; the value itself
  // carries nothing. It stands before the sheet because the star rules name images under
  // :/class_course_detail/, which Qt can find only once the resource is registered.
  static const bool resources = [] {
    InitDetailResources();
    return true;
  }();
  (void)resources;
  // A rule written *[qss="..."] fits a widget of whatever class, as long as the property equals
  // the name exactly, case included. An attribute selector outranks a bare type selector, so a
  // QLabel named lb_flag_type_401 is orange although the QLabel rule near the top makes labels
  // transparent. A misspelt name raises no error: the widget just falls back to the plain QWidget
  // and QLabel rules. The scroll bar rules at the end carry no name and so reach the scroll bars
  // below the widget that holds the sheet.
  static const QString sheet = QString::fromUtf8(
      "QWidget{font-family:'Microsoft YaHei';}"
      "QLabel{background:transparent;}"
      // the page and its halves
      "*[qss=\"fr_412\"]{background:#FFFFFF;border-radius:4px;}"
      "*[qss=\"fr_415\"]{background:#FFFFFF;border-radius:4px;border-top:3px solid #FF8000;}"
      "*[qss=\"fr_422\"]{background:#FFFFFF;border-radius:4px;border-top:3px solid #3BB4F2;}"
      "*[qss=\"fr_423\"]{background:#FFFFFF;border-radius:4px;border-top:3px solid #BBBBBB;}"
      "*[qss=\"lb_text_429\"]{font-size:13px;color:#999999;}"
      "*[qss=\"lb_text_430\"]{font-size:13px;color:#CCCCCC;}"
      "*[qss=\"lb_text_431\"]{font-size:13px;color:#333333;}"
      "*[qss=\"lb_flag_type_401\"]{background:#FF8000;color:#FFFFFF;font-size:12px;"
      "border-bottom-left-radius:4px;border-bottom-right-radius:4px;qproperty-alignment:AlignCenter;}"
      "*[qss=\"lb_flag_type_402\"]{background:#3BB4F2;color:#FFFFFF;font-size:12px;"
      "border-bottom-left-radius:4px;border-bottom-right-radius:4px;qproperty-alignment:AlignCenter;}"
      "*[qss=\"lb_flag_type_403\"]{background:#BBBBBB;color:#FFFFFF;font-size:12px;"
      "border-bottom-left-radius:4px;border-bottom-right-radius:4px;qproperty-alignment:AlignCenter;}"
      "*[qss=\"lb_flag_type_404\"]{background:#8FC31F;color:#FFFFFF;font-size:12px;"
      "border-bottom-left-radius:4px;border-bottom-right-radius:4px;qproperty-alignment:AlignCenter;}"
      // left frame
      "*[qss=\"lb_text_425\"]{font-size:20px;color:#222222;font-weight:600;}"
      "*[qss=\"lb_text_423\"]{font-size:13px;color:#888888;}"
      "*[qss=\"lb_text_426\"]{font-size:14px;color:#FF8000;}"
      "*[qss=\"lb_text_427\"]{font-size:26px;color:#FF8000;}"
      "*[qss=\"lb_text_428\"]{font-size:12px;color:#999999;}"
      "*[qss=\"fr_414\"]{background:#FFF8F0;border-top:1px solid #FFE4C8;border-bottom:1px solid #FFE4C8;}"
      "*[qss=\"lb_clock_401\"]{border-radius:8px;background:#FFB366;}"
      "*[qss=\"lb_clock_402\"]{border-radius:8px;background:#FF8000;}"
      "*[qss=\"lb_text_433\"]{font-size:14px;color:#FF9933;}"
      "*[qss=\"lb_text_432\"]{font-size:14px;color:#FF8000;font-weight:600;}"
      "*[qss=\"lb_text_410\"]{font-size:14px;color:#333333;}"
      "*[qss=\"lb_text_413\"]{font-size:12px;color:#999999;}"
      "*[qss=\"btn_orange_type_401\"]{background:#FF8000;color:#FFFFFF;border:none;border-radius:4px;"
      "font-size:14px;}"
      "*[qss=\"btn_orange_type_401\"]:hover{background:#FF9020;}"
      "*[qss=\"btn_orange_type_401\"]:pressed{background:#F26D00;}"
      "*[qss=\"btn_orange_type_402\"]{background:#FFFFFF;color:#FF8000;border:1px solid #FF8000;"
      "border-radius:4px;font-size:14px;}"
      "*[qss=\"btn_orange_type_402\"]:hover{background:#FFF8F0;}"
      "*[qss=\"fr_413\"]{background:#FFFFFF;border-bottom:1px solid #F0F0F0;}"
      "*[qss=\"btn_text_403\"]{border:none;background:transparent;font-size:15px;color:#FF8000;}"
      "*[qss=\"btn_text_404\"]{border:none;background:transparent;font-size:15px;color:#666666;}"
      "*[qss=\"lb_decorate_401\"]{background:#FF8000;border-radius:1px;}"
      "*[qss=\"lb_transparent\"]{background:transparent;}"
      // lesson list and description
      "*[qss=\"fr_13\"]{background:#F7F7F7;border:none;}"
      "*[qss=\"lb_text_434\"]{font-size:13px;color:#999999;}"
      "*[qss=\"wid_5\"]{background:#FFFFFF;}"
      "*[qss=\"fr_403\"]{background:#FFFFFF;border-bottom:1px solid #F2F2F2;}"
      "*[qss=\"fr_403\"] QLabel{font-size:13px;color:#555555;}"
      "*[qss=\"btn_text_406\"]{border:none;background:transparent;font-size:13px;color:#FF8000;}"
      "*[qss=\"btn_text_406\"]:disabled{color:#AAAAAA;}"
      // right frame
      "*[qss=\"fr_bottom\"]{background:transparent;border-bottom:1px dashed #EEEEEE;}"
      "*[qss=\"lb_text_435\"]{font-size:13px;color:#666666;}"
      "*[qss=\"lb_text_436\"]{font-size:12px;color:#999999;}"
      "*[qss=\"lb_text_437\"]{font-size:12px;color:#999999;}"
      "*[qss=\"lb_text_411\"]{font-size:14px;color:#333333;font-weight:600;}"
      "*[qss=\"lb_qr\"]{background:#FFFFFF;border:1px solid #EEEEEE;}"
      // popups
      "*[qss=\"fr_11\"]{background:#FFFFFF;border-radius:6px;}"
      "*[qss=\"fr_12\"]{background:#F7F7F7;border-top-left-radius:6px;border-top-right-radius:6px;}"
      "*[qss=\"lb_text_303\"],*[qss=\"lb_text_308\"]{font-size:16px;color:#333333;}"
      "*[qss=\"lb_text_302\"]{font-size:14px;color:#333333;}"
      "*[qss=\"lb_text_304\"]{font-size:12px;color:#999999;}"
      "*[qss=\"lb_text_309\"]{font-size:26px;color:#FF8000;}"
      "*[qss=\"lb_text_33\"]{font-size:13px;color:#666666;}"
      "*[qss=\"lb_text_305\"]{font-size:14px;color:#333333;}"
      "*[qss=\"lb_text_306\"],*[qss=\"lb_text_312\"]{font-size:12px;color:#AAAAAA;}"
      "*[qss=\"lb_text_307\"]{font-size:13px;color:#666666;}"
      "*[qss=\"lb_text_310\"]{font-size:14px;color:#333333;}"
      "*[qss=\"lb_text_311\"]{font-size:12px;color:#8FC31F;}"
      "*[qss=\"lb_seprator_4\"]{background:#F0F0F0;}"
      "*[qss=\"btn_close_type_402\"]{border:none;background:transparent;font-size:14px;color:#666666;}"
      "*[qss=\"btn_close_type_402\"]:hover{color:#FF8000;}"
      "*[qss=\"btn_text_300\"]{background:#FF8000;color:#FFFFFF;border:none;border-radius:15px;font-size:12px;}"
      "*[qss=\"btn_text_301\"]{background:#FFF3E6;color:#FF8000;border:none;border-radius:15px;font-size:12px;}"
      "*[qss=\"list_100\"]{border:none;background:transparent;outline:none;}"
      "*[qss=\"list_100\"]::item:selected,*[qss=\"list_100\"]::item:hover{background:transparent;}"
      "*[qss=\"ted_300\"]{border:none;background:transparent;font-size:13px;color:#555555;}"
      // grey stars under the bar, lit stars in its chunk: the chunk's width is the score
      "QProgressBar[qss=\"bar_stars\"]{border:none;background:transparent;"
      "background-image:url(:/class_course_detail/stars_grey.svg);background-repeat:no-repeat;"
      "background-position:left center;}"
      "QProgressBar[qss=\"bar_stars\"]::chunk{border:none;background:transparent;"
      "background-image:url(:/class_course_detail/stars_lit.svg);background-repeat:no-repeat;"
      "background-position:left center;}"
      "QScrollBar:vertical{width:6px;background:transparent;margin:0;border:none;}"
      "QScrollBar::handle:vertical{background:rgba(0,0,0,10%);border-radius:3px;min-height:20px;}"
      "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;border:none;}");
  return sheet;
}

// Works on a widget whose sheet is already set or inherited; it brings no sheet of its own. The
// widget must not be null, and the name should be plain ASCII, since it is read as Latin-1.
void SetDetailStyleName(QWidget* widget, const char* name) {
  // The property has to change first, because the polish below is what reads it.
  widget->setProperty("qss", QString::fromLatin1(name));
  // Qt matches property selectors when a widget is polished and doesn't watch the property
  // afterwards. Without this pair a tab going from btn_text_403 to btn_text_404 would keep its
  // orange text.
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
  widget->update();
}

// Expects a popup that has no layout yet, since a widget takes only one. What comes back are plain
// pointers into the popup's object tree: they die with the popup and the caller must not delete
// them. No click handler is connected to the close button in this function.
DetailPopupParts BuildDetailPopup(QWidget* popup, const QString& title, const char* titleStyle,
                                  int width, int height) {
  DetailPopupParts parts;
  // The rounded corners of the inner frame leave small gaps at the popup's edge; translucency
  // keeps those from being painted as a square background.
  popup->setAttribute(Qt::WA_TranslucentBackground);
  // Adds to the flags already present. Changing window flags hides a visible widget, so this
  // belongs before the popup is shown.
  popup->setWindowFlags(popup->windowFlags() | Qt::FramelessWindowHint);
  popup->setFixedSize(width, height);
  // Set before the children exist, so that SetDetailStyleName finds the rules as soon as it names
  // them.
  popup->setStyleSheet(ClassCourseDetailStyleSheet());
  auto* outer = new QVBoxLayout(popup);
  outer->setContentsMargins(0, 0, 0, 0);
  parts.main = new QFrame(popup);
  parts.main->setObjectName(QStringLiteral("fr_11"));
  SetDetailStyleName(parts.main, "fr_11");
  outer->addWidget(parts.main);
  parts.column = new QVBoxLayout(parts.main);
  // Side margins stay at zero so that the caller's rows can run the full width; the title row
  // brings its own. The 10 pixels at the bottom keep content off the rounded corners.
  parts.column->setContentsMargins(0, 0, 0, 10);
  parts.column->setSpacing(0);
  // Created without a parent; the column takes ownership when the row is added to it further down.
  parts.titleRow = new QHBoxLayout();
  parts.titleRow->setContentsMargins(16, 12, 16, 8);
  parts.title = new QLabel(title, parts.main);
  parts.title->setObjectName(QStringLiteral("lb_title"));
  parts.title->setAlignment(Qt::AlignCenter);
  SetDetailStyleName(parts.title, titleStyle);
  parts.close = new QPushButton(QString::fromUtf8("✕"), parts.main);
  parts.close->setObjectName(QStringLiteral("btn_close"));
  parts.close->setFixedSize(16, 16);
  parts.close->setCursor(Qt::PointingHandCursor);
  SetDetailStyleName(parts.close, "btn_close_type_402");
  // Counterweight to the 16 pixel close button on the right: with equal widths at both ends, the
  // stretched title sits about in the middle of the popup and not to the left.
  parts.titleRow->addSpacing(16);
  parts.titleRow->addWidget(parts.title, 1);
  parts.titleRow->addWidget(parts.close, 0, Qt::AlignTop);
  CloseOnEscape(popup, parts.close);
  parts.column->addLayout(parts.titleRow);
  return parts;
}

// Hiding the parent takes the popup off the screen along with it. A popup without a parent is left
// as it is, and nothing is deleted in either case.
void HideDetailPopupHost(QWidget* popup) {
  if (QWidget* host = popup->parentWidget()) host->hide();
}
