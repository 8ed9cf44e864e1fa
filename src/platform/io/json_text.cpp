#include "platform/io/json_text.h"

#include <algorithm>

namespace p2d {

namespace {

using nlohmann::json;

// The library's own document builder, with its error kept instead of thrown: the position it
// gives (bytes read when the error was seen) and the library's text.
class LocatedSax : public nlohmann::detail::json_sax_dom_parser<json> {
 public:
  explicit LocatedSax(json& into) : json_sax_dom_parser<json>(into, false) {}

  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& e) {
    failed = true;
    at = position;
    last_token = token;
    id = e.id;
    what = e.what();
    return false;
  }

  bool failed = false;
  std::size_t at = 0;
  std::string last_token;
  int id = 0;
  std::string what;
};

// "[json.exception.parse_error.101] parse error at line 3, column 5: syntax error ..." without
// the library's name and position, which the file's own error gives.
std::string library_message(const std::string& what) {
  std::string msg = what;
  if (msg.starts_with("[json.exception.")) {
    if (const auto close = msg.find("] "); close != std::string::npos) msg = msg.substr(close + 2);
  }
  if (msg.starts_with("parse error")) {
    if (const auto colon = msg.find(": "); colon != std::string::npos) msg = msg.substr(colon + 2);
  }
  return msg;
}

}  // namespace

bool parse_json_text(std::string_view text, const std::string& file_name,
                     const JsonPositions& positions, json& out,
                     std::vector<SceneFileError>& errors) {
  auto fail = [&](std::size_t offset, std::string message) {
    const TextPosition p = positions.position_of(std::min(offset, text.size()));
    errors.push_back({file_name, p.line, p.column, "", std::move(message)});
    return false;
  };
  // The parse itself does not recurse, but copying or printing a value does; a file never
  // needs this depth.
  if (positions.too_deep()) {
    return fail(positions.too_deep_offset(), "arrays and objects nest deeper than " +
                                                 std::to_string(kMaxJsonDepth) +
                                                 " levels; a data file never needs so many");
  }
  json root;
  LocatedSax sax(root);
  const bool ok = json::sax_parse(text.begin(), text.end(), &sax);
  if (ok && !sax.failed) {
    out = std::move(root);
    return true;
  }
  if (sax.id == 406) {
    // A number beyond a double (1e400, a long run of digits): the position is after it.
    std::string number = sax.last_token;
    const std::size_t start = sax.at >= number.size() ? sax.at - number.size() : 0;
    if (number.size() > 40) number = number.substr(0, 37) + "...";
    return fail(
        start, "number " + number + " is beyond what a number can hold (about 1.8e308 either way)");
  }
  // Syntax errors: the position is just after the character at fault.
  return fail(sax.at > 0 ? sax.at - 1 : 0, library_message(sax.what));
}

}  // namespace p2d
