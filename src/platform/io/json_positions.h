// Where each value of a JSON text stands: the line and column of the value at a JSON pointer
// ("/objects/0/name"), found by walking the text along the pointer, since the JSON library
// reports positions for syntax errors only. The scanning pass also finds duplicate keys, which
// the library silently merges, and nesting deeper than kMaxJsonDepth. Nothing recurses. The
// walks remember where the items of each array they pass start, so that looking up every state
// and action of a file (the item after the one before, array after array) costs the text's
// size once, not once per lookup; a text of any size or depth costs memory for its lines and
// for the items of the arrays looked into.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace p2d {

// Arrays and objects inside one another: a data file that nests deeper is refused before it is
// parsed (a scene nests objects in "children" two levels at a time).
inline constexpr std::size_t kMaxJsonDepth = 256;

struct TextPosition {
  int line = 1;    // from 1
  int column = 1;  // from 1, in bytes
};

class JsonPositions {
 public:
  // Scans `text`, which must outlive this object (the lookups walk it again). On a syntax error
  // scanning stops; what was found until then stays.
  void scan(std::string_view text);

  // The position of the value at `pointer`, or of its nearest ancestor that the text has.
  TextPosition at(const std::string& pointer) const;
  // The position of the key naming the member at `pointer` (its value when it has no key).
  TextPosition key_at(const std::string& pointer) const;
  struct Duplicate {
    std::string pointer;    // the member that appears more than once
    TextPosition position;  // of the second appearance
  };
  const std::vector<Duplicate>& duplicates() const { return duplicates_; }
  // Byte offset of the first array or object that lies deeper than kMaxJsonDepth, if any.
  bool too_deep() const { return too_deep_ != std::string_view::npos; }
  std::size_t too_deep_offset() const { return too_deep_; }

  // Line and column of a byte offset in the scanned text.
  TextPosition position_of(std::size_t offset) const;

  // "~" and "/" escaped for a JSON pointer segment.
  static std::string escape(std::string_view key);

 private:
  // Byte offset of the value (or, with `key`, of the key) at `pointer`, or of the nearest
  // ancestor found.
  std::size_t offset_of(const std::string& pointer, bool key) const;

  // The items of an array walked into so far: the offsets of its first items, in order, and
  // whether they are all of them.
  struct ArrayItems {
    std::vector<std::size_t> starts;
    bool complete = false;
  };

  std::string_view text_;
  // By the offset of the array's opening bracket.
  mutable std::unordered_map<std::size_t, ArrayItems> arrays_;
  std::vector<Duplicate> duplicates_;
  std::vector<std::size_t> line_starts_;
  std::size_t too_deep_ = std::string_view::npos;
};

}  // namespace p2d
