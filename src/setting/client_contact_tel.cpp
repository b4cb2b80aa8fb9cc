#include "setting/client_contact_tel.h"

#include <algorithm>

#include "api/api_caller.h"
#include "api/service_tel.h"
#include "base/utf_util.h"

namespace {

constexpr char kClientContactTelPath[] = "/member/external/common-member/v2/client-contact-tel";
// Longer replies are no telephone number or hours; shown cut, never whole.
constexpr size_t kMaxFieldBytes = 64;

std::string BoundedUtf8(std::string text) {
  if (text.size() <= kMaxFieldBytes) return text;
  size_t end = kMaxFieldBytes;
  // Back off continuation bytes so that no character is split.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

ClientContactTelRequester& TestRequester() {
  static ClientContactTelRequester requester;
  return requester;
}

}  // namespace

void SetClientContactTelRequesterForTesting(ClientContactTelRequester requester) {
  TestRequester() = std::move(requester);
}

void RequestClientContactTel(const ClientContactTelCallback& callback) {
  if (TestRequester()) {
    TestRequester()(callback);
    return;
  }
  ApiCaller caller;
  ApiParams params;
  caller.AsyncGet(kClientContactTelPath, params,
                  [callback](ApiResult result) {
                    int code = result.GetCode();
                    std::string msg = result.GetMsg();
                    std::string tel;
                    std::string time;
                    if (result.IsSuccess()) {
                      tel = BoundedUtf8(result.GetDataString("tel"));
                      time = BoundedUtf8(result.GetDataString("time"));
                      // Every page that names the number shows the service's from now on.
                      RememberServiceTel(tel);
                    } else if (code == 0) {
                      // No reply that could be read: a failure, never a success.
                      code = -1;
                      if (msg.empty()) msg = kApiMsgNoResponse;
                    }
                    if (callback) callback(code, UTF8ToUTF16(msg), tel, time);
                  },
                  false);
}
