#pragma once
// Qt's own file dialog as a teacher meets it in a child's run: the dialog a button opened
// (a modal one, whose own event loop runs while the child's steps go on), what it reads
// on it, and the name typed into it and opened with its button, as a person does. Where
// the platform offers a native dialog none of this finds it: the child's step then fails
// naming the missing dialog.
#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <string>
#include <utility>

#include "testing/app/x_input.h"

namespace file_dialog_ui {

// The file dialog shown, or null.
inline QFileDialog* Shown() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QFileDialog*>(window);
    if (dialog && dialog->isVisible()) return dialog;
  }
  return nullptr;
}

inline QString LabelText(QFileDialog* dialog, const char* name) {
  auto* label = dialog->findChild<QLabel*>(name);
  return label ? label->text() : QStringLiteral("-");
}

inline QPushButton* Button(QFileDialog* dialog, QDialogButtonBox::StandardButton which) {
  auto* box = dialog->findChild<QDialogButtonBox*>("buttonBox");
  return box ? box->button(which) : nullptr;
}

inline QLineEdit* NameBox(QFileDialog* dialog) {
  return dialog->findChild<QLineEdit*>("fileNameEdit");
}

// The files the dialog lists, its folders left out, each as its size and date columns
// show them ("<size> <date>"): at most `most`, in the list's order.
inline QStringList ListedFiles(QFileDialog* dialog, int most = 5) {
  QStringList files;
  auto* tree = dialog->findChild<QTreeView*>("treeView");
  auto* model = tree ? qobject_cast<QFileSystemModel*>(tree->model()) : nullptr;
  if (!model) return files;
  const QModelIndex root = tree->rootIndex();
  for (int row = 0; row < model->rowCount(root) && files.size() < most; ++row) {
    if (tree->isRowHidden(row, root) || model->isDir(model->index(row, 0, root))) continue;
    files << model->index(row, 1, root).data().toString() + ' ' +
                 model->index(row, 3, root).data().toString();
  }
  return files;
}

// What the teacher reads on it, one field after another:
//   "caption <title> | folder <path> | name '<name box>' | <look-in label> <name label>
//    <type label> | <open> <cancel> | <column titles> | files <size> <date>; ..."
inline std::string Describe(QFileDialog* dialog) {
  QStringList columns;
  if (auto* tree = dialog->findChild<QTreeView*>("treeView")) {
    QAbstractItemModel* model = tree->model();
    for (int i = 0; model && i < model->columnCount(); ++i)
      columns << model->headerData(i, Qt::Horizontal).toString();
  }
  QPushButton* open = Button(dialog, QDialogButtonBox::Open);
  QPushButton* cancel = Button(dialog, QDialogButtonBox::Cancel);
  QLineEdit* name = NameBox(dialog);
  const QString text =
      QStringLiteral("caption %1 | folder %2 | name '%3' | %4 %5 %6 | %7 %8 | %9")
          .arg(dialog->windowTitle(), dialog->directory().absolutePath(),
               name ? name->text() : QStringLiteral("-"), LabelText(dialog, "lookInLabel"),
               LabelText(dialog, "fileNameLabel"), LabelText(dialog, "fileTypeLabel"),
               open ? open->text() : QStringLiteral("-"),
               cancel ? cancel->text() : QStringLiteral("-"), columns.join(',')) +
      QStringLiteral(" | files ") + ListedFiles(dialog).join(QStringLiteral("; "));
  return text.toStdString();
}

// A click on a shown widget: through the X server where the program runs on one.
inline bool Click(QWidget* widget) { return x_input::PersonClick(widget); }

// A click on the widget that opens a file dialog, on a later turn of the loop and again on
// the turns after until it could be sent (its window placed): the dialog's own loop then
// runs inside that turn, and the caller's steps go on in it. `returned` is set once the
// click has returned, the dialog gone.
inline void ClickToOpen(std::function<QWidget*()> widget, bool* returned) {
  QTimer::singleShot(20, [widget = std::move(widget), returned] {
    if (!Click(widget())) {
      ClickToOpen(widget, returned);
      return;
    }
    *returned = true;
  });
}

// The name box clicked and `text` typed into it.
inline bool TypeName(QFileDialog* dialog, const QString& text) {
  QLineEdit* box = NameBox(dialog);
  if (!box || !box->isVisible()) return false;
  if (x_input::Available()) {
    if (!x_input::ClickWidget(box)) return false;
    return x_input::TypeText(text);
  }
  box->setFocus();
  QTest::keyClicks(box, text);
  return true;
}

// A button of the dialog clicked, and again while the dialog stays: a completion list
// the typing opened takes a click away. Poll() on each turn until it is true, the
// dialog gone; a second click comes only a second of turns later, so one on its way
// through the server lands first.
class ClickUntilGone {
 public:
  explicit ClickUntilGone(QDialogButtonBox::StandardButton which) : which_(which) {}
  bool Poll() {
    QFileDialog* dialog = Shown();
    if (!dialog) return true;
    QPushButton* button = Button(dialog, which_);
    if (turns_ % 50 == 0 && button && button->isEnabled() && Click(button)) ++turns_;
    else if (turns_ % 50 != 0) ++turns_;
    return false;
  }

 private:
  QDialogButtonBox::StandardButton which_;
  int turns_ = 0;
};

// `text` typed into the dialog's name box and opened with its button, as ClickUntilGone.
class TypeAndOpen {
 public:
  explicit TypeAndOpen(QString text) : text_(std::move(text)) {}
  bool Poll() {
    QFileDialog* dialog = Shown();
    if (!dialog) return true;
    if (!typed_) {
      typed_ = TypeName(dialog, text_);
      return false;
    }
    // The keys may still be on their way through the server.
    if (NameBox(dialog)->text() != text_) return false;
    return open_.Poll();
  }

 private:
  QString text_;
  bool typed_ = false;
  ClickUntilGone open_{QDialogButtonBox::Open};
};

}  // namespace file_dialog_ui
