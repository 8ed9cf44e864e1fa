// Small helpers the actions share for reading their inputs.
#pragma once

#include "platform/scene/scene_object.h"
#include "platform/state/vars.h"

#include <string>

namespace p2d::actions {

// Whether an input reads as none: not set, or naming a variable that the machine could not bind
// (which reads as none too).
inline bool reads_none(const VarBase& v) {
  return v.is_none() || (v.uses_variable() && v.bound() == nullptr);
}

// The words for a target that resolved to nothing: "not set" or "none (missing or destroyed)".
inline std::string missing_target_words(const TargetRef& t) {
  return t.is_none() ? "not set" : "none (missing or destroyed)";
}

}  // namespace p2d::actions
