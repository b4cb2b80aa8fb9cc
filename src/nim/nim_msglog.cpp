/*
 * Wraps the IM SDK's message log functions, which take C strings and a callback with a user
 * pointer, in methods that take C++ types and std::function. A call checks its main arguments,
 * puts the callback into a holder and passes the holder's address with a static wrapper function.
 * The SDK later calls the wrapper, which turns codes, strings and JSON back into C++ values and
 * delivers them to the function in the holder. One-shot calls get a holder of their own, while
 * status changes and import progress use slots, because they can report repeatedly. Several
 * operations share one wrapper, so their callback types must stay identical.
 */
#include "nim/nim_msglog.h"

namespace nim {

// The result code is kept even when json is not an array; results_ is then empty. Otherwise there
// is one entry per element, in array order: [{"status":1,"talk_id":"a","msg_timetag":5}] gives a
// single entry with status_ 1, talk_id_ "a" and msg_timetag_ 5.
MessageStatusChangedResult::MessageStatusChangedResult(int rescode, const std::string& json)
    : rescode_(static_cast<NIMResCode>(rescode)) {
  Json::Value list;
  if (!ParseJsonArray(json, list)) return;
  for (const Json::Value& item : list) {
    MessageStatusChanged entry;
    entry.status_ = static_cast<int32_t>(JsonUInt(JsonMember(item, "status")));
    entry.talk_id_ = JsonString(JsonMember(item, "talk_id"));
    entry.msg_timetag_ = JsonInt64(JsonMember(item, "msg_timetag"));
    results_.push_back(entry);
  }
}

// Returns false with out untouched when text is not a JSON object. Messages are appended to
// out.msglogs_, so the caller should pass a fresh record, as QueryMsgCallbackWrapper does.
bool ParseQueryMsglogResult(const std::string& text, QueryMsglogResult& out) {
  Json::Value v;
  if (!ParseJsonObject(text, v)) return false;
  // Taken from the text and not from the length of content, so it need not equal msglogs_.size().
  out.count_ = static_cast<int32_t>(JsonUInt(JsonMember(v, "count")));
  out.source_ = static_cast<int32_t>(JsonUInt(JsonMember(v, "source")));
  const Json::Value& content = JsonMember(v, "content");
  // A missing or different content still counts as success; the record then has its count and
  // source but no messages.
  if (content.isArray())
    for (const Json::Value& item : content) {
      IMMessage msg;
      // The outcome of the parse is not looked at, so each element yields one message and
      // positions match those in content.
      ParseMessageJsonValue(item, msg);
      out.msglogs_.push_back(msg);
    }
  return true;
}

}  // namespace nim

namespace {

// Tags of the registration slots.
struct StatusChangedSlot;
// These types are never defined. They serve only as template arguments that give each registration
// a Slot instantiation of its own, whatever the callback type.
struct ImportProgressSlot;

}  // namespace

bool NimMsgLog::QueryMsgAsync(const std::string& account_id, nim::NIMSessionType to_type,
                              int limit_count, int64_t anchor_msg_time,
                              const QueryMsgCallback& cb, const std::string& json_extension) {
  // A rejected call returns before a holder exists, so cb is never called for it. The other
  // methods with such a check behave alike.
  if (account_id.empty() || limit_count <= 0) return false;
  // The lambda captures by reference and the SDK gets pointers into the caller's strings, so it
  // has to run before this method returns. It reports whether the SDK function was found, and that
  // answer goes to CallOneShot. The other one-shot methods follow this pattern.
  return nim::CallOneShot(cb, [&](const void* holder) {
    auto query = NIM_CLIENT_EXPORT(nim_msglog_query_msg_async);
    query.fn(account_id.c_str(), to_type, limit_count, anchor_msg_time, json_extension.c_str(),
             &NimMsgLog::QueryMsgCallbackWrapper, holder);
    return query.found;
  });
}

