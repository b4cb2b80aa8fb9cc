#pragma once

#include <QWidget>

#include <cstdint>

class EvaListFormEx;
class QScrollArea;

// Main page 8: every evaluation of one teacher under the title "学员评价". Reaching the
// end of the scroll area asks the list for its next page.
class AllEvaluationFormEx : public QWidget {
  Q_OBJECT
 public:
  explicit AllEvaluationFormEx(QWidget* parent = nullptr);

  // Lists teacherId's evaluations from the next reload on; sends nothing.
  void ShowFor(int64_t teacherId);
  void Reload();

  EvaListFormEx* list() const { return list_; }
  QScrollArea* scroll_area() const { return scroll_; }
  int64_t teacher_id() const { return teacherId_; }

 public slots:
  void SlotScrollToEnd(int value);

 private:
  QScrollArea* scroll_ = nullptr;
  EvaListFormEx* list_ = nullptr;
  int64_t teacherId_ = 0;
};
