#include "player/logic/math_parser.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/trace.h"
#include "player/model/model_util.h"
#include "utils/convert.h"

namespace vintrel::logic {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kE = 2.718281828459045;
constexpr double kPI = 3.141592653589793;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool startsWith(std::string_view text, std::size_t pos, std::string_view word) {
  if (text.size() - pos < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (text[pos + i] != word[i]) return false;
  return true;
}

// The longest leading part of a run of digits and points that reads as a decimal number. Runs of
// at most 15 digits with no more than one point are exact as an integer divided by a power of
// ten, which is the correctly rounded value; anything else goes to the full reader.
double runValue(std::string_view run) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                                       1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::uint64_t mantissa = 0;
  int digits = 0;
  int fraction = -1;
  for (char c : run) {
    if (c == '.') {
      if (fraction >= 0) break;  // a second point ends the number
      fraction = 0;
      continue;
    }
    if (++digits > 15) return utils::readLeadingFloat(run);
    mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
    if (fraction >= 0) ++fraction;
  }
  if (digits == 0) return kNaN;
  const double value = static_cast<double>(mantissa);
  return fraction > 0 ? value / kPowers[fraction] : value;
}

// Base priorities of the operators, by their index in the two-argument table.
int operatorPriority(int index) {
  switch (index) {
    case MathParser::ADD:
    case MathParser::SUBTRACT: return 0;
    case MathParser::MULTIPLY: return 1;
    case MathParser::DIVIDE:
    case MathParser::MODULO: return 2;
    default: return 3;
  }
}

int operatorIndex(char c) {
  switch (c) {
    case '+': return MathParser::ADD;
    case '-': return MathParser::SUBTRACT;
    case '*': return MathParser::MULTIPLY;
    case '/': return MathParser::DIVIDE;
    case '%': return MathParser::MODULO;
    case '^': return MathParser::POWER;
    default: return -1;
  }
}

// Halves upward: 2.5 gives 3, -2.5 gives -2.
double roundHalfUp(double x) {
  if (!std::isfinite(x)) return x;
  double r = std::floor(x);
  return x - r >= 0.5 ? r + 1 : r;
}

// 1 for 0 <= n < 2, the factorial for whole n >= 2 (an infinity once it overflows), NaN for a
// negative or fractional n.
double factorial(double n) {
  if (std::isnan(n) || n < 0) return kNaN;
  if (std::isinf(n)) return n;
  if (n != std::floor(n)) return kNaN;
  if (n > 170) return std::numeric_limits<double>::infinity();
  double product = 1;
  for (double k = 2; k <= n; ++k) product *= k;
  return product;
}

// Powers as the scripting language takes them: a NaN exponent, or a base of magnitude 1 with an
// infinite exponent, gives NaN.
double power(double base, double exponent) {
  if (exponent == 2) return base * base;  // one rounding, as pow gives it
  if (std::isnan(exponent)) return kNaN;
  if (std::isinf(exponent) && std::fabs(base) == 1) return kNaN;
  return std::pow(base, exponent);
}

}  // namespace

MathParser::MathParser(Random random) : _randomSource(std::move(random)) {}

void MathParser::setRandom(Random random) { _randomSource = std::move(random); }

double MathParser::_random() const { return _randomSource ? _randomSource() : model::randomUnit(); }

const std::vector<std::string_view>& MathParser::functions1() {
  static const std::vector<std::string_view> names = {"sin",  "cos", "tan",  "asin",  "acos",  "atan",   "sqrt",
                                                      "log",  "abs", "ceil", "floor", "round", "random", "fac"};
  return names;
}

const std::vector<std::string_view>& MathParser::functions2() {
  static const std::vector<std::string_view> names = {"min", "max", "pyt", "+", "-", "*", "/", "%", "^"};
  return names;
}

void MathParser::_error(std::size_t column, const std::string& message) {
  _success = false;
  const std::string& text = _random() < ALTERNATIVE_CHANCE ? std::string(ALTERNATIVE_MESSAGE) : message;
  _errormsg = "parse error [column " + std::to_string(column) + "]: " + text;
  platform::Trace::warning(_errormsg);
}

