/*
 * Holds the project's sorting layers in drawing order and translates between a layer's name, ID
 * and drawing value. set_order rebuilds the list and renumbers the IDs, so an ID kept from before
 * may then mean another layer.
 */
#include "platform/render/sorting_layers.h"

#include <algorithm>

namespace p2d {

SortingLayers::SortingLayers() { layers_.push_back({"Default", 0, 0}); }

void SortingLayers::set_order(const std::vector<std::string>& names) {
  std::vector<std::string> order;
  for (const auto& n : names) {
    if (std::find(order.begin(), order.end(), n) == order.end()) order.push_back(n);
  }
  if (std::find(order.begin(), order.end(), "Default") == order.end()) {
    order.insert(order.begin(), "Default");
  }
  layers_.clear();
  int next_id = 1;
  for (std::size_t i = 0; i < order.size(); ++i) {
    // "Back", "Default", "Front" get the IDs 1, 0, 2 and the values 0, 1, 2.
    const int id = order[i] == "Default" ? 0 : next_id++;
    layers_.push_back({order[i], id, static_cast<int>(i)});
  }
}

int SortingLayers::id_of(std::string_view name) const {
  for (const auto& l : layers_) {
    if (l.name == name) return l.id;
  }
  return -1;
}

bool SortingLayers::has_id(int id) const {
  return std::any_of(layers_.begin(), layers_.end(), [&](const auto& l) { return l.id == id; });
}

int SortingLayers::value_of(int id) const {
  for (const auto& l : layers_) {
    if (l.id == id) return l.value;
  }
  // Ends after one more call, because the constructor and set_order both put ID 0 in the list.
  return value_of(0);
}

std::string SortingLayers::name_of(int id) const {
  for (const auto& l : layers_) {
    if (l.id == id) return l.name;
  }
  return {};
}

}  // namespace p2d
