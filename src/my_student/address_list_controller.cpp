/*
 * Fetches the teacher's students, teams and class details, stores them and passes them to the
 * observers. A reply becomes a controller signal, whose slot hands it to the model. The teams'
 * answer starts a further request, for the class details of the same ids. Students arrive as one
 * list, which the model cuts into pages, so page 0 has to be requested before later pages hold
 * anything.
 */
#include "my_student/address_list_controller.h"

#include <QMetaType>

#include <algorithm>
#include <functional>

#include "base/utf_util.h"
#include "nim/manager/session_manager.h"


// A queued signal copies its arguments through Qt's meta-type system, which must know these types
// by name. The controller's constructor therefore calls this before it registers for replies.
void RegisterMyStudentMetaTypes() {
  qRegisterMetaType<ApiResult>("ApiResult");
  qRegisterMetaType<std::list<nim::TeamInfo>>("std::list<nim::TeamInfo>");
}

AddressListController* AddressListController::GetInstance() {
  // The first call decides which thread the controller belongs to, and its slots run there. The
  // object is never deleted.
  static AddressListController* instance = new AddressListController();
  return instance;
}

AddressListController::AddressListController() {
  RegisterMyStudentMetaTypes();
  // Kept for the life of the process: the unregistering closure is dropped.
  nim_comp::SessionManager::GetInstance()->RegQueryAllMyTeamsInfoCb(
      [flag = GetWeakFlag(), this](int code, std::list<nim::TeamInfo> teams) {
        if (flag.expired()) return;
        emit SignalAfterQueryAllTeamInfos(code, teams);
      });
  // With no connection type given, Qt chooses at each emit: a reply on the controller's own thread
  // runs the slot at once, one from another thread waits for the event loop.
  connect(this, &AddressListController::SignalAfterQueryAllTeamInfos, this,
          &AddressListController::SlotAfterQueryAllTeamInfos);
  connect(this, &AddressListController::SignalGetMyStudent, this,
          &AddressListController::SlotGetMyStudent);
  connect(this, &AddressListController::SignalAfterGetClassSimpleDetail, this,
          &AddressListController::SlotAfterGetClassSimpleDetail);
}

void AddressListController::RequestMyStudentList(int page, int pageSize) {
  (void)pageSize;
  // Later pages need no request and no signal: the observers are called before this function
  // returns.
  if (page != 0) {
    AddressListModel::GetInstance()->NextStudentPage(page);
    return;
  }
  // The controller lives until exit, so the reply may hold it directly.
  RequestMyStudentListPage([this](ApiResult result) { emit SignalGetMyStudent(0, result); });
}

void AddressListController::QueryAllTeams() {
  nim_comp::SessionManager::GetInstance()->QueryAllMyTeamsInfo();
}

void AddressListController::RequestClassSimpleDetail(const std::vector<std::string>& itemIds) {
  RequestClassSimpleDetails(itemIds, [flag = GetWeakFlag(), this](ApiResult result) {
    if (flag.expired()) return;
    emit SignalAfterGetClassSimpleDetail(result);
  });
}

void AddressListController::SlotAfterQueryAllTeamInfos(int code,
                                                       std::list<nim::TeamInfo> teams) {
  AddressListModel::GetInstance()->OnAllTeamInfos(code, teams);
}

void AddressListController::SlotGetMyStudent(int page, ApiResult result) {
  AddressListModel::GetInstance()->OnMyStudents(page, result);
}

void AddressListController::SlotAfterGetClassSimpleDetail(ApiResult result) {
  // A failed reply leaves the earlier details in place and no observer hears of it, unlike a
  // student reply, whose code is passed on.
  if (result.GetCode() != 0) return;
  AddressListModel::GetInstance()->SetClassSimpleDetails(ReadClassSimpleDetails(result));
}

AddressListModel* AddressListModel::GetInstance() {
  static AddressListModel instance;
  return &instance;
}

void AddressListModel::AddObserver(const AddressListObserver& observer) {
  observers_.push_back(observer);
}

// Assigns a fresh model over the old one, so pointers from GetInstance() stay valid.
void AddressListModel::ResetForTesting() { *this = AddressListModel(); }

void AddressListModel::OnMyStudents(int page, const ApiResult& result) {
  const int code = result.GetCode();
  const std::wstring message = UTF8ToUTF16(result.GetMsg());
  // A new list replaces the old one instead of changing it, so the places in an earlier search
  // result still fit the list it holds. The start must go back to 0 before the first page is
  // taken.
  all_ = std::make_shared<const std::vector<PeerInfo>>(ReadMyStudentList(result));
  pendingStart_ = 0;
  NotifyStudents(page, TakeStudentPage(), code, message);
}