bool NimMsgLog::QueryMsgOnlineAsync(const std::string& id, nim::NIMSessionType to_type,
                                    int limit_count, int64_t from_time, int64_t end_time,
                                    int64_t end_msg_id, bool reverse, bool need_save_to_local,
                                    const QueryMsgCallback& cb,
                                    const std::string& json_extension) {
  if (id.empty() || limit_count <= 0) return false;
  return nim::CallOneShot(cb, [&](const void* holder) {
    auto query = NIM_CLIENT_EXPORT(nim_msglog_query_msg_online_async);
    // from_time, end_time and end_msg_id are all int64_t and the two flags after them are both
    // bool, so the compiler would not notice a swap. The answer arrives in the same wrapper as for
    // QueryMsgAsync.
    query.fn(id.c_str(), to_type, limit_count, from_time, end_time, end_msg_id, reverse,
             need_save_to_local, json_extension.c_str(), &NimMsgLog::QueryMsgCallbackWrapper,
             holder);
    return query.found;
  });
}

bool NimMsgLog::QueryMsgByOptionsAsync(int query_range, const std::list<std::string>& ids,
                                       int limit_count, int64_t from_time, int64_t end_time,
                                       const std::string& end_client_msg_id, int reverse,
                                       int msg_type, const std::string& search_content,
                                       const QueryMsgCallback& cb,
                                       const std::string& json_extension) {
  std::string ids_json;
  // The SDK takes the ids as one JSON text. It is built outside the lambda, so it lives until the
  // call has been made.
  nim::StrListToJsonString(ids, ids_json);
  // No argument is checked in this query: an empty list of ids or a limit of 0 is passed on as it
  // is. reverse is an int here, while the online query takes a bool.
  return nim::CallOneShot(cb, [&](const void* holder) {
    auto query = NIM_CLIENT_EXPORT(nim_msglog_query_msg_by_options_async);
    query.fn(query_range, ids_json.c_str(), limit_count, from_time, end_time,
             end_client_msg_id.c_str(), reverse, msg_type, search_content.c_str(),
             json_extension.c_str(), &NimMsgLog::QueryMsgCallbackWrapper, holder);
    return query.found;
  });
}

// Asks for one message, so it needs its own wrapper: the result is a bare message object instead
// of a record with count and content.
bool NimMsgLog::QueryMsgByIdAsync(const std::string& client_msg_id,
                                  const QuerySingleMsgCallback& cb,
                                  const std::string& json_extension) {
  if (client_msg_id.empty()) return false;
  return nim::CallOneShot(cb, [&](const void* holder) {
    auto query = NIM_CLIENT_EXPORT(nim_msglog_query_msg_by_id_async);
    query.fn(client_msg_id.c_str(), json_extension.c_str(),
             &NimMsgLog::QueryMsgByIdCallbackWrapper, holder);
    return query.found;
  });
}

bool NimMsgLog::BatchStatusReadAsync(const std::string& account_id, nim::NIMSessionType to_type,
                                     const BatchStatusReadCallback& cb,
                                     const std::string& json_extension) {
  if (account_id.empty()) return false;
  return nim::CallOneShot(cb, [&](const void* holder) {
    auto read = NIM_CLIENT_EXPORT(nim_msglog_batch_status_read_async);
    // The reply carries the session id and type, as for the two session deletions below, which is
    // why all three share this wrapper.
    read.fn(account_id.c_str(), to_type, json_extension.c_str(),
            &NimMsgLog::SessionOperationCallbackWrapper, holder);
    return read.found;
  });
}

bool NimMsgLog::BatchStatusDeleteAsync(const std::string& account_id,
                                       nim::NIMSessionType to_type,
                                       const BatchStatusDeleteCallback& cb,
                                       const std::string& json_extension) {
  if (account_id.empty()) return false;
  return nim::CallOneShot(cb, [&](const void* holder) {
    auto del = NIM_CLIENT_EXPORT(nim_msglog_batch_status_delete_async);
    del.fn(account_id.c_str(), to_type, json_extension.c_str(),
           &NimMsgLog::SessionOperationCallbackWrapper, holder);
    return del.found;
  });
}

