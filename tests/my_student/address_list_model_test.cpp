// The address-list model: pages of twenty, what its observers hear and in which order,
// the search, and the groups from the IM teams.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <string>
#include <vector>

#include "api/api_result.h"
#include "my_student/address_list_controller.h"
#include "support/service_suite.h"
#include "widget_test_util.h"

namespace {

// Builds a reply with ids 1 to count, so the student at index i has id i + 1. Even indexes are
// named "Li" and odd ones "王小明", each followed by the index: index 10 is "Li10" with id 11. The
// first five are charged, and index 7 alone has a remark name.
ApiResult StudentsReply(int count) {
  Json::Value root;
  root["code"] = 0;
  Json::Value& data = root["data"];
  for (int i = 0; i < count; ++i) {
    Json::Value student;
    student["id"] = 1 + i;
    student["name"] = i % 2 ? "王小明" + std::to_string(i) : "Li" + std::to_string(i);
    student["remarkName"] = i == 7 ? "棋迷" : "";
    data[i < 5 ? "chargedParent" : "unchargedParent"].append(student);
  }
  ApiResult result;
  // Going through written JSON and the reply parser hands the model the same kind of result that a
  // received body would give.
  ParseApiResult(Json::FastWriter().write(root), result);
  return result;
}

// Records what the observer hears as short texts in one shared list, so a test can compare the
// order across different callbacks and not just the content of each.
class AddressListModelTest : public testenv::ServiceDoubleSuite {
 protected:
  void SetUp() override {
    ServiceDoubleSuite::SetUp();
    PointClientAtServiceAsDemoTeacher();
    model_ = AddressListModel::GetInstance();
    // The model is a shared instance that outlives a test, so it is reset before the new observer
    // is added and again at the end, while the fixture captured by the observer's lambdas still
    // exists.
    model_->ResetForTesting();
    AddressListObserver observer;
    observer.OnClear = [this] { events_.push_back("clear"); };
    observer.OnStudents = [this](std::vector<PeerInfo> students) {
      std::string text = "students " + std::to_string(students.size());
      // An empty page has no first or last student to name; front and back may not be called on
      // it, so the text stops at "students 0".
      if (!students.empty())
        text += " " + std::to_string(students.front().id) + "-" +
                std::to_string(students.back().id);
      events_.push_back(text);
    };
    observer.OnStatus = [this](int code, std::wstring message) {
      // Records whether there was a message, not its wording.
      events_.push_back("status " + std::to_string(code) + (message.empty() ? "" : " msg"));
    };
    observer.OnTeams = [this](std::list<TeamItemInfo> teams) {
      std::string text = "teams";
      for (const TeamItemInfo& team : teams)
        text += " " + team.teamId + "(" + std::to_string(team.memberCount) + ")";
      events_.push_back(text);
    };
    observer.OnClassSimpleDetails = [this](std::vector<TeamExtInfo> details) {
      events_.push_back("details " + std::to_string(details.size()));
    };
    model_->AddObserver(observer);
  }
  void TearDown() override { model_->ResetForTesting(); }

  // Swapping leaves the recorded list empty, so an expectation covers just the events since the
  // previous Take.
  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    taken.swap(events_);
    return taken;
  }

  AddressListModel* model_ = nullptr;
  std::vector<std::string> events_;
};

using Events = std::vector<std::string>;

TEST_F(AddressListModelTest, StudentsComeTwentyAtATimeUntilAnEmptyPage) {
  model_->OnMyStudents(0, StudentsReply(45));
  EXPECT_EQ(Take(), (Events{"clear", "students 20 1-20", "status 0"}));
  // The refresh has already delivered page 0. Of 45 students, page 1 gives 21 to 40, page 2 the
  // last five and page 3 none. Nothing waits before Take, so the pages must arrive within the
  // calls.
  for (int page = 1; page <= 3; ++page) AddressListController::GetInstance()->RequestMyStudentList(page, 20);
  EXPECT_EQ(Take(), (Events{"students 20 21-40", "status 0", "students 5 41-45", "status 0",
                            "students 0", "status 0"}));
  // A refresh restarts the pages.
  model_->OnMyStudents(0, StudentsReply(45));
  EXPECT_EQ(Take(), (Events{"clear", "students 20 1-20", "status 0"}));
}

