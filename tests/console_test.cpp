/*
 * Checks how input text becomes tokens, and tokens become numbers and choices. The conversions are
 * tried first on their own, then through a Console built on in-memory streams, where each read
 * takes the next token and value() still gives its full text afterwards. Small stream buffers
 * count flushes or fail on reading, to show that output is flushed before a read and that a failed
 * read is told apart from the end of input.
 */
#include "console/console.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <ios>
#include <sstream>

#include "console/program_exit.hpp"

namespace marivolt {
namespace {

// The longest leading part that is a decimal number counts, and 0 stands for none. An exponent
// without digits is left off, so "1e+" gives 1, and "0x10" stops at the x.
TEST(ParseNumber, FollowsTheDecimalGrammarOnly) {
  struct Case {
    const char* token;
    double value;
  };
  const Case cases[] = {
      {"2abc", 2.0},   {"abc", 0.0},  {"3.7", 3.7},    {"-0.5", -0.5}, {"+4", 4.0},
      {".5", 0.5},     {"5.", 5.0},   {"1e3", 1000.0}, {"1e", 1.0},    {"1e+", 1.0},
      {"2E-2x", 0.02}, {"inf", 0.0},  {"nan", 0.0},    {"0x10", 0.0},  {"-", 0.0},
      {".", 0.0},      {"-.e5", 0.0}, {"7abc", 7.0},   {"1.5.5", 1.5}, {"--1", 0.0},
  };
  for (const Case& c : cases) EXPECT_EQ(parsenumber(c.token), c.value) << c.token;
  EXPECT_EQ(parsenumber("1e999"), INFINITY);
  EXPECT_EQ(parsenumber("-1e999"), -INFINITY);
}

// Truncation comes before the range check, so 32767.9 still fits as 32767. Values out of range
// give 0 and do not wrap: 65538 would become 2 in 16 bits.
TEST(ChoiceOf, TruncatesAndRefusesWhatDoesNotFit) {
  struct Case {
    double value;
    int choice;
  };
  const Case cases[] = {
      {2.9, 2},           {-0.5, 0},      {-1.0, -1},   {32767.9, 32767},
      {-32768.9, -32768}, {32768.0, 0},   {65538.0, 0}, {-32769.0, 0},
      {INFINITY, 0},      {-INFINITY, 0}, {NAN, 0},     {1e300, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(choiceof(c.value), c.choice) << c.value;
}

TEST(Console, ReadsTokensAcrossLinesAndKeepsFortyNineCharacters) {
  const std::string longtoken(1000000, 'x');
  std::istringstream in("\n\n  4 3\r\n" + longtoken + " 12abc\t\v\f next");
  std::ostringstream out;
  Console console(in, out);
  EXPECT_EQ(console.readchoice(), 4);
  EXPECT_EQ(console.readchoice(), 3);
  // The other 999951 characters are dropped with the token; the next read starts at 12abc.
  EXPECT_EQ(console.readtoken(), std::string(49, 'x'));
  EXPECT_EQ(console.readnumber(), 12.0);
  EXPECT_EQ(console.value(), "12abc");
  EXPECT_EQ(console.readtoken(), "next");
  EXPECT_THROW(console.readtoken(), EndOfInput);
  EXPECT_EQ(out.str(), "\nEnd of input.\nExit MARIVOLT.\n");
}

// Counts the flushes asked of it; what is written goes nowhere.
class FlushCounter : public std::streambuf {
 public:
  int flushes = 0;

 protected:
  int sync() override {
    ++flushes;
    return 0;
  }
  // Reports success for each character; an end-of-file result would put the stream into a failed
  // state.
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

TEST(Console, FlushesOutputBeforeEveryRead) {
  std::istringstream in("1 2");
  FlushCounter counter;
  std::ostream out(&counter);
  Console console(in, out);
  console.print("prompt: ");
  console.readtoken();
  EXPECT_EQ(counter.flushes, 1);
  console.readtoken();
  EXPECT_EQ(counter.flushes, 2);
  EXPECT_THROW(console.readtoken(), EndOfInput);
  EXPECT_GE(counter.flushes, 3) << "the end-of-input lines are visible too";
}

// Input that fails as a closed standard input does: the read throws.
class FailingInput : public std::streambuf {
 protected:
  int_type underflow() override {
    // The expected message ends with the system's text for this errno value.
    errno = EBADF;
    throw std::ios_base::failure("read failed");
  }
};

TEST(Console, AnInputThatCannotBeReadEndsTheRunAsAFailure) {
  FailingInput failing;
  std::istream in(&failing);
  std::ostringstream out;
  Console console(in, out);
  // Must start before the read, or the message would go past the capture.
  testing::internal::CaptureStderr();
  try {
    console.readtoken();
    ADD_FAILURE() << "read a token from an input that fails";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 1);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "marivolt: cannot read standard input: Bad file descriptor\n");
  EXPECT_EQ(out.str(), "") << "not the end-of-input lines: the input did not end";
}

TEST(Console, NulBytesArePartOfATokenAndEndANumber) {
  // The explicit length 9 keeps the NULs, at which a plain C string would end. An octal escape
  // takes at most three digits, so \0003 is a NUL followed by the character 3.
  std::istringstream in(std::string("4\0x \0\0003 \0", 9));
  std::ostringstream out;
  Console console(in, out);
  EXPECT_EQ(console.readchoice(), 4);
  EXPECT_EQ(console.value(), std::string("4\0x", 3));
  EXPECT_EQ(console.readchoice(), 0);
  EXPECT_EQ(console.value(), std::string("\0\0003", 3));
  EXPECT_EQ(console.readnumber(), 0.0);
  EXPECT_THROW(console.readtoken(), EndOfInput);
}

}  // namespace
}  // namespace marivolt
