#pragma once
#include <QPointer>
#include <QWidget>

#include "base/weak_callback.h"

// A translucent dark layer over the whole main window that hosts one popup at a time,
// centred. Hosting another widget deletes the previous one.
class MainShadowFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT
 public:
  explicit MainShadowFormEx(QWidget* parent = nullptr);
  void SetContentWidget(QWidget* widget);
  QWidget* contentWidget() const { return content_; }

 private:
  QPointer<QWidget> content_;
};
