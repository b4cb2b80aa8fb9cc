/*
 * Builds the request paths as strings by appending an operation's part to a service prefix. The
 * prefixes have no slash at their end, and the operation part brings its own in front. Some paths
 * end in a slash, ready for an id; PathWithId takes both forms, while plain concatenation needs
 * the slash to be there. Several names hold equal text but are separate objects, so a changed
 * service path must be changed under each of them.
 */
#pragma once

#include <string>

// Paths of the service's REST API: a service prefix followed by the path of one
// operation. Callers hand a path (sometimes with an id appended) to ApiCaller, which
// puts the API base URL, port and path prefix in front of it. Values are the
// service's own, misspellings included. Inline variables of one header are built in
// definition order, so every path sees its prefix already built.

inline const std::string DOMAIN_CODE = "1";
inline const std::string USER_TYPE_CODE = "1";

inline const std::string PREFIX_MEMBER = "/member/external";
// Written out in full rather than built from PREFIX_MEMBER, as is the next one: a change to that
// prefix does not reach them.
inline const std::string PREFIX_MEMBER_TEACHER = "/member/external/teacher";
inline const std::string PREFIX_COMMON_MEMBER = "/member/external/common-member";
inline const std::string PREFIX_IM = "/im/external";
// Already holds a resource name after "external", so a path adds just the operation: "/pick" gives
// "/demand/external/demand/pick".
inline const std::string PREFIX_DEMAND = "/demand/external/demand";
inline const std::string PREFIX_RESOURCE = "/resource/external";
inline const std::string PREFIX_RATE = "/rate/external";
inline const std::string PREFIX_COURSE = "/course/external";
inline const std::string PREFIX_THIRD = "/third/external";
inline const std::string PREFIX_TRADE = "/trade/external";
// Same text as PREFIX_MEMBER, used in this table by PATH_APP_VERSION alone; moving the member
// service means changing both, and the two longer member prefixes.
inline const std::string PREFIX_MEMBER_2 = "/member/external";
inline const std::string PREFIX_CLASS = "/class/external";
// Same text as PREFIX_RATE; in this table only PATH_APPRAISE_ITEM is built on it.
inline const std::string PREFIX_RATE_2 = "/rate/external";
inline const std::string PREFIX_ACTIVITY = "/activity/external";

