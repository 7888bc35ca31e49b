#include "console/console.hpp"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ios>

#include "console/program_exit.hpp"
#include "io/format.hpp"

namespace marivolt {

namespace {

bool isdigitchar(char c) {
  return c >= '0' && c <= '9';
}

// The C locale's white space, as the standard input functions skip it.
bool isblankchar(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::size_t digitsfrom(std::string_view s, std::size_t i) {
  while (i < s.size() && isdigitchar(s[i])) ++i;
  return i;
}

}  // namespace

double parsenumber(std::string_view token) {
  std::size_t i = 0;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
  const std::size_t intstart = i;
  i = digitsfrom(token, i);
  bool digits = i > intstart;
  if (i < token.size() && token[i] == '.') {
    const std::size_t fracstart = i + 1;
    const std::size_t fracend = digitsfrom(token, fracstart);
    if (digits || fracend > fracstart) {
      digits = true;
      i = fracend;
    }
  }
  if (!digits) return 0.0;
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < token.size() && (token[j] == '+' || token[j] == '-')) ++j;
    const std::size_t expend = digitsfrom(token, j);
    if (expend > j) i = expend;
  }
  // The prefix is a plain decimal number, which strtod converts exactly as atof would.
  const std::string prefix(token.substr(0, i));
  return std::strtod(prefix.c_str(), nullptr);
}

int choiceof(double value) {
  if (!std::isfinite(value)) return 0;
  const double whole = std::trunc(value);
  if (whole < -32768.0 || whole > 32767.0) return 0;
  return static_cast<int>(whole);
}

void Console::print(std::string_view text) {
  out_.write(text.data(), text.size());
}

void Console::printf(const char* fmt, ...) {
  std::va_list args;
  va_start(args, fmt);
  const std::string text = vformat(fmt, args);
  va_end(args);
  print(text);
}

const std::string& Console::readtoken() {
  out_.flush();
  try {
    return nexttoken();
  } catch (const std::ios_base::failure&) {
    // The input cannot be read (closed, or a device that fails): no answer and no normal end.
    const int error = errno;
    out_.flush();
    std::fprintf(stderr, "marivolt: cannot read standard input: %s\n", std::strerror(error));
    throw ProgramExit{1};
  }
}

const std::string& Console::nexttoken() {
  std::streambuf* buf = in_.rdbuf();
  using traits = std::streambuf::traits_type;
  int c = buf ? buf->sgetc() : traits::eof();
  while (c != traits::eof() && isblankchar(c)) c = buf->snextc();
  if (c == traits::eof()) {
    print("\nEnd of input.\n");
    print("Exit MARIVOLT.\n");
    out_.flush();
    throw EndOfInput{};
  }
  value_.clear();
  while (c != traits::eof() && !isblankchar(c)) {
    if (value_.size() < kTokenLength) value_.push_back(traits::to_char_type(c));
    c = buf->snextc();
  }
  return value_;
}

double Console::readnumber() {
  return parsenumber(readtoken());
}

int Console::readchoice() {
  return choiceof(readnumber());
}

}  // namespace marivolt
