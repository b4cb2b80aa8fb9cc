/*
 * Declares a class of static calls with no fields of its own, so what an operation needs later has
 * to travel with the request. A caller passes a std::function; the answer comes back through one
 * of the static wrappers, which take plain C values and a user_data pointer. Query answers are
 * read from JSON text into the records declared first, while the other wrappers carry little more
 * than a code and an id. Several operations share a callback type, and with it the shape of their
 * wrapper.
 */
#pragma once

// The SDK's message history: queries of a session's history (local or online), of one
// message or by options; marking read and deleting; message status, sub-status and
// local extension; inserting; exporting and importing the database; read receipts and
// the message-state callback. Results reach the callbacks on task thread 3.

#include <cstdint>
#include <functional>
#include <list>
#include <string>

#include "nim/im_message.h"
#include "nim/nim_sdk_instance.h"

namespace nim {

// The parser appends to msglogs_, so use a fresh record for each answer: one that already holds 2
// messages and is given a text with 3 more ends up with 5. count_ is a field of its own and need
// not equal the size of the list.
struct QueryMsglogResult {
  int32_t count_ = 0;
  int32_t source_ = 0;
  std::list<IMMessage> msglogs_;
};

// A new entry has status 0, an empty id and time 0, so these values cannot be told from fields
// that were never filled in.
struct MessageStatusChanged {
  int32_t status_ = 0;
  std::string talk_id_;
  int64_t msg_timetag_ = 0;
};

// The declared constructor takes away the default one, so a result is built from a code and a
// text. An empty results_ can mean an empty array as well as a text that was no array; look at
// rescode_ too.
struct MessageStatusChangedResult {
  NIMResCode rescode_ = kNIMResSuccess;
  std::list<MessageStatusChanged> results_;
  // Reads the entries of a JSON array text; anything else gives none.
  MessageStatusChangedResult(int rescode, const std::string& json);
};

// {count, source, content: [messages]}: false (record unchanged) unless a JSON object;
// messages are appended.
bool ParseQueryMsglogResult(const std::string& text, QueryMsglogResult& out);

}  // namespace nim

// The read, delete and delete-by-type callbacks are aliases of one std::function type, as are the
// modify and single-delete ones. The compiler therefore does not notice when a callback meant for
// one operation is given to another.
class NimMsgLog {
 public:
  using QueryMsgCallback = std::function<void(nim::NIMResCode, const std::string&,
                                              nim::NIMSessionType, const nim::QueryMsglogResult&)>;
  using QuerySingleMsgCallback =
      std::function<void(nim::NIMResCode, const std::string&, const nim::IMMessage&)>;
  using BatchStatusReadCallback =
      std::function<void(nim::NIMResCode, const std::string&, nim::NIMSessionType)>;
  using BatchStatusDeleteCallback = BatchStatusReadCallback;
  using DeleteBySessionTypeCallback = BatchStatusReadCallback;
  using ModifySingleMsglogCallback = std::function<void(nim::NIMResCode, const std::string&)>;
  using DeleteCallback = ModifySingleMsglogCallback;
  using DBFunctionCallback = std::function<void(nim::NIMResCode)>;
  using ImportDbPrgCallback = std::function<void(int64_t, int64_t)>;
  using MessageStatusChangedCallback =
      std::function<void(const nim::MessageStatusChangedResult&)>;

