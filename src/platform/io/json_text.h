// The JSON text of a data file (a scene, an input script) turned into a JSON value: every error
// of the JSON library (broken syntax, a number beyond what a double holds, a bad escape) and
// nesting deeper than kMaxJsonDepth become one error placed at its line and column, and nothing
// throws. Both loaders parse through here, so a file that one refuses the other refuses alike.
#pragma once

#include "platform/io/json_positions.h"
#include "platform/io/scene_file.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace p2d {

// Parses `text`, which `positions` has scanned, into `out`; false with one error in `errors`
// (named `file_name`) when the text is not JSON a data file may hold.
bool parse_json_text(std::string_view text, const std::string& file_name,
                     const JsonPositions& positions, nlohmann::json& out,
                     std::vector<SceneFileError>& errors);

}  // namespace p2d
