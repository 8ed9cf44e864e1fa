// Animation clips played by name. An AnimationClip component describes one clip: a property of
// its object's transform (local position, local rotation as Euler degrees, or local scale) moved
// through evenly spaced keys over a duration. An Animation component plays the clips found on its
// own object, by name, one at a time: playing a clip stops the one playing.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/component.h"

#include <string>
#include <vector>

namespace p2d {

enum class ClipProperty { Position, Rotation, Scale };

class AnimationClip final : public Component {
 public:
  const std::string& clip_name() const { return name_; }
  void set_clip_name(std::string n) { name_ = std::move(n); }
  ClipProperty property() const { return property_; }
  void set_property(ClipProperty p) { property_ = p; }
  // Values at 0, duration / (n - 1), ... duration. One key holds the value for the whole clip.
  const std::vector<Vec3>& keys() const { return keys_; }
  void set_keys(std::vector<Vec3> k) { keys_ = std::move(k); }
  /// Seconds. Default 1.
  float duration() const { return duration_; }
  void set_duration(float d);
  /// Starts again from the first key at the end. Default false.
  bool loop() const { return loop_; }
  void set_loop(bool on) { loop_ = on; }

  // The value at `time` seconds since the clip began (clamped to the clip, or wrapped when it
  // loops), linear between keys.
  Vec3 sample(float time) const;

 private:
  friend void register_render_types(class Registry&);
  std::string name_;
  ClipProperty property_ = ClipProperty::Position;
  std::vector<Vec3> keys_;
  float duration_ = 1;
  bool loop_ = false;
};

class Animation final : public Component {
 public:
  // Starts the clip of that name from its beginning. A name that no clip on this object has
  // logs one warning (naming the object and the clip) and changes nothing; returns false then.
  bool play(const std::string& clip);
  void stop();
  bool is_playing() const;
  // Name of the clip playing or last played; empty before the first play.
  const std::string& current_clip() const { return current_; }
  // Names of the clips played, in order, since the scene loaded (tests and traces read it).
  const std::vector<std::string>& played() const { return played_; }

  /// Clip played at start; empty for none.
  const std::string& play_at_start() const { return play_at_start_; }
  void set_play_at_start(std::string n) { play_at_start_ = std::move(n); }

  void on_start() override;
  void on_frame() override;
  // Reports a play_at_start that names no clip on this object, with play's warning.
  void on_validate() override;

 private:
  friend void register_render_types(class Registry&);
  AnimationClip* find_clip(const std::string& name) const;
  void warn_missing(const std::string& name);
  std::string play_at_start_;
  std::string current_;
  Ref<AnimationClip> clip_;
  float time_ = 0;
  std::vector<std::string> played_;
};

}  // namespace p2d
