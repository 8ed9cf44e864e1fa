/*
 * Counts, for each entry of a list of wanted values, the items of a list proxy's list that equal
 * it. On entry the action sets up the proxy, takes the length and the first value's kind, and
 * makes one pass per value; it then finishes, whether or not the set-up worked. Values and items
 * are turned into a Read by the same conversion and compared by one equality per kind, so a static
 * comparison and a pass over the list follow the same rules. The setup check works from kinds
 * alone, before there are items to look at.
 */
#include "actions/array_list_contains_count.h"

#include "platform/physics/surface_material.h"
#include "platform/scene/scene.h"
#include "platform/scene/texture.h"
#include "platform/state/value.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace p2d::actions {

namespace {

// 1e-5 squared, as a float: the tolerance on squared distances of vectors and colours.
constexpr float kSquaredTolerance = 9.99999944e-11f;
// Compared with the signed dot product, so a unit quaternion and its negation, whose dot is -1,
// count as different.
constexpr float kQuatDot = 0.999999f;

// A value read as one comparison kind; `ok` false when it cannot be read as it.
struct Read {
  bool ok = false;
  float f = 0;
  int i = 0;
  bool b = false;
  Vec2 v2;
  Vec3 v3;
  Color c;
  Rect r;
  Quat q;
  const std::string* s = nullptr;  // string kind: nullptr for an empty reference
  const void* ref = nullptr;       // reference kinds: the object, nullptr for none
};

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// An integer text: spaces, an optional sign, digits, spaces; within 32 bits.
bool parse_int(const std::string& text, int& out) {
  // The range b to e shrinks from both ends to the text without its outer spaces; on any failure
  // `out` is left untouched.
  std::size_t b = 0, e = text.size();
  while (b < e && is_space(text[b])) ++b;
  while (e > b && is_space(text[e - 1])) --e;
  // std::from_chars accepts a leading minus but not a plus, so the plus is skipped by hand.
  // Without the test after it, "+-1" would be read as -1.
  if (b < e && text[b] == '+') {
    ++b;
    if (b < e && text[b] == '-') return false;  // "+-1"
  }
  if (b == e) return false;
  const char* first = text.data() + b;
  const char* last = text.data() + e;
  int v = 0;
  const auto [ptr, ec] = std::from_chars(first, last, v);
  // Stopping early means trailing characters: "2.5" stops at the point and is refused. A number
  // such as 2147483648 sets the error code instead, being one above the largest int.
  if (ec != std::errc() || ptr != last) return false;
  out = v;
  return true;
}

// Round to the nearest integer, ties to even, whatever the floating-point environment.
bool round_to_int(double x, int& out) {
  if (!std::isfinite(x)) return false;
  double r = std::floor(x);
  const double diff = x - r;
  // An exact half goes up only when the floor is odd: 2.5 has floor 2 and stays 2, 3.5 has floor 3
  // and becomes 4, -2.5 has floor -3 and becomes -2.
  if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0)) r += 1;
  // The range must be tested before the cast, because converting a double outside the int range is
  // undefined behaviour.
  if (r < -2147483648.0 || r > 2147483647.0) return false;
  out = static_cast<int>(r);
  return true;
}

// The kind `k` picks the conversion and get_if then confirms that the value really holds that
// type; a disagreement returns false and leaves `out` alone. None counts as a readable 0, so it
// equals an int 0 or a false.
bool value_to_int(FieldKind k, const Value& v, int& out) {
  switch (k) {
    case FieldKind::None:
      out = 0;
      return true;
    case FieldKind::Bool:
      if (const bool* p = v.get_if<bool>()) {
        out = *p ? 1 : 0;
        return true;
      }
      return false;
    case FieldKind::Int:
    case FieldKind::Enum:
      if (const int* p = v.get_if<int>()) {
        out = *p;
        return true;
      }
      return false;
    case FieldKind::Float:
      if (const float* p = v.get_if<float>()) return round_to_int(*p, out);
      return false;
    case FieldKind::String:
      if (const std::string* p = v.get_if<std::string>()) return parse_int(*p, out);
      return false;
    default:
      return false;
  }
}

// The identity of a reference value (scene object, component, material, texture); false for a
// value kind. None reads as the null reference.
bool reference_of(const Value& v, const void*& out) {
  // An empty value is a successful read of the null reference, which lets two nones compare equal;
  // only a value of another type ends in the false at the bottom.
  if (v.empty()) {
    out = nullptr;
    return true;
  }
  if (v.get_if<Ref<Object>>() != nullptr) {
    out = v.engine_object();
    return true;
  }
  if (const auto* m = v.get_if<std::shared_ptr<SurfaceMaterial>>()) {
    out = m->get();
    return true;
  }
  if (const auto* t = v.get_if<std::shared_ptr<const Texture>>()) {
    out = t->get();
    return true;
  }
  return false;
}

