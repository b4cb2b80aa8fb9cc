#pragma once

#include <QPoint>
#include <QWidget>

#include "base/weak_callback.h"

class ClassOnlineTabbarFormEx;
class QPushButton;

// The lesson window's top bar: logo, tab bar, device check, settings, minimise and close.
// It only reports clicks; the window minimises, closes and switches. UI thread only.
class ClassOnlineTopbarFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT
 public:
  // `kind` is kept for the windows' sake (0 one-to-one, 1 classroom); nothing reads it.
  explicit ClassOnlineTopbarFormEx(int kind, QWidget* parent = nullptr);

  ClassOnlineTabbarFormEx* GetTabbar() const { return tabbar_; }
  void SetCourseStarted();

 signals:
  void OnNotifyMin();
  void OnNitifyClose();
  void selectWindow(int previous, int id);
  void SignalShowDetectForm();
  // The settings asked for at a point of the screen (the classroom listens to it as well).
  void SignalShowSettingForm(QPoint pos);
  void SignalSettingDialogClicked();

 public slots:
  void OnClickClose();
  void OnClickMin();
  void OnClickDetect();
  void OnClickSetting();

 private:
  ClassOnlineTabbarFormEx* tabbar_ = nullptr;
  int kind_ = 0;
};
