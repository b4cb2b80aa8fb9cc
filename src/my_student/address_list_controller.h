#pragma once

// The data of the my-students page. AddressListController issues the requests (the
// student list and the groups' class simple details over the API, the teacher's teams
// through the IM session manager) and brings their answers to the UI thread as queued
// signals; AddressListModel keeps the answers, hands students out twenty at a time,
// searches them, and tells its observers about every change. Both are process-wide,
// made on first use, and used on the UI thread only.

#include <QObject>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "api/api_result.h"
#include "base/weak_callback.h"
#include "common/peer_info.h"
#include "my_student/api_my_student.h"
#include "nim/team_info.h"

Q_DECLARE_METATYPE(std::list<nim::TeamInfo>)

// One class-course group: a team of the teacher.
struct TeamItemInfo {
  std::wstring name;
  uint32_t memberCount = 0;
  std::string icon;
  std::string teamId;
};

// The students a search found: the list they were found in, which the selection keeps
// alive whatever the model fetches next, and their places in it, in list order. A
// keystroke's search then copies no student: the result list reads the few in sight.
struct StudentSelection {
  std::shared_ptr<const std::vector<PeerInfo>> list;
  std::vector<uint32_t> places;

  size_t size() const { return places.size(); }
  bool empty() const { return places.empty(); }
  const PeerInfo& operator[](size_t i) const { return (*list)[places[i]]; }
};

// The observer of the model; every callback may be empty.
struct AddressListObserver {
  std::function<void(std::list<TeamItemInfo>)> OnTeams;
  // Before page 0 of either list is handed out.
  std::function<void()> OnClear;
  std::function<void(std::vector<PeerInfo>)> OnStudents;
  std::function<void(int code, std::wstring message)> OnStatus;
  std::function<void(std::vector<TeamExtInfo>)> OnClassSimpleDetails;
};

class AddressListController : public QObject, public nbase::SupportWeakCallback {
  Q_OBJECT
 public:
  static AddressListController* GetInstance();

  // Page 0 fetches the whole list; later pages come from the model at once. The page
  // size is the model's (20).
  void RequestMyStudentList(int page, int pageSize);
  void QueryAllTeams();
  void RequestClassSimpleDetail(const std::vector<std::string>& itemIds);

 signals:
  void SignalAfterQueryAllTeamInfos(int code, std::list<nim::TeamInfo> teams);
  void SignalGetMyStudent(int page, ApiResult result);
  void SignalAfterGetClassSimpleDetail(ApiResult result);

 public slots:
  void SlotAfterQueryAllTeamInfos(int code, std::list<nim::TeamInfo> teams);
  void SlotGetMyStudent(int page, ApiResult result);
  void SlotAfterGetClassSimpleDetail(ApiResult result);

 private:
  AddressListController();
};

class AddressListModel {
 public:
  static constexpr size_t kPageSize = 20;

  static AddressListModel* GetInstance();

  void AddObserver(const AddressListObserver& observer);
  void NextStudentPage(int page);
  // Page 0 holds every group; later pages are empty (the groups are few and page 0
  // already delivered them).
  void NotifyTeams(int page);
  // Students whose name or remark name holds the keyword (bytes, case-sensitive), in
  // list order.
  StudentSelection Search(const std::string& keyword) const;

  void OnMyStudents(int page, const ApiResult& result);
  void OnAllTeamInfos(int code, const std::list<nim::TeamInfo>& teams);
  void SetClassSimpleDetails(const std::vector<TeamExtInfo>& details);

  // For tests: forgets the lists and the observers.
  void ResetForTesting();

 private:
  AddressListModel() = default;
  std::vector<PeerInfo> TakeStudentPage();
  void NotifyStudents(int page, const std::vector<PeerInfo>& students, int code,
                      const std::wstring& message);

  // The list last fetched; never changed in place, so that a search's selection of it
  // stays whole.
  std::shared_ptr<const std::vector<PeerInfo>> all_ = std::make_shared<const std::vector<PeerInfo>>();
  size_t pendingStart_ = 0;  // the first of all_ not yet handed out
  std::vector<TeamItemInfo> teams_;
  std::vector<AddressListObserver> observers_;
  std::vector<TeamExtInfo> details_;
};

// Registers the records of these signals for queued connections.
void RegisterMyStudentMetaTypes();
