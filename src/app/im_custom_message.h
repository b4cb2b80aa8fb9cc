#pragma once

#include <cstddef>
#include <string>

// The largest attachment and text a custom IM message carries. The lesson and call
// notices are a few dozen bytes; anything near these limits is a fault of the caller.
constexpr size_t kMaxImCustomAttachmentBytes = 4096;
constexpr size_t kMaxImCustomContentBytes = 4096;

// Sends a custom IM message (type 100) with the text `content` and the JSON object
// `attachment` into the one-to-one session with the account `session_id`, from the
// signed-in teacher, without a push notice. Returns once the message is handed to the IM
// layer, which reports delivery to the session manager's send observers.
//
// Refused, with an error line in the log and false, when the session id is empty, the
// attachment is empty, is no JSON object or is over kMaxImCustomAttachmentBytes, or the
// text is over kMaxImCustomContentBytes. Any thread.
bool SendImCustomMessage(const std::string& session_id, const std::string& content,
                         const std::string& attachment);