void MathParser::_emit(const MathToken& token) {
  if (_outputCount == _output.size()) _output.resize(_output.size() * 2 + 16);
  _output[_outputCount++] = token;
}

void MathParser::_pushOperator(const MathToken& token) {
  while (_stackCount > 0 && _stack[_stackCount - 1].priority >= token.priority) _emit(_stack[--_stackCount]);
  if (_stackCount == _stack.size()) _stack.resize(_stack.size() * 2 + 16);
  _stack[_stackCount++] = token;
  _slots += token.kind == MathTokenKind::Function2 ? 2 : 1;
}

std::vector<MathToken> MathParser::parse(std::string_view expression) {
  if (!_read(expression)) return {};
  return std::vector<MathToken>(_output.begin(), _output.begin() + static_cast<std::ptrdiff_t>(_outputCount));
}

double MathParser::evaluate(std::string_view expression) {
  if (!_read(expression)) return kNaN;
  return _evaluate(_output.data(), _output.data() + _outputCount);
}

bool MathParser::_read(std::string_view expression) {
  _text = expression;
  _pos = 0;
  _offset = 0;
  _success = true;
  _errormsg.clear();
  _outputCount = 0;
  _stackCount = 0;
  _slots = 0;

  auto fail = [this](std::size_t column, const std::string& message) {
    _error(column, message);
    _outputCount = 0;
    _stackCount = 0;
    return false;
  };

  // The tests of the grammar are made in a fixed order (operator, number, parentheses, comma,
  // constant, function names, space); each begins with its own characters, so the first
  // character of what follows picks the one test that can match.
  const std::size_t n = _text.size();
  Expect expect = Expect::Operand;
  while (_pos < n) {
    const char c = _text[_pos];
    switch (c) {
      case '+':
      case '-':
      case '*':
      case '/':
      case '%':
      case '^': {
        ++_pos;
        if (c == '-' && (expect == Expect::Operand || expect == Expect::AfterComma)) {
          _emit(MathToken{MathTokenKind::Number, 0, 0, -1});
          _pushOperator(MathToken{MathTokenKind::Function2, MULTIPLY, UNARY_MINUS_PRIORITY + _offset, 0});
          expect = Expect::Operand;
          break;
        }
        if (c == '/' && _pos < n && _text[_pos] == '*') {
          const std::size_t end = _text.find("*/", _pos + 1);
          _pos = end == std::string_view::npos ? n : end + 2;
          break;
        }
        if (expect != Expect::AfterOperand && expect != Expect::AfterParenthesis)
          return fail(_pos, "unexpected operator");
        const int op = operatorIndex(c);
        _pushOperator(MathToken{MathTokenKind::Function2, op, operatorPriority(op) + _offset, 0});
        expect = Expect::Operand;
        break;
      }
      case '0': case '1': case '2': case '3': case '4':
      case '5': case '6': case '7': case '8': case '9':
      case '.': {
        // The longest run of digits and points, read as far as it is a number.
        std::size_t end = _pos;
        while (end < n && (isDigit(_text[end]) || _text[end] == '.')) ++end;
        const double value = runValue(_text.substr(_pos, end - _pos));
        _pos = end;
        if (expect != Expect::Operand && expect != Expect::AfterComma) return fail(_pos, "unexpected number");
        _emit(MathToken{MathTokenKind::Number, 0, 0, value});
        expect = Expect::AfterOperand;
        break;
      }
      case '(':
        ++_pos;
        if (expect != Expect::Operand && expect != Expect::AfterFunction) return fail(_pos, "unexpected \"(\"");
        _offset += PARENTHESIS_PRIORITY;
        expect = Expect::Operand;
        break;
      case ')':
        ++_pos;
        if (expect != Expect::AfterOperand && expect != Expect::AfterParenthesis)
          return fail(_pos, "unexpected \")\"");
        _offset -= PARENTHESIS_PRIORITY;
        expect = Expect::AfterParenthesis;
        break;
      case ',':
        ++_pos;
        if (expect != Expect::AfterOperand) return fail(_pos, "unexpected \",\"");
        expect = Expect::AfterComma;
        break;
      case ' ':
        ++_pos;
        break;
      default: {
        // Constants, matched case-sensitively, E first.
        const bool e = c == 'E';
        if (e || startsWith(_text, _pos, "PI")) {
          _pos += e ? 1 : 2;
          if (expect != Expect::Operand && expect != Expect::AfterComma) return fail(_pos, "unexpected constant");
          _emit(MathToken{MathTokenKind::Number, 0, 0, e ? kE : kPI});
          expect = Expect::AfterOperand;
          break;
        }
        // Function names, the one-argument ones first, each table in its order.
        bool function = false;
        for (int kind = 0; kind < 2 && !function; ++kind) {
          const auto& names = kind == 0 ? functions1() : functions2();
          const int count = kind == 0 ? static_cast<int>(names.size()) : PYT + 1;
          for (int i = 0; i < count; ++i) {
            if (names[i][0] != c || !startsWith(_text, _pos, names[i])) continue;
            _pos += names[i].size();
            if (expect != Expect::Operand && expect != Expect::AfterFunction) return fail(_pos, "unexpected function");
            _pushOperator(MathToken{kind == 0 ? MathTokenKind::Function1 : MathTokenKind::Function2, i,
                                    FUNCTION_PRIORITY + _offset, 0});
            expect = Expect::AfterFunction;
            function = true;
            break;
          }
        }
        if (!function) return fail(_pos, "unknown character");
        break;
      }
    }
  }

  // Parentheses are counted, not paired.
  if (_offset < 0 || _offset >= PARENTHESIS_PRIORITY) return fail(n, "unmatched \"()\"");
  while (_stackCount > 0) _emit(_stack[--_stackCount]);
  // Parity: one operand more than the operators and functions take.
  if (_outputCount != _slots + 1) return fail(n, "parity");
  return true;
}

