#pragma once

#include "ui/my_menu.h"
#include <QPointer>
#include <QPoint>

#include "base/weak_callback.h"
#include "im/bubble_info.h"
#include "im/ui/base_bubble_form.h"

class MyMenu;
class QLabel;

// Text with emoji: a selectable rich-text label in a bubble 24 px larger than the
// text, with a copy menu on right click.
class RichTextBubbleForm : public BaseBubbleForm, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  static constexpr int kMargin = 12;
  static constexpr int kMinTextWidth = 24;
  static constexpr int kMinTextHeight = 20;
  // Narrower labels are centred, wider ones left-aligned.
  static constexpr int kCentredBelow = 115;

  explicit RichTextBubbleForm(RichTextBubbleInfo info, QWidget* parent = nullptr);
  ~RichTextBubbleForm() override;

  void OnSendResult(int status) override;
  QLabel* text_label() const { return label_; }
  MyMenu* copy_menu() const { return menu_; }

 public slots:
  void SlotCopy(bool);
  void SlotMenuRequest(QPoint pos);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  RichTextBubbleInfo info_;
  QLabel* label_ = nullptr;
  // Parentless; deleted with the bubble unless the exit deleted it as a window first.
  QPointer<MyMenu> menu_;
};
