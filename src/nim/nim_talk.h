/*
 * Declares plain attachment records and a class of static functions that stands between C++
 * callers and a C callback interface. Outgoing messages take two steps: a builder turns ids,
 * settings and an attachment into JSON text, and SendMsg takes that text. Incoming data runs the
 * other way: a static wrapper receives C strings and an untyped user_data, and a std::function
 * receives the parsed records. The attachment of a received message is read in a further step by
 * the attachment readers.
 */
#pragma once

// The SDK's talk functions: sending, stopping and recalling messages, the callbacks for
// received messages, acknowledgements, recalls and the notification filter, and the
// builders of outgoing messages with their attachments. Results reach the callbacks on
// task thread 3, except the filter, which answers the SDK on its own thread.

#include <cstdint>
#include <functional>
#include <list>
#include <string>

#include "nim/im_message.h"
#include "nim/nim_sdk_instance.h"

namespace nim {

// Base of the image, audio and video records. size_ is 64 bits wide, so it can hold values above
// 2,147,483,647, the limit of the int32_t fields in those records.
struct FileAttach {
  std::string md5_;
  int64_t size_ = 0;
  std::string url_;
  std::string display_name_;
  std::string file_extension_;

  // Not virtual: the derived records hide this function instead of overriding it, so the static
  // type decides which one runs. Called through a FileAttach reference to an ImageAttach, this
  // version runs and knows nothing of width and height.
  std::string ToJsonString() const;
  // Adds the common file keys that are set to `object` and returns its compact text.
  std::string ToJsonStringWithExtra(Json::Value& object) const;
};

struct ImageAttach : FileAttach {
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::string ToJsonString() const;
};

struct AudioAttach : FileAttach {
  int32_t duration_ = 0;
  std::string ToJsonString() const;
};

// Derives from FileAttach and not from ImageAttach, so its width_ and height_ are separate members
// and ParseImageAttach cannot fill them.
struct VideoAttach : FileAttach {
  int32_t duration_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::string ToJsonString() const;
};

// Has no FileAttach base and so no url or size; the location builder accordingly takes no file
// path.
struct LocationAttach {
  std::string description_;  // "title"
  // Both coordinates start at 0, so an unfilled record looks the same as the real point 0, 0. Go
  // by the result of ParseLocationAttach to tell them apart.
  double latitude_ = 0;
  double longitude_ = 0;
  std::string ToJsonString() const;
};

}  // namespace nim

class NimTalk {
 public:
  using FileUpPrgCallback = std::function<void(int64_t, int64_t)>;
  using ReceiveMsgCallback = std::function<void(const nim::IMMessage&)>;
  using ReceiveMsgsCallback = std::function<void(const std::list<nim::IMMessage>&)>;
  using SendMsgAckCallback = std::function<void(const nim::SendMessageArc&)>;
  using RecallMsgsCallback =
      std::function<void(nim::NIMResCode, const std::list<nim::RecallMsgNotify>&)>;
  using TeamNotificationFilter = std::function<bool(const nim::IMMessage&)>;

  // The progress function is the caller's: it must live until the upload ends.
  static void SendMsg(const std::string& json_msg, const std::string& json_extension = "",
                      FileUpPrgCallback* pcb = nullptr);
  // False for an empty client message id or a missing export.
  static bool StopSendMsg(const std::string& client_msg_id, int msg_type,
                          const std::string& json_extension = "");
  // Takes the same callback type as RegRecallMsgCb, so one function can serve both the answer to
  // this request and the recalls reported through the registration. It receives a list even though
  // a single message is passed here.
  static void RecallMsg(const nim::IMMessage& msg, const std::string& notify,
                        const RecallMsgsCallback& cb, const std::string& json_extension = "");
  static void RegReceiveCb(const ReceiveMsgCallback& cb, const std::string& json_extension = "");
  static void RegReceiveMsgsCb(const ReceiveMsgsCallback& cb,
                               const std::string& json_extension = "");
  static void RegAckCb(const SendMsgAckCallback& cb, const std::string& json_extension = "");
  static void RegRecallMsgCb(const RecallMsgsCallback& cb, const std::string& json_extension = "");
  // The filter's bool is the answer the SDK waits for, so it has to be settled when the filter
  // returns and cannot be posted to another thread. The filter may run at the same time as the
  // callbacks on thread 3, so state shared with them needs a lock.
  static void RegNotificationFilterCb(const TeamNotificationFilter& filter,
                                      const std::string& json_extension = "");

