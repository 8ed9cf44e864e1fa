// ArrayListContainsCount in real scenes and state machines: the counts of every comparison kind
// (the worked cases among them), the int conversion, the tolerances, identity of engine objects,
// "ERROR" for the kinds that are not compared, the first entry's kind governing, the failures
// and the action finishing in every case.
#include "actions_scene.h"
#include "test_support.h"

#include "actions/array_list_contains_count.h"
#include "platform/state/standard_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace p2d::actions {
namespace {

using test::kDt;
using test::level;
using test::scene_of;
using testing::log_lines;
using testing::run_frames;

// This is a fragment of a JSON list with no enclosing brackets, so counting() can append the bag
// object after it. There are two objects so that a reference to one can be told from a reference
// to the other.
const char* const kObjects = R"({"name": "crate", "components": [{"type": "SpriteRenderer"}]},
                                {"name": "twin", "components": [{"type": "SpriteRenderer"}]})";

// Starting at -1 separates a slot the action never wrote from one it wrote as 0, because a count
// is never negative. The tests rely on this when they expect -1.
const char* const kVariables = R"({"name": "c0", "kind": "int", "value": -1},
                                  {"name": "c1", "kind": "int", "value": -1},
                                  {"name": "total", "kind": "int", "value": -1})";

// The bag's list and a machine that counts `variable` in it once, into c0 and c1, then finishes.
std::unique_ptr<Scene> counting(const std::string& items, const std::string& variable,
                                const std::string& target = R"("bag")",
                                const std::string& reference = "found") {
  // The arguments are pasted in as raw JSON. items and variable are comma-separated elements
  // without brackets, and target must bring its own quotes or be null. reference is the exception,
  // as its quotes are added here. The proxy's own reference stays "found", so passing another name
  // makes the action look for a list that the bag does not have.
  return scene_of(std::string(kObjects) + R"(, {"name": "bag", "components": [
                      {"type": "ListProxy", "reference": "found", "items": [)" +
                      items + "]}]}",
                  R"({"name": "a", "actions": [{"type": "ArrayListContainsCount",
                      "gameObject": )" +
                      target + R"(, "reference": ")" + reference + R"(", "variable": [)" +
                      variable + R"(], "count": [{"var": "c0"}, {"var": "c1"}],
                      "totalArrayCount": {"var": "total"}}], "transitions": {"FINISHED": "b"}}, {"name": "b"})",
                  kVariables);
}

// Both pointers are dereferenced unchecked, so name must be one of the int variables declared in
// kVariables.
int int_var(Scene& s, const char* name) { return *level(s).variable(name)->value.get_if<int>(); }

