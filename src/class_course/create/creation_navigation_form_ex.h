#pragma once

#include <QWidget>

#include <array>
#include <memory>
#include <string>

#include "base/weak_callback.h"

class LoadingPageAdapter;
class QFrame;
class QLabel;
class QPushButton;
class QStackedLayout;
class StepPageBaseForm;

// The four-step wizard that creates a class course: base information, time setting,
// lesson names, preview. It keeps no course data: the pages load copies of the draft the
// creation manager holds and commit their inputs to it; the wizard moves on only after
// a changed step has been saved, and its create button has the server make the course
// from the saved draft after the teacher confirms.
class CreationNavigationFromEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  explicit CreationNavigationFromEx(QWidget* parent);
  ~CreationNavigationFromEx() override;

  // Back to step 0, local drafts dropped, config and draft asked for again. The caller
  // starts the loading page first (LoadingPage) and calls only when none is running.
  void RestartClassCourseCreation();
  LoadingPageAdapter* LoadingPage() const { return loading_.get(); }
  int CurrentStep() const;
  StepPageBaseForm* Page(int step) const;

 private slots:
  void SlotPreviousStepBtnClicked();
  void SlotNextStepBtnClicked();
  void SlotCreateBtnClicked();
  void SlotClassCourseCachedOK();
  void SlotClassCourseCachedFailed(int code, std::wstring message);
  void SlotClassCourseCreatedOK();
  void SlotClassCourseCreatedFailed(int code, std::wstring message);
  void SlotStepPageContentChanged(StepPageBaseForm* page);
  void SlotIfStepPageIsValid(StepPageBaseForm* page, bool valid);
  void SlotClassCourseCreationConfigUpdated();
  void SlotClassCourseCreationCacheUpdated();
  void SlotCacheResponsed(bool ok, std::wstring message);

 private:
  void Init();
  void InitConnections();
  void ShowStep(int step);
  void GoToNextStep();
  void GoToPreviousStep();
  void ShowStepOfError(int code);
  void OnCreateConfirmed(int result);
  void StartCreation();

  std::unique_ptr<LoadingPageAdapter> loading_;
  QStackedLayout* stack_ = nullptr;
  std::array<StepPageBaseForm*, 4> pages_{};
  std::array<QPushButton*, 4> tabs_{};
  std::array<QPushButton*, 3> arrows_{};
  QFrame* frame_custom = nullptr;
  QFrame* frame_gray_line = nullptr;
  QPushButton* btn_pre_step = nullptr;
  QPushButton* btn_next_step = nullptr;
  QPushButton* btn_create = nullptr;
};

CreationNavigationFromEx* NewCreationNavigationForm(QWidget* parent);
