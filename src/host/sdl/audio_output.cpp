/*
 * Plays the machine's sound through SDL. Pull runs on SDL's audio thread and renders samples
 * straight into the device buffer through an end fade. Start sets the machine under the device
 * lock and unpauses the device. EndSound switches later pulls to the faded tail, then silence, and
 * waits until the device has pulled past it.
 */
#include "host/sdl/audio_output.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace host {

bool AudioOutput::Open(int rate) {
  // Any earlier device and subsystem are released first, so Open can be called again.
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
  fade_ = EndFade(rate, true);
  tail_.clear();
  tail_.reserve(fade_.hold_frames());
  tail_sent_ = 0;
  ending_.store(false);
  // -1 means no pull has yet finished the tail.
  pulls_after_end_.store(-1);
  const char* driver = SDL_GetCurrentAudioDriver();
  driver_ = driver != nullptr ? driver : "";
  return true;
}

void AudioOutput::Start(pc::Machine& machine) {
  if (device_ == 0) return;
  // The lock keeps the callback from reading machine_ while it changes.
  SDL_LockAudioDevice(device_);
  machine_ = &machine;
  SDL_UnlockAudioDevice(device_);
  SDL_PauseAudioDevice(device_, 0);
}

void AudioOutput::EndSound() {
  if (device_ == 0) return;
  ending_.store(true);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
  // Waits for the pull after the one that sent the tail's last sample, so the whole fade has gone
  // to the device. The 250 ms limit bounds a stalled device.
  while (pulls_after_end_.load() < 1 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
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
  // SDL hands a byte buffer aligned for any sample format.
  auto* samples = reinterpret_cast<int16_t*>(stream);
  if (audio.ending_.load()) {
    // The held sound, faded, over as many pulls as it takes; then silence.
    if (audio.tail_.empty() && audio.pulls_after_end_.load() < 0) {
      audio.tail_.resize(audio.fade_.hold_frames());
      audio.tail_.resize(audio.fade_.Finish(audio.tail_.data()));
    }
    const size_t n = std::min(frames, audio.tail_.size() - audio.tail_sent_);
    std::copy_n(audio.tail_.begin() + static_cast<std::ptrdiff_t>(audio.tail_sent_), n, samples);
    std::fill(samples + n, samples + frames, int16_t{0});
    audio.tail_sent_ += n;
    // Counts each pull with the tail spent: 0 on the pull that finishes it, 1 on the next, which
    // releases EndSound.
    if (audio.tail_sent_ == audio.tail_.size()) audio.pulls_after_end_.fetch_add(1);
    return;
  }
  if (audio.machine_ == nullptr) {
    std::memset(stream, 0, static_cast<size_t>(bytes));
    return;
  }
  audio.machine_->RenderAudio(samples, frames);
  audio.fade_.Pass(samples, frames, samples);
}

}  // namespace host
