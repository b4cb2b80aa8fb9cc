/*
 * Builds the widgets the creation pages share and keeps a page's title and grey line in step with
 * its scrolling. BuildScrollingPage lays out the frame and returns pointers to its parts; the page
 * keeps them, fills the content widget, and passes the events its eventFilter receives to
 * ApplyScrollFade with those same parts. Ownership lies in Qt's parent chain, so the returned
 * pointers are plain references.
 */
#include "class_course/create/class_course_page_util.h"

#include <QEvent>
#include <QFrame>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <QLabel>

#include "class_course/create/class_course_style_sheets.h"

namespace class_course_ui {

QLabel* MakeLabel(const QString& text, const char* name, const QString& style, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  // With an empty style no sheet is set, which leaves the label to the style sheets of its
  // ancestors.
  if (!style.isEmpty()) label->setStyleSheet(style);
  return label;
}

QFrame* MakeInputBox(const char* name, int width, int height, QWidget* inner, QWidget* parent) {
  auto* box = new QFrame(parent);
  box->setObjectName(QString::fromLatin1(name));
  // The #name selector confines the grey to this box; a bare QFrame rule would also reach frames
  // inside it, and a QLabel is a QFrame too. It matches only while it equals the object name set
  // above.
  box->setStyleSheet(QStringLiteral("QFrame#%1{background-color:#F7F7F7;border:none;}")
                         .arg(QString::fromLatin1(name)));
  // A width or height of 0 or less leaves that side to the layout.
  if (width > 0) box->setFixedWidth(width);
  if (height > 0) box->setFixedHeight(height);
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (inner) layout->addWidget(inner);
  return box;
}

QFrame* MakeSpacer(const char* name, int height, QWidget* parent) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(QString::fromLatin1(name));
  frame->setFixedHeight(height);
  return frame;
}

QLabel* MakeErrorLabel(const QString& text, const char* name, QWidget* parent) {
  QLabel* label = MakeLabel(text, name,
                            QStringLiteral("QLabel{color:#FF3B30;font-family:'Microsoft YaHei';"
                                           "font-size:12px;}"),
                            parent);
  // Hidden explicitly, so showing the page does not reveal it; the label needs its own show().
  label->hide();
  return label;
}

ScrollingPage BuildScrollingPage(QWidget* page, const QString& title, const char* areaName,
                                 const char* contentName, int width) {
  ScrollingPage parts;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  parts.title = MakeLabel(title, "label_title", ClassCourseStyleSheet(kStyleTitleLabel, 255), page);
  parts.title->setAlignment(Qt::AlignCenter);
  parts.title->setMinimumSize(180, 27);
  column->addWidget(parts.title);
  column->addWidget(MakeSpacer("frame_top", 13, page));
  parts.grayLine = new QFrame(page);
  parts.grayLine->setObjectName(QStringLiteral("frame_gray_line"));
  parts.grayLine->setFixedHeight(1);
  parts.grayLine->setStyleSheet(ClassCourseStyleSheet(kStyleGreyLine, 0));
  column->addWidget(parts.grayLine);
  parts.scrollArea = new QScrollArea(page);
  parts.scrollArea->setObjectName(QString::fromLatin1(areaName));
  parts.scrollArea->setFrameShape(QFrame::NoFrame);
  parts.scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  parts.scrollArea->setWidgetResizable(true);
  parts.scrollArea->setFixedWidth(width);
  parts.scrollArea->verticalScrollBar()->setStyleSheet(ClassCourseStyleSheet(kStyleScrollBar));
  auto* centre = new QHBoxLayout();
  centre->addStretch(1);
  centre->addWidget(parts.scrollArea);
  centre->addStretch(1);
  column->addLayout(centre, 1);
  parts.content = new QWidget();
  const QString name = QString::fromLatin1(contentName);
  parts.content->setObjectName(name);
  parts.content->setStyleSheet(QStringLiteral("QWidget#%1{background:#FFFFFF;}").arg(name));
  // The content was made without a parent; setWidget hands it to the scroll area. The filter is
  // installed only afterwards, so the events setWidget causes do not reach the page before it
  // holds the parts.
  parts.scrollArea->setWidget(parts.content);
  parts.content->installEventFilter(page);
  return parts;
}

bool ApplyScrollFade(const ScrollingPage& parts, QObject* object, QEvent* event) {
  if (object != parts.content || event->type() != QEvent::Move) return false;
  // QScrollArea scrolls by moving its content, so y() is 0 at the top and negative further down.
  // The two alphas always add up to 255: a title at 200 goes with a line at 55.
  const int alpha = ScrollFadeAlpha(parts.content->y());
  parts.title->setStyleSheet(ClassCourseStyleSheet(kStyleTitleLabel, alpha));
  parts.grayLine->setStyleSheet(ClassCourseStyleSheet(kStyleGreyLine, 255 - alpha));
  return true;
}

int ToInt(const QString& text) {
  bool ok = false;
  // Text that is no number, or one too large for int such as "3000000000", gives 0, so callers
  // cannot tell a bad text from a typed "0".
  const int v = text.toInt(&ok);
  return ok ? v : 0;
}

}  // namespace class_course_ui
