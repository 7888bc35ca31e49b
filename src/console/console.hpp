// The console entry convention: every answer is one whitespace-delimited token, numbers are
// its longest leading decimal number, menu choices that number truncated toward zero.
// Output is flushed before every read, so a prompt is visible while the program waits.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace marivolt {

// Longest kept part of a token (the program's text fields hold 49 characters).
inline constexpr std::size_t kTokenLength = 49;

// The number at the start of `token`: optional sign, digits, optional point and digits,
// optional exponent. Anything else ("inf", "nan", "0x10" past its 0) is not part of it; a
// token that does not begin with a number gives 0. A huge exponent gives infinity.
double parsenumber(std::string_view token);

// A menu choice from a number: truncated toward zero; not finite or outside -32768..32767 is 0.
int choiceof(double value);

class Console {
 public:
  Console(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

  // Fixed text, written as it stands (menu lines contain "% ").
  void print(std::string_view text);
  void printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

  // Reads the next token into value() and returns it. At end of input prints
  // "\nEnd of input.\n" and "Exit MARIVOLT.\n" and throws EndOfInput. When the input cannot
  // be read, says so on standard error and throws ProgramExit{1}.
  const std::string& readtoken();
  // A token converted to a number.
  double readnumber();
  // A token converted to a menu choice.
  int readchoice();

  const std::string& value() const { return value_; }
  std::ostream& out() { return out_; }

 private:
  const std::string& nexttoken();

  std::istream& in_;
  std::ostream& out_;
  std::string value_;
};

}  // namespace marivolt
