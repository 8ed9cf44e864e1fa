// Animation clips and their player: sampling evenly spaced keys and writing the result to the
// object's local transform once per rendered frame.
#include "platform/render/animation.h"

#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

#include <cmath>

namespace p2d {

// [SECTION] AnimationClip

void AnimationClip::set_duration(float d) {
  // A NaN duration is kept as 0: it plays the same way (the last key at once) and a scene file
  // can hold it, which it could not hold a NaN.
  duration_ = std::isnan(d) ? 0.0f : d;
}

Vec3 AnimationClip::sample(float time) const {
  if (keys_.empty()) return {};
  // No length to play over (duration <= 0 or NaN), a single key, or a time that is not a number:
  // the clip is at its end at once.
  if (keys_.size() == 1 || !(duration_ > 0) || std::isnan(time)) return keys_.back();
  float t = time;
  if (loop_ && std::isfinite(duration_)) {
    t = std::fmod(t, duration_);
    if (t < 0) t += duration_;
  }
  if (t <= 0) return keys_.front();
  if (t >= duration_) return keys_.back();
  const float spans = static_cast<float>(keys_.size() - 1);
  const float at = t / duration_ * spans;  // in [0, spans)
  const auto i = static_cast<std::size_t>(std::floor(at));
  if (i + 1 >= keys_.size()) return keys_.back();
  return lerp(keys_[i], keys_[i + 1], at - static_cast<float>(i));
}

// [SECTION] Animation

AnimationClip* Animation::find_clip(const std::string& name) const {
  // Only the clips on this object are this Animation's; a clip of the same name elsewhere is
  // another object's.
  for (AnimationClip* c : object().get_components<AnimationClip>()) {
    if (c->clip_name() == name) return c;
  }
  return nullptr;
}

void Animation::warn_missing(const std::string& name) {
  // Keyed on the clip's name through the text: each missing name is reported once per object.
  scene().log().once(LogLevel::Warning, this,
                     object().path() + ": Animation has no clip named \"" + name + "\"");
}

bool Animation::play(const std::string& clip) {
  AnimationClip* found = find_clip(clip);
  if (found == nullptr) {
    warn_missing(clip);
    return false;
  }
  clip_.reset(found);
  current_ = clip;
  time_ = 0;
  played_.push_back(clip);
  return true;
}

void Animation::stop() { clip_.reset(); }

bool Animation::is_playing() const { return static_cast<bool>(clip_); }

void Animation::on_start() {
  if (!play_at_start_.empty()) play(play_at_start_);
}

void Animation::on_validate() {
  if (!play_at_start_.empty() && find_clip(play_at_start_) == nullptr) warn_missing(play_at_start_);
}

void Animation::on_frame() {
  AnimationClip* clip = clip_.get();
  if (clip == nullptr) return;
  // The frame shows the clip at its time at the start of the frame (0 in the frame after play),
  // then the clock moves on by the frame's duration, as Time::since_load does for the scene.
  const float t = time_;
  const float delta = scene().time().delta;
  if (!clip->keys().empty()) {
    const Vec3 v = clip->sample(t);
    if (!is_finite(v)) {
      // Infinite keys can give inf - inf between them; such a value never reaches the transform
      // (and so never the physics).
      scene().log().once(LogLevel::Warning, clip,
                         object().path() + ": animation clip \"" + clip->clip_name() +
                             "\" has a key that is not a finite number; the clip is not applied");
    } else {
      Transform& tr = object().transform();
      switch (clip->property()) {
        case ClipProperty::Position:
          tr.set_local_position(v);
          break;
        case ClipProperty::Rotation:
          tr.set_local_euler_degrees(v);
          break;
        case ClipProperty::Scale:
          tr.set_local_scale(v);
          break;
      }
    }
  }
  const float d = clip->duration();
  if (!clip->loop() || !(d > 0) || !std::isfinite(d)) {
    // A clip that does not loop ends once its last key has been shown.
    if (!(d > 0) || t >= d) {
      clip_.reset();
      return;
    }
    time_ = t + delta;
  } else {
    // Wrapped so that a long-running loop keeps the precision of its first pass.
    time_ = std::fmod(t + delta, d);
  }
}

}  // namespace p2d
