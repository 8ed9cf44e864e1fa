// Floating-point numbers as text, the same in every build: the shortest text that reads back as
// the same number, and reading text back correctly rounded. Scene files, the schema and run
// traces write numbers through these, so that a file or a trace is the same text whatever C++
// library the build uses (the browser's has no floating-point std::to_chars/std::from_chars).
//
// The text and the results are those of std::to_chars(first, last, value) (the overload without
// a format) and std::from_chars(first, last, value) (chars_format::general):
// - Writing gives the fewest significant digits that read back exactly (the nearest such
//   decimal, ties to an even digit), in fixed notation ("0.001", "123.25", "100000") or
//   scientific ("1e-04", "1.5e+300"), whichever is shorter, fixed when both are as long. A whole
//   number written in fixed notation has its exact digits ("123456790528" for the float nearest
//   1.2345679e11). Non-finite values are "inf", "-inf", "nan" and "-nan"; zero is "0" or "-0".
// - Reading takes an optional '-', digits with an optional '.', and an optional exponent
//   ('e' or 'E', an optional sign, digits; an 'e' without digits is not part of the number), or
//   "inf", "infinity", "nan" or "nan(letters, digits, _)" in any case. It takes no '+' sign, no
//   spaces and no hexadecimal. The result is the representable number nearest the decimal
//   (ties to even). A number beyond the largest finite one (it rounds to infinity), or one that is
//   not zero but rounds to zero, gives std::errc::result_out_of_range with `ptr` after the number
//   and the value left as it was; text that is no number gives std::errc::invalid_argument with
//   `ptr` == first and the value left as it was.
// docs/float-text.md says how it works and how it is checked against the standard library.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>

namespace p2d {

// The longest texts float_to_chars writes: "-1.17549435e-38" and "-2.2250738585072014e-308".
inline constexpr int kFloatTextMax = 15;
inline constexpr int kDoubleTextMax = 24;

// Writes `value` into [first, last); {last, std::errc::value_too_large} when it does not fit
// (the range's contents are then unspecified).
std::to_chars_result float_to_chars(char* first, char* last, float value);
std::to_chars_result float_to_chars(char* first, char* last, double value);

// Reads a number from the start of [first, last) into `value` (see above).
std::from_chars_result float_from_chars(const char* first, const char* last, float& value);
std::from_chars_result float_from_chars(const char* first, const char* last, double& value);

// The text of float_to_chars as a string, and appended to one.
std::string float_text(float value);
std::string float_text(double value);
void append_float_text(std::string& out, float value);
void append_float_text(std::string& out, double value);

namespace float_text_detail {

// The 64 x 64 -> 128-bit product without a compiler's 128-bit type (the browser build's path),
// exposed so that tests compare it with that type.
struct U128 {
  std::uint64_t hi;
  std::uint64_t lo;
};
U128 mul_64x64_portable(std::uint64_t a, std::uint64_t b);

}  // namespace float_text_detail

}  // namespace p2d