// Succeeds only when the declared kind and the stored type both match, so no conversion happens:
// an int 1 is not readable under the float kind.
template <class T>
bool exactly(FieldKind want, FieldKind k, const Value& v, T& out) {
  const T* p = k == want ? v.get_if<T>() : nullptr;
  if (p == nullptr) return false;
  out = *p;
  return true;
}

// Here `kind` is the comparison kind and `k` the value's own kind. Only the field belonging to
// `kind` is filled, and only when `ok` is true. A string is held by pointer into `v`, so the
// result must not be used after `v` is changed or destroyed.
Read read_as(FieldKind kind, FieldKind k, const Value& v) {
  Read out;
  switch (kind) {
    case FieldKind::Float:
      out.ok = exactly(kind, k, v, out.f);
      break;
    case FieldKind::Int:
      out.ok = value_to_int(k, v, out.i);
      break;
    case FieldKind::Bool:
      out.ok = exactly(kind, k, v, out.b);
      break;
    case FieldKind::Vec2:
      out.ok = exactly(kind, k, v, out.v2);
      break;
    case FieldKind::Vec3:
      out.ok = exactly(kind, k, v, out.v3);
      break;
    case FieldKind::Color:
      out.ok = exactly(kind, k, v, out.c);
      break;
    case FieldKind::Rect:
      out.ok = exactly(kind, k, v, out.r);
      break;
    case FieldKind::Quat:
      out.ok = exactly(kind, k, v, out.q);
      break;
    case FieldKind::String:
      // None is readable here with `s` left null, which keeps it distinct from an empty text: none
      // equals none, but not "".
      if (k == FieldKind::None) {
        out.ok = true;
      } else if (k == FieldKind::String) {
        out.s = v.get_if<std::string>();
        out.ok = out.s != nullptr;
      }
      break;
    case FieldKind::ObjectRef:
    case FieldKind::MaterialRef:
    case FieldKind::Texture:
      // Exactly that kind, or none.
      if (k == kind || k == FieldKind::None) out.ok = reference_of(v, out.ref);
      break;
    case FieldKind::EngineObject:
      out.ok = reference_of(v, out.ref);
      break;
    default:
      break;
  }
  return out;
}

// Both sides must have been read with this same `kind` and be `ok`; otherwise default fields would
// be compared and could match by accident.
bool equal(FieldKind kind, const Read& a, const Read& b) {
  switch (kind) {
    case FieldKind::Float:
      return a.f == b.f;
    case FieldKind::Int:
      return a.i == b.i;
    case FieldKind::Bool:
      return a.b == b.b;
    case FieldKind::Vec2:
      // For example, points 0.000005 apart on one axis give 2.5e-11 and match, while 0.00002 apart
      // gives 4e-10 and does not. A NaN component makes the test false.
      return (a.v2 - b.v2).length_squared() < kSquaredTolerance;
    case FieldKind::Vec3:
      return (a.v3 - b.v3).length_squared() < kSquaredTolerance;
    case FieldKind::Color: {
      const float r = a.c.r - b.c.r, g = a.c.g - b.c.g, bl = a.c.b - b.c.b, al = a.c.a - b.c.a;
      return r * r + g * g + bl * bl + al * al < kSquaredTolerance;
    }
    case FieldKind::Rect:
      return a.r == b.r;
    case FieldKind::Quat:
      return dot(a.q, b.q) > kQuatDot;
    case FieldKind::String:
      // If either pointer is null they are equal only when both are, which also keeps the next
      // line from dereferencing null.
      if (a.s == nullptr || b.s == nullptr) return a.s == b.s;
      return *a.s == *b.s;
    default:  // the reference kinds
      return a.ref == b.ref;
  }
}

std::string kind_words(FieldKind k) {
  if (k == FieldKind::None) return "none";
  const char* name = variable_kind_name(k);
  return *name != '\0' ? name : to_string(k);
}