// Works on a whole kind of session, so there is no id to check. to_type is a plain int here, but
// the reply delivers it as a NIMSessionType.
bool NimMsgLog::DeleteBySessionTypeAsync(int delete_sessions, int to_type,
                                         const DeleteBySessionTypeCallback& cb,
                                         const std::string& json_extension) {
  return nim::CallOneShot(cb, [&](const void* holder) {
    auto del = NIM_CLIENT_EXPORT(nim_msglog_delete_by_session_type_async);
    del.fn(delete_sessions, to_type, json_extension.c_str(),
           &NimMsgLog::SessionOperationCallbackWrapper, holder);
    return del.found;
  });
}

bool NimMsgLog::DeleteAsync(const std::string& session_id, nim::NIMSessionType to_type,
                            const std::string& msg_id, const DeleteCallback& cb,
                            const std::string& json_extension) {
  // Both ids are needed: the session and the message within it. The reply names only the message.
  if (session_id.empty() || msg_id.empty()) return false;
  return nim::CallOneShot(cb, [&](const void* holder) {
    auto del = NIM_CLIENT_EXPORT(nim_msglog_delete_async);
    del.fn(session_id.c_str(), to_type, msg_id.c_str(), json_extension.c_str(),
           &NimMsgLog::MsgOperationCallbackWrapper, holder);
    return del.found;
  });
}

bool NimMsgLog::DeleteAllAsync(bool delete_sessions, const DBFunctionCallback& cb,
                               const std::string& json_extension) {
  return nim::CallOneShot(cb, [&](const void* holder) {
    auto del = NIM_CLIENT_EXPORT(nim_msglog_delete_all_async);
    // The reply has a result code and no id, so the wrapper for whole-database operations serves
    // here as well as for export and import.
    del.fn(delete_sessions, json_extension.c_str(), &NimMsgLog::DbOperationCallbackWrapper,
           holder);
    return del.found;
  });
}

// status is passed on unchecked. SetSubStatusAsync has the same parameters and the same wrapper
// and differs only in the SDK function it calls, so a mix-up of the two would compile.
bool NimMsgLog::SetStatusAsync(const std::string& msg_id, int status,
                               const ModifySingleMsglogCallback& cb,
                               const std::string& json_extension) {
  if (msg_id.empty()) return false;
  return nim::CallOneShot(cb, [&](const void* holder) {
    auto set = NIM_CLIENT_EXPORT(nim_msglog_set_status_async);
    set.fn(msg_id.c_str(), status, json_extension.c_str(), &NimMsgLog::MsgOperationCallbackWrapper,
           holder);
    return set.found;
  });
}

bool NimMsgLog::SetSubStatusAsync(const std::string& msg_id, int status,
                                  const ModifySingleMsglogCallback& cb,
                                  const std::string& json_extension) {
  if (msg_id.empty()) return false;
  return nim::CallOneShot(cb, [&](const void* holder) {
    auto set = NIM_CLIENT_EXPORT(nim_msglog_set_sub_status_async);
    set.fn(msg_id.c_str(), status, json_extension.c_str(), &NimMsgLog::MsgOperationCallbackWrapper,
           holder);
    return set.found;
  });
}

bool NimMsgLog::UpdateLocalextAsync(const std::string& msg_id, const std::string& local_ext,
                                    const ModifySingleMsglogCallback& cb,
                                    const std::string& json_extension) {
  // Only the message id is required; an empty local_ext goes to the SDK like any other text.
  if (msg_id.empty()) return false;
  return nim::CallOneShot(cb, [&](const void* holder) {
    auto update = NIM_CLIENT_EXPORT(nim_msglog_update_localext_async);
    update.fn(msg_id.c_str(), local_ext.c_str(), json_extension.c_str(),
              &NimMsgLog::MsgOperationCallbackWrapper, holder);
    return update.found;
  });
}

