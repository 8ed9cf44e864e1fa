// The project's sorting layers: named drawing groups with a stable ID and a value that gives
// their place in the drawing order (higher values are drawn later, on top). "Default" always
// exists with ID 0.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace p2d {

struct SortingLayer {
  std::string name;
  int id = 0;
  // Place in the drawing order: 0 for the first layer drawn, counting up.
  int value = 0;
};

class SortingLayers {
 public:
  SortingLayers();
  // Replaces the list with these names in drawing order; "Default" is kept (with ID 0) and put
  // first when the list does not name it. New names get IDs counting up from 1 in list order.
  void set_order(const std::vector<std::string>& names_in_drawing_order);

  // Layers in drawing order, "Default" first unless the order moved it.
  const std::vector<SortingLayer>& layers() const { return layers_; }
  // -1 when no layer has that name or ID.
  int id_of(std::string_view name) const;
  bool has_id(int id) const;
  // The value (drawing place) of a layer ID; 0 for an unknown ID, like "Default".
  int value_of(int id) const;
  std::string name_of(int id) const;

 private:
  void index();
  std::vector<SortingLayer> layers_;
  // Look-ups by name and by ID, so that a scene of many sprites and layers draws in linear time.
  std::unordered_map<std::string, std::size_t> by_name_;
  std::vector<std::size_t> by_id_;  // index into layers_ for each ID, 0 to the largest
};

}  // namespace p2d
