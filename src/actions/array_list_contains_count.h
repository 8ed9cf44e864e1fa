// ArrayListContainsCount: a state action that counts, for each value of `variable`, how many items
// of a list proxy's list equal it (into `count`, entry by entry), and writes the list's length to
// `totalArrayCount`. The list is the ListProxy on `gameObject` named `reference` (the add-on's
// set-up). It runs once, on entry, and always finishes there.
//
// The first entry of `variable` decides the comparison kind for every entry:
//   float, bool, rectangle  exactly equal (NaN never);
//   int                     both sides converted: none 0, bool 1 or 0, a float rounded to the
//                           nearest integer with ties to even, an integer text parsed;
//   string                  the same characters; two empty references (none) are equal;
//   2D, 3D vector, colour   squared distance below 9.99999944e-11 (1e-5 squared);
//   quaternion              four-component dot product above 0.999999;
//   scene object, material, texture   the same live object, or both none (a destroyed one reads
//                           as none);
//   engine object           the very same reference (value kinds never match);
//   none, array, enumeration and every other kind: not compared: each item writes the
//                           information line "ERROR" to the engine log, per value.
//
// [SECTION] Decisions
// - An item that cannot be read as the comparison kind (a text under the float kind, a text that
//   is not an integer under the int kind, an object under the string kind) equals nothing: lists
//   are untyped and may mix kinds, so such items are simply not counted.
// - An entry of `variable` that cannot be read as the first entry's kind (mixed kinds): its count
//   stays 0, with an error in the machine's log; the editor check reports it too.
// - `variable` empty: only totalArrayCount is written. `count` shorter than `variable`: the counts
//   of the entries without a slot go nowhere (as into a none output), with an error in the
//   machine's log and from the editor check.
// - Texts under the int kind: an optional sign and digits, with spaces around them allowed, in
//   the range of a 32-bit integer ("2.5" is not an integer text); a float outside that range, or
//   NaN, cannot be read as an int.
#pragma once

#include "platform/scene/registry.h"
#include "platform/state/list_proxy.h"
#include "platform/state/state_action.h"
#include "platform/state/vars.h"

#include <string>
#include <vector>

namespace p2d::actions {

class ArrayListContainsCount final : public ListAction {
 public:
  /// Object that carries the ListProxy. Default not set.
  TargetRef gameObject;
  /// Reference name of the ListProxy on that object. Default not set (the object's only list).
  StringVar reference;
  /// The values to look for; the first one's kind governs every comparison. Default one entry.
  std::vector<AnyVar> variable = std::vector<AnyVar>(1);
  /// Output: count[i] receives the number of items equal to variable[i]. Default one entry.
  std::vector<IntVar> count = std::vector<IntVar>(1);
  /// Output: the number of items in the list. Default 0.
  IntVar totalArrayCount = 0;
  /// Sent when reading an item from the list fails. Default not set.
  StateEvent failureEvent;

  void reset() override;
  void target_needs(std::vector<TargetNeed>& out) const override {
    out.push_back({&gameObject, "gameObject", "ListProxy"});
  }
  void on_enter() override;
  std::string error_check() const override;

  enum class Match {
    Equal,
    Different,     // also an item that cannot be read as the kind
    NotComparable  // the value cannot be read as the kind, or the kind is not compared
  };
  // `item` against `value` by the comparison kind `kind`.
  static Match compare(FieldKind kind, const AnyValue& item, const AnyValue& value);
  // Whether ArrayListContainsCount compares values of `kind` at all.
  static bool compares(FieldKind kind);
  // The 32-bit integer of the general conversion; false when `v` has none.
  static bool to_int(const AnyValue& v, int& out);

  int at_index() const { return atIndex; }

 private:
  friend void register_types(Registry&);
  void count_items();

  int atIndex = -1;
};

}  // namespace p2d::actions
