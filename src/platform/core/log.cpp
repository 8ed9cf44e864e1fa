/*
 * Keeps log entries in memory within limits on their number and bytes, and turns the style tags in
 * a text into terminal escape sequences. The writing methods end in Log::write, which shortens the
 * texts, counts the entry by level, keeps it if there is room and hands it to `on_write` either
 * way. The queries see only the kept entries. terminal_text stands apart from the log: it takes
 * any text and keeps its own stack of open styles.
 */
#include "platform/core/log.h"

#include <algorithm>
#include <cctype>

namespace p2d {

const char* to_string(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "info";
}

void Log::info(std::string_view text, const Object* context) {
  write(LogLevel::Info, text, context);
}
void Log::warning(std::string_view text, const Object* context) {
  write(LogLevel::Warning, text, context);
}
void Log::error(std::string_view text, const Object* context) {
  write(LogLevel::Error, text, context);
}

std::string shorten_text(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  // The note's length depends on the count it gives, which depends on where the cut falls: the
  // longest note a size_t can need is kept free.
  const std::size_t room = max_bytes > 32 ? max_bytes - 32 : 0;
  // `cut` stays below text.size(), since longer texts alone get here, so text[cut] is readable.
  // The loop steps back over UTF-8 continuation bytes (10xxxxxx) so that no character is split:
  // with max_bytes 100 the cut starts at 68, and moves to 67 if a two-byte character begins there.
  std::size_t cut = std::min(room, text.size());
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + " ... (" + std::to_string(text.size() - cut) +
         " more bytes)";
}

void Log::write(LogLevel level, std::string_view text, const Object* context,
                std::string_view source) {
  LogEntry e;
  e.level = level;
  e.text = shorten_text(text, kMaxLineBytes);
  e.source = shorten_text(source, kMaxLineBytes);
  if (context != nullptr) {
    // The const_cast is needed because the entry's Ref is to a non-const Object; nothing here
    // changes the object.
    e.context_object = Ref<Object>(const_cast<Object*>(context));
    if (describe) e.context = shorten_text(describe(context), kMaxLineBytes);
  }
  e.frame = frame;
  // Counted before the limits are looked at, so the totals by level include entries that are not
  // kept.
  ++written_[static_cast<int>(level)];
  const std::size_t bytes = e.text.size() + e.context.size() + e.source.size();
  // A full log keeps what it has and drops the new entry, which still reaches `on_write`. Only the
  // bytes of the three strings count towards kMaxBytes.
  if (entries_.size() >= kMaxEntries || kept_bytes_ + bytes > kMaxBytes) {
    if (on_write) on_write(e);
    return;
  }
  kept_bytes_ += bytes;
  entries_.push_back(std::move(e));
  // `e` has been moved from by now, so the callback gets the stored entry.
  if (on_write) on_write(entries_.back());
}

// Writes a text the first time it comes with a given context. The level is not part of the key, so
// the same text repeated at another level is dropped too.
void Log::once(LogLevel level, const Object* context, std::string_view text) {
  // FNV-1a over the context's id and the text.
  std::uint64_t h = 14695981039346656037ull;
  const auto mix = [&h](unsigned char byte) { h = (h ^ byte) * 1099511628211ull; };
  const std::uint64_t id = context ? context->id() : 0;
  // The id always goes in as eight bytes, low byte first, so the text starts at the same place in
  // the hash whatever the id; no context counts as id 0.
  for (int i = 0; i < 8; ++i) mix(static_cast<unsigned char>(id >> (8 * i)));
  for (const char ch : text) mix(static_cast<unsigned char>(ch));
  if (once_keys_.count(h) != 0) return;
  // Once the set is full, new keys are no longer remembered and their texts are written every
  // time; keys already in it still hold repeats back.
  if (once_keys_.size() < kMaxOnceKeys) once_keys_.insert(h);
  write(level, text, context);
}

// `first` is an index into the kept entries, so a position taken before clear() no longer fits
// afterwards.
std::vector<LogEntry> Log::since(std::size_t first) const {
  if (first >= entries_.size()) return {};
  return {entries_.begin() + static_cast<long>(first), entries_.end()};
}

bool Log::contains(std::string_view text) const { return count(text) > 0; }

// Compares whole texts, not parts of them; an entry that was shortened matches only in its
// shortened form.
std::size_t Log::count(std::string_view text) const {
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(),
                                                [&](const LogEntry& e) { return e.text == text; }));
}