  // Every bool operation: false, with no call and no callback, when its checks fail
  // (empty ids or path, limit below 1, a message without client id) or the export is
  // missing; true once the SDK has the request.
  static bool QueryMsgAsync(const std::string& account_id, nim::NIMSessionType to_type,
                            int limit_count, int64_t anchor_msg_time, const QueryMsgCallback& cb,
                            const std::string& json_extension = "");
  // from_time, end_time and end_msg_id are all int64_t, and the two flags are neighbouring bools,
  // so swapped arguments compile. The end message is given by a number here, but by its client id
  // string in QueryMsgByOptionsAsync.
  static bool QueryMsgOnlineAsync(const std::string& id, nim::NIMSessionType to_type,
                                  int limit_count, int64_t from_time, int64_t end_time,
                                  int64_t end_msg_id, bool reverse, bool need_save_to_local,
                                  const QueryMsgCallback& cb,
                                  const std::string& json_extension = "");
  // query_range, reverse and msg_type are plain ints, and reverse is not the bool it is in
  // QueryMsgOnlineAsync; check the argument order by hand.
  static bool QueryMsgByOptionsAsync(int query_range, const std::list<std::string>& ids,
                                     int limit_count, int64_t from_time, int64_t end_time,
                                     const std::string& end_client_msg_id, int reverse,
                                     int msg_type, const std::string& search_content,
                                     const QueryMsgCallback& cb,
                                     const std::string& json_extension = "");
  // The callback gets one IMMessage and no count, so a caller tells a miss from a hit by the code
  // or by the message itself.
  static bool QueryMsgByIdAsync(const std::string& client_msg_id,
                                const QuerySingleMsgCallback& cb,
                                const std::string& json_extension = "");
  static bool BatchStatusReadAsync(const std::string& account_id, nim::NIMSessionType to_type,
                                   const BatchStatusReadCallback& cb,
                                   const std::string& json_extension = "");
  // Takes the same parameter types as BatchStatusReadAsync, so a mixed-up name compiles and
  // deletes where marking read was meant.
  static bool BatchStatusDeleteAsync(const std::string& account_id, nim::NIMSessionType to_type,
                                     const BatchStatusDeleteCallback& cb,
                                     const std::string& json_extension = "");
  // Takes no session id, so it cannot be narrowed to one session. Both choices are ints here,
  // while DeleteAllAsync has a bool for delete_sessions.
  static bool DeleteBySessionTypeAsync(int delete_sessions, int to_type,
                                       const DeleteBySessionTypeCallback& cb,
                                       const std::string& json_extension = "");
  static bool DeleteAsync(const std::string& session_id, nim::NIMSessionType to_type,
                          const std::string& msg_id, const DeleteCallback& cb,
                          const std::string& json_extension = "");
  static bool DeleteAllAsync(bool delete_sessions, const DBFunctionCallback& cb,
                             const std::string& json_extension = "");
  static bool SetStatusAsync(const std::string& msg_id, int status,
                             const ModifySingleMsglogCallback& cb,
                             const std::string& json_extension = "");
  // Has the same signature as SetStatusAsync; only the name says which of the two values changes.
  static bool SetSubStatusAsync(const std::string& msg_id, int status,
                                const ModifySingleMsglogCallback& cb,
                                const std::string& json_extension = "");
  // Both leading arguments are strings, the message id first; swapping them compiles.
  static bool UpdateLocalextAsync(const std::string& msg_id, const std::string& local_ext,
                                  const ModifySingleMsglogCallback& cb,
                                  const std::string& json_extension = "");
  static bool InsertMsglogAsync(const std::string& talk_id, const nim::IMMessage& msg,
                                bool need_update_session, const ModifySingleMsglogCallback& cb,
                                const std::string& json_extension = "");
  static bool ExportDbAsync(const std::string& dst_path, const DBFunctionCallback& cb,
                            const std::string& json_extension = "");
  // cb gets the code of the import and prg_cb its counts as (imported, total): 250 of 1000 is a
  // quarter done. Guard against a total of 0 before dividing.
  static bool ImportDbAsync(const std::string& src_path, const DBFunctionCallback& cb,
                            const ImportDbPrgCallback& prg_cb,
                            const std::string& json_extension = "");
  // Returns nothing, so unlike the bool operations it cannot tell the caller that the request was
  // not made.
  static void SendReceiptAsync(const std::string& json_msg, const MessageStatusChangedCallback& cb);
  // The SDK's answer; false when the export is missing.
  static bool QueryReceiptSent(const nim::IMMessage& msg);
  // Answers in the return value, with no callback involved.
  static bool QueryBeReaded(const nim::IMMessage& msg);
  // Shares its callback type with SendReceiptAsync, but this one is a registration, which has to
  // outlast any single event.
  static void RegStatusChangedCb(const MessageStatusChangedCallback& cb,
                                 const std::string& json_extension = "");

  // Callbacks of the SDK.
  static void QueryMsgCallbackWrapper(int res_code, const char* id, int to_type,
                                      const char* result, const char* json_extension,
                                      const void* user_data);
  static void QueryMsgByIdCallbackWrapper(int res_code, const char* id, const char* result,
                                          const char* json_extension, const void* user_data);
  // Fits the three session operations, whose callbacks are one and the same type.
  static void SessionOperationCallbackWrapper(int res_code, const char* id, int to_type,
                                              const char* json_extension, const void* user_data);
  static void MsgOperationCallbackWrapper(int res_code, const char* msg_id,
                                          const char* json_extension, const void* user_data);
  static void DbOperationCallbackWrapper(int res_code, const char* json_extension,
                                         const void* user_data);
  // A report does not end the import, so user_data must stay valid for the reports that follow.
  static void ImportDbCallbackWrapper(int64_t imported_count, int64_t total_count,
                                      const char* json_extension, const void* user_data);
  // Has the same signature as SendReceiptCallbackWrapper, which frees its holder after one answer.
  // Exchanging the two would compile and leave a registration with a freed holder.
  static void StatusChangedCallbackWrapper(int res_code, const char* result,
                                           const char* json_extension, const void* user_data);
  // The answer to one receipt: its holder is freed after it.
  static void SendReceiptCallbackWrapper(int res_code, const char* result,
                                         const char* json_extension, const void* user_data);
};
