#pragma once

// What the IM manager tests share beyond the layer's fixture: the general log read back
// from a file of the test's own.

#include <fstream>
#include <iterator>
#include <string>

#include <QString>

#include "common/log_writer.h"
#include "nim/nim_sdk_fixture.h"
#include "nim/nim_sdk_instance.h"
#include "support/test_env.h"

namespace nimtest {

// Sends the general log to a fresh file while it lives.
class GeneralLog {
 public:
  GeneralLog() : path_(testenv::MakeTempDir("log").toStdString() + "general.log") {
    LogCommon::Instance()->GetWriter()->SetPath(nim::UTF8ToUTF16(path_));
  }
  ~GeneralLog() { LogCommon::Instance()->GetWriter()->SetPath(L""); }

  std::string Text() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Has(const std::string& fragment) const { return Text().find(fragment) != std::string::npos; }

 private:
  std::string path_;
};

}  // namespace nimtest
