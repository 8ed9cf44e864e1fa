// libFuzzer target: p2d's float text against the standard library. Each input is read as a
// double and as a float by float_from_chars and by std::from_chars; every number read is
// written by float_to_chars and by std::to_chars, and its text read back. Any difference
// (where reading stopped, the error, the value, the text) or a number that does not read back
// as itself is a finding.
#include "platform/core/float_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace {

[[noreturn]] void finding(const char* what, const char* first, std::size_t size) {
  std::fprintf(stderr, "fuzz_float_text: %s for \"%.*s\"\n", what, static_cast<int>(size), first);
  std::abort();
}

template <class T>
bool same(T a, T b) {
  if (std::isnan(a) || std::isnan(b)) {
    return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  }
  return std::memcmp(&a, &b, sizeof a) == 0;
}

template <class T>
void check(const char* first, const char* last) {
  T ours = T(42), theirs = T(42);
  const auto a = p2d::float_from_chars(first, last, ours);
  const auto b = std::from_chars(first, last, theirs);
  const std::size_t n = static_cast<std::size_t>(last - first);
  if (a.ptr != b.ptr || a.ec != b.ec || !same(ours, theirs)) finding("reading differs", first, n);
  char text[64], std_text[64];
  const auto w = p2d::float_to_chars(text, text + sizeof text, ours);
  const auto s = std::to_chars(std_text, std_text + sizeof std_text, ours);
  if (w.ec != std::errc() || std::string(text, w.ptr) != std::string(std_text, s.ptr)) {
    finding("writing differs", first, n);
  }
  T back = 0;
  const auto r = p2d::float_from_chars(text, w.ptr, back);
  if (r.ptr != w.ptr || !same(back, ours)) finding("the text does not read back", first, n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* first = reinterpret_cast<const char*>(data);
  check<double>(first, first + size);
  check<float>(first, first + size);
  return 0;
}
