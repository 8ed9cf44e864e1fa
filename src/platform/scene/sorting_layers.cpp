/*
 * Keeps the sorting layers in drawing order, with two look-up tables that index() rebuilds
 * whenever the list changes.
 */
#include "platform/scene/sorting_layers.h"

#include <algorithm>

namespace p2d {

SortingLayers::SortingLayers() {
  layers_.push_back({"Default", 0, 0});
  index();
}

void SortingLayers::set_order(const std::vector<std::string>& names) {
  std::vector<std::string> order;
  std::unordered_map<std::string_view, bool> seen;
  for (const auto& n : names) {
    if (seen.emplace(n, true).second) order.push_back(n);
  }
  if (seen.find("Default") == seen.end()) order.insert(order.begin(), "Default");
  layers_.clear();
  // Default takes ID 0 and the others count up from 1, so the IDs have no gaps, which by_id_
  // relies on: Back, Default, Front get the IDs 1, 0, 2 and the values 0, 1, 2.
  int next_id = 1;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const int id = order[i] == "Default" ? 0 : next_id++;
    layers_.push_back({order[i], id, static_cast<int>(i)});
  }
  index();
}

void SortingLayers::index() {
  by_name_.clear();
  by_id_.assign(layers_.size(), 0);
  for (std::size_t i = 0; i < layers_.size(); ++i) {
    by_name_.emplace(layers_[i].name, i);
    by_id_[static_cast<std::size_t>(layers_[i].id)] = i;
  }
}

int SortingLayers::id_of(std::string_view name) const {
  const auto it = by_name_.find(std::string(name));
  return it == by_name_.end() ? -1 : layers_[it->second].id;
}

bool SortingLayers::has_id(int id) const {
  return id >= 0 && static_cast<std::size_t>(id) < by_id_.size();
}

// An unknown ID is looked up as ID 0, so it gets the place of Default, wherever the order put
// that.
int SortingLayers::value_of(int id) const {
  return layers_[by_id_[has_id(id) ? static_cast<std::size_t>(id) : 0]].value;
}

std::string SortingLayers::name_of(int id) const {
  return has_id(id) ? layers_[by_id_[static_cast<std::size_t>(id)]].name : std::string();
}

}  // namespace p2d
