#pragma once

#include <QWidget>

#include <memory>
#include <vector>

#include "records/ui/record_form_layouts.h"
#include "records/ui/record_list_pager.h"

class GoBoardRecordListItemFormEx;
class GoButton;

// All recorded Go games of the lesson as thumbnails, three to a page; previous and next
// move the selection and turn the page. The stones are read only while it is built.
class GoBoardRecordListFormEx : public QWidget {
  Q_OBJECT

 public:
  explicit GoBoardRecordListFormEx(const std::vector<std::vector<GoButton*>>& records,
                                   QWidget* parent = nullptr);
  ~GoBoardRecordListFormEx() override;

  const std::vector<QWidget*>& items() const { return pager_->items(); }
  int currentIndex() const { return pager_->current(); }
  const records_ui::RecordListFormWidgets& form() const { return ui_; }

 signals:
  void OnNitifyClose();

 public slots:
  void OnClickClose();
  void OnClickPre();
  void OnClickNext();

 private:
  records_ui::RecordListFormWidgets ui_;
  std::unique_ptr<RecordListPager> pager_;
};