bool NimMsgLog::InsertMsglogAsync(const std::string& talk_id, const nim::IMMessage& msg,
                                  bool need_update_session, const ModifySingleMsglogCallback& cb,
                                  const std::string& json_extension) {
  // The message must already have its client id, since the reply identifies it by a message id
  // alone.
  if (talk_id.empty() || msg.client_msg_id_.empty()) return false;
  return nim::CallOneShot(cb, [&](const void* holder) {
    auto insert = NIM_CLIENT_EXPORT(nim_msglog_insert_msglog_async);
    // The temporary JSON string lives until the end of this full expression, so its pointer is
    // valid throughout the SDK call but not after it.
    insert.fn(talk_id.c_str(), msg.ToJsonString(false).c_str(), need_update_session,
              json_extension.c_str(), &NimMsgLog::MsgOperationCallbackWrapper, holder);
    return insert.found;
  });
}

bool NimMsgLog::ExportDbAsync(const std::string& dst_path, const DBFunctionCallback& cb,
                              const std::string& json_extension) {
  if (dst_path.empty()) return false;
  return nim::CallOneShot(cb, [&](const void* holder) {
    auto exp = NIM_CLIENT_EXPORT(nim_msglog_export_db_async);
    exp.fn(dst_path.c_str(), json_extension.c_str(), &NimMsgLog::DbOperationCallbackWrapper,
           holder);
    return exp.found;
  });
}

bool NimMsgLog::ImportDbAsync(const std::string& src_path, const DBFunctionCallback& cb,
                              const ImportDbPrgCallback& prg_cb,
                              const std::string& json_extension) {
  if (src_path.empty()) return false;
  auto imp = NIM_CLIENT_EXPORT(nim_msglog_import_db_async);
  // Checked before either holder is made, because this method creates them itself instead of
  // through CallOneShot. Returning here also leaves the progress function of an earlier import in
  // its slot.
  if (!imp.found) return false;
  // The SDK may report progress any number of times, even after the result, so the
  // progress holder is kept in a slot that retires, never frees, an earlier one.
  const void* progress =
      nim::Slot<ImportDbPrgCallback, ImportProgressSlot>().Replace(prg_cb, false);
  // Two callbacks with two user pointers: the result goes to a new one-shot holder, the progress
  // to the one in the slot. Each wrapper must stay paired with its own holder, as a void pointer
  // hides the type.
  imp.fn(src_path.c_str(), json_extension.c_str(), &NimMsgLog::DbOperationCallbackWrapper,
         nim::NewHolder(cb), &NimMsgLog::ImportDbCallbackWrapper, progress);
  return true;
}

// json_msg goes out exactly as given, unlike in the receipt queries below, which serialise an
// IMMessage. The answer has the same list form as a status change, so cb is of the same type.
void NimMsgLog::SendReceiptAsync(const std::string& json_msg,
                                 const MessageStatusChangedCallback& cb) {
  nim::CallOneShot(cb, [&](const void* holder) {
    auto send = NIM_CLIENT_EXPORT(nim_msglog_send_receipt_async);
    send.fn(json_msg.c_str(), nullptr, &NimMsgLog::SendReceiptCallbackWrapper, holder);
    return send.found;
  });
}

// Answers directly with the SDK's return value, so no holder is involved. The JSON temporary lasts
// until the call is over. QueryBeReaded works the same way with another SDK function.
bool NimMsgLog::QueryReceiptSent(const nim::IMMessage& msg) {
  return NIM_CLIENT_EXPORT(nim_msglog_query_receipt_sent).fn(msg.ToJsonString(false).c_str(),
                                                             nullptr);
}

bool NimMsgLog::QueryBeReaded(const nim::IMMessage& msg) {
  return NIM_CLIENT_EXPORT(nim_msglog_query_be_readed).fn(msg.ToJsonString(false).c_str(),
                                                          nullptr);
}

void NimMsgLog::RegStatusChangedCb(const MessageStatusChangedCallback& cb,
                                   const std::string& json_extension) {
  // The holder is placed in the slot before the SDK learns its address, so a change reported
  // during the registration already finds it. A new registration takes the place of the function
  // in the slot.
  const void* holder =
      nim::Slot<MessageStatusChangedCallback, StatusChangedSlot>().Replace(cb, true);
  NIM_CLIENT_EXPORT(nim_msglog_reg_status_changed_cb)
      .fn(json_extension.c_str(), &NimMsgLog::StatusChangedCallbackWrapper, holder);
}

// ---- callbacks of the SDK ----