TEST_F(AddressListModelTest, AFailedRefreshEmptiesTheListsAndSaysWhy) {
  model_->OnMyStudents(0, StudentsReply(45));
  Take();
  ApiResult failed;
  ParseApiResult(R"({"code":30001,"msg":"失败","data":null})", failed);
  model_->OnMyStudents(0, failed);
  EXPECT_EQ(Take(), (Events{"clear", "students 0", "status 30001 msg"}));
  // The failed refresh must also clear what the search looks through, not just what the observers
  // show.
  EXPECT_TRUE(model_->Search("王").empty());
  model_->NextStudentPage(1);
  // Paging after the failure reports status 0 with an empty page; the failure code is not
  // repeated.
  EXPECT_EQ(Take(), (Events{"students 0", "status 0"}));
}

TEST_F(AddressListModelTest, SearchLooksAtNamesAndRemarkNamesAsBytes) {
  model_->OnMyStudents(0, StudentsReply(45));
  struct Case {
    const char* keyword;
    std::vector<int64_t> ids;
  };
  // "Li1" matches the even indexes 10 to 18, hence ids 11 to 19; index 1 is odd and carries the
  // other name. "王小明45" is past the last index, 44.
  const Case cases[] = {
      {"王", {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 42, 44}},
      {"棋迷", {8}},           // only the remark name holds it
      {"Li1", {11, 13, 15, 17, 19}},
      {"li1", {}},             // case-sensitive
      {"王小明45", {}},
  };
  for (const Case& c : cases) {
    const StudentSelection found = model_->Search(c.keyword);
    std::vector<int64_t> ids;
    for (size_t i = 0; i < found.size(); ++i) ids.push_back(found[i].id);
    EXPECT_EQ(ids, c.ids) << c.keyword;
  }
  // Searching hands nothing to the observers.
  Take();
  model_->Search("王");
  EXPECT_TRUE(Take().empty());
}

// The result list reads its students from the selection while the teacher looks at it; a
// refresh that lands meanwhile must leave the shown selection whole.
TEST_F(AddressListModelTest, ASearchsSelectionOutlivesTheNextFetch) {
  model_->OnMyStudents(0, StudentsReply(45));
  const StudentSelection found = model_->Search("Li1");
  // The second reply holds Li0, 王小明1 and Li2, so a selection that looked into the model's current
  // list could no longer show five students.
  model_->OnMyStudents(0, StudentsReply(3));
  ASSERT_EQ(found.size(), 5u);
  EXPECT_EQ(found[0].id, 11);
  EXPECT_EQ(found[4].id, 19);
  EXPECT_EQ(found[4].name, "Li18");
  EXPECT_TRUE(model_->Search("Li1").empty());
}

TEST_F(AddressListModelTest, TeamsAreOneGroupPageAndAskForTheirDetails) {
  std::list<nim::TeamInfo> teams;
  for (const char* id : {"31002", "31001", "555"}) {
    nim::TeamInfo team(id);
    team.SetName("群");
    team.SetMemberCount(id[0] == '5' ? 0 : 12);
    teams.push_back(team);
  }
  model_->OnAllTeamInfos(200, teams);
  // The groups keep the order they were handed over in, without sorting by id, and the 200 passed
  // in comes out as status 0.
  EXPECT_EQ(Take(), (Events{"clear", "teams 31002(12) 31001(12) 555(0)", "status 0"}));
  // A later page repeats nothing.
  model_->NotifyTeams(1);
  EXPECT_EQ(Take(), (Events{"teams", "status 0"}));
  // The details of the three groups were asked for in group order and arrive queued.
  ASSERT_TRUE(uitest::WaitUntil([this] { return !events_.empty(); }));
  // Three groups were asked for but the service double answers with details for two, so the count
  // may be lower than the number of ids sent.
  EXPECT_EQ(Take(), (Events{"details 2"}));
  const Json::Value asked = Service().Requests("/class/external/course_plan/item_ids/");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0]["fields"]["itemIds"].asString(), "[31002,31001,555]");
}

}  // namespace