inline const std::string PATH_TEACHER_LOGIN = PREFIX_MEMBER_TEACHER + "/login";
inline const std::string PATH_TEACHER_DETAIL = PREFIX_MEMBER_TEACHER + "/detail";
// The prefix ends in "/teacher" and the operation starts with it, so the word stands twice:
// "/member/external/teacher/teacher/logout".
inline const std::string PATH_TEACHER_LOGOUT = PREFIX_MEMBER_TEACHER + "/teacher/logout";
inline const std::string PATH_IM_EXT_LOGIN_TOKEN = PREFIX_IM + "/im/ext-login-token";
inline const std::string PATH_SEND_VERIFY_CODE = PREFIX_COMMON_MEMBER + "/send-verify-code";
inline const std::string PATH_RESET_PASSWORD = PREFIX_COMMON_MEMBER + "/reset-password";
inline const std::string PATH_TEACHER_GET_FINISHED = PREFIX_MEMBER_TEACHER + "/getFinished";
inline const std::string PATH_IM_START_IM = PREFIX_IM + "/im/start-im";
inline const std::string PATH_MY_STUDENT_ACCID = PREFIX_IM + "/tea-stu/my-student/accid";
inline const std::string PATH_IM_EXT_CHANNEL_TOKEN = PREFIX_IM + "/im/ext-im-channel-token";
// Ends in a slash, unlike the other "/im/" operations: with id 7 PathWithId adds none and gives
// "/im/external/im/end-im/7".
inline const std::string PATH_IM_END_IM = PREFIX_IM + "/im/end-im/";
inline const std::string PATH_IM_REJECT_IM = PREFIX_IM + "/im/reject-im";
inline const std::string PATH_IM_ACCEPT_IM = PREFIX_IM + "/im/accept-im";
inline const std::string PATH_IM_CANCEL_IM = PREFIX_IM + "/im/cancel-im";
inline const std::string PATH_CHAT_START = PREFIX_IM + "/chat/start";
inline const std::string PATH_MY_STUDENT_LIST_V2 = PREFIX_IM + "/tea-stu/my-student/list/v2";
inline const std::string PATH_IM_PREPARE_IM = PREFIX_IM + "/im/prepare-im";
inline const std::string PATH_REMARK_NAME = PREFIX_IM + "/tea-stu/remark-name";
inline const std::string PATH_CLIENTS_LIST = PREFIX_MEMBER + "/clients/list";
// Underscore here, hyphen in the "my-student" paths: the text is sent as it stands, so the
// spelling must not be evened out.
inline const std::string PATH_MY_STUDENT_SEARCH = PREFIX_IM + "/tea-stu/my_student/search";
inline const std::string PATH_CONTENT_ITEM_TYPE = PREFIX_COMMON_MEMBER + "/content-item/type";
inline const std::string PATH_DEMAND_PICK = PREFIX_DEMAND + "/pick";
inline const std::string PATH_DEMAND_STATUS_PAGE = PREFIX_DEMAND + "/teacher/status/page";
inline const std::string PATH_NEED_APPRAISE = PREFIX_RESOURCE + "/course-record/needAppraise";
inline const std::string PATH_COURSE_FEEDBACK = PREFIX_RATE + "/course-appraise/course-feedback";
inline const std::string PATH_RECORD_UNCOMMENT = PREFIX_RESOURCE + "/course-record/uncomment";
inline const std::string PATH_COURSE_ONLINE = PREFIX_COURSE + "/online";
inline const std::string PATH_QINIU_UPLOAD_TOKEN = PREFIX_THIRD + "/qiniu/get-uploadToken";
inline const std::string PATH_ADD_MEETING = PREFIX_RATE + "/add-meeting";
inline const std::string PATH_TEACHER_DETAIL_2 = PREFIX_MEMBER_TEACHER + "/detail";
inline const std::string PATH_TEACHER_DETAIL_VIEW = PREFIX_MEMBER_TEACHER + "/teachers/detail-view";
inline const std::string PATH_APPRAISE_STATS = PREFIX_RATE + "/course-appraise/stats";
// Complete by itself and also the stem of the feedback, stats and item paths, which spell it out
// again.
inline const std::string PATH_COURSE_APPRAISE = PREFIX_RATE + "/course-appraise";
inline const std::string PATH_USER_TAG = PREFIX_MEMBER + "/user-tag";
inline const std::string PATH_RECORD_ACTIVE_IM = PREFIX_COURSE + "/record/active-im";
inline const std::string PATH_ONLINE_CHECK = PREFIX_COURSE + "/online/check";
inline const std::string PATH_ONLINE_START = PREFIX_COURSE + "/online/start";
inline const std::string PATH_ONLINE_END = PREFIX_COURSE + "/online/end";
inline const std::string PATH_ONLINE_SERVER_TIME = PREFIX_COURSE + "/online/server-time";
inline const std::string PATH_STUDENT_PRICE = PREFIX_IM + "/tea-stu/price";
inline const std::string PATH_ACCOUNT_REL = PREFIX_TRADE + "/account/rel";
inline const std::string PATH_BILL_QUERY = PREFIX_TRADE + "/bill/query";
inline const std::string PATH_TEACHER_BALANCE = PREFIX_TRADE + "/account/tea-balance";
inline const std::string PATH_APP_VERSION = PREFIX_MEMBER_2 + "/app-version/v3/winpc";
inline const std::string PATH_CLIENT_CONTACT_TEL = PREFIX_COMMON_MEMBER + "/client-contact-tel";
// The version comes before the operation here, but after it in PATH_MY_STUDENT_LIST_V2, so no
// common rule derives a versioned path.
inline const std::string PATH_CLIENT_CONTACT_TEL_V2 = PREFIX_COMMON_MEMBER + "/v2/client-contact-tel";
inline const std::string PATH_LOG_UPLOAD = PREFIX_MEMBER + "/log/upload";
// The one path with its service prefix written out; no PREFIX_ constant changes it.
inline const std::string PATH_ANALYSIS_REPORT = "/analysis/external/report/kmv";
// Slash at the end for the id that follows: PathWithId with 42 gives
// "/class/external/class_room/enter/course/42". The other class_room paths end the same way.
inline const std::string PATH_CLASSROOM_ENTER = PREFIX_CLASS + "/class_room/enter/course/";
inline const std::string PATH_CLASSROOM_START = PREFIX_CLASS + "/class_room/start/course/";
inline const std::string PATH_CLASSROOM_HEARTBEAT = PREFIX_CLASS + "/class_room/heartbeat/";
inline const std::string PATH_CLASSROOM_LEAVE = PREFIX_CLASS + "/class_room/leave_room/";
inline const std::string PATH_CLASSROOM_END = PREFIX_CLASS + "/class_room/end/";
inline const std::string PATH_CLASSROOM_START_IM = PREFIX_CLASS + "/class_room/start_im/course/";
inline const std::string PATH_COURSE_PLAN_CONFIG = PREFIX_CLASS + "/course_plan/config";
inline const std::string PATH_COURSE_PLAN_CACHE = PREFIX_CLASS + "/course_plan/cache";
inline const std::string PATH_COURSE_PLAN_CACHE_2 = PREFIX_CLASS + "/course_plan/cache";
// No slash at the end, so an id appended by hand would run into the name; PathWithId turns 42 into
// "/class/external/course_plan/42".
inline const std::string PATH_COURSE_PLAN = PREFIX_CLASS + "/course_plan";
inline const std::string PATH_COURSE_PLAN_LIST = PREFIX_CLASS + "/course_plan/list";
inline const std::string PATH_COURSE_PLAN_2 = PREFIX_CLASS + "/course_plan";
inline const std::string PATH_COURSE_PLAN_INTENT_LIST = PREFIX_CLASS + "/course_plan/intent_list";
inline const std::string PATH_COURSE_PLAN_BILL = PREFIX_CLASS + "/course_plan/bill";
inline const std::string PATH_APPRAISE_ITEM = PREFIX_RATE_2 + "/course-appraise/item";
inline const std::string PATH_ACTIVITY_SHARE = PREFIX_ACTIVITY + "/share";
// Differs from the next path by one letter, "item_id" against "item_ids", so a mix-up is easy to
// overlook; both already end in the slash.
inline const std::string PATH_COURSE_PLAN_ITEM_ID = PREFIX_CLASS + "/course_plan/item_id/";
inline const std::string PATH_COURSE_PLAN_ITEM_IDS = PREFIX_CLASS + "/course_plan/item_ids/";
inline const std::string PATH_USER_RESOURCES = PREFIX_RESOURCE + "/user_resources/";
inline const std::string PATH_TEACHER_CASE = PREFIX_MEMBER_TEACHER + "/case";
// The letters "sudent" are what is sent to the service; changing them would ask for a different
// path.
inline const std::string PATH_MY_STUDENT = PREFIX_IM + "/tea-stu/my-sudent";

// Joins an id to a path: "/" between them unless the path already ends in one.
std::string PathWithId(const std::string& path, long long id);
