#include "class_course/create/combo_box_ex.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>

#include "class_course/create/class_course_style_sheets.h"

namespace {

// The popup's list. Each item's text is a label on the item, a child of the viewport that
// the view places on its item when it lays its items out. The list is filled at its first
// size, before the popup lays it out 65 px wide, and the view's own resize leaves the
// labels as they were: wider than their items, their texts off the middle of the rows.
// So after every resize each label is put back on its own item.
class ComboListWidget : public QListWidget {
 public:
  using QListWidget::QListWidget;

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QListWidget::resizeEvent(event);
    updateEditorGeometries();
  }
};

}  // namespace

// The list stays hidden inside its parent until Init hands it to the popup.
ComboBoxEx::ComboBoxEx(QWidget* parent) : QComboBox(parent), list_(new ComboListWidget(parent)) {
  list_->hide();
}

void ComboBoxEx::Init() {
  if (initialised_) return;
  initialised_ = true;
  setModel(list_->model());
  setView(list_);
  // A widget hidden by hand stays hidden when it is moved into another parent: the popup
  // would open as an empty box. The popup's container shows and hides it from now on.
  list_->setVisible(true);
  // Polished first: a box under a parent with a style sheet takes a sheet of its own by
  // repolishing itself and its children, the popup and its list included, but only once it
  // is polished. Before that the popup keeps the rules it was made with, and its rows open
  // at the font's height with each item's own text beside its label.
  ensurePolished();
  setStyleSheet(ClassCourseStyleSheet(kStyleComboBox));
  lineEdit_ = new QLineEdit(this);
  lineEdit_->setReadOnly(true);
  lineEdit_->setAlignment(Qt::AlignCenter);
  lineEdit_->setStyleSheet(ClassCourseStyleSheet(kStyleLineEdit));
  setLineEdit(lineEdit_);
  lineEdit_->installEventFilter(this);
  if (QWidget* container = list_->parentWidget()) {
    container->setFixedSize(65, 150);
    container->setStyleSheet(QStringLiteral("QWidget{background-color:#FFFFFF;}"));
  }
}

void ComboBoxEx::SetItems(const QStringList& texts) {
  list_->clear();
  for (const QString& text : texts) {
    auto* item = new QListWidgetItem(text);
    list_->addItem(item);
    auto* label = new QLabel(text, list_);
    label->setStyleSheet(QStringLiteral("QLabel{background-color:transparent;}"));
    label->setAlignment(Qt::AlignCenter);
    list_->setItemWidget(item, label);
  }
}

void ComboBoxEx::SelectText(const QString& text) {
  const QList<QListWidgetItem*> found = list_->findItems(text, Qt::MatchExactly);
  // By index: the line edit makes the box editable, where setCurrentText would only
  // change the shown text.
  setCurrentIndex(found.isEmpty() ? 0 : list_->row(found.first()));
}

bool ComboBoxEx::eventFilter(QObject* object, QEvent* event) {
  if (object == lineEdit_ && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    QWidget* container = list_->parentWidget();
    if (!container || !container->isVisible()) showPopup();
  }
  return QComboBox::eventFilter(object, event);
}

void ComboBoxEx::showEvent(QShowEvent* event) {
  if (!initialised_) Init();
  QComboBox::showEvent(event);
}

void ComboBoxEx::showPopup() {
  QComboBox::showPopup();
  list_->scrollToTop();
}

void ComboBoxEx::hidePopup() {
  list_->scrollToTop();
  QComboBox::hidePopup();
}
