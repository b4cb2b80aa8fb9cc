#pragma once

#include <QComboBox>
#include <QStringList>

class QLineEdit;
class QListWidget;

// The drop-down list of the creation pages: a QComboBox whose popup is a list widget
// with a centred label on each item, showing its choice in a read-only centred line edit
// that opens the popup on a left click. Users connect to currentTextChanged; refilling
// emits it as QComboBox does on model changes (empty text, then the first item).
class ComboBoxEx : public QComboBox {
  Q_OBJECT

 public:
  explicit ComboBoxEx(QWidget* parent = nullptr);

  // One-time set-up (model, view, style, line edit); later calls do nothing.
  void Init();
  void SetItems(const QStringList& texts);
  // The item with exactly this text, else the first item.
  void SelectText(const QString& text);

  void showPopup() override;
  void hidePopup() override;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  bool initialised_ = false;
  QListWidget* list_ = nullptr;
  QLineEdit* lineEdit_ = nullptr;
};
