/*
 * Gives Qt's type system the names under which argument types appear in signal signatures. A
 * queued connection looks up each argument's type by name, then copies the value into an event for
 * the receiving thread; an unknown name makes the connection fail with a runtime warning, not a
 * build error. Types new to Qt are registered with their copy and destroy functions, while integer
 * spellings are mapped to built-in type ids.
 */
#include "common/meta_types.h"

#include "common/base_file_info.h"
#include "common/base_session_info.h"
#include "common/bill_records.h"
#include "common/call_records.h"
#include "common/case_records.h"
#include "common/classroom_records.h"
#include "common/evaluation_records.h"
#include "common/h5_doc_item_info.h"
#include "common/lesson_records.h"
#include "common/peer_info.h"
#include "common/update_info.h"

#include <QMetaType>

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

// The alias for "__int64" below hands such arguments to Qt as LongLong, so a different type must
// stop the build here.
static_assert(std::is_same<__int64, qlonglong>::value, "__int64 must be Qt's qlonglong");

namespace {

// Names that Qt already has a type for become aliases of that type; "time_t" and
// "int64_t" are long here, but they travel as Qt's 64-bit integer like "__int64" does.
void RegisterAlias(const char* name, int builtin_type) {
  // This Qt call takes the name as already normalized and does not do it itself.
  QMetaType::registerNormalizedTypedef(QMetaObject::normalizedType(name), builtin_type);
}

}  // namespace

void RegisterMetaTypes() {
  // The order follows the client's fixed list; names owned by other folders are left to them.
  qRegisterMetaType<std::string>("std::string");
  qRegisterMetaType<std::wstring>("std::wstring");
  RegisterAlias("uint32_t", QMetaType::UInt);
  RegisterAlias("uint64_t", QMetaType::ULongLong);
  RegisterAlias("__int64", QMetaType::LongLong);
  // Queued values are copied by type id, so the alias must have the same width, here 8 bytes.
  RegisterAlias("time_t", QMetaType::LongLong);
  qRegisterMetaType<PeerInfo>("PeerInfo");
  qRegisterMetaType<std::map<int, H5DocItemInfo>>("std::map<int, H5DocItemInfo>");
  qRegisterMetaType<std::vector<H5DocItemInfo>>("std::vector<H5DocItemInfo>");
  qRegisterMetaType<One2OneUserType>("One2OneUserType");
  qRegisterMetaType<One2OneCallInfo>("One2OneCallInfo");
  qRegisterMetaType<AgoraNimAccount>("AgoraNimAccount");
  qRegisterMetaType<NetworkServiceType>("NetworkServiceType");
  qRegisterMetaType<std::vector<PeerInfo>>("std::vector<PeerInfo>");
  qRegisterMetaType<std::vector<BillItemInfo>>("std::vector<BillItemInfo>");
  qRegisterMetaType<StudentCaseInfoMap>("StudentCaseInfoMap");
  qRegisterMetaType<OnlineBalanceInfo>("OnlineBalanceInfo");
  qRegisterMetaType<AppraiseBillInfo>("AppraiseBillInfo");
  qRegisterMetaType<std::vector<AppraiseBillInfo>>("std::vector<AppraiseBillInfo>");
  qRegisterMetaType<ChessInfoVector>("ChessInfoVector");
  qRegisterMetaType<ChessCmdInfo>("ChessCmdInfo");
  qRegisterMetaType<UpdateInfo>("UpdateInfo");
  // Lookup goes by exact name: registering the base PeerInfo does not cover the derived record.
  qRegisterMetaType<PeerExtInfo>("PeerExtInfo");
  qRegisterMetaType<SuccessCaseInfomationVec>("SuccessCaseInfomationVec");
  qRegisterMetaType<BaseEvaluationInfo>("BaseEvaluationInfo");
  qRegisterMetaType<std::vector<EvaluateDetail>>("std::vector<EvaluateDetail>");
  qRegisterMetaType<StartCourseInfo>("StartCourseInfo");
  qRegisterMetaType<ClassroomInfo>("ClassroomInfo");
  RegisterAlias("int64_t", QMetaType::LongLong);
  qRegisterMetaType<BaseFileInfo>("BaseFileInfo");
  // The "__int64" alias does not reach into template names, so the vector needs its own entry.
  qRegisterMetaType<std::vector<__int64>>("std::vector<__int64>");
  qRegisterMetaType<BaseSessionInfo>("BaseSessionInfo");
  qRegisterMetaType<SessionType>("SessionType");
  qRegisterMetaType<CreateResult>("CreateResult");
}
