/*
 * Holds a page's local draft as its own copy, has the page bring it up to date before loading it
 * again, and mutes validity signals while reportValidity is off.
 */
#include "class_course/create/step_page_base_form.h"

StepPageBaseForm::StepPageBaseForm(QWidget* parent)
    : QWidget(parent), localDraft_(std::make_unique<ClassCourseCreationCache>()) {}

StepPageBaseForm::~StepPageBaseForm() = default;

void StepPageBaseForm::SetLocalDraft(const ClassCourseCreationCache& draft) {
  *localDraft_ = draft;
  hasLocalDraft = true;
}

void StepPageBaseForm::RestoreLocalDraft() {
  SyncLocalDraft(*localDraft_);
  LoadDraft(*localDraft_);
}

void StepPageBaseForm::ReportValidity() {
  if (reportValidity) emit SignalIfStepPageIsValid(this, IsValid());
}