// The kind of variable[0] decides how items and later values are compared. In "mixed entries" it
// is int, so 2.4 becomes 2 and also counts two. In "int conversion" true, " 1 " and 1.0 give three
// ones, null and false give two zeros, 1.5 rounds to 2, and "2.5" and "x" match neither value.
// With a float first, the item 2 is not counted as 2.0, and 2.0000002 is the next float up, so it
// differs.
TEST(ArrayListContainsCount, CountsByTheFirstEntrysKind) {
  const struct {
    // Shown by SCOPED_TRACE when a case fails, to tell the rows of the table apart.
    const char* what;
    const char* items;
    const char* variable;
    // c1 is -1 in the rows with a single value, as the second slot then stays unwritten. total is
    // the length of the whole list, including items of kinds that cannot match.
    int c0, c1, total;
  } cases[] = {
      {"empty list", "", "2", 0, -1, 0},
      {"ints", "1, 2, 2, 3", "2, 5", 2, 0, 4},
      {"int kind rounds floats to even", "2.5, 3.5", "2", 1, -1, 2},
      {"int conversion", R"(true, "3", null, " 1 ", "2.5", 1.0, false, "x", 1.5)", "1, 0", 3, 2, 9},
      {"mixed entries compare as the first", "2, 2, 3", "2, 2.4", 2, 2, 3},
      {"floats exactly, ints are not floats", R"(2, 2.0, "2", 2.0000002)", "2.0", 1, -1, 4},
      {"bools", "true, false, true, 1", "true, false", 2, 1, 4},
      {"strings; two empty references", R"("a", "b", "a", null, 3)", R"("a", null)", 2, 1, 5},
      {"vec3 within 1e-5", R"({"kind": "vec3", "value": [1, 2, 3.000001]},
        {"kind": "vec3", "value": [1, 2, 3.0001]}, {"kind": "vec3", "value": [1, 2, 3]},
        {"kind": "vec2", "value": [1, 2]})",
       R"({"kind": "vec3", "value": [1, 2, 3]})", 2, -1, 4},
      {"vec2 within 1e-5", R"({"kind": "vec2", "value": [0.5, 0.000009]},
        {"kind": "vec2", "value": [0.5, 0.00001]})",
       R"({"kind": "vec2", "value": [0.5, 0]})", 1, -1, 2},
      {"colours", R"({"kind": "color", "value": "#ff0000"}, {"kind": "color", "value": "#ff0000"},
        {"kind": "color", "value": "#fe0000"})",
       R"({"kind": "color", "value": "#ff0000"})", 2, -1, 3},
      {"rectangles exactly", R"({"kind": "rect", "value": [0, 0, 1, 1]},
        {"kind": "rect", "value": [0, 0, 1, 1.000001]})",
       R"({"kind": "rect", "value": [0, 0, 1, 1]})", 1, -1, 2},
      {"quaternions by dot", R"({"kind": "quat", "value": [0, 0, 0, 1]},
        {"kind": "quat", "value": [0, 0, 0.001, 0.9999995]},
        {"kind": "quat", "value": [0, 0, 0, -1]}, {"kind": "quat", "value": [0, 0, 0.1, 0.995]})",
       R"({"kind": "quat", "value": [0, 0, 0, 1]})", 2, -1, 4},
      {"scene objects, and none", R"({"kind": "object", "value": "crate"},
        {"kind": "object", "value": "twin"}, null, {"kind": "engine_object", "value": "crate"})",
       R"({"kind": "object", "value": "crate"}, {"kind": "object", "value": null})", 1, 1, 4},
      {"engine objects by reference only", R"({"kind": "engine_object", "value": "crate"},
        {"kind": "engine_object", "value": "twin"}, {"kind": "object", "value": "crate"}, 2,
        {"kind": "engine_object", "value": {"object": "crate", "component": "SpriteRenderer"}})",
       R"({"kind": "engine_object", "value": "crate"})", 2, -1, 5},
      {"textures", R"({"kind": "texture", "value": "images/a.png"},
        {"kind": "texture", "value": "images/a.png"}, {"kind": "texture", "value": "images/b.png"},
        null)",
       R"({"kind": "texture", "value": "images/a.png"}, {"kind": "texture", "value": null})", 2, 1,
       4},
  };
  // Some rows sit right at a limit. For vec2 an offset of 0.000009 counts and 0.00001 does not, so
  // the bound itself is outside. For quaternions the dot products with the reference are 1,
  // 0.9999995, -1 and 0.995, and only the first two count: the negated quaternion is the same
  // rotation but is not matched.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = counting(c.items, c.variable);
    ASSERT_TRUE(s);
    // One frame is enough for the action to run, finish and let the FINISHED transition reach "b".
    // The variables still hold -1 before it.
    run_frames(*s, 1, kDt);
    EXPECT_EQ(int_var(*s, "c0"), c.c0);
    EXPECT_EQ(int_var(*s, "c1"), c.c1);
    EXPECT_EQ(int_var(*s, "total"), c.total);
    EXPECT_EQ(level(*s).current_state_name(), "b");
    // The "ERROR" lines are read at Info level, so an empty Info log shows that no comparison fell
    // into the kinds that are not compared.
    EXPECT_TRUE(log_lines(*s, LogLevel::Info).empty());
    EXPECT_TRUE(log_lines(*s, LogLevel::Warning).empty());
  }
}

// The number of lines is items times values: three items give 3 for one value and 6 for two. In
// the enum row the second value is the int 1, which equals the items, yet it logs as well because
// the enum in front governs.
TEST(ArrayListContainsCount, KindsThatAreNotComparedLogErrorPerItemAndValue) {
  const struct {
    const char* variable;
    std::size_t errors;
  } cases[] = {
      {"null, null", 6},
      {R"({"kind": "array", "of": "int", "value": [1]})", 3},
      {R"({"kind": "enum", "names": ["A", "B"], "value": "B"}, 1)", 6},
      {R"({"kind": "curve", "value": [[0, 1]]})", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable);
    auto s = counting("1, 1, 1", c.variable);
    ASSERT_TRUE(s);
    run_frames(*s, 1, kDt);
    const auto lines = log_lines(*s, LogLevel::Info);
    // The whole Info log is compared, so an extra line or a different text fails as much as a
    // wrong number of lines.
    EXPECT_EQ(lines, std::vector<std::string>(c.errors, "ERROR"));
    // The slot is written as 0 and does not keep its -1, so these kinds still produce a result.
    EXPECT_EQ(int_var(*s, "c0"), 0);
    EXPECT_EQ(int_var(*s, "total"), 3);
    EXPECT_EQ(level(*s).current_state_name(), "b");
  }
}

TEST(ArrayListContainsCount, ADestroyedObjectCountsAsNone) {
  auto s = counting(R"({"kind": "object", "value": "crate"}, {"kind": "object", "value": "twin"},
                       null)",
                    R"({"kind": "object", "value": null})");
  ASSERT_TRUE(s);
  // The object is destroyed before the first frame, so the list already holds a dead reference
  // when the action runs.
  s->destroy(*s->find("twin"));
  run_frames(*s, 1, kDt);
  // The two matches are the destroyed twin and the null item, while the living crate does not
  // count as none.
  EXPECT_EQ(int_var(*s, "c0"), 2);
}

