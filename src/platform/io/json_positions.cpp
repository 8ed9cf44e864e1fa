#include "platform/io/json_positions.h"

#include <algorithm>
#include <set>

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
  auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  const std::size_t line = static_cast<std::size_t>(it - line_starts_.begin());  // from 1
  const std::size_t start = line_starts_[line - 1];
  return {static_cast<int>(line), static_cast<int>(offset - start + 1)};
}

namespace {

// A small recursive scanner: it follows the JSON grammar only as far as needed to know where
// each value starts and what its path is. The JSON library does the real parse.
class Scanner {
 public:
  Scanner(std::string_view t, std::map<std::string, std::size_t>& values,
          std::map<std::string, std::size_t>& keys,
          std::vector<std::pair<std::string, std::size_t>>& dups)
      : t_(t), values_(values), keys_(keys), dups_(dups) {}

  void run() {
    skip_ws();
    value("", 0);
  }

 private:
  bool at_end() const { return i_ >= t_.size(); }
  void skip_ws() {
    while (!at_end() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r')) {
      ++i_;
    }
  }
  bool string(std::string* out) {
    if (at_end() || t_[i_] != '"') return false;
    ++i_;
    while (!at_end() && t_[i_] != '"') {
      if (t_[i_] == '\\') {
        ++i_;
        if (at_end()) return false;
        const char e = t_[i_];
        if (out != nullptr) {
          switch (e) {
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
              i_ += 4;
              break;  // keys with \u escapes are rare; approximate
            default:
              *out += e;
              break;
          }
        }
        ++i_;
        continue;
      }
      if (out != nullptr) *out += t_[i_];
      ++i_;
    }
    if (at_end()) return false;
    ++i_;
    return true;
  }
  bool value(const std::string& path, int depth) {
    if (depth > 512 || at_end()) return false;
    values_.emplace(path, i_);
    const char c = t_[i_];
    if (c == '{') {
      ++i_;
      std::set<std::string> seen;
      skip_ws();
      if (!at_end() && t_[i_] == '}') {
        ++i_;
        return true;
      }
      for (;;) {
        skip_ws();
        const std::size_t key_pos = i_;
        std::string key;
        if (!string(&key)) return false;
        const std::string child = path + "/" + JsonPositions::escape(key);
        if (!seen.insert(key).second) dups_.emplace_back(child, key_pos);
        keys_.emplace(child, key_pos);
        skip_ws();
        if (at_end() || t_[i_] != ':') return false;
        ++i_;
        skip_ws();
        if (!value(child, depth + 1)) return false;
        skip_ws();
        if (at_end()) return false;
        if (t_[i_] == ',') {
          ++i_;
          continue;
        }
        if (t_[i_] == '}') {
          ++i_;
          return true;
        }
        return false;
      }
    }
    if (c == '[') {
      ++i_;
      skip_ws();
      if (!at_end() && t_[i_] == ']') {
        ++i_;
        return true;
      }
      for (int n = 0;; ++n) {
        skip_ws();
        if (!value(path + "/" + std::to_string(n), depth + 1)) return false;
        skip_ws();
        if (at_end()) return false;
        if (t_[i_] == ',') {
          ++i_;
          continue;
        }
        if (t_[i_] == ']') {
          ++i_;
          return true;
        }
        return false;
      }
    }
    if (c == '"') return string(nullptr);
    // number, true, false, null
    const std::size_t start = i_;
    while (!at_end() && t_[i_] != ',' && t_[i_] != '}' && t_[i_] != ']' && t_[i_] != ' ' &&
           t_[i_] != '\n' && t_[i_] != '\r' && t_[i_] != '\t') {
      ++i_;
    }
    return i_ > start;
  }

  std::string_view t_;
  std::size_t i_ = 0;
  std::map<std::string, std::size_t>& values_;
  std::map<std::string, std::size_t>& keys_;
  std::vector<std::pair<std::string, std::size_t>>& dups_;
};

}  // namespace

void JsonPositions::scan(std::string_view text) {
  values_.clear();
  keys_.clear();
  duplicates_.clear();
  line_starts_.assign(1, 0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') line_starts_.push_back(i + 1);
  }
  std::map<std::string, std::size_t> values, keys;
  std::vector<std::pair<std::string, std::size_t>> dups;
  Scanner(text, values, keys, dups).run();
  for (const auto& [p, off] : values) values_[p] = position_of(off);
  for (const auto& [p, off] : keys) keys_[p] = position_of(off);
  for (const auto& [p, off] : dups) duplicates_.push_back({p, position_of(off)});
}

TextPosition JsonPositions::at(const std::string& pointer) const {
  std::string p = pointer;
  for (;;) {
    auto it = values_.find(p);
    if (it != values_.end()) return it->second;
    if (p.empty()) return {};
    p.resize(p.rfind('/') == std::string::npos ? 0 : p.rfind('/'));
  }
}

TextPosition JsonPositions::key_at(const std::string& pointer) const {
  auto it = keys_.find(pointer);
  if (it != keys_.end()) return it->second;
  return at(pointer);
}

}  // namespace p2d