void Log::clear() {
  entries_.clear();
  kept_bytes_ = 0;
  // Forgetting the keys lets texts given to once() be written again.
  once_keys_.clear();
  for (std::size_t& n : written_) n = 0;
}

namespace {

struct Style {
  enum class Kind { Bold, Italic, Colour } kind;
  unsigned rgb = 0;
};

// The closing tag that ends `open` in `text` from `from`, with nesting of the same tag counted;
// npos when it does not close.
std::size_t closing(std::string_view text, std::size_t from, std::string_view open_prefix,
                    std::string_view close) {
  // The caller's tag is already open, hence 1. In "<b>a<b>b</b>c</b>" searched from 3, the tag at
  // 4 raises the depth to 2, the close at 8 lowers it to 1 and the one at 13 ends it, so 13 is
  // returned.
  int depth = 1;
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text.substr(i, open_prefix.size()) == open_prefix) ++depth;
    if (text.substr(i, close.size()) == close && --depth == 0) return i;
  }
  return std::string_view::npos;
}

// Starts with a reset and then applies every open style again, outermost first, so that closing an
// inner style leaves the outer ones on and an inner colour replaces an outer one. Bold around
// colour ff8000 gives reset, bold, then 38;2;255;128;0.
std::string sgr(const std::vector<Style>& styles) {
  std::string out = "\x1b[0m";
  for (const Style& s : styles) {
    if (s.kind == Style::Kind::Bold) out += "\x1b[1m";
    if (s.kind == Style::Kind::Italic) out += "\x1b[3m";
    if (s.kind == Style::Kind::Colour) {
      out += "\x1b[38;2;" + std::to_string((s.rgb >> 16) & 0xFF) + ";" +
             std::to_string((s.rgb >> 8) & 0xFF) + ";" + std::to_string(s.rgb & 0xFF) + "m";
    }
  }
  return out;
}

bool hex_colour(std::string_view hex, unsigned& rgb) {
  if (hex.size() != 6 && hex.size() != 8) return false;
  unsigned v = 0;
  for (std::size_t i = 0; i < 6; ++i) {
    const char c = hex[i];
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    if (d < 0) return false;
    v = v * 16 + static_cast<unsigned>(d);
  }
  // The last two of eight digits must be hexadecimal but do not enter `rgb`, which is written only
  // on success.
  for (std::size_t i = 6; i < hex.size(); ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(hex[i]))) return false;
  }
  rgb = v;
  return true;
}

}  // namespace

std::string terminal_text(std::string_view text, bool styles) {
  if (!styles) return std::string(text);
  std::string out;
  std::vector<Style> stack;
  // Closing tags that belong to an opening one, by position, so that a stray one stays text.
  std::vector<std::size_t> expected_closes;
  bool styled = false;
  for (std::size_t i = 0; i < text.size();) {
    const std::string_view rest = text.substr(i);
    // `stack` and `expected_closes` grow and shrink together, so the last position belongs to the
    // innermost open style. A closing tag was found at this position earlier, so the search for
    // '>' succeeds.
    if (!expected_closes.empty() && expected_closes.back() == i) {
      const std::size_t end = rest.find('>');
      expected_closes.pop_back();
      stack.pop_back();
      out += sgr(stack);
      i += end + 1;
      continue;
    }
    Style s{};
    std::size_t tag_len = 0;
    std::string_view prefix, close;
    if (rest.starts_with("<b>")) {
      s.kind = Style::Kind::Bold, tag_len = 3, prefix = "<b>", close = "</b>";
    } else if (rest.starts_with("<i>")) {
      s.kind = Style::Kind::Italic, tag_len = 3, prefix = "<i>", close = "</i>";
    } else if (rest.starts_with("<color=#")) {
      const std::size_t end = rest.find('>');
      if (end != std::string_view::npos && hex_colour(rest.substr(8, end - 8), s.rgb)) {
        s.kind = Style::Kind::Colour, tag_len = end + 1, prefix = "<color=", close = "</color>";
      }
    }
    if (tag_len > 0) {
      // A tag takes effect only if its closing tag exists; otherwise it falls through and is
      // copied as plain text, one character at a time.
      const std::size_t at = closing(text, i + tag_len, prefix, close);
      if (at != std::string_view::npos) {
        stack.push_back(s);
        expected_closes.push_back(at);
        out += sgr(stack);
        styled = true;
        i += tag_len;
        continue;
      }
    }
    out += text[i];
    ++i;
  }
  // Ends with a reset so that no style runs on into later terminal output; a text in which no tag
  // took effect gets no escape sequences.
  if (styled) out += "\x1b[0m";
  return out;
}

}  // namespace p2d