TEST(ArrayListContainsCount, AnEntryOfAnotherKindOrWithoutACountSlotIsReported) {
  // variable[1] is a vec3 under the int kind: its count is 0, with an error in the machine's log.
  auto s = counting("1, 2", R"(1, {"kind": "vec3", "value": [1, 0, 0]})");
  ASSERT_TRUE(s);
  run_frames(*s, 1, kDt);
  EXPECT_EQ(int_var(*s, "c0"), 1);
  // 0 and not -1: the value that cannot be compared still has its slot written, and the valid
  // value before it is counted as usual.
  EXPECT_EQ(int_var(*s, "c1"), 0);
  EXPECT_TRUE(test::machine_logged(*s,
                                   "ArrayListContainsCount: variable[1] (vec3) cannot be "
                                   "compared as the first entry's kind (int); its count is 0"));

  // Three values for two slots: the third one's count goes nowhere.
  auto three = counting("1, 2, 3", "1, 2, 3");
  ASSERT_TRUE(three);
  run_frames(*three, 1, kDt);
  // The surplus value does not disturb the ones that have slots, as the first two counts are still
  // stored.
  EXPECT_EQ(int_var(*three, "c0"), 1);
  EXPECT_EQ(int_var(*three, "c1"), 1);
  EXPECT_TRUE(test::machine_logged(*three,
                                   "ArrayListContainsCount: count has 2 entries for 3 "
                                   "values; the counts of variable[2] and after go "
                                   "nowhere"));
}

// Both failures leave c0 and total at -1 and still reach "b", so a machine does not get stuck on
// them. They differ in the log: a null target is silent, while a name that no list carries gives
// one warning.
TEST(ArrayListContainsCount, WithoutATargetOrAListNothingIsWrittenAndItFinishes) {
  const struct {
    const char* what;
    const char* target;
    const char* reference;
    std::size_t warnings;
  } cases[] = {
      {"no target", "null", "found", 0},
      {"no such list", R"("bag")", "fund", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = counting("1, 2", "1", c.target, c.reference);
    ASSERT_TRUE(s);
    run_frames(*s, 1, kDt);
    EXPECT_EQ(int_var(*s, "c0"), -1);
    EXPECT_EQ(int_var(*s, "total"), -1);
    EXPECT_EQ(level(*s).current_state_name(), "b");
    EXPECT_EQ(log_lines(*s, LogLevel::Warning).size(), c.warnings);
  }
}

// to_int is called directly here, without a scene. Halves go to the even neighbour, so -2.5 gives
// -2 and -3.5 gives -4. An empty value converts to 0. 3e9 and "99999999999" do not fit an int and
// fail, as does a string with a space between its digits, although the scene test accepts spaces
// around them.
TEST(ArrayListContainsCount, IntConversionAndEditorCheck) {
  const struct {
    AnyValue v;
    // When this is false, i is not checked, so the test makes no promise about the output of a
    // failed conversion.
    bool ok;
    int i;
  } cases[] = {
      {{}, true, 0},
      {{FieldType{FieldKind::Bool}, Value(true)}, true, 1},
      {{FieldType{FieldKind::Float}, Value(-2.5f)}, true, -2},
      {{FieldType{FieldKind::Float}, Value(-3.5f)}, true, -4},
      {{FieldType{FieldKind::Float}, Value(3e9f)}, false, 0},
      {{FieldType{FieldKind::String}, Value(std::string("+42"))}, true, 42},
      {{FieldType{FieldKind::String}, Value(std::string("4 2"))}, false, 0},
      {{FieldType{FieldKind::String}, Value(std::string("99999999999"))}, false, 0},
      {{FieldType{FieldKind::Vec2}, Value(Vec2{1, 0})}, false, 0},
  };
  for (const auto& c : cases) {
    int i = 0;
    EXPECT_EQ(ArrayListContainsCount::to_int(c.v, i), c.ok) << value_text(c.v);
    if (c.ok) {
      EXPECT_EQ(i, c.i) << value_text(c.v);
    }
  }

  ArrayListContainsCount a;
  // reset() has to come first: variable[0] is used below without being added, so the action must
  // already hold one entry.
  a.reset();
  a.gameObject.set_owner();
  a.variable[0].set_literal({FieldType{FieldKind::Int}, Value(2)});
  // An empty string means the check has no complaint: there is a target, and one int value for one
  // count slot.
  EXPECT_EQ(a.error_check(), "");
  // Adding a value without a count slot causes two problems at once, a vec3 under an int kind and
  // 2 values for 1 slot. The check reports both in one string, joined by "; ".
  a.variable.emplace_back().set_literal({FieldType{FieldKind::Vec3}, Value(Vec3{})});
  EXPECT_EQ(a.error_check(),
            "variable[1] is vec3, which cannot be compared as the first entry's kind (int); count "
            "has 1 entries for 2 values: the counts of the others would go nowhere");
  a.variable[0].set_none();
  // This searches for a part of the text because the second value is still in place and its own
  // complaints may stand in the same string.
  EXPECT_NE(a.error_check().find(
                "variable[0] is none, a kind that is not compared: every item would log ERROR"),
            std::string::npos);
}

}  // namespace
}  // namespace p2d::actions
