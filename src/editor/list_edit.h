// Lists edited item by item: the items of a list field (a polygon's points, a line's positions,
// a list of references) and the listeners of a hook, on the selected object. Each edit builds
// the whole list as a scene file writes it and sets it through EditModel::set_field, so the
// loader's codec refuses what a file could not hold (with its message, the scene unchanged) and
// each edit is one undo step; a drag of an item's number joins one step as a field's does.
//
// Decisions:
// - A new item goes after the row it is added at: for numbers and vectors, halfway between that
//   item and the next (the first, after the last), so that a point added to an outline lies on
//   its edge; other items copy their neighbour; the first item of an empty list is the element
//   kind's default (kind_default).
// - A new listener copies the listener above it. The first one calls a component of the hook's
//   own object other than the hook's (else of the first object in the scene that has one, else
//   the hook's own component): its first public operation, given the default of its argument's
//   kind when it takes one and the hook passes none.
// - Changing a listener's target keeps its type when the new target has a component of it (else
//   its first type with operations), its operation when that type has it (else the first), and
//   its argument when the operation and the argument's kind stay.
#pragma once

#include "editor/edit_model.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>

namespace p2d::editor {

// [SECTION] Items of a list or a hook; `component` and `field` name the field on the selected
// object (EditModel's component index).
// A new item at `at` (0 to the list's size).
EditResult add_item(EditModel& model, int component, const std::string& field, std::size_t at);
EditResult remove_item(EditModel& model, int component, const std::string& field,
                       std::size_t index);
// Moves an item `delta` places (-1: up, 1: down).
EditResult move_item(EditModel& model, int component, const std::string& field, std::size_t index,
                     int delta);
// One item from its value as a scene file writes it.
EditResult set_item(EditModel& model, int component, const std::string& field, std::size_t index,
                    const nlohmann::json& value, bool continue_drag = false);

// [SECTION] A hook's listeners
EditResult set_listener_target(EditModel& model, int component, const std::string& field,
                               std::size_t index, const std::string& object_path);
EditResult set_listener_component(EditModel& model, int component, const std::string& field,
                                  std::size_t index, const std::string& type);
EditResult set_listener_operation(EditModel& model, int component, const std::string& field,
                                  std::size_t index, const std::string& operation);
// The argument the listener gives (as a scene file writes it), or none: the operation then gets
// the hook's own value.
EditResult set_listener_argument(EditModel& model, int component, const std::string& field,
                                 std::size_t index, const std::optional<nlohmann::json>& argument,
                                 bool continue_drag = false);

// A value of the kind as a scene file writes it: false, 0, "", zero vectors, white, the first
// name of an enumeration, none for references, an empty list, each argument's default.
nlohmann::ordered_json kind_default(const FieldType& type);

}  // namespace p2d::editor