// Whether a value of kind `k` can be read as the comparison kind `kind` at all.
bool kind_fits(FieldKind kind, FieldKind k) {
  // Must be kept in step with read_as, which decides on real values. A true here is no promise: a
  // string fits the int kind, yet the text "2.5" still fails when it is read.
  switch (kind) {
    case FieldKind::Int:
      return k == FieldKind::None || k == FieldKind::Bool || k == FieldKind::Int ||
             k == FieldKind::Float || k == FieldKind::String || k == FieldKind::Enum;
    case FieldKind::String:
    case FieldKind::ObjectRef:
    case FieldKind::MaterialRef:
    case FieldKind::Texture:
      return k == kind || k == FieldKind::None;
    case FieldKind::EngineObject:
      return k == FieldKind::None || k == FieldKind::ObjectRef || k == FieldKind::EngineObject ||
             k == FieldKind::MaterialRef || k == FieldKind::Texture;
    default:
      return k == kind;
  }
}

// Items of the list (the first n) equal to `value` under `kind`.
int count_matches(FieldKind kind, const Read& value, const std::vector<AnyValue>& items, int n) {
  int matches = 0;
  // The loop is shared and the test passed in, so the kind is chosen once and not again for each
  // item. The caller must ensure that `value` is readable and that `n` does not exceed the number
  // of items.
  const auto each = [&](auto&& equal_item) {
    for (int j = 0; j < n; ++j) {
      if (equal_item(items[static_cast<std::size_t>(j)])) ++matches;
    }
  };
  switch (kind) {
    case FieldKind::Float:
      each([&](const AnyValue& item) {
        // Gives the same answer as read_as followed by equal, without building a Read for each
        // item.
        const float* f = item.type.kind == FieldKind::Float ? item.value.get_if<float>() : nullptr;
        return f != nullptr && *f == value.f;
      });
      break;
    case FieldKind::Bool:
      each([&](const AnyValue& item) {
        const bool* b = item.type.kind == FieldKind::Bool ? item.value.get_if<bool>() : nullptr;
        return b != nullptr && *b == value.b;
      });
      break;
    default:
      each([&](const AnyValue& item) {
        const Read it = read_as(kind, item.type.kind, item.value);
        return it.ok && equal(kind, it, value);
      });
      break;
  }
  return matches;
}

}  // namespace

// A kind added here also needs a case in read_as, or its values would be unreadable. Enum is
// absent as a comparison kind, although enum values can be read under Int.
bool ArrayListContainsCount::compares(FieldKind kind) {
  switch (kind) {
    case FieldKind::Float:
    case FieldKind::Int:
    case FieldKind::Bool:
    case FieldKind::ObjectRef:
    case FieldKind::String:
    case FieldKind::Vec2:
    case FieldKind::Vec3:
    case FieldKind::Color:
    case FieldKind::Rect:
    case FieldKind::MaterialRef:
    case FieldKind::Texture:
    case FieldKind::Quat:
    case FieldKind::EngineObject:
      return true;
    default:
      return false;
  }
}

bool ArrayListContainsCount::to_int(const AnyValue& v, int& out) {
  return value_to_int(v.type.kind, v.value, out);
}

// The value is read before the item, so an unreadable value gives NotComparable whatever the item
// is, while an unreadable item is merely Different. Under Int, the text "7" and the float 7.4 both
// read as 7 and are Equal.
ArrayListContainsCount::Match ArrayListContainsCount::compare(FieldKind kind, const AnyValue& item,
                                                              const AnyValue& value) {
  if (!compares(kind)) return Match::NotComparable;
  const Read v = read_as(kind, value.type.kind, value.value);
  if (!v.ok) return Match::NotComparable;
  const Read i = read_as(kind, item.type.kind, item.value);
  if (!i.ok) return Match::Different;
  return equal(kind, i, v) ? Match::Equal : Match::Different;
}

void ArrayListContainsCount::reset() {
  gameObject.set_none();
  reference.set_none();
  variable = std::vector<AnyVar>(1);
  count = std::vector<IntVar>(1);
  totalArrayCount = 0;
  failureEvent = StateEvent();
  atIndex = -1;
}

void ArrayListContainsCount::on_enter() {
  // When the set-up fails the outputs keep their earlier values, and the action still finishes.
  if (set_up_proxy(resolve(gameObject), reference.get())) count_items();
  finish();
}

