#pragma once
// The arithmetic behind the logic method `math`: infix text read into a postfix list of tokens
// (operator precedence with an operator stack, parentheses acting only through priorities), then
// evaluated on a number stack in 64-bit floating point.
//
// Grammar in brief: numbers are runs of digits and "." (no exponent, no leading "+"); the
// constants E and PI; the operators + - (0), * (1), / and % (2), ^ (3), all grouped from the
// left; a unary minus (4) that is a multiplication by -1; one-argument functions sin cos tan asin
// acos atan sqrt log abs ceil floor round random fac and two-argument functions min max pyt (5).
// Every open parenthesis adds 10 to the priority of what is read inside it. "/*" starts a
// comment that runs to the next "*/" or to the end. round takes halves upward; random(x) is the
// draw times x; fac(n) is 1 for 0 <= n < 2, the factorial for whole n (an infinity from 171 on)
// and NaN for a negative or fractional n.
//
// A syntax error sets success() to false and errormsg() to "parse error [column N]: message",
// writes that text as a trace line and makes parse() give the empty list, which evaluates to NaN.
// Nothing is thrown.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vintrel::logic {

enum class MathTokenKind { Number, Function1, Function2 };

// One token of the postfix list. Function2 covers the two-argument functions and the operators.
struct MathToken {
  MathTokenKind kind = MathTokenKind::Number;
  int index = 0;     // into the kind's function table
  int priority = 0;  // base priority plus 10 for each parenthesis open where it was read
  double number = 0;
};

class MathParser {
 public:
  // A uniform number in [0, 1), strictly below 1.
  using Random = std::function<double()>;

  // Indices of the tables.
  enum Function1 { SIN, COS, TAN, ASIN, ACOS, ATAN, SQRT, LOG, ABS, CEIL, FLOOR, ROUND, RANDOM, FAC };
  enum Function2 { MIN, MAX, PYT, ADD, SUBTRACT, MULTIPLY, DIVIDE, MODULO, POWER };

  static constexpr int PARENTHESIS_PRIORITY = 10;
  static constexpr int UNARY_MINUS_PRIORITY = 4;
  static constexpr int FUNCTION_PRIORITY = 5;
  // The chance that an error is reported with ALTERNATIVE_MESSAGE instead of its own message.
  static constexpr double ALTERNATIVE_CHANCE = 0.001;
  static constexpr const char* ALTERNATIVE_MESSAGE = "these numbers do not add up";

  // Without a random source the run's own is used.
  explicit MathParser(Random random = nullptr);
  void setRandom(Random random);

  // The names in the order they are tested.
  static const std::vector<std::string_view>& functions1();
  static const std::vector<std::string_view>& functions2();

  // The postfix list; empty after a syntax error.
  std::vector<MathToken> parse(std::string_view expression);
  // The number that the list computes; NaN for an empty list.
  double eval(const std::vector<MathToken>& list) const;
  // parse and eval in one, without handing out the list.
  double evaluate(std::string_view expression);

  // The results of the last parse.
  bool success() const { return _success; }
  const std::string& errormsg() const { return _errormsg; }

  // The functions themselves, as eval applies them.
  double apply1(int index, double a) const;
  static double apply2(int index, double left, double right);

 private:
  enum class Expect { Operand, AfterOperand, AfterParenthesis, AfterComma, AfterFunction };

  // Reads the text into the first _outputCount tokens of _output; false after a syntax error.
  bool _read(std::string_view expression);
  void _error(std::size_t column, const std::string& message);
  void _emit(const MathToken& token);
  void _pushOperator(const MathToken& token);
  double _evaluate(const MathToken* begin, const MathToken* end) const;
  double _random() const;

  Random _randomSource;
  std::string_view _text;
  std::size_t _pos = 0;
  int _offset = 0;
  bool _success = true;
  std::string _errormsg;
  // Buffers kept from one parse to the next; only their first entries are in use.
  std::vector<MathToken> _output;
  std::size_t _outputCount = 0;
  std::vector<MathToken> _stack;
  std::size_t _stackCount = 0;
  std::size_t _slots = 0;  // operand slots of the operators and functions read
  mutable std::vector<double> _evalStack;
};

}  // namespace vintrel::logic