double MathParser::apply1(int index, double a) const {
  switch (index) {
    case SIN: return std::sin(a);
    case COS: return std::cos(a);
    case TAN: return std::tan(a);
    case ASIN: return std::asin(a);
    case ACOS: return std::acos(a);
    case ATAN: return std::atan(a);
    case SQRT: return std::sqrt(a);
    case LOG: return std::log(a);
    case ABS: return std::fabs(a);
    case CEIL: return std::ceil(a);
    case FLOOR: return std::floor(a);
    case ROUND: return roundHalfUp(a);
    case RANDOM: return _random() * a;
    case FAC: return factorial(a);
    default: return kNaN;
  }
}

double MathParser::apply2(int index, double l, double r) {
  switch (index) {
    case MIN: return std::isnan(l) || std::isnan(r) ? kNaN : (r < l ? r : l);
    case MAX: return std::isnan(l) || std::isnan(r) ? kNaN : (r > l ? r : l);
    case PYT: return std::sqrt(l * l + r * r);
    case ADD: return l + r;
    case SUBTRACT: return l - r;
    case MULTIPLY: return l * r;
    case DIVIDE: return l / r;
    case MODULO: return std::fmod(l, r);
    case POWER: return power(l, r);
    default: return kNaN;
  }
}

double MathParser::eval(const std::vector<MathToken>& list) const {
  return _evaluate(list.data(), list.data() + list.size());
}

double MathParser::_evaluate(const MathToken* begin, const MathToken* end) const {
  // Never more numbers on the stack than tokens in the list.
  const std::size_t size = static_cast<std::size_t>(end - begin);
  if (_evalStack.size() < size) _evalStack.resize(size);
  double* stack = _evalStack.data();
  std::size_t top = 0;
  // An operand that is missing reads as NaN.
  auto pop = [&]() { return top > 0 ? stack[--top] : kNaN; };
  for (const MathToken* t = begin; t != end; ++t) {
    switch (t->kind) {
      case MathTokenKind::Number: stack[top++] = t->number; break;
      case MathTokenKind::Function1: {
        const double a = pop();
        stack[top++] = apply1(t->index, a);
        break;
      }
      case MathTokenKind::Function2: {
        const double right = pop();
        const double left = pop();
        stack[top++] = apply2(t->index, left, right);
        break;
      }
    }
  }
  return top > 0 ? stack[0] : kNaN;
}

}  // namespace vintrel::logic
