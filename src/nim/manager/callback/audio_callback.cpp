/*
 * Carries the voice library's results from its thread to task thread 3. Each callback copies the C
 * strings it needs, logs the result and posts a task. Recording and device results go to the
 * AudioManager method of the same event, wrapped so that a task still queued when the manager goes
 * does nothing. Playback results go to the two task handlers at the end, which only empty the
 * manager's play ids and tell no observers.
 */
#include "nim/manager/callback/audio_callback.h"

#include <functional>

#include "base/base_thread_manager.h"
#include "common/log.h"
#include "nim/manager/audio_manager.h"
#include "nim/nim_sdk_instance.h"

namespace {

using nim_comp::AudioManager;

// The posted tasks run after the callback has returned, when the library's pointers may no longer
// be valid, so they must hold strings of their own.
std::string Copy(const char* text) { return nim::PCharToString(text); }

}  // namespace

void AudioCallback::OnPlayAudioCallback(int code, const char* /*file_path*/,
                                        const char* session_id, const char* msg_id) {
  const std::string sid = Copy(session_id), mid = Copy(msg_id);
  LOG_MSG(L"OnPlayAudioCallback: sid={0} cid={1} code={2}") << sid << mid << code;
  // The bind stores copies of both ids, so the task does not depend on these locals.
  PostTask(kThreadUiHelper, std::bind(&AudioCallback::OnPlayAudioTask, code, sid, mid));
}

void AudioCallback::OnStopAudioCallback(int code, const char* /*file_path*/,
                                        const char* session_id, const char* msg_id) {
  const std::string sid = Copy(session_id), mid = Copy(msg_id);
  LOG_MSG(L"OnStopAudioCallback: sid={0} cid={1} code={2}") << sid << mid << code;
  PostTask(kThreadUiHelper, std::bind(&AudioCallback::OnStopAudioTask, code, sid, mid));
}

void AudioCallback::OnStartCaptureCallback(int code) {
  LOG_MSG(L"OnStartCaptureCallback: code={0}") << code;
  AudioManager* manager = AudioManager::GetInstance();
  // The bound manager is a plain pointer; the weak wrapper is what keeps the task from using it
  // after the manager's destructor has released the flag.
  PostTask(kThreadUiHelper,
           manager->ToWeakCallback(std::bind(&AudioManager::OnStartCapture, manager, code)));
}

void AudioCallback::OnStopCaptureCallback(int code, const char* session_id,
                                          const char* resource_id, const char* file_path,
                                          const char* file_ext, int32_t file_size,
                                          int duration) {
  // All four texts are copied before posting. The ids are checked for emptiness later, in
  // OnStopCapture, so an incomplete result is still logged here.
  const std::string sid = Copy(session_id), rid = Copy(resource_id), path = Copy(file_path),
                    ext = Copy(file_ext);
  LOG_MSG(L"OnStopCaptureCallback: sid={0} cid={1} code={2} file={3}") << sid << rid << code
                                                                        << path;
  AudioManager* manager = AudioManager::GetInstance();
  PostTask(kThreadUiHelper,
           manager->ToWeakCallback(std::bind(&AudioManager::OnStopCapture, manager, code, sid,
                                             rid, path, ext, file_size, duration)));
}

void AudioCallback::OnCancelCaptureCallback(int code) {
  LOG_MSG(L"OnCancelCaptureCallback: code={0}") << code;
  AudioManager* manager = AudioManager::GetInstance();
  PostTask(kThreadUiHelper,
           manager->ToWeakCallback(std::bind(&AudioManager::OnCancelCapture, manager, code)));
}

void AudioCallback::OnEnumCaptureDeviceCallback(int code, const char* devices) {
  LOG_INF(L"OnEnumCaptureDeviceCallback: code={0}") << code;
  // Converted to wide text here, as the observers take it; the bind then keeps its own copy.
  const std::wstring list = nim::UTF8ToUTF16(Copy(devices));
  AudioManager* manager = AudioManager::GetInstance();
  PostTask(kThreadUiHelper, manager->ToWeakCallback(std::bind(
                                &AudioManager::OnEnumCaptureDevice, manager, code, list)));
}

void AudioCallback::OnPlayAudioTask(int code, std::string session_id, std::string msg_id) {
  // On success the voice is playing and its ids must stay, so only a failure goes on.
  if (session_id.empty() || msg_id.empty() || code == nim::kNIMResSuccess) return;
  // A late failure of a voice the teacher already left for another must not end the
  // one now playing: only the failed voice's own ids are emptied.
  AudioManager::GetInstance()->ClearPlayIdsOf(session_id, msg_id);
}

// The code does not matter: whether the voice ended normally or with an error, it no longer plays.
void AudioCallback::OnStopAudioTask(int /*code*/, const std::string& session_id,
                                    const std::string& msg_id) {
  if (session_id.empty() || msg_id.empty()) return;
  // Compared and emptied at once: a voice started meanwhile keeps its ids.
  AudioManager::GetInstance()->ClearPlayIdsOf(session_id, msg_id);
}