void AddressListModel::NextStudentPage(int page) {
  NotifyStudents(page, TakeStudentPage(), 0, std::wstring());
}

// The slice depends on how much was handed out before, not on a page number. With 45 students,
// successive calls return places 0-19, 20-39 and 40-44, then empty pages. The end is capped at the
// list's size, so pendingStart_ never passes it.
std::vector<PeerInfo> AddressListModel::TakeStudentPage() {
  const std::vector<PeerInfo>& all = *all_;
  const size_t end = std::min(all.size(), pendingStart_ + kPageSize);
  std::vector<PeerInfo> page(all.begin() + static_cast<std::ptrdiff_t>(pendingStart_),
                             all.begin() + static_cast<std::ptrdiff_t>(end));
  pendingStart_ = end;
  return page;
}

void AddressListModel::NotifyStudents(int page, const std::vector<PeerInfo>& students,
                                      int code, const std::wstring& message) {
  // Copies: a callback may add an observer.
  const std::vector<AddressListObserver> observers = observers_;
  for (const AddressListObserver& observer : observers) {
    // Each observer is cleared before it gets page 0, so the new students do not join the old
    // ones. An empty page is still delivered, followed by the status.
    if (page == 0 && observer.OnClear) observer.OnClear();
    if (observer.OnStudents) observer.OnStudents(students);
    if (observer.OnStatus) observer.OnStatus(code, message);
  }
}

void AddressListModel::OnAllTeamInfos(int code, const std::list<nim::TeamInfo>& teams) {
  (void)code;  // a failed query brings no teams, which is shown as none
  teams_.clear();
  std::vector<std::string> ids;
  for (const nim::TeamInfo& team : teams) {
    // The limit named for students caps the groups too; teams beyond it are neither shown nor
    // asked about.
    if (teams_.size() >= kMaxMyStudents) break;
    TeamItemInfo item;
    item.name = UTF8ToUTF16(team.GetName());
    item.memberCount = team.GetMemberCount();
    item.icon = team.GetIcon();
    item.teamId = team.GetTeamId();
    // The id is copied before the item is moved away on the next line.
    ids.push_back(item.teamId);
    teams_.push_back(std::move(item));
  }
  AddressListController::GetInstance()->RequestClassSimpleDetail(ids);
  NotifyTeams(0);
}

void AddressListModel::NotifyTeams(int page) {
  std::list<TeamItemInfo> list;
  // For any other page the list stays empty, but OnTeams and OnStatus still run, so the observer
  // gets its answer.
  if (page == 0) list.assign(teams_.begin(), teams_.end());
  const std::vector<AddressListObserver> observers = observers_;
  for (const AddressListObserver& observer : observers) {
    if (page == 0 && observer.OnClear) observer.OnClear();
    if (observer.OnTeams) observer.OnTeams(list);
    if (observer.OnStatus) observer.OnStatus(0, std::wstring());
  }
}

void AddressListModel::SetClassSimpleDetails(const std::vector<TeamExtInfo>& details) {
  // The new details replace the former set as a whole; nothing is merged.
  details_ = details;
  const std::vector<AddressListObserver> observers = observers_;
  for (const AddressListObserver& observer : observers)
    if (observer.OnClassSimpleDetails) observer.OnClassSimpleDetails(details_);
}

StudentSelection AddressListModel::Search(const std::string& keyword) const {
  StudentSelection found;
  found.list = all_;
  // An empty keyword would match every student; returning here makes it find none.
  if (keyword.empty()) return found;
  // One searcher for the whole list: a keystroke looks through every name and remark name,
  // and most are a few bytes long, so a per-string search's set-up would be most of it.
  const std::boyer_moore_horspool_searcher<std::string::const_iterator> searcher(keyword.begin(),
                                                                                  keyword.end());
  // The searcher keeps iterators into keyword, so keyword must stay unchanged while it is used. A
  // text shorter than the keyword cannot hold it and is skipped.
  const auto holds = [&searcher, &keyword](const std::string& text) {
    return text.size() >= keyword.size() &&
           std::search(text.begin(), text.end(), searcher) != text.end();
  };
  const std::vector<PeerInfo>& all = *all_;
  for (size_t i = 0; i < all.size(); ++i) {
    // A student is added once even if both names match. Names "Anna", "Ben" and "Joanna" without
    // remark names, searched for "nna", give places 0 and 2.
    if (holds(all[i].name) || holds(all[i].remarkName))
      found.places.push_back(static_cast<uint32_t>(i));
  }
  return found;
}
