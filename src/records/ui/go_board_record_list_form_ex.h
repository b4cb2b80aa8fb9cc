#pragma once

#include <vector>

#include "records/ui/record_list_form_base.h"

class GoButton;

// All recorded Go games of the lesson as thumbnails, three to a page; previous and next
// move the selection and turn the page. The stones are read only while it is built.
class GoBoardRecordListFormEx : public RecordListFormBase {
  Q_OBJECT

 public:
  explicit GoBoardRecordListFormEx(const std::vector<std::vector<GoButton*>>& records,
                                   QWidget* parent = nullptr);
};
