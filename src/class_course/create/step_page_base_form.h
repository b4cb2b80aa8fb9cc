#pragma once

#include <QWidget>

#include <memory>

#include "class_course/create/class_course_creation_records.h"

// The contract between the creation wizard and a step page. The wizard drives a page
// only through these operations; the defaults suit a page with no inputs (nothing to
// save, always valid). A page may keep a local draft while the teacher visits an
// earlier step; the wizard restores it when the teacher comes forward again.
// (The management pages know this base under the same name: it is written once here.)
class StepPageBaseForm : public QWidget {
  Q_OBJECT

 public:
  explicit StepPageBaseForm(QWidget* parent);
  ~StepPageBaseForm() override;

  // Whether the wizard's grey line above its buttons shows under this page.
  virtual bool NeedsSeparator() { return false; }
  virtual void ApplyConfig(const ClassCourseCreationConfig&) {}
  // Writes the inputs into a copy of the saved draft and hands it to the manager; true
  // when the draft changed (a save is needed).
  virtual bool CommitToDraft() { return false; }
  virtual void LoadDraft(const ClassCourseCreationCache&) {}
  virtual void KeepLocalDraft() {}
  virtual bool Validate(bool /*showErrors*/) { return true; }
  virtual bool IsValid() { return Validate(false); }
  // Brings a kept local draft up to date before it is loaded again.
  virtual void SyncLocalDraft(ClassCourseCreationCache& /*localDraft*/) {}

  void SetLocalDraft(const ClassCourseCreationCache& draft);
  void RestoreLocalDraft();
  void ReportValidity();

  bool reportValidity = true;
  bool hasLocalDraft = false;
  const ClassCourseCreationCache& LocalDraft() const { return *localDraft_; }

 signals:
  void SignalContentChanged(StepPageBaseForm* page);
  void SignalIfStepPageIsValid(StepPageBaseForm* page, bool valid);

 private:
  std::unique_ptr<ClassCourseCreationCache> localDraft_;
};