void NimMsgLog::QueryMsgCallbackWrapper(int res_code, const char* id, int to_type,
                                        const char* result, const char*, const void* user_data) {
  nim::QueryMsglogResult record;
  // Parsing is skipped when no function waits for the messages. Deliver is still called, as this
  // is the one use of the holder. If the text does not parse, the function gets a default record
  // beside the result code.
  if (nim::HasFunction<QueryMsgCallback>(user_data))
    nim::ParseQueryMsglogResult(nim::PCharToString(result), record);
  nim::Deliver<QueryMsgCallback>(user_data, true, static_cast<nim::NIMResCode>(res_code),
                            nim::PCharToString(id), static_cast<nim::NIMSessionType>(to_type),
                            record);
}

void NimMsgLog::QueryMsgByIdCallbackWrapper(int res_code, const char* id, const char* result,
                                            const char*, const void* user_data) {
  nim::IMMessage msg;
  // Same order as in QueryMsgCallbackWrapper: parse only if someone listens, deliver in either
  // case. The message stays at its defaults when the parse is skipped.
  if (nim::HasFunction<QuerySingleMsgCallback>(user_data))
    nim::ParseMessageJsonString(nim::PCharToString(result), msg);
  nim::Deliver<QuerySingleMsgCallback>(user_data, true, static_cast<nim::NIMResCode>(res_code),
                                  nim::PCharToString(id), msg);
}

// Also serves BatchStatusDeleteAsync and DeleteBySessionTypeAsync. The holder comes back as a void
// pointer and is read as a BatchStatusReadCallback, so the callback types of those two must remain
// the same type; the compiler cannot notice a difference here.
void NimMsgLog::SessionOperationCallbackWrapper(int res_code, const char* id, int to_type,
                                                const char*, const void* user_data) {
  nim::Deliver<BatchStatusReadCallback>(user_data, true, static_cast<nim::NIMResCode>(res_code),
                                   nim::PCharToString(id),
                                   static_cast<nim::NIMSessionType>(to_type));
}

// Serves deletion, both status setters, the local extension and insertion. DeleteCallback must
// therefore stay the same type as ModifySingleMsglogCallback, or it needs a wrapper of its own.
void NimMsgLog::MsgOperationCallbackWrapper(int res_code, const char* msg_id, const char*,
                                            const void* user_data) {
  nim::Deliver<ModifySingleMsglogCallback>(user_data, true, static_cast<nim::NIMResCode>(res_code),
                                      nim::PCharToString(msg_id));
}

void NimMsgLog::DbOperationCallbackWrapper(int res_code, const char*, const void* user_data) {
  nim::Deliver<DBFunctionCallback>(user_data, true, static_cast<nim::NIMResCode>(res_code));
}

void NimMsgLog::ImportDbCallbackWrapper(int64_t imported_count, int64_t total_count, const char*,
                                        const void* user_data) {
  // false, where the one-shot wrappers pass true: the slot keeps this holder, and the next
  // progress report uses it again. Both counts are int64_t, so their order must match that of
  // ImportDbPrgCallback.
  nim::Deliver<ImportDbPrgCallback>(user_data, false, imported_count, total_count);
}

void NimMsgLog::StatusChangedCallbackWrapper(int res_code, const char* result, const char*,
                                             const void* user_data) {
  // Returning without Deliver is possible because the holder belongs to the slot. The one-shot
  // wrappers go on to Deliver even when there is no function.
  if (!nim::HasFunction<MessageStatusChangedCallback>(user_data)) return;
  nim::Deliver<MessageStatusChangedCallback>(
      user_data, false, nim::MessageStatusChangedResult(res_code, nim::PCharToString(result)));
}

void NimMsgLog::SendReceiptCallbackWrapper(int res_code, const char* result, const char*,
                                           const void* user_data) {
  // Builds the same result type as StatusChangedCallbackWrapper but passes true, because this
  // holder was made for a single SendReceiptAsync call.
  nim::Deliver<MessageStatusChangedCallback>(
      user_data, true, nim::MessageStatusChangedResult(res_code, nim::PCharToString(result)));
}
