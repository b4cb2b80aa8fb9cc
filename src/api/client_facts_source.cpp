#include "api/client_facts_source.h"

#include "api/api_settings.h"
#include "base/device_code.h"
#include "base/system_info.h"
#include "base/utf_util.h"

ClientFacts MachineClientFacts() {
  // The device code enumerates the network adapters; it is the same on every run, so
  // one look per process keeps that off every request.
  static const std::string& deviceCode = *new std::string(GetDeviceCode());
  ClientFacts facts;
  facts.deviceCode = deviceCode;
  facts.osName = GetOsName();
  facts.osVersion = GetOsVersionNumber();
  facts.channel = UTF16ToUTF8(ReadRegistryString(
      L"SOFTWARE\\" + UTF8ToUTF16(GetApiSettings().appName), L"app_source"));
  return facts;
}