  // Builders of outgoing messages (compact JSON); "time" only for a time tag above 0.
  static std::string CreateTextMessage(const std::string& receiver_id,
                                       nim::NIMSessionType session_type,
                                       const std::string& client_msg_id,
                                       const std::string& content,
                                       const nim::MsgSettings& msg_setting,
                                       int64_t timetag = 0);
  static std::string CreateTipMessage(const std::string& receiver_id,
                                      nim::NIMSessionType session_type,
                                      const std::string& client_msg_id,
                                      const std::string& content,
                                      const nim::MsgSettings& msg_setting, int64_t timetag = 0);
  static std::string CreateImageMessage(const std::string& receiver_id,
                                        nim::NIMSessionType session_type,
                                        const std::string& client_msg_id,
                                        const nim::ImageAttach& image,
                                        const std::string& file_path,
                                        const nim::MsgSettings& msg_setting,
                                        int64_t timetag = 0);
  // Records derived from FileAttach bind here too, but a VideoAttach is then seen as its base
  // part, with duration, width and height out of reach. Use the builder for the exact type to keep
  // them.
  static std::string CreateFileMessage(const std::string& receiver_id,
                                       nim::NIMSessionType session_type,
                                       const std::string& client_msg_id,
                                       const nim::FileAttach& file, const std::string& file_path,
                                       const nim::MsgSettings& msg_setting, int64_t timetag = 0);
  static std::string CreateAudioMessage(const std::string& receiver_id,
                                        nim::NIMSessionType session_type,
                                        const std::string& client_msg_id,
                                        const nim::AudioAttach& audio,
                                        const std::string& file_path,
                                        const nim::MsgSettings& msg_setting,
                                        int64_t timetag = 0);
  static std::string CreateVideoMessage(const std::string& receiver_id,
                                        nim::NIMSessionType session_type,
                                        const std::string& client_msg_id,
                                        const nim::VideoAttach& video,
                                        const std::string& file_path,
                                        const nim::MsgSettings& msg_setting,
                                        int64_t timetag = 0);
  static std::string CreateLocationMessage(const std::string& receiver_id,
                                           nim::NIMSessionType session_type,
                                           const std::string& client_msg_id,
                                           const nim::LocationAttach& location,
                                           const nim::MsgSettings& msg_setting,
                                           int64_t timetag = 0);
  // The SDK's forwarded copy of a message; "" when the SDK gives none.
  static std::string CreateRetweetMsg(const std::string& src_msg_json,
                                      const std::string& client_msg_id,
                                      nim::NIMSessionType retweet_to_session_type,
                                      const std::string& retweet_to_session_id,
                                      const nim::MsgSettings& msg_setting, int64_t timetag = 0);

  // Attachment readers: false (record unchanged) for another message type or an
  // attachment that is not a JSON object.
  static bool ParseImageAttach(const nim::IMMessage& msg, nim::ImageAttach& image);
  static bool ParseAudioAttach(const nim::IMMessage& msg, nim::AudioAttach& audio);
  static bool ParseVideoAttach(const nim::IMMessage& msg, nim::VideoAttach& video);
  // An image, audio or video record also converts to FileAttach&, but then just its base fields
  // can be set here.
  static bool ParseFileAttach(const nim::IMMessage& msg, nim::FileAttach& file);
  static bool ParseLocationAttach(const nim::IMMessage& msg, nim::LocationAttach& location);
  // Takes raw JSON where the attachment readers take an IMMessage, so it comes first: parse the
  // message, then its attachment.
  static bool ParseIMMessage(const std::string& json, nim::IMMessage& msg);

  // Callbacks of the SDK.
  static void SendMsgProgressCallbackWrapper(int64_t uploaded_size, int64_t total_size,
                                             const char* json_extension, const void* user_data);
  // Has the same signature as ReceiveMsgsCallbackWrapper, so the compiler cannot catch the two
  // being swapped at registration; the same goes for the two recall wrappers. The wrapper has to
  // fit the callback type behind user_data, since a const void* carries no type to check.
  static void ReceiveCallbackWrapper(const char* content, const char* json_extension,
                                     const void* user_data);
  static void ReceiveMsgsCallbackWrapper(const char* content, const char* json_extension,
                                         const void* user_data);
  // Has no json_extension parameter, unlike the other wrappers. Do not add one for symmetry: the
  // signature has to fit the C function pointer type.
  static void AckCallbackWrapper(const char* result, const void* user_data);
  static void RecallMsgCallbackWrapper(int rescode, const char* content,
                                       const char* json_extension, const void* user_data);
  static void RecallMsgNotifyCallbackWrapper(int rescode, const char* content,
                                             const char* json_extension, const void* user_data);
  static bool NotificationFilterCallbackWrapper(const char* content, const char* json_extension,
                                                const void* user_data);
};
