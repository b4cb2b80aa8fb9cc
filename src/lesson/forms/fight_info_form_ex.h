#pragma once

#include <QWidget>

#include <memory>

#include "lesson/forms/fight_info.h"

class CustomHeadFormEx;
namespace Ui {
class ClassonlineleftFightInfoForm;
}

// One player's panel in the Go and chess baskets: a 44 px round head picture beside the
// player's whole name. It keeps its own copy of the record it shows.
class FightInfoFormEx : public QWidget {
  Q_OBJECT

 public:
  explicit FightInfoFormEx(FightInfo info, QWidget* parent = nullptr);
  ~FightInfoFormEx() override;

  // Shows the record: fetches its head picture (none for an empty URL) and its name.
  void SetFightInfo(FightInfo info);
  const FightInfo& fight_info() const { return info_; }
  CustomHeadFormEx* head() const { return head_; }

 signals:
  void SignalClickShowSelect(bool show);
  // For listeners; the panel itself never emits it.
  void SignalClickUpdateInfo(FightInfo info);

 public slots:
  // Reports the record's show-select flag, unless the record's click lock is set.
  void SlotOnClick();

 private:
  std::unique_ptr<Ui::ClassonlineleftFightInfoForm> ui_;
  CustomHeadFormEx* head_ = nullptr;
  FightInfo info_;
};
