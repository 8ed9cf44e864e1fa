#include "platform/io/json_positions.h"

#include <algorithm>
#include <charconv>
#include <unordered_set>

namespace p2d {

std::string JsonPositions::escape(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

TextPosition JsonPositions::position_of(std::size_t offset) const {
  if (line_starts_.empty()) return {};
  auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  const std::size_t line = static_cast<std::size_t>(it - line_starts_.begin());  // from 1
  const std::size_t start = line_starts_[line - 1];
  return {static_cast<int>(line), static_cast<int>(offset - start + 1)};
}

namespace {

// Small pieces of the JSON grammar, enough to know where values start and end. The JSON library
// does the real parse; these only ever move forward through the text and never recurse.
constexpr std::size_t npos = std::string_view::npos;
constexpr std::size_t kMaxDuplicatesListed = 20;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skip_space(std::string_view t, std::size_t i) {
  while (i < t.size() && is_space(t[i])) ++i;
  return i;
}

// `i` at an opening quote: the offset after the closing one, or npos. With `out`, the string's
// characters (escapes decoded, except \u, which stands as '?': keys with them are rare).
std::size_t read_string(std::string_view t, std::size_t i, std::string* out) {
  if (i >= t.size() || t[i] != '"') return npos;
  ++i;
  while (i < t.size() && t[i] != '"') {
    if (t[i] != '\\') {
      if (out != nullptr) *out += t[i];
      ++i;
      continue;
    }
    if (++i >= t.size()) return npos;
    if (out != nullptr) {
      switch (t[i]) {
        case 'n':
          *out += '\n';
          break;
        case 't':
          *out += '\t';
          break;
        case 'r':
          *out += '\r';
          break;
        case 'b':
          *out += '\b';
          break;
        case 'f':
          *out += '\f';
          break;
        case 'u':
          *out += '?';
          break;
        default:
          *out += t[i];
          break;
      }
    }
    if (t[i] == 'u') i += 4;
    ++i;
  }
  return i < t.size() ? i + 1 : npos;
}

bool ends_literal(char c) { return c == ',' || c == '}' || c == ']' || is_space(c); }

// `i` at a value: the offset after it, or npos.
std::size_t skip_value(std::string_view t, std::size_t i) {
  if (i >= t.size()) return npos;
  if (t[i] == '"') return read_string(t, i, nullptr);
  if (t[i] != '{' && t[i] != '[') {
    const std::size_t start = i;
    while (i < t.size() && !ends_literal(t[i])) ++i;
    return i > start ? i : npos;
  }
  std::size_t depth = 0;
  while (i < t.size()) {
    const char c = t[i];
    if (c == '"') {
      i = read_string(t, i, nullptr);
      if (i == npos) return npos;
      continue;
    }
    if (c == '{' || c == '[') ++depth;
    if (c == '}' || c == ']') {
      if (--depth == 0) return i + 1;
    }
    ++i;
  }
  return npos;
}

// The segments of a JSON pointer, "~1" and "~0" read back as "/" and "~".
std::vector<std::string> pointer_segments(const std::string& pointer) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < pointer.size() && pointer[i] == '/') {
    std::string seg;
    for (++i; i < pointer.size() && pointer[i] != '/'; ++i) {
      if (pointer[i] == '~' && i + 1 < pointer.size()) {
        seg += pointer[i + 1] == '1' ? '/' : '~';
        ++i;
      } else {
        seg += pointer[i];
      }
    }
    out.push_back(std::move(seg));
  }
  return out;
}

}  // namespace

