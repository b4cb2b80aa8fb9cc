#pragma once

// The machine's master playback volume. ALSA's simple mixer element "Master" of the
// default card where the machine has one; otherwise every call is a reported no-op (a
// machine without a mixer, such as a container or a build server, is a normal state).
// Tests put a fake in its place (CVolController::SetSystemVolume).

#include <memory>
#include <string>

class SystemVolume {
 public:
  virtual ~SystemVolume() = default;
  // Sets every channel of the master playback control to `level`, 0.0 to 1.0 of its
  // range; false when there is no such control or the mixer refused.
  virtual bool SetMasterLevel(double level) = 0;
  // The master level of the first channel, 0.0 to 1.0; -1 without a control.
  virtual double GetMasterLevel() = 0;
  // Why the control is missing ("" while it works); for the log.
  virtual std::string LastError() const = 0;
};

// ALSA's "Master" of the card "default", opened on each call so that a card that comes
// or goes while the program runs is seen.
class AlsaSystemVolume : public SystemVolume {
 public:
  explicit AlsaSystemVolume(std::string card = "default", std::string element = "Master");
  bool SetMasterLevel(double level) override;
  double GetMasterLevel() override;
  std::string LastError() const override { return error_; }

 private:
  std::string card_;
  std::string element_;
  std::string error_;
};
