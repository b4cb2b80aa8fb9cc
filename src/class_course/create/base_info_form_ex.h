#pragma once

#include "class_course/create/step_page_base_form.h"

class ComboBoxEx;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// Step 0 of the creation wizard: name, number of lessons, price (typed in yuan, kept in
// fen), least and most students, lowest and highest age, description. Limits and
// choices come from the creation config; the limits are checked when the teacher moves
// on (Validate), completeness on every change (IsValid). Never keeps a local draft.
class BaseInfoFormEx : public StepPageBaseForm {
  Q_OBJECT

 public:
  explicit BaseInfoFormEx(QWidget* parent);

  void ApplyConfig(const ClassCourseCreationConfig& config) override;
  bool CommitToDraft() override;
  void LoadDraft(const ClassCourseCreationCache& draft) override;
  bool Validate(bool showErrors) override;
  bool IsValid() override;

  // Fen of a price text: "12" → 1200, "12.50" → 1250.
  static int PriceTextToFen(const QString& text);

 private slots:
  void SlotNameTextChanged(const QString& text);
  void SlotClassCountChanged(const QString& text);
  void SlotPriceChanged(const QString& text);
  void SlotBriefTextChanged();
  void SlotUITextChanged(const QString& text);

 private:
  void Init();
  void InitConnections();
  void UpdateUnitPrice();

  QLineEdit* lineEdit_name = nullptr;
  QLabel* label_name_char_count = nullptr;
  ComboBoxEx* combo_class_count = nullptr;
  QLineEdit* lineEdit_price = nullptr;
  QLabel* label_unit_price = nullptr;
  ComboBoxEx* combo_people_min = nullptr;
  ComboBoxEx* combo_people_max = nullptr;
  ComboBoxEx* combo_age_min = nullptr;
  ComboBoxEx* combo_age_max = nullptr;
  QPlainTextEdit* textEdit_brief = nullptr;
  QLabel* label_brief_char_count = nullptr;
  QLabel* label_err_class_name = nullptr;
  QLabel* label_err_class_count = nullptr;
  QLabel* label_err_price = nullptr;
  QLabel* label_err_people_count = nullptr;
  QLabel* label_err_age = nullptr;
  QLabel* label_err_desc = nullptr;
};

StepPageBaseForm* NewBaseInfoForm(QWidget* parent);
