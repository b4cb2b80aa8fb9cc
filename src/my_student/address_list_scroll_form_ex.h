#pragma once

// A scrolling area of tiles on the my-students page: students, groups or search results
// in a flow layout, growing page by page; the very bottom asks for the next page (one
// request at a time; never for search results).

#include <QWidget>

#include <list>
#include <vector>

#include "my_student/address_list_controller.h"

class FlowLayout;
class QScrollArea;

class AddressListScrollFormEx : public QWidget {
  Q_OBJECT
 public:
  enum ListType { kGroups = 0, kStudents = 1, kSearchResults = 2 };

  explicit AddressListScrollFormEx(QWidget* parent = nullptr);
  ~AddressListScrollFormEx() override;

  void SetListType(int type) { type_ = type; }
  int ListType() const { return type_; }
  void AddStudentItems(const std::vector<PeerInfo>& students);
  void AddTeamItems(const std::list<TeamItemInfo>& teams);
  void UpdateTeamClassInfo(const std::vector<TeamExtInfo>& details);
  void Clear();
  bool IsEmpty() const;
  int PagesShown() const { return pages_; }
  bool IsLoading() const { return loading_; }
  QScrollArea* scrollArea() const { return scroll_; }

 public slots:
  void SlotScrollValueChanged(int value);

 private:
  void PageArrived();

  int type_ = kStudents;
  int pages_ = 0;
  bool loading_ = false;
  QScrollArea* scroll_ = nullptr;
  QWidget* contents_ = nullptr;
  FlowLayout* flow_ = nullptr;
};
