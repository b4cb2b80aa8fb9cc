/*
 * Checks that the client's record types, strings and integer aliases work with Qt's meta-type
 * system, by name lookup, in variants and as arguments of queued signals. The suite registers the
 * types once, and each test then gets an emitter on its own thread and a receiver on a running
 * worker thread. Three tests query names, default construction and variants directly. The others
 * pass sample values through one helper that emits a signal, spoils the source object, waits for
 * the worker and checks what arrived. Registration has to come first, because lookups by name
 * depend on it.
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
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QMetaType>
#include <QObject>
#include <QSequentialIterable>
#include <QThread>
#include <QVariant>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Signals spelled exactly as the client's signals spell their argument types: a queued
// connection finds each type by that spelling.
class Carrier : public QObject {
  Q_OBJECT
 signals:
  // moc generates the signal bodies and records each parameter type as the text written here. An
  // alias and the type it stands for are therefore different names to Qt until both are
  // registered.
  void SignalString(std::string);
  void SignalWString(std::wstring);
  void SignalUint32(uint32_t);
  void SignalUint64(uint64_t);
  // __int64, time_t and int64_t each have a signal of their own, although
  // IntegerAliasesShareQtsIds expects all three names to give the id of qlonglong. Merging these
  // signals would leave a spelling without a delivery test.
  void SignalInt64Win(__int64);
  void SignalTimeT(time_t);
  void SignalPeer(PeerInfo);
  void SignalDocMap(std::map<int, H5DocItemInfo>);
  void SignalDocVector(std::vector<H5DocItemInfo>);
  void SignalUserType(One2OneUserType);
  void SignalService(NetworkServiceType);
  void SignalCall(One2OneCallInfo);
  void SignalAccount(AgoraNimAccount);
  void SignalPeers(std::vector<PeerInfo>);
  void SignalBills(std::vector<BillItemInfo>);
  // Written by its alias, as are ChessInfoVector and SuccessCaseInfomationVec, so the alias itself
  // must be a known name; registering only the underlying container would not cover it.
  void SignalCases(StudentCaseInfoMap);
  void SignalBalance(OnlineBalanceInfo);
  void SignalAppraise(AppraiseBillInfo);
  void SignalAppraises(std::vector<AppraiseBillInfo>);
  void SignalPoints(ChessInfoVector);
  void SignalCmd(ChessCmdInfo);
  void SignalUpdate(UpdateInfo);
  void SignalPeerExt(PeerExtInfo);
  void SignalSuccessCases(SuccessCaseInfomationVec);
  void SignalEvaluation(BaseEvaluationInfo);
  void SignalDetails(std::vector<EvaluateDetail>);
  void SignalStartCourse(StartCourseInfo);
  void SignalClassroom(ClassroomInfo);
  void SignalInt64(int64_t);
  void SignalFile(BaseFileInfo);
  void SignalIds(std::vector<__int64>);
  void SignalSession(BaseSessionInfo);
  void SignalCreate(CreateResult);
};

namespace {

// The test body runs on the thread that owns the emitter, while the receiver belongs to the
// worker. gtest builds a new fixture for each test, so no thread or connection is carried over;
// only the type registration is shared.
class MetaTypesTest : public ::testing::Test {
 protected:
  // Registration is process-wide, so once before the first test is enough.
  static void SetUpTestSuite() { RegisterMetaTypes(); }

  // The worker's default run() enters an event loop, without which no queued call would be
  // delivered. The sink has no parent, which moveToThread requires, and it is moved from the
  // thread that owns it.
  void SetUp() override {
    worker_.start();
    sink_.moveToThread(&worker_);
  }

  // quit() only asks the event loop to end, so wait() is needed: destroying a QThread that is
  // still running aborts the program. gtest calls this after a failed ASSERT too, so the thread is
  // also stopped then.
  void TearDown() override {
    worker_.quit();
    worker_.wait();
  }

  // Emits `value` from the UI thread to a receiver on the worker thread, then spoils
  // and destroys the emitter's object; the receiver must still see the original.
  template <typename T>
  void ExpectQueuedCopy(void (Carrier::*signal)(T), T value, const std::function<void(T&)>& spoil,
                        const std::function<void(const T&)>& check) {
    // What the worker saw. The optional starts empty, so a value that never arrived cannot be
    // mistaken for a default-constructed one. Only `done` is atomic; it guards the other two
    // fields.
    struct Delivery {
      std::optional<T> value;
      bool on_worker = false;
      std::atomic<bool> done{false};
    };
    // Shared with the lambda, because a timeout returns from this function while the call may
    // still be pending. A late delivery then writes to live memory instead of a dead stack frame.
    auto delivery = std::make_shared<Delivery>();
    QThread* worker = &worker_;
    // With &sink_ as context the lambda runs on the sink's thread. The explicit queued type makes
    // Qt store a copy of the argument in an event, which needs a usable meta-type for T.
    QMetaObject::Connection connection = QObject::connect(
        &carrier_, signal, &sink_,
        [delivery, worker](T received) {
          delivery->value = received;
          delivery->on_worker = QThread::currentThread() == worker;
          // Must stay last: once the test thread reads true here, the writes to `value` and
          // `on_worker` above are visible to it and no longer change.
          delivery->done.store(true);
        },
        Qt::QueuedConnection);
    {
      // The scope ends the source's life before the wait begins. The signal takes T by value, so
      // the emission already copies; spoiling and destroying the source exposes a copy that still
      // shares storage with it.
      auto source = std::make_unique<T>(value);
      emit(carrier_.*signal)(*source);
      spoil(*source);
    }
    // A failed ASSERT leaves only this helper, so the calling test goes on with its next type.
    ASSERT_TRUE(testenv::SpinUntil([&] { return delivery->done.load(); }, std::chrono::seconds(5)));
    // The carrier and sink serve several calls within one test; a connection left in place would
    // run this lambda again at the next emission of the same signal.
    QObject::disconnect(connection);
    EXPECT_TRUE(delivery->on_worker);
    ASSERT_TRUE(delivery->value.has_value());
    // Runs on the test thread, after delivery, so the checks need no locking.
    check(*delivery->value);
  }

  // Members are destroyed in reverse order, the worker before the sink. That is fine only because
  // TearDown has already ended the thread.
  Carrier carrier_;
  QObject sink_;
  QThread worker_;
};

// The aliases must resolve to Qt's built-in ids rather than to new types of their own, so that a
// value stored under one spelling can be read under another.
TEST_F(MetaTypesTest, IntegerAliasesShareQtsIds) {
  const int qlonglong_id = qMetaTypeId<qlonglong>();
  EXPECT_EQ(QMetaType::type("__int64"), qlonglong_id);
  EXPECT_EQ(QMetaType::type("time_t"), qlonglong_id);
  EXPECT_EQ(QMetaType::type("int64_t"), qlonglong_id);
  EXPECT_EQ(QMetaType::type("uint32_t"), int(QMetaType::UInt));
  EXPECT_EQ(QMetaType::type("uint64_t"), int(QMetaType::ULongLong));

  const int ids = QMetaType::type("std::vector<__int64>");
  // Needed before the comparison below: two unregistered names would both give UnknownType and so
  // compare equal.
  EXPECT_NE(ids, int(QMetaType::UnknownType));
  EXPECT_EQ(ids, QMetaType::type("std::vector<qlonglong>"));
  // The id found by name must also be the one the compiler's type gives, or templates and name
  // lookups would disagree.
  EXPECT_EQ(ids, qMetaTypeId<std::vector<__int64>>());
}

TEST_F(MetaTypesTest, NamesResolveWithEitherSpelling) {
  // Normalizing drops the space after the comma, so both spellings lead to one registered name.
  const int id = QMetaType::type(QMetaObject::normalizedType("std::map<int, H5DocItemInfo>"));
  EXPECT_NE(id, int(QMetaType::UnknownType));
  EXPECT_EQ(id, QMetaType::type(QMetaObject::normalizedType("std::map<int,H5DocItemInfo>")));

  for (const char* name : {"std::string",
                           "std::wstring",
                           "PeerInfo",
                           "std::vector<H5DocItemInfo>",
                           "One2OneCallInfo",
                           "AgoraNimAccount",
                           "std::vector<PeerInfo>",
                           "std::vector<BillItemInfo>",
                           "StudentCaseInfoMap",
                           "OnlineBalanceInfo",
                           "AppraiseBillInfo",
                           "std::vector<AppraiseBillInfo>",
                           "ChessInfoVector",
                           "ChessCmdInfo",
                           "UpdateInfo",
                           "PeerExtInfo",
                           "SuccessCaseInfomationVec",
                           "BaseEvaluationInfo",
                           "std::vector<EvaluateDetail>",
                           "StartCourseInfo",
                           "ClassroomInfo",
                           "BaseFileInfo",
                           "BaseSessionInfo",
                           "CreateResult"}) {
    const int type = QMetaType::type(QMetaObject::normalizedType(name));
    // Stops the test at the first unknown name, since the flags of an unknown type would say
    // nothing.
    ASSERT_NE(type, int(QMetaType::UnknownType)) << name;
    const QMetaType::TypeFlags flags = QMetaType::typeFlags(type);
    // Both flags are expected of every name in the list. Without the first, Qt may take zeroed
    // memory for a valid object; without the second, it may drop an object without running its
    // destructor.
    EXPECT_TRUE(flags & QMetaType::NeedsConstruction) << name;
    EXPECT_TRUE(flags & QMetaType::NeedsDestruction) << name;
  }

  for (const char* name : {"One2OneUserType", "NetworkServiceType"}) {
    const int enum_type = QMetaType::type(name);
    ASSERT_NE(enum_type, int(QMetaType::UnknownType)) << name;
    EXPECT_TRUE(QMetaType::typeFlags(enum_type) & QMetaType::IsEnumeration) << name;
    // Both enums are expected to take four bytes, the size of an int here.
    EXPECT_EQ(QMetaType::sizeOf(enum_type), 4) << name;
  }
}

// The expected defaults 1, -1 and 2 are all nonzero, so memory that was merely zeroed would fail;
// the records' own constructors must have run.
TEST_F(MetaTypesTest, ConstructionByNameGivesTheRecordDefaults) {
  const int cmd_type = QMetaType::type("ChessCmdInfo");
  void* cmd = QMetaType::create(cmd_type);
  EXPECT_EQ(static_cast<ChessCmdInfo*>(cmd)->cmdFlag, 1);
  // create() returns a void pointer, so the object has to be destroyed through the same type id
  // for its destructor to run.
  QMetaType::destroy(cmd_type, cmd);

  const int create_type = QMetaType::type("CreateResult");
  void* create = QMetaType::create(create_type);
  EXPECT_EQ(static_cast<CreateResult*>(create)->sourceIndex, -1);
  EXPECT_EQ(static_cast<CreateResult*>(create)->boardSizeCode, 2);
  QMetaType::destroy(create_type, create);
}

TEST_F(MetaTypesTest, DeclaredTypesLiveInVariantsAcrossThreads) {
  QVariant peer_variant;
  QVariant session_variant;
  QVariant peers_variant;
  QVariant ids_variant;
  // The worker fills the variants while this thread blocks, so capturing locals by reference is
  // fine and the reads below cannot race. The receiver must live on another thread: a blocking
  // call to one's own thread deadlocks.
  QMetaObject::invokeMethod(
      &sink_,
      [&] {
        PeerInfo peer;
        peer.name = "李四";
        peer.id = 9;
        peer_variant = QVariant::fromValue(peer);
        BaseSessionInfo session;
        session.name = L"会话";
        session_variant = QVariant::fromValue(session);
        std::vector<PeerInfo> peers(2);
        peers[0].id = 1;
        peers[1].id = 2;
        peers_variant = QVariant::fromValue(peers);
        ids_variant = QVariant::fromValue(std::vector<__int64>{5, 6, 7});
      },
      Qt::BlockingQueuedConnection);

  EXPECT_EQ(peer_variant.value<PeerInfo>().name, "李四");
  EXPECT_EQ(peer_variant.value<PeerInfo>().id, 9);
  EXPECT_EQ(session_variant.value<BaseSessionInfo>().name, L"会话");
  EXPECT_STREQ(peers_variant.typeName(), "std::vector<PeerInfo>");
  // The variant was built from std::vector<__int64>, but an id has a single primary name, and here
  // that is the qlonglong spelling.
  EXPECT_STREQ(ids_variant.typeName(), "std::vector<qlonglong>");

  ASSERT_TRUE(peers_variant.canConvert<QVariantList>());
  std::vector<qint64> peer_ids;
  // Walks the vector without naming its type: each element comes out as a QVariant, which needs
  // the element type to be known to Qt as well.
  for (const QVariant& item : peers_variant.value<QSequentialIterable>()) {
    peer_ids.push_back(item.value<PeerInfo>().id);
  }
  EXPECT_EQ(peer_ids, (std::vector<qint64>{1, 2}));

  ASSERT_TRUE(ids_variant.canConvert<QVariantList>());
  std::vector<qint64> ids;
  for (const QVariant& item : ids_variant.value<QSequentialIterable>()) {
    ids.push_back(item.toLongLong());
  }
  EXPECT_EQ(ids, (std::vector<qint64>{5, 6, 7}));
}

TEST_F(MetaTypesTest, StringsAndIntegersCrossThreads) {
  // T is spelled out in each call because it cannot be deduced from a lambda passed as a
  // std::function; once it is given, literals and braced lists convert too.
  ExpectQueuedCopy<std::string>(
      &Carrier::SignalString, "文本", [](std::string& s) { s.assign("changed"); },
      [](const std::string& s) { EXPECT_EQ(s, "文本"); });
  ExpectQueuedCopy<std::wstring>(
      &Carrier::SignalWString, L"宽文本", [](std::wstring& s) { s.clear(); },
      [](const std::wstring& s) { EXPECT_EQ(s, L"宽文本"); });
  // Above 2147483647, so a trip through a signed 32-bit integer would turn it negative.
  ExpectQueuedCopy<uint32_t>(
      &Carrier::SignalUint32, 4000000000u, [](uint32_t& v) { v = 0; },
      [](const uint32_t& v) { EXPECT_EQ(v, 4000000000u); });
  // Above the signed 64-bit maximum of about 9.22e18, so only an unsigned 64-bit type holds it.
  ExpectQueuedCopy<uint64_t>(
      &Carrier::SignalUint64, 18000000000000000000ull, [](uint64_t& v) { v = 0; },
      [](const uint64_t& v) { EXPECT_EQ(v, 18000000000000000000ull); });
  // Close to the signed 64-bit minimum, so a cut to 32 bits or a lost sign would show.
  ExpectQueuedCopy<__int64>(
      &Carrier::SignalInt64Win, -9000000000000000000ll, [](__int64& v) { v = 0; },
      [](const __int64& v) { EXPECT_EQ(v, -9000000000000000000ll); });
  ExpectQueuedCopy<time_t>(
      &Carrier::SignalTimeT, time_t(1700000000), [](time_t& v) { v = 0; },
      [](const time_t& v) { EXPECT_EQ(v, time_t(1700000000)); });
  ExpectQueuedCopy<int64_t>(
      &Carrier::SignalInt64, int64_t(-5), [](int64_t& v) { v = 0; },
      [](const int64_t& v) { EXPECT_EQ(v, -5); });
  // Overwrites an element in place rather than clearing, so a copy sharing the buffer would arrive
  // as 9, 2, 3.
  ExpectQueuedCopy<std::vector<__int64>>(
      &Carrier::SignalIds, {1, 2, 3}, [](std::vector<__int64>& v) { v[0] = 9; },
      [](const std::vector<__int64>& v) {
        EXPECT_EQ(v, (std::vector<__int64>{1, 2, 3}));
      });
  ExpectQueuedCopy<One2OneUserType>(
      &Carrier::SignalUserType, kOne2OneUserStudent,
      [](One2OneUserType& v) { v = kOne2OneUserUnknown; },
      [](const One2OneUserType& v) { EXPECT_EQ(v, kOne2OneUserStudent); });
  ExpectQueuedCopy<NetworkServiceType>(
      &Carrier::SignalService, kNetworkServiceAgora,
      [](NetworkServiceType& v) { v = kNetworkServiceNim; },
      [](const NetworkServiceType& v) { EXPECT_EQ(v, kNetworkServiceAgora); });
}

TEST_F(MetaTypesTest, CallLessonAndClassroomRecordsCrossThreads) {
  // invite_method is left unset on purpose of the check below: its default of 1 must arrive along
  // with the three assigned fields.
  One2OneCallInfo call;
  call.parent_name = "学生";
  call.im_id = 77;
  call.data_service = 2;
  ExpectQueuedCopy<One2OneCallInfo>(
      &Carrier::SignalCall, call,
      [](One2OneCallInfo& c) {
        c.parent_name = "x";
        c.im_id = 0;
      },
      [](const One2OneCallInfo& c) {
        EXPECT_EQ(c.parent_name, "学生");
        EXPECT_EQ(c.im_id, 77);
        EXPECT_EQ(c.data_service, 2);
        EXPECT_EQ(c.invite_method, 1);
      });
  AgoraNimAccount account;
  account.token = "tok";
  ExpectQueuedCopy<AgoraNimAccount>(
      &Carrier::SignalAccount, account, [](AgoraNimAccount& a) { a.token.clear(); },
      [](const AgoraNimAccount& a) { EXPECT_EQ(a.token, "tok"); });
  OnlineBalanceInfo balance;
  balance.cost = "1.50";
  ExpectQueuedCopy<OnlineBalanceInfo>(
      &Carrier::SignalBalance, balance, [](OnlineBalanceInfo& b) { b.cost.clear(); },
      [](const OnlineBalanceInfo& b) { EXPECT_EQ(b.cost, "1.50"); });
  // One point made of three numbers, the last of which is y; hence the expected 3.
  ExpectQueuedCopy<ChessInfoVector>(
      &Carrier::SignalPoints, {{1, 2, 3}}, [](ChessInfoVector& v) { v.clear(); },
      [](const ChessInfoVector& v) {
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].y, 3);
      });
  ChessCmdInfo cmd;
  cmd.code = 40;
  // The second number is x. The spoiler changes it to 9 inside the nested vector, so the copy must
  // own its points as well as its strings.
  cmd.points = {{0, 3, 3}};
  cmd.text4 = "t4";
  ExpectQueuedCopy<ChessCmdInfo>(
      &Carrier::SignalCmd, cmd,
      [](ChessCmdInfo& c) {
        c.points[0].x = 9;
        c.text4.clear();
      },
      [](const ChessCmdInfo& c) {
        EXPECT_EQ(c.code, 40);
        EXPECT_EQ(c.points.at(0).x, 3);
        EXPECT_EQ(c.text4, "t4");
        EXPECT_EQ(c.cmdFlag, 1);
      });
  CreateResult create;
  // Only the title is set; sourceIndex must still arrive as its default of -1.
  create.title = L"第1局";
  ExpectQueuedCopy<CreateResult>(
      &Carrier::SignalCreate, create, [](CreateResult& c) { c.title.clear(); },
      [](const CreateResult& c) {
        EXPECT_EQ(c.title, L"第1局");
        EXPECT_EQ(c.sourceIndex, -1);
      });
  ClassroomInfo room;
  room.teaNickName = "老师";
  ExpectQueuedCopy<ClassroomInfo>(
      &Carrier::SignalClassroom, room, [](ClassroomInfo& r) { r.teaNickName.clear(); },
      [](const ClassroomInfo& r) { EXPECT_EQ(r.teaNickName, "老师"); });
  StartCourseInfo start;
  start.lessonId = 123;
  ExpectQueuedCopy<StartCourseInfo>(
      &Carrier::SignalStartCourse, start, [](StartCourseInfo& s) { s.lessonId = 0; },
      [](const StartCourseInfo& s) { EXPECT_EQ(s.lessonId, 123); });
  UpdateInfo update;
  // Compared as a whole list, so the order of the entries counts as well as their number.
  update.updateLog = {"a", "b", "c"};
  ExpectQueuedCopy<UpdateInfo>(
      &Carrier::SignalUpdate, update, [](UpdateInfo& u) { u.updateLog.clear(); },
      [](const UpdateInfo& u) {
        EXPECT_EQ(u.updateLog, (std::list<std::string>{"a", "b", "c"}));
      });
}

TEST_F(MetaTypesTest, PeopleBillAndCaseRecordsCrossThreads) {
  PeerInfo peer;
  peer.remarkName = "备注";
  ExpectQueuedCopy<PeerInfo>(
      &Carrier::SignalPeer, peer, [](PeerInfo& p) { p.remarkName.clear(); },
      [](const PeerInfo& p) { EXPECT_EQ(p.remarkName, "备注"); });
  // Three default records are enough, since only the length is checked: the source shrinks to two
  // and the receiver must still see three.
  ExpectQueuedCopy<std::vector<PeerInfo>>(
      &Carrier::SignalPeers, std::vector<PeerInfo>(3),
      [](std::vector<PeerInfo>& v) { v.pop_back(); },
      [](const std::vector<PeerInfo>& v) { EXPECT_EQ(v.size(), 3u); });
  PeerExtInfo ext;
  ext.tagList = {L"a", L"b"};
  ext.accId = "acc";
  ExpectQueuedCopy<PeerExtInfo>(
      &Carrier::SignalPeerExt, ext,
      [](PeerExtInfo& p) {
        p.tagList[0] = L"z";
        p.accId.clear();
      },
      [](const PeerExtInfo& p) {
        EXPECT_EQ(p.tagList, (std::vector<std::wstring>{L"a", L"b"}));
        EXPECT_EQ(p.accId, "acc");
      });
  BaseSessionInfo session;
  session.lastMsgText = L"[图片消息]";
  ExpectQueuedCopy<BaseSessionInfo>(
      &Carrier::SignalSession, session, [](BaseSessionInfo& s) { s.lastMsgText.clear(); },
      [](const BaseSessionInfo& s) { EXPECT_EQ(s.lastMsgText, L"[图片消息]"); });
  BaseFileInfo file;
  file.title = L"棋谱";
  ExpectQueuedCopy<BaseFileInfo>(
      &Carrier::SignalFile, file, [](BaseFileInfo& f) { f.title.clear(); },
      [](const BaseFileInfo& f) { EXPECT_EQ(f.title, L"棋谱"); });
  // Here and below, at() in the checks makes an empty container throw, which gtest reports as a
  // failure, where operator[] would read out of bounds.
  std::vector<BillItemInfo> bills(1);
  bills[0].description = L"描述";
  ExpectQueuedCopy<std::vector<BillItemInfo>>(
      &Carrier::SignalBills, bills, [](std::vector<BillItemInfo>& v) { v[0].description.clear(); },
      [](const std::vector<BillItemInfo>& v) { EXPECT_EQ(v.at(0).description, L"描述"); });
  AppraiseBillInfo bill;
  bill.studentName = L"家长";
  ExpectQueuedCopy<AppraiseBillInfo>(
      &Carrier::SignalAppraise, bill, [](AppraiseBillInfo& b) { b.studentName.clear(); },
      [](const AppraiseBillInfo& b) { EXPECT_EQ(b.studentName, L"家长"); });
  // `bill` still has its name, because the helper took it by value and spoiled its own copy. The
  // second element is the one spoiled and checked, so delivery of just the first would not pass.
  ExpectQueuedCopy<std::vector<AppraiseBillInfo>>(
      &Carrier::SignalAppraises, {bill, bill},
      [](std::vector<AppraiseBillInfo>& v) { v[1].studentName.clear(); },
      [](const std::vector<AppraiseBillInfo>& v) { EXPECT_EQ(v.at(1).studentName, L"家长"); });
  BaseEvaluationInfo evaluation;
  evaluation.entries.resize(1);
  evaluation.entries[0].entryText = "e";
  ExpectQueuedCopy<BaseEvaluationInfo>(
      &Carrier::SignalEvaluation, evaluation,
      [](BaseEvaluationInfo& e) { e.entries[0].entryText.clear(); },
      [](const BaseEvaluationInfo& e) { EXPECT_EQ(e.entries.at(0).entryText, "e"); });
  std::vector<EvaluateDetail> details(1);
  details[0].comment = "好";
  ExpectQueuedCopy<std::vector<EvaluateDetail>>(
      &Carrier::SignalDetails, details,
      [](std::vector<EvaluateDetail>& v) { v[0].comment.clear(); },
      [](const std::vector<EvaluateDetail>& v) { EXPECT_EQ(v.at(0).comment, "好"); });
  SuccessCaseInfomationVec cases(1);
  cases[0].content = L"案例";
  ExpectQueuedCopy<SuccessCaseInfomationVec>(
      &Carrier::SignalSuccessCases, cases, [](SuccessCaseInfomationVec& v) { v.clear(); },
      [](const SuccessCaseInfomationVec& v) { EXPECT_EQ(v.at(0).content, L"案例"); });
  StudentCaseInfoMap demands;
  // operator[] creates the entry under key 3. The check receives a const map, which has no
  // operator[], and at() also fails if the key was lost.
  demands[3].subject = L"围棋";
  ExpectQueuedCopy<StudentCaseInfoMap>(
      &Carrier::SignalCases, demands, [](StudentCaseInfoMap& m) { m[3].subject.clear(); },
      [](const StudentCaseInfoMap& m) { EXPECT_EQ(m.at(3).subject, L"围棋"); });
  std::map<int, H5DocItemInfo> doc_map;
  doc_map[1].docText5 = "doc";
  ExpectQueuedCopy<std::map<int, H5DocItemInfo>>(
      &Carrier::SignalDocMap, doc_map, [](std::map<int, H5DocItemInfo>& m) { m.clear(); },
      [](const std::map<int, H5DocItemInfo>& m) { EXPECT_EQ(m.at(1).docText5, "doc"); });
  // Takes its element from `doc_map`, which the call above left intact by clearing only the
  // helper's copy.
  ExpectQueuedCopy<std::vector<H5DocItemInfo>>(
      &Carrier::SignalDocVector, {doc_map[1]}, [](std::vector<H5DocItemInfo>& v) { v.clear(); },
      [](const std::vector<H5DocItemInfo>& v) { EXPECT_EQ(v.at(0).docText5, "doc"); });
}

}  // namespace

#include "meta_types_test.moc"
