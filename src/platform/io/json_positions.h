// Where each value of a JSON text stands: a table from JSON pointer ("/objects/0/name") to line
// and column, built by a scanning pass over the text, since the JSON library reports positions
// for syntax errors only. The same pass finds duplicate keys, which the library silently merges.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace p2d {

struct TextPosition {
  int line = 1;    // from 1
  int column = 1;  // from 1, in bytes
};

class JsonPositions {
 public:
  // Scans `text`. On a syntax error scanning stops; positions found until then stay.
  void scan(std::string_view text);

  // The position of the value at `pointer`, or of its nearest ancestor that has one.
  TextPosition at(const std::string& pointer) const;
  // The position of the key naming the member at `pointer` (its value when it has no key).
  TextPosition key_at(const std::string& pointer) const;
  struct Duplicate {
    std::string pointer;    // the member that appears more than once
    TextPosition position;  // of the second appearance
  };
  const std::vector<Duplicate>& duplicates() const { return duplicates_; }

  // Line and column of a byte offset in the scanned text.
  TextPosition position_of(std::size_t offset) const;

  // "~" and "/" escaped for a JSON pointer segment.
  static std::string escape(std::string_view key);

 private:
  std::map<std::string, TextPosition> values_;
  std::map<std::string, TextPosition> keys_;
  std::vector<Duplicate> duplicates_;
  std::vector<std::size_t> line_starts_;
};

}  // namespace p2d
