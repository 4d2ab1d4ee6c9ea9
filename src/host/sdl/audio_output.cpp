#include "host/sdl/audio_output.h"

#include <chrono>
#include <cstring>

namespace host {

bool AudioOutput::Open(int rate) {
  Close();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error_ = SDL_GetError();
    return false;
  }
  subsystem_ = true;
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kBufferFrames;
  want.callback = &AudioOutput::Pull;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the device takes, so the machine keeps its rate.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    error_ = SDL_GetError();
    Close();
    return false;
  }
  buffer_frames_ = have.samples;
  const char* driver = SDL_GetCurrentAudioDriver();
  driver_ = driver != nullptr ? driver : "";
  return true;
}

void AudioOutput::Start(pc::Machine& machine) {
  if (device_ == 0) return;
  SDL_LockAudioDevice(device_);
  machine_ = &machine;
  SDL_UnlockAudioDevice(device_);
  SDL_PauseAudioDevice(device_, 0);
}

void AudioOutput::Close() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  machine_ = nullptr;
  if (subsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
  }
}

void AudioOutput::Pull(void* self, Uint8* stream, int bytes) {
  auto& audio = *static_cast<AudioOutput*>(self);
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  if (audio.last_pull_ >= 0 && now - audio.last_pull_ > audio.longest_gap_.load()) {
    audio.longest_gap_.store(now - audio.last_pull_);
  }
  audio.last_pull_ = now;
  audio.callbacks_.fetch_add(1);
  const size_t frames = static_cast<size_t>(bytes) / sizeof(int16_t);
  if (audio.machine_ == nullptr) {
    std::memset(stream, 0, static_cast<size_t>(bytes));
    return;
  }
  // SDL hands a byte buffer aligned for any sample format.
  audio.machine_->RenderAudio(reinterpret_cast<int16_t*>(stream), frames);
}

}  // namespace host