void JsonPositions::scan(std::string_view text) {
  text_ = text;
  arrays_.clear();
  duplicates_.clear();
  too_deep_ = npos;
  line_starts_.assign(1, 0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') line_starts_.push_back(i + 1);
  }

  // One open array or object: where the scan is inside it, and the keys an object has shown.
  struct Level {
    bool object = false;
    std::size_t index = 0;  // arrays: the item being read
    std::string key;        // objects: the member being read
    std::unordered_set<std::string> keys;
  };
  std::vector<Level> stack;
  enum class Want { Value, ValueOrEnd, Key, KeyOrEnd, Colon, CommaOrEnd } want = Want::Value;
  std::size_t i = 0;
  // After a complete value: the end of the text's value, or the next member or item.
  auto after_value = [&] {
    if (stack.empty()) return false;
    want = Want::CommaOrEnd;
    return true;
  };
  for (;;) {
    i = skip_space(text, i);
    if (i >= text.size()) return;
    const char c = text[i];
    switch (want) {
      case Want::Value:
      case Want::ValueOrEnd:
        if (want == Want::ValueOrEnd && c == ']') {
          stack.pop_back();
          ++i;
          if (!after_value()) return;
          break;
        }
        if (c == '{' || c == '[') {
          if (stack.size() >= kMaxJsonDepth) {
            too_deep_ = i;
            return;
          }
          stack.emplace_back();
          stack.back().object = c == '{';
          want = c == '{' ? Want::KeyOrEnd : Want::ValueOrEnd;
          ++i;
          break;
        }
        i = skip_value(text, i);
        if (i == npos || !after_value()) return;
        break;
      case Want::Key:
      case Want::KeyOrEnd: {
        if (want == Want::KeyOrEnd && c == '}') {
          stack.pop_back();
          ++i;
          if (!after_value()) return;
          break;
        }
        Level& top = stack.back();
        top.key.clear();
        const std::size_t key_at = i;
        i = read_string(text, i, &top.key);
        if (i == npos) return;
        // A few are enough to show the fault; a file of nothing but one key repeated is refused
        // all the same.
        if (!top.keys.insert(top.key).second && duplicates_.size() < kMaxDuplicatesListed) {
          std::string pointer;
          for (const Level& l : stack) {
            pointer += '/';
            pointer += l.object ? escape(l.key) : std::to_string(l.index);
          }
          duplicates_.push_back({std::move(pointer), position_of(key_at)});
        }
        want = Want::Colon;
        break;
      }
      case Want::Colon:
        if (c != ':') return;
        ++i;
        want = Want::Value;
        break;
      case Want::CommaOrEnd: {
        Level& top = stack.back();
        if (c == ',') {
          ++i;
          ++top.index;
          want = top.object ? Want::Key : Want::Value;
        } else if (c == (top.object ? '}' : ']')) {
          ++i;
          stack.pop_back();
          if (!after_value()) return;
        } else {
          return;
        }
        break;
      }
    }
  }
}

std::size_t JsonPositions::offset_of(const std::string& pointer, bool key) const {
  const std::string_view t = text_;
  std::size_t at = skip_space(t, 0);
  std::size_t key_offset = npos;
  for (const std::string& seg : pointer_segments(pointer)) {
    if (at >= t.size()) break;
    std::size_t i = skip_space(t, at + 1);
    std::size_t found = npos, found_key = npos;
    if (t[at] == '{') {
      std::string name;
      while (i < t.size() && t[i] == '"') {
        const std::size_t k = i;
        name.clear();
        i = read_string(t, i, &name);
        if (i == npos) break;
        i = skip_space(t, i);
        if (i >= t.size() || t[i] != ':') break;
        i = skip_space(t, i + 1);
        if (name == seg) {
          found = i;
          found_key = k;
          break;
        }
        i = skip_value(t, i);
        if (i == npos) break;
        i = skip_space(t, i);
        if (i >= t.size() || t[i] != ',') break;
        i = skip_space(t, i + 1);
      }
    } else if (t[at] == '[') {
      std::size_t index = 0;
      const auto r = std::from_chars(seg.data(), seg.data() + seg.size(), index);
      if (r.ec == std::errc() && r.ptr == seg.data() + seg.size()) {
        // The items found by earlier walks, then on from the last of them.
        ArrayItems& items = arrays_[at];
        if (items.starts.empty() && !items.complete) {
          if (i < t.size() && t[i] != ']') {
            items.starts.push_back(i);
          } else {
            items.complete = true;
          }
        }
        while (index >= items.starts.size() && !items.complete) {
          std::size_t next = skip_value(t, items.starts.back());
          if (next != npos) next = skip_space(t, next);
          if (next == npos || next >= t.size() || t[next] != ',') {
            items.complete = true;
            break;
          }
          next = skip_space(t, next + 1);
          if (next >= t.size() || t[next] == ']') {
            items.complete = true;
            break;
          }
          items.starts.push_back(next);
        }
        if (index < items.starts.size()) found = items.starts[index];
      }
    }
    if (found == npos) return at;  // the nearest ancestor the text has
    at = found;
    key_offset = found_key;
  }
  return key && key_offset != npos ? key_offset : at;
}

TextPosition JsonPositions::at(const std::string& pointer) const {
  return position_of(std::min(offset_of(pointer, false), text_.size()));
}

TextPosition JsonPositions::key_at(const std::string& pointer) const {
  return position_of(std::min(offset_of(pointer, true), text_.size()));
}

}  // namespace p2d
