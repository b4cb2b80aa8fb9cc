#pragma once

// Page 1 of the main window, "我的学员": the teacher's students and class-course groups in
// two tabs, and a search over the students' names and remark names. Its data comes from
// AddressListController and AddressListModel through one observer.

#include "base/weak_callback.h"
#include "ui/base_widget.h"

class AddressListScrollFormEx;
class CommonBlankPage;
class QLabel;
class QPushButton;
class QStackedLayout;
class ULineEdit;

class AddressListEntranceFormEx : public BaseWidget, public nbase::SupportWeakCallback {
  Q_OBJECT
 public:
  explicit AddressListEntranceFormEx(QWidget* parent = nullptr);

  // Reloads the current tab. The first call after the page is made explains the free
  // trial lessons instead, and reloads when that tip is closed.
  void Refresh() override;

  AddressListScrollFormEx* studentList() const { return students_; }
  AddressListScrollFormEx* teamList() const { return teams_; }
  AddressListScrollFormEx* searchList() const { return results_; }
  QWidget* CurrentWidget() const;
  bool StudentTabCurrent() const { return current_ == myStudentTab_; }

 public slots:
  void SlotMyStudentClicked();
  void SlotTeamClicked();
  void SlotStartSearch();

 private:
  void StyleTab(QPushButton* tab, QLabel* underline, bool selected);
  void ShowCurrentBlankPage();
  void ReloadCurrentTab();

  QPushButton* myStudentTab_ = nullptr;
  QLabel* myStudentLine_ = nullptr;
  QPushButton* teamTab_ = nullptr;
  QLabel* teamLine_ = nullptr;
  QPushButton* current_ = nullptr;
  bool busy_ = false;
  bool clearPending_ = false;  // a first page is announced: its list starts empty
  bool tipShown_ = false;
  QStackedLayout* stack_ = nullptr;
  AddressListScrollFormEx* students_ = nullptr;
  AddressListScrollFormEx* teams_ = nullptr;
  AddressListScrollFormEx* results_ = nullptr;
  CommonBlankPage* noStudents_ = nullptr;
  CommonBlankPage* noTeams_ = nullptr;
  CommonBlankPage* noResults_ = nullptr;
  ULineEdit* search_ = nullptr;
};
