// Where the values of a JSON text stand: the line and column of the value (or key) at a JSON
// pointer, the nearest ancestor for a pointer the text does not have, and the same answers
// whatever order the pointers are looked up in (the walks remember the items of the arrays they
// passed, and a later walk starts from them).
#include "platform/io/json_positions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace p2d {
namespace {

const char* const kText = R"({"a": [1, [2, 3],
  {"b": []}, "x"],
 "c": {"d": [ {"e": 5} , 6 ]}, "e~/f": [7]})";

struct Case {
  const char* pointer;
  int line, column;  // of the value
};

TEST(JsonPositions, ValuesAtPointersInAnyOrder) {
  const std::vector<Case> cases = {
      {"", 1, 1},
      {"/a", 1, 7},
      {"/a/0", 1, 8},
      {"/a/1", 1, 11},
      {"/a/1/1", 1, 15},
      {"/a/2", 2, 3},
      {"/a/2/b", 2, 9},
      {"/a/3", 2, 14},
      {"/c/d/0/e", 3, 21},
      {"/c/d/1", 3, 26},
      {"/e~0~1f/0", 3, 41},
      // Pointers the text does not have: the nearest ancestor it has.
      {"/a/4", 1, 7},
      {"/a/2/b/0", 2, 9},
      {"/a/1/7", 1, 11},
      {"/zz/1", 1, 1},
      {"/a/x", 1, 7},
  };
  std::string text = kText;
  // Forward, backward, then forward again: the answers do not depend on what was walked before.
  for (int pass = 0; pass < 3; ++pass) {
    JsonPositions p;
    p.scan(text);
    for (std::size_t k = 0; k < cases.size(); ++k) {
      const Case& c = pass == 1 ? cases[cases.size() - 1 - k] : cases[k];
      const TextPosition at = p.at(c.pointer);
      EXPECT_EQ(at.line, c.line) << c.pointer << " pass " << pass;
      EXPECT_EQ(at.column, c.column) << c.pointer << " pass " << pass;
    }
  }
  JsonPositions p;
  p.scan(text);
  EXPECT_EQ(p.key_at("/c/d").line, 3);
  EXPECT_EQ(p.key_at("/c/d").column, 8);
  // A text scanned again forgets the arrays of the one before.
  p.scan(R"({"a": [0, 1]})");
  EXPECT_EQ(p.at("/a/1").column, 11);
}

// A long array looked into item by item, as a file of many state machines is: each lookup
// goes on from the item before (a quadratic walk took seconds for a few thousand machines).
TEST(JsonPositions, EveryItemOfALongArray) {
  std::string text = "[";
  for (int i = 0; i < 20000; ++i)
    text += std::string(i ? ",\n" : "") + R"({"n": [)" + std::to_string(i) + "]}";
  text += "]";
  JsonPositions p;
  p.scan(text);
  for (int i = 0; i < 20000; ++i) {
    const TextPosition at = p.at("/" + std::to_string(i) + "/n/0");
    ASSERT_EQ(at.line, i + 1);
    ASSERT_EQ(at.column, i == 0 ? 9 : 8);
  }
}

}  // namespace
}  // namespace p2d
