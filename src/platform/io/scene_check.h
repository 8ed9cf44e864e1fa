// Writing a scene file that is sure to load again. A scene in memory can hold what its file
// cannot: a shape computed from huge sizes overflows to an infinite corner, which the writer
// writes as "Infinity" and the loader refuses. Every command that writes a scene (the editor's
// save, bake) first loads the text it is about to write, and writes nothing when that fails,
// naming the object and the field at fault; the file is then replaced whole through a temporary
// file beside it, so that a failed write leaves the old file as it was.
#pragma once

#include "platform/io/scene_file.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace p2d {

// The errors a load of `text` gives (none: it loads), each said by where it stands in the scene:
// "shapes/ramp: PolygonCollider2D.points[0][0]: expected a finite number ..." rather than a JSON
// pointer into a file that does not exist yet. The load reads the data only (no component is
// created), so the check costs a fraction of a full load. `from`, the scene the text was saved
// from, gives the templates its copies name (the texts it was loaded with) and their folder;
// without it, a text with copies of templates reads them from the working folder. `target`, the
// file the text is to be written to: when it lies in another folder than `from`'s, its copies'
// template paths are read from there as the file would read them, so that a scene saved away
// from its templates is refused (naming the templates it would miss) rather than written.
std::vector<std::string> scene_text_problems(std::string_view text, const Registry& registry,
                                             const Scene* from = nullptr,
                                             const std::filesystem::path& target = {});

// Where the value at a JSON pointer of a scene text stands, as a designer names it: the object's
// path, the component's type and the field ("shapes/ramp: Skew_Collider_2D.points[2][0]"), the
// setting ("settings.gravity[1]") or the material ("materials.rubber.friction"). Pointers that
// reach no such place come back as they are.
std::string scene_place(const nlohmann::json& root, const std::string& pointer);

// Writes `text` to `target` through a temporary file beside it that then takes its place; false
// with `error` set when it cannot (the target is then as it was).
bool replace_file(const std::filesystem::path& target, std::string_view text, std::string& error);

// scene_text_problems, then replace_file: false, with `problems` saying why, when the text would
// not load again or the file cannot be written; the target is untouched then.
bool write_scene_file(const std::filesystem::path& target, std::string_view text,
                      const Registry& registry, std::vector<std::string>& problems,
                      const Scene* from = nullptr);

}  // namespace p2d
