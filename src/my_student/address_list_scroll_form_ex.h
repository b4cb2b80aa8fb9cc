#pragma once

// A scrolling list of tiles on the my-students page: students, groups or search results,
// two to a row, growing page by page; the very bottom asks for the next page (one
// request at a time; never for search results). The list keeps the entries and builds
// tiles only for the rows in sight (and one row either side), handing a tile the next
// entry as it scrolls out: ten thousand students cost as much to show as a dozen.

#include <QWidget>

#include <list>
#include <map>
#include <string>
#include <vector>

#include "my_student/address_list_controller.h"

class AddressListTeamItemFormEx;
class QScrollArea;
class StudentItemFormEx;

class AddressListScrollFormEx : public QWidget {
  Q_OBJECT
 public:
  enum ListType { kGroups = 0, kStudents = 1, kSearchResults = 2 };

  explicit AddressListScrollFormEx(QWidget* parent = nullptr);
  ~AddressListScrollFormEx() override;

  void SetListType(int type) { type_ = type; }
  int ListType() const { return type_; }
  void AddStudentItems(std::vector<PeerInfo> students);
  // The list becomes exactly these students, from the top (a new search result): the
  // tiles in sight stay shown where they are and take the students of their places, so
  // that a keystroke changes only the texts that differ.
  void ReplaceStudentItems(StudentSelection students);
  void AddTeamItems(const std::list<TeamItemInfo>& teams);
  void UpdateTeamClassInfo(const std::vector<TeamExtInfo>& details);
  void Clear();
  bool IsEmpty() const;
  // The entries listed (students, then groups), whether or not their tiles are built.
  int count() const { return StudentCount() + static_cast<int>(teams_.size()); }
  int PagesShown() const { return pages_; }
  bool IsLoading() const { return loading_; }
  QScrollArea* scrollArea() const { return scroll_; }

 public slots:
  void SlotScrollValueChanged(int value);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PageArrived();
  // The students listed: the pages added, or the selection that replaced them.
  int StudentCount() const;
  const PeerInfo& StudentAt(int index) const;
  // Sizes the contents for every entry and builds, moves or frees tiles for the rows
  // in sight.
  void Relayout();
  void PlaceTiles();
  int Columns() const;
  int RowHeight() const;
  QRect TileRect(int index) const;
  void FreeTiles();
  // Hides a tile and keeps it for another entry.
  void Release(QWidget* tile);

  int type_ = kStudents;
  int pages_ = 0;
  bool loading_ = false;
  // The tiles in sight show entries of before: the next placing binds them again.
  bool rebind_ = false;
  QScrollArea* scroll_ = nullptr;
  QWidget* contents_ = nullptr;
  std::vector<PeerInfo> students_;
  StudentSelection selection_;  // stands for students_ while it holds a list
  std::vector<TeamItemInfo> teams_;
  std::map<std::string, std::wstring> classTimes_;  // team id -> the course's dates
  // Tiles in use by entry index, and tiles waiting for an entry (hidden).
  std::map<int, QWidget*> shown_;
  std::vector<StudentItemFormEx*> spareStudents_;
  std::vector<AddressListTeamItemFormEx*> spareTeams_;
};
