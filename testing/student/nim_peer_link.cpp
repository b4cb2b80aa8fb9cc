#include "testing/student/nim_peer_link.h"

#include <json/json.h>

#include "base/q_thread_manager.h"
#include "common/json_util.h"
#include "nim/nim_sdk_instance.h"
#include "sdk/nim/nim_rts_sim.h"
#include "sdk/nim/nim_sdk.h"

namespace student {

namespace {

// The stand-in's control export `name`, resolved in the loaded library; null without it.
template <typename Fn>
Fn Control(const char* name) {
  return reinterpret_cast<Fn>(nim::ClientFunction(name));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Takes lowercase hex only: "4a" gives 4 * 16 + 10 = 74, while "4A" or an odd length fails.
bool FromHex(const std::string& hex, std::string* bytes) {
  if (hex.size() % 2) return false;
  bytes->clear();
  bytes->reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes->push_back(static_cast<char>(high * 16 + low));
  }
  return true;
}

}  // namespace

NimPeerLink::NimPeerLink(std::string account, std::string sessionId)
    : account_(std::move(account)), sessionId_(std::move(sessionId)) {}

NimPeerLink::~NimPeerLink() { StopPumping(); }

bool NimPeerLink::Send(const std::string& message) {
  auto send = Control<decltype(&nim_sim_rts_peer_send_data)>("nim_sim_rts_peer_send_data");
  if (!send || !send(sessionId_.c_str(), account_.c_str(), message.data(),
                     static_cast<unsigned int>(message.size())))
    return false;
  ++sent_;
  return true;
}

size_t NimPeerLink::Pump(SimulatedStudent* student) {
  std::lock_guard<std::mutex> lock(pumpMutex_);
  auto take = Control<decltype(&nim_sim_rts_take_sent_data)>("nim_sim_rts_take_sent_data");
  auto release = Control<decltype(&nim_global_free_buf)>("nim_global_free_buf");
  // Both exports must be there before anything is taken, because a taken text has to be handed
  // back to release.
  if (!take || !release) return 0;
  char* text = take();
  Json::Value sent;
  const bool parsed = json_util::ParseJson(text ? text : "", sent);
  release(text);
  if (!parsed || !sent.isArray()) return 0;
  size_t handed = 0;
  for (const Json::Value& item : sent) {
    std::string bytes;
    // Items skipped here were already taken, so they do not come back with the next call.
    if (json_util::GetString(item, "session_id") != sessionId_ ||
        !FromHex(json_util::GetString(item, "data"), &bytes))
      continue;
    student->OnChannelMessage(bytes);
    ++handed;
  }
  return handed;
}

void NimPeerLink::StartPumping(SimulatedStudent* student, int threadId, int64_t periodUs) {
  // Cancelling first keeps a second start from leaving two repeating tasks. The task holds
  // `student` as a bare pointer, so the student must outlive the pumping.
  pumpFlag_.Cancel();
  std::function<void()> pump = [this, student] { Pump(student); };
  PostRepeatedTask(threadId, pumpFlag_.ToWeakCallback(pump), nbase::TimeDelta(periodUs));
}

void NimPeerLink::StopPumping() { pumpFlag_.Cancel(); }

}  // namespace student
