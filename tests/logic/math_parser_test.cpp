// The arithmetic parser: precedence and grouping, the unary minus, functions and constants,
// comments, the syntax errors with their columns, and numbers written back as text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/trace.h"
#include "player/logic/math_parser.h"
#include "utils/convert.h"

namespace vintrel::logic {
namespace {

// NaN compares unequal to itself, so a table entry of kNaN only marks the expectation; the loop
// has to test such a result with std::isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The parser gets its random numbers from a callable. This fixture passes one that returns draw,
// which makes random() and the rare error wording repeatable.
class MathParserTest : public ::testing::Test {
 protected:
  // The lambda reads draw when it is called, so a test may change draw after the parser exists.
  // Since draw is declared after parser, it has its value only once the parser's constructor has
  // returned.
  MathParser parser{[this] { return draw; }};
  // Half gives random(10) the value 5 and lies above the 0.001 limit under which syntax errors
  // change their wording.
  double draw = 0.5;
};

// Results are checked through evaluate, from text to number. Where ranking matters the numbers
// tell the readings apart: 2*5%3 is 2*(5%3) = 4, while working from the left would give 10%3 = 1,
// and 2^3^2 is 8^2 = 64, not 2^9 = 512.
TEST_F(MathParserTest, ComputesByPrecedenceAndFromTheLeft) {
  struct Case {
    const char* expression;
    double value;
  };
  // Halves round upward, so round(-2.5) is -2 where std::round would give -3. fac(171) exceeds the
  // range of a double and becomes infinity, and the huge argument after it must give the same
  // without multiplying that many factors.
  const Case cases[] = {
      {"1+2*3", 7},
      {"2*5%3", 4},  // "%" ranks above "*"
      {"12/4*3", 9},
      {"2*6/3", 4},  // "/" ranks above "*": 2*(6/3)
      {"7-2+1", 6},
      {"2^3^2", 64},  // from the left
      {"2*3^2", 18},
      {"(1+2)*3", 9},
      {"((2))", 2},
      {"1)+(2", 3},  // parentheses are counted, not paired
      {"-2^2", 4},   // the unary minus binds tighter than "^"
      {"2*-3", -6},
      {"2--3", 5},
      {"-(2+3)", -5},
      {"--2", 2},
      {"-7%3", -1},  // the remainder keeps the left operand's sign
      {"7.5%2", 1.5},
      {" 1 + 2 ", 3},
      {"1.2.3+1", 2.2},  // the run 1.2.3 reads 1.2
      {".5*4", 2},
      {"2/*comment*/+3", 5},
      {"2/*3", 2},  // the rest is a comment
      {"/* lead */ 4", 4},
      {"sin(0)+1", 1},
      {"sqrt(16)*2", 8},
      {"cos(0)", 1},
      {"abs(-3)+ceil(1.2)+floor(1.8)", 6},
      {"log(E)", 1},
      {"round(2.5)", 3},
      {"round(-2.5)", -2},
      {"round(2.4999)", 2},
      {"atan(1)*4", 3.141592653589793},
      {"PI", 3.141592653589793},
      {"E", 2.718281828459045},
      {"fac(5)", 120},
      {"fac(0)", 1},
      {"fac(1)", 1},
      {"fac(1.5)", kNaN},
      {"fac(-1)", kNaN},
      {"fac(171)", std::numeric_limits<double>::infinity()},
      {"fac(1000000000000)", std::numeric_limits<double>::infinity()},
      {"min(1,2)", 1},
      {"max(1,-2)", 1},
      {"pyt(3,4)", 5},
      {"random(10)", 5},  // the draw (0.5) times the argument
      {"sqrt(-1)", kNaN},
      {"1/0", std::numeric_limits<double>::infinity()},
      {"0/0", kNaN},
      {"1%0", kNaN},
      {"log(0)", -std::numeric_limits<double>::infinity()},
      {".", kNaN},
  };
  for (const Case& c : cases) {
    // A new capture for each case keeps the lines of one expression from counting against the
    // next.
    platform::TraceCapture trace;
    const double got = parser.evaluate(c.expression);
    if (std::isnan(c.value)) EXPECT_TRUE(std::isnan(got)) << c.expression << " gave " << got;
    else EXPECT_DOUBLE_EQ(got, c.value) << c.expression;
    // NaN and infinity are ordinary results here: 1/0 and sqrt(-1) must leave success() true and
    // write no trace line.
    EXPECT_TRUE(parser.success()) << c.expression << ": " << parser.errormsg();
    EXPECT_TRUE(trace.lines().empty()) << c.expression;
  }
}

TEST_F(MathParserTest, SyntaxErrorsNameTheirColumn) {
  struct Case {
    const char* expression;
    const char* message;
  };
  // The column is where the last token read ends, counted from 1: 2PI reports 3, the end of PI. An
  // unknown character is not counted, so 1*x reports 2, and a fault found only at the end reports
  // the text's length.
  const Case cases[] = {
      {"+1", "parse error [column 1]: unexpected operator"},
      {"", "parse error [column 0]: parity"},
      {"   ", "parse error [column 3]: parity"},
      {"2PI", "parse error [column 3]: unexpected constant"},
      {"sin 1", "parse error [column 5]: unexpected number"},
      {"min(1,(2))", "parse error [column 7]: unexpected \"(\""},
      {"1+)", "parse error [column 3]: unexpected \")\""},
      {"(1),2", "parse error [column 4]: unexpected \",\""},
      {"2 3", "parse error [column 3]: unexpected number"},
      {"2sin(1)", "parse error [column 4]: unexpected function"},
      {"sin+1", "parse error [column 4]: unexpected operator"},
      {"1*x", "parse error [column 2]: unknown character"},
      {"1e3", "parse error [column 1]: unknown character"},
      {"(1+2", "parse error [column 4]: unmatched \"()\""},
      {"1+2)", "parse error [column 4]: unmatched \"()\""},
      {"sin(1,2)", "parse error [column 8]: parity"},
      {"min(1)", "parse error [column 6]: parity"},
      {"1,2", "parse error [column 3]: parity"},
  };
  for (const Case& c : cases) {
    platform::TraceCapture trace;
    // A failed parse returns an empty list, and eval turns that into NaN, so a caller that skips
    // success() still gets no usable number.
    auto list = parser.parse(c.expression);
    EXPECT_TRUE(list.empty()) << c.expression;
    EXPECT_FALSE(parser.success()) << c.expression;
    EXPECT_EQ(parser.errormsg(), c.message) << c.expression;
    // Comparing the whole list shows that the message is traced exactly once.
    EXPECT_EQ(trace.texts(), std::vector<std::string>{c.message}) << c.expression;
    EXPECT_TRUE(std::isnan(parser.eval(list))) << c.expression;
  }
  // The next parse clears the results.
  parser.parse("1");
  EXPECT_TRUE(parser.success());
  EXPECT_EQ(parser.errormsg(), "");
}

// The draw replaces only the wording after the column; the prefix stays the same. 0.0005 selects
// the alternative, and 0.001 itself already selects the ordinary text.
TEST_F(MathParserTest, RarelyAnErrorSpeaksDifferently) {
  draw = 0.0005;
  platform::TraceCapture trace;
  parser.parse("+1");
  const std::string other = std::string("parse error [column 1]: ") + MathParser::ALTERNATIVE_MESSAGE;
  EXPECT_EQ(parser.errormsg(), other);
  EXPECT_EQ(trace.texts(), std::vector<std::string>{other});
  draw = 0.001;  // the chance is strictly below one in a thousand
  parser.parse("+1");
  EXPECT_EQ(parser.errormsg(), "parse error [column 1]: unexpected operator");
}

TEST_F(MathParserTest, BuildsThePostfixList) {
  // The list reads 2 3 4 + *. The parenthesis lifts the addition to priority 10, above the
  // multiplication's 1, so it comes out first, and the parentheses leave no entry of their own.
  auto list = parser.parse("2*(3+4)");
  // The size is asserted because the indexes below would otherwise read past the end of a shorter
  // list.
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].kind, MathTokenKind::Number);
  EXPECT_EQ(list[0].number, 2);
  EXPECT_EQ(list[3].kind, MathTokenKind::Function2);
  EXPECT_EQ(list[3].index, MathParser::ADD);
  EXPECT_EQ(list[3].priority, 10);  // inside one parenthesis
  EXPECT_EQ(list[4].index, MathParser::MULTIPLY);
  EXPECT_EQ(list[4].priority, 1);
  // The unary minus: -1 to the output and a multiplication of priority 4.
  list = parser.parse("-sqrt(4)");
  // The order is -1, 4, sqrt, multiply: sqrt has priority 5 against the minus sign's 4, so the
  // root gives 2 before -1*2 gives -2.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].number, -1);
  EXPECT_EQ(list[2].kind, MathTokenKind::Function1);
  EXPECT_EQ(list[2].index, MathParser::SQRT);
  EXPECT_EQ(list[2].priority, 5);
  EXPECT_EQ(list[3].priority, 4);
  EXPECT_DOUBLE_EQ(parser.eval(list), -2);
  EXPECT_TRUE(std::isnan(parser.eval({})));
}

TEST(NumberTextTest, ShortestFormThatReadsBack) {
  MathParser parser([] { return 0.5; });
  struct Case {
    const char* expression;
    const char* text;
  };
  // The pairs sit on either side of the switch to exponents: 10^20 is written out and 10^21 is
  // not, 0.000001 is written out and 1.5e-7 is not. Negative zero, which -1*0 produces, loses its
  // sign.
  const Case cases[] = {
      {"0.1+0.2", "0.30000000000000004"},
      {"10^21", "1e+21"},
      {"10^20", "100000000000000000000"},
      {"15/100000000", "1.5e-7"},
      {"1/1000000", "0.000001"},
      {"-0", "0"},
      {"0*-1", "0"},
      {"sqrt(-1)", "NaN"},
      {"1/0", "Infinity"},
      {"-1/0", "-Infinity"},
      {"2.50", "2.5"},
      {"1/3", "0.3333333333333333"},
  };
  for (const Case& c : cases) EXPECT_EQ(utils::numberToText(parser.evaluate(c.expression)), c.text) << c.expression;
}

}  // namespace
}  // namespace vintrel::logic
