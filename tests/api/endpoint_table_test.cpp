/*
 * Pins the text of the endpoint constants, so an edit that changes a request path fails here
 * without any request being sent. Full paths are compared with literals, duplicate constants with
 * each other, and joined ids with the finished path.
 */
#include <gtest/gtest.h>

#include "api/endpoint_table.h"

namespace {

TEST(EndpointTableTest, PathsLetterForLetter) {
  // Some entries end in a slash and others don't, and hyphens and underscores mix; both count in
  // the comparison.
  const std::pair<const std::string*, const char*> cases[] = {
      {&PATH_TEACHER_LOGIN, "/member/external/teacher/login"},
      {&PATH_TEACHER_LOGOUT, "/member/external/teacher/teacher/logout"},
      {&PATH_IM_EXT_LOGIN_TOKEN, "/im/external/im/ext-login-token"},
      {&PATH_IM_END_IM, "/im/external/im/end-im/"},
      {&PATH_MY_STUDENT, "/im/external/tea-stu/my-sudent"},
      {&PATH_MY_STUDENT_SEARCH, "/im/external/tea-stu/my_student/search"},
      {&PATH_MY_STUDENT_LIST_V2, "/im/external/tea-stu/my-student/list/v2"},
      {&PATH_CONTENT_ITEM_TYPE, "/member/external/common-member/content-item/type"},
      {&PATH_DEMAND_STATUS_PAGE, "/demand/external/demand/teacher/status/page"},
      {&PATH_QINIU_UPLOAD_TOKEN, "/third/external/qiniu/get-uploadToken"},
      {&PATH_TEACHER_BALANCE, "/trade/external/account/tea-balance"},
      {&PATH_APP_VERSION, "/member/external/app-version/v3/winpc"},
      {&PATH_CLIENT_CONTACT_TEL_V2, "/member/external/common-member/v2/client-contact-tel"},
      {&PATH_LOG_UPLOAD, "/member/external/log/upload"},
      {&PATH_ANALYSIS_REPORT, "/analysis/external/report/kmv"},
      {&PATH_CLASSROOM_START_IM, "/class/external/class_room/start_im/course/"},
      {&PATH_APPRAISE_ITEM, "/rate/external/course-appraise/item"},
      {&PATH_ACTIVITY_SHARE, "/activity/external/share"},
      {&PATH_USER_RESOURCES, "/resource/external/user_resources/"},
      {&PATH_NEED_APPRAISE, "/resource/external/course-record/needAppraise"},
      {&PATH_TEACHER_DETAIL_VIEW, "/member/external/teacher/teachers/detail-view"},
  };
  // A mismatch doesn't stop the loop, so one run reports every differing path; the message shows
  // both texts but not the constant's name.
  for (const auto& c : cases) EXPECT_EQ(*c.first, c.second);
}

TEST(EndpointTableTest, TwinsAndCodes) {
  // Equality alone would still hold if both twins changed alike.
  EXPECT_EQ(PATH_TEACHER_DETAIL, PATH_TEACHER_DETAIL_2);
  EXPECT_EQ(PATH_COURSE_PLAN_CACHE, PATH_COURSE_PLAN_CACHE_2);
  EXPECT_EQ(PATH_COURSE_PLAN, PATH_COURSE_PLAN_2);
  EXPECT_EQ(PREFIX_MEMBER, PREFIX_MEMBER_2);
  EXPECT_EQ(PREFIX_RATE, PREFIX_RATE_2);
  EXPECT_EQ(DOMAIN_CODE, "1");
  EXPECT_EQ(USER_TYPE_CODE, "1");
}

TEST(EndpointTableTest, IdsAreJoinedWithOneSeparator) {
  EXPECT_EQ(PathWithId(PATH_CLASSROOM_ENTER, 12345), "/class/external/class_room/enter/course/12345");
  EXPECT_EQ(PathWithId(PATH_COURSE_PLAN_2, 678), "/class/external/course_plan/678");
  // The joined path ends with the id and no slash, so a suffix brings its own: ".../678" plus
  // "/status/7" gives ".../678/status/7".
  EXPECT_EQ(PathWithId(PATH_COURSE_PLAN, 678) + "/status/7", "/class/external/course_plan/678/status/7");
}

}  // namespace
