#include "class_course/create/class_course_page_util.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace class_course_ui {

QLabel* MakeLabel(const QString& text, const char* name, const QString& style, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  if (!style.isEmpty()) label->setStyleSheet(style);
  return label;
}

QFrame* MakeInputBox(const char* name, int width, int height, QWidget* inner, QWidget* parent) {
  auto* box = new QFrame(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setStyleSheet(QStringLiteral("QFrame#%1{background-color:#F7F7F7;border:none;}")
                         .arg(QString::fromLatin1(name)));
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
  label->hide();
  return label;
}

int ToInt(const QString& text) {
  bool ok = false;
  const int v = text.toInt(&ok);
  return ok ? v : 0;
}

}  // namespace class_course_ui