void ArrayListContainsCount::count_items() {
  if (!proxy_valid()) return;
  // The length is taken once and used for every entry; each pass checks it again against the list
  // as it then stands.
  const int n = proxy()->count();
  totalArrayCount.set(n);
  const FieldKind kind = variable.empty() ? FieldKind::None : variable.front().kind();
  if (count.size() < variable.size()) {
    log_error("ArrayListContainsCount: count has " + std::to_string(count.size()) +
              " entries for " + std::to_string(variable.size()) +
              " values; the counts of variable[" + std::to_string(count.size()) +
              "] and after go nowhere");
  }
  const bool compared = compares(kind);
  for (std::size_t i = 0; i < variable.size(); ++i) {
    IntVar nowhere;  // the count of an entry without a slot in `count`
    IntVar& out = i < count.size() ? count[i] : nowhere;
    // Zeroed before any comparison, so an unreadable value or an early return leaves 0 here. If
    // this count is bound to the compared variable, the search value becomes 0 as well.
    out.set(0);
    atIndex = -1;
    bool unreadable = false;
    // Items are read where the list keeps them, not copied: a pass allocates nothing.
    const ListProxy* list = proxy();
    if (list == nullptr || !compared || n > list->count()) {
      // The item by item walk of the rules: its lines and its failure at the item it stops at.
      for (int j = 0; j < n; ++j) {
        // Set before the item is tested, so at_index() names the item that failed: with n 3 and
        // two items left, it is 2.
        atIndex = j;
        if (list == nullptr || j >= list->count()) {
          std::string error;
          if (list == nullptr) {
            error = "ListProxy: the list that ArrayListContainsCount counts is gone";
          } else {
            AnyValue unused;
            // Called with an index past the end only to obtain the list's own error text.
            list->item(j, unused, error);
          }
          scene().log().info(error, &owner());
          send_event(failureEvent);
          // Later entries are not reached, so their counts are not zeroed and keep what they held.
          return;
        }
        scene().log().info("ERROR", &owner());
      }
      continue;
    }
    const std::vector<AnyValue>& items = list->items();
    if (n > 0) atIndex = n - 1;  // where the walk ends, as if item by item
    // The null test matters: two unbound variables would otherwise compare equal and be taken for
    // the same one.
    if (out.bound() != nullptr && out.bound() == variable[i].bound()) {
      // The count is the very variable compared: each match written back at once changes the
      // value the next item is compared with.
      for (int j = 0; j < n; ++j) {
        // Read again for each item because the count may just have changed it. Under Int with
        // items 0, 0, 1: the first matches 0 and makes it 1, the second differs, the third matches
        // 1 and makes it 2.
        const Read value = read_as(kind, variable[i].kind(), variable[i].value());
        if (!value.ok) {
          unreadable = true;
          continue;
        }
        const AnyValue& item = items[static_cast<std::size_t>(j)];
        const Read it = read_as(kind, item.type.kind, item.value);
        if (it.ok && equal(kind, it, value)) out.set(out.get() + 1);
      }
    } else {
      // Otherwise nothing the walk does changes the value: it is read once, the matches
      // counted here and written when the walk ends. Exact kinds compare the stored values
      // directly.
      const Read value = read_as(kind, variable[i].kind(), variable[i].value());
      // With an empty list nothing is compared, so an unreadable value is not reported.
      unreadable = !value.ok && n > 0;
      int matches = 0;
      if (value.ok) matches = count_matches(kind, value, items, n);
      out.set(matches);
    }
    // Reported after the walk, so one line appears for the entry, not one for each item.
    if (unreadable) {
      log_error("ArrayListContainsCount: variable[" + std::to_string(i) + "] (" +
                kind_words(variable[i].kind()) +
                ") cannot be compared as the first entry's kind (" + kind_words(kind) +
                "); its count is 0");
    }
  }
}

// Gathers every problem into one text joined by "; ", and returns an empty text when there is
// none. An empty `variable` is not a problem, since the list's length is still written.
std::string ArrayListContainsCount::error_check() const {
  std::string problems;
  const auto add = [&](const std::string& p) { problems += (problems.empty() ? "" : "; ") + p; };
  if (gameObject.is_none()) add("gameObject is not set: nothing would be counted");
  if (!variable.empty()) {
    const FieldKind kind = variable.front().kind();
    if (!compares(kind)) {
      add("variable[0] is " + kind_words(kind) +
          ", a kind that is not compared: every item would log ERROR");
    } else {
      // Starts at 1 because the first entry sets the kind and so fits it.
      for (std::size_t i = 1; i < variable.size(); ++i) {
        const FieldKind k = variable[i].kind();
        if (!kind_fits(kind, k)) {
          add("variable[" + std::to_string(i) + "] is " + kind_words(k) +
              ", which cannot be compared as the first entry's kind (" + kind_words(kind) + ")");
        }
      }
    }
  }
  if (count.size() < variable.size()) {
    add("count has " + std::to_string(count.size()) + " entries for " +
        std::to_string(variable.size()) + " values: the counts of the others would go nowhere");
  }
  return problems;
}

}  // namespace p2d::actions
