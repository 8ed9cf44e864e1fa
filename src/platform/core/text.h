// Small text helpers for messages: a name in quotes, the edit distance between two names and a
// "did you mean" suggestion of the nearest one. Every part of the engine layer words its
// messages with them, so they live at the bottom of the layer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace p2d {

// "'name'".
std::string in_quotes(std::string_view s);

// Edit distance (insertions, deletions, substitutions), for nearest-name suggestions.
std::size_t edit_distance(std::string_view a, std::string_view b);

// " (did you mean 'x'?)" with the nearest of `options`, or "" when none is near.
std::string did_you_mean(std::string_view name, const std::vector<std::string>& options);

}  // namespace p2d
