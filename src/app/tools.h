// The player's tool commands: validate and components (the schema comes from platform/io).
#pragma once

#include "platform/scene/registry.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace p2d::app {

// Loads each scene for editing, runs the editor validation of every component and prints every
// problem; input scripts are checked as input scripts. A folder stands for every .json file under
// it, every level down. Returns the exit status: 0 clean, 1 problems found, 2 a file that does not
// load or cannot be read, or a folder without .json files.
int validate_scenes(const std::vector<std::string>& paths, const Registry& registry,
                    std::ostream& out, std::ostream& err);

// Loads scene text for editing, runs every editor check and prints each problem as `validate`
// does (a state action's at its file:line:column: path in `text`). Returns how many there are,
// or -1 (with the load's errors printed) when the text does not load.
int report_scene_problems(const std::string& text, const std::string& file,
                          const std::string& folder, const Registry& registry, std::ostream& err);

// The registry as a designer reads it; `type` empty lists every type. Returns the exit status
// (2 for an unknown type).
int describe_components(const std::string& type, const Registry& registry, std::ostream& out,
                        std::ostream& err);

}  // namespace p2d::app
