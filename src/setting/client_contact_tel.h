#pragma once

#include <functional>
#include <string>

#include "api/service_tel.h"

// The service's customer-service telephone and hours: GET
// "/member/external/common-member/v2/client-contact-tel". The callback runs on the
// HTTP completion thread with (code, message, tel, time); a successful reply's number
// becomes the one every page shows (RememberServiceTel); a reply that is not a
// success (an unparsed one included) never carries code 0, and tel and time are then
// empty.
using ClientContactTelCallback =
    std::function<void(int code, std::wstring msg, std::string tel, std::string time)>;
void RequestClientContactTel(const ClientContactTelCallback& callback);

// Tests answer the request themselves: a set requester receives every request in place
// of the service; an empty one restores the service.
using ClientContactTelRequester = std::function<void(const ClientContactTelCallback& callback)>;
void SetClientContactTelRequesterForTesting(ClientContactTelRequester requester);
