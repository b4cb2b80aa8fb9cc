/*
 * Sets and reads a card's playback volume as a fraction of the control's own range. Each call
 * opens a mixer, finds the element, does its work and closes the mixer on return, so only the
 * names and the last error text persist between calls.
 */
#include "setting/system_volume.h"

#include <alsa/asoundlib.h>

#include <cmath>
#include <memory>

namespace {

// The simple mixer of a card, closed when it goes out of scope.
struct Mixer {
  snd_mixer_t* handle = nullptr;
  ~Mixer() {
    if (handle) snd_mixer_close(handle);
  }
};

// The playback element, or null with the reason in `error`.
snd_mixer_elem_t* OpenElement(Mixer& mixer, const std::string& card, const std::string& name,
                              std::string& error) {
  // The returned element belongs to the mixer, so the caller owns the Mixer and must keep it alive
  // while using the element.
  int rc = snd_mixer_open(&mixer.handle, 0);
  if (rc < 0) {
    mixer.handle = nullptr;
    error = std::string("no mixer: ") + snd_strerror(rc);
    return nullptr;
  }
  // These steps must run in this order, as elements can be found only after loading. On failure
  // the handle stays set and the caller's Mixer closes it.
  if ((rc = snd_mixer_attach(mixer.handle, card.c_str())) < 0 ||
      (rc = snd_mixer_selem_register(mixer.handle, nullptr, nullptr)) < 0 ||
      (rc = snd_mixer_load(mixer.handle)) < 0) {
    error = "no mixer on card \"" + card + "\": " + snd_strerror(rc);
    return nullptr;
  }
  snd_mixer_selem_id_t* id = nullptr;
  // Allocated on the stack, so it needs no free and must not leave this function.
  snd_mixer_selem_id_alloca(&id);
  snd_mixer_selem_id_set_index(id, 0);
  snd_mixer_selem_id_set_name(id, name.c_str());
  snd_mixer_elem_t* element = snd_mixer_find_selem(mixer.handle, id);
  if (!element || !snd_mixer_selem_has_playback_volume(element)) {
    error = "card \"" + card + "\" has no playback control \"" + name + "\"";
    return nullptr;
  }
  return element;
}

}  // namespace

AlsaSystemVolume::AlsaSystemVolume(std::string card, std::string element)
    : card_(std::move(card)), element_(std::move(element)) {}

bool AlsaSystemVolume::SetMasterLevel(double level) {
  // Written as a negation so that not-a-number also becomes 0.
  if (!(level >= 0.0)) level = 0.0;
  if (level > 1.0) level = 1.0;
  Mixer mixer;
  snd_mixer_elem_t* element = OpenElement(mixer, card_, element_, error_);
  if (!element) return false;
  long min = 0, max = 0;
  int rc = snd_mixer_selem_get_playback_volume_range(element, &min, &max);
  if (rc < 0 || max < min) {
    error_ = std::string("no volume range: ") + snd_strerror(rc);
    return false;
  }
  // With a range of 0 to 87, level 0.5 gives 43.5, which rounds to 44. An empty range simply gives
  // min.
  const long value = min + std::lround(level * static_cast<double>(max - min));
  if ((rc = snd_mixer_selem_set_playback_volume_all(element, value)) < 0) {
    error_ = std::string("the mixer refused the volume: ") + snd_strerror(rc);
    return false;
  }
  error_.clear();
  return true;
}

double AlsaSystemVolume::GetMasterLevel() {
  Mixer mixer;
  snd_mixer_elem_t* element = OpenElement(mixer, card_, element_, error_);
  if (!element) return -1;
  long min = 0, max = 0, value = 0;
  // Unlike setting, reading rejects max == min, which would divide by zero below.
  if (snd_mixer_selem_get_playback_volume_range(element, &min, &max) < 0 || max <= min ||
      snd_mixer_selem_get_playback_volume(element, SND_MIXER_SCHN_FRONT_LEFT, &value) < 0)
    return -1;
  error_.clear();
  return static_cast<double>(value - min) / static_cast<double>(max - min);
}
