#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "records/ui/record_form_layouts.h"
#include "records/ui/record_list_pager.h"

// What the Go and chess record lists share: the form, its buttons and the paging of the
// items the subclass appends (three to a page, the first one selected).
class RecordListFormBase : public QWidget {
  Q_OBJECT

 public:
  ~RecordListFormBase() override;

  const std::vector<QWidget*>& items() const { return pager_->items(); }
  int currentIndex() const { return pager_->current(); }
  const records_ui::RecordListFormWidgets& form() const { return ui_; }

 signals:
  void OnNitifyClose();

 public slots:
  void OnClickClose();
  void OnClickPre();
  void OnClickNext();

 protected:
  RecordListFormBase(std::function<void(QWidget*, bool)> markSelected, QWidget* parent);
  // A 140 x 180 item, in game order.
  void AppendItem(QWidget* item);

 private:
  records_ui::RecordListFormWidgets ui_;
  std::unique_ptr<RecordListPager> pager_;
};
