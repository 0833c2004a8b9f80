// The logic language itself: the passes of parse, the condition rules of eval, parseFields, and
// what happens to substitution that never ends.
#include <gtest/gtest.h>

#include "logic/logic_fixture.h"

namespace vintrel::logic::testing {
namespace {

using Vars = std::vector<std::pair<std::string, std::string>>;
using Lines = std::vector<std::string>;

// Pins down the logic language by giving expression strings to parse, eval and parseFields and
// comparing texts and trace lines exactly. Rows of this type go through check, which clears the
// variables, sets those of the row and runs its expression. The later tests cover what a single
// row cannot show: variables written while a text is parsed, calls that run whatever the condition
// gives, and the limits on substitutions, nesting and growth that stop a text from being replaced
// forever.
struct Case {
  const char* what;
  const char* expression;
  Vars vars;
  const char* result;  // parse, or "true"/"false" for eval
  Lines trace;
};

class LogicParserTest : public LogicTest {
 protected:
  void SetUp() override {
    LogicTest::SetUp();
    // The rows bring their own variables, so the language is tested without rooms, layers or items
    // from a loaded game.
    emptyGame();
  }
  // Runs the rows through eval or parse. The bool of eval is turned into "true" or "false", so
  // both kinds share one result column.
  void check(const std::vector<Case>& cases, bool evaluate) {
    for (const Case& c : cases) {
      // Rows rely on unset variables, so nothing may remain from the row before. "one part fails"
      // sets a and b but not c, and would pass as true if the c of the previous row were still
      // there.
      store().getSession().clearNamespace(fileio::GameCache::VARS_NAMESPACE);
      for (const auto& [k, v] : c.vars) setVar(k, v);
      // Starts after the variables are set, so that it holds the lines of this expression alone.
      platform::TraceCapture trace;
      std::string got = evaluate ? (LogicParser::eval(c.expression) ? "true" : "false") : LogicParser::parse(c.expression);
      EXPECT_EQ(got, c.result) << c.what << ": " << c.expression;
      EXPECT_EQ(trace.texts(), c.trace) << c.what << ": " << c.expression;
    }
  }
};

// The rows show two passes. Brackets are replaced first, and a value that brings new brackets is
// read again; then calls are replaced from the inside out, and a result that brings a new call is
// called as well. Brackets in a method's result come too late for the first pass and stay as text.
TEST_F(LogicParserTest, ParseReplacesValuesThenMethods) {
  // Two rows traced: {eval:{echo:hi}EQnull} first runs echo, which leaves nullEQnull, and that is
  // true. In "[a [b]" the first bracket never closes, so the search ends there and even the
  // complete [b] is left unread.
  check(
      {
          {"spaces outside quotes go", " a  'b c' d ", {}, "a'b c'd", {}},
          {"an unset variable is empty", "x[nope]y", {}, "xy", {}},
          {"a variable", "[Nivel]-[Nivel]", {{"Nivel", "Altar"}}, "Altar-Altar", {}},
          {"doubled brackets name the variable [a]", "[[a]]", {{"[a]", "inner"}, {"a", "outer"}}, "inner", {}},
          {"a value holding a reference is read in turn", "[a]", {{"a", "[b]"}, {"b", "y"}}, "y", {}},
          {"the value pass runs before the method pass",
           "[{getLayerProp:_current,DulcePuppetVentana,visible}]",
           {},
           "",
           {}},
          {"a value holding a call is called", "[v]", {{"v", "{math:2*3}"}}, "6", {}},
          {"a method result is not scanned for values", "{renderCacheList:l,0}", {{"l", "[b]"}, {"b", "y"}}, "[b]", {}},
          {"a method result holding a call is called", "{renderCacheList:l,0}", {{"l", "{math:1+1}"}}, "2", {}},
          {"nested calls first", "{math:{math:2*3}+1}", {}, "7", {}},
          {"an unknown method is empty, quietly", "a{nope:1}b{}c", {}, "abc", {}},
          {"a method without result gives null", "{setCacheVar:x,1}|{eval:{echo:hi}EQnull}", {}, "null|true",
           {"[GameDebugger] hi"}},
          {"further colons are ignored", "{math:1+1:junk}", {}, "2", {}},
          {"too many arguments", "{math:min(1,2)}", {}, "",
           {"[LogicParser] could not call method \"math\"."}},
          {"a comma in eval's condition", "{eval:1,2}", {}, "", {"[LogicParser] could not call method \"eval\"."}},
          {"no arguments at all", "{math:}{echo}", {}, "",
           {"[LogicParser] could not call method \"math\".", "[LogicParser] could not call method \"echo\"."}},
          {"a built-in value without its source", "<[_currentItemTooltip]>", {}, "<>",
           {"[LogicParser] could not retrieve value \"_currentItemTooltip\"."}},
          {"an unclosed brace stays", "{math:1+1", {}, "{math:1+1", {}},
          {"an unclosed bracket stays, and what follows it too", "[a [b]", {{"b", "x"}}, "[a[b]", {}},
          {"empty", "", {}, "", {}},
      },
      false);
}

// Spaces and quotes are gone before the condition is split, so a keyword inside a value or a
// quoted text counts as an operator. The rightmost AND or OR splits, and the other keyword stays
// text on its side. Parentheses are therefore needed to combine both.
TEST_F(LogicParserTest, EvalFollowsTheConditionRules) {
  // Two rows traced: 'xEQy' NE 'z' becomes xEQyNEz and is cut at EQ, comparing x with yNEz, which
  // is false; cut at NE it would have been true. In "false AND true OR true" the OR splits, and
  // its right side alone makes the result true. GT and its relatives read leading integers, so
  // 12abc counts as 12, while a side without a number makes the comparison false.
  check(
      {
          {"empty is false", "", {}, "false", {}},
          {"exactly true", "true", {}, "true", {}},
          {"a variable holding 1 alone is false", "[v]", {{"v", "1"}}, "false", {}},
          {"a variable holding true alone is true", "[v]", {{"v", "true"}}, "true", {}},
          {"false, 1 and TRUE are false", "false OR 1 OR TRUE", {}, "false", {}},
          {"quotes go before EQ", "[lang] EQ 'es'", {{"lang", "es"}}, "true", {}},
          {"EQ compares texts", "010 EQ 10", {}, "false", {}},
          {"case counts", "Es EQ es", {}, "false", {}},
          {"true equals 1", "true EQ 1", {}, "true", {}},
          {"0 equals false", "0 EQ false", {}, "true", {}},
          {"quoted spaces survive", "[v] EQ 'a b'", {{"v", "a b"}}, "true", {}},
          {"NE", "[IntroNovicio] NE 1", {{"IntroNovicio", "2"}}, "true", {}},
          {"NE of equal sides", "[IntroNovicio] NE 1", {{"IntroNovicio", "1"}}, "false", {}},
          {"an unset variable against a number", "[IntroDerrota] EQ 2", {}, "false", {}},
          {"GT reads integers", "12 GT 9", {}, "true", {}},
          {"GT stops at letters", "12abc GT 11", {}, "true", {}},
          {"a quote stops the integer", "'12' GT 3", {}, "false", {}},
          {"hexadecimal", "0x10 GE 16", {}, "true", {}},
          {"LE and LT", "(3 LE 3) AND (-4 LT -3)", {}, "true", {}},
          {"GE against an empty side", "[nope] GE 0", {}, "false", {}},
          {"lower-case keywords are text", "1 eq 1", {}, "false", {}},
          {"EQ is found before NE", "'xEQy' NE 'z'", {}, "false", {}},
          {"AND further right splits", "true OR true AND false", {}, "false", {}},
          {"OR further right splits, AND stays text", "false AND true OR true", {}, "true", {}},
          {"groups combine both", "(true OR true) AND true", {}, "true", {}},
          {"inner groups first", "((1 EQ 1) AND (2 EQ 2)) OR false", {}, "true", {}},
          {"a value holding OR splits the condition", "[v] EQ 'xORy'", {{"v", "xORy"}}, "false", {}},
          {"several parts", "([a] EQ 1) AND ([b] EQ 1) AND ([c] EQ 1)", {{"a", "1"}, {"b", "1"}, {"c", "1"}}, "true", {}},
          {"one part fails", "([a] EQ 1) AND ([b] EQ 1) AND ([c] EQ 1)", {{"a", "1"}, {"b", "1"}}, "false", {}},
          {"an unclosed group is evaluated unchanged", "(a EQ (a", {}, "true", {}},
          {"a method result compared with 1", "{eval:true} EQ 1", {}, "true", {}},
          {"a failed call is an empty side", "{math:1,2} EQ ''", {}, "true",
           {"[LogicParser] could not call method \"math\"."}},
      },
      true);
}

TEST_F(LogicParserTest, ValuesAreReadBeforeAnyMethodRuns) {
  setVar("x", "old");
  // [x] is already replaced by "old" when setCacheVar runs, so the text is "null" followed by
  // "old" although the variable then holds "new". A script cannot set a variable and read it back
  // in the same text.
  EXPECT_EQ(LogicParser::parse("{setCacheVar:x,new}[x]"), "nullold");
  EXPECT_EQ(var("x"), "new");
  // Calls run left to right; the nested one before the one that holds it.
  EXPECT_EQ(LogicParser::parse("{setCacheVar:x,1}{setCacheVar:x,{math:1+1}}"), "nullnull");
  // The outer call stores the finished sum 2, not the text of the inner call, and it runs after
  // the call that stored 1.
  EXPECT_EQ(var("x"), "2");
  // Arguments are used as they stand: quotes stay, an empty value is an empty text.
  LogicParser::parse("{setCacheVar:q,'a'}{setCacheVar:e,}");
  EXPECT_EQ(var("q"), "'a'");
  // The empty argument must arrive as a real text. An unset variable would also read as "" below,
  // so this line tells the two apart.
  EXPECT_TRUE(store().getSessionVars().getValue("e").isText());
  EXPECT_EQ(var("e"), "");
}

TEST_F(LogicParserTest, ConditionsDoNotCutCallsShort) {
  // The left side is false because a is unset, yet the call on the right still runs: calls are
  // replaced before the condition is looked at. A call with an effect cannot be guarded by AND.
  EXPECT_FALSE(LogicParser::eval("([a] EQ 2) AND {setCacheVar:ran,1}"));
  EXPECT_EQ(var("ran"), "1");
}

TEST_F(LogicParserTest, ParseFieldsFillsOnlyTheFields) {
  setVar("name", "Corbisk");
  setVar("list", "a,b,c");
  // Text outside the field keeps its spaces, unlike in parse, which drops those outside quotes.
  EXPECT_EQ(LogicParser::parseFields("Hola, %*[name]*%. ¿Qué tal?"), "Hola, Corbisk. ¿Qué tal?");
  // The spaces around y are dropped inside the field; those in the result are put there by
  // formatCacheList itself.
  EXPECT_EQ(LogicParser::parseFields("Tengo %*{formatCacheList:list, y }*% y nada más"), "Tengo a, b y c y nada más");
  // Inside a field quotes protect spaces and stay in the result, while the spaces next to the
  // field marks go.
  EXPECT_EQ(LogicParser::parseFields("%*[name]*% and %* 'x y' *%"), "Corbisk and 'x y'");
  // Without the closing mark there is no field, so the text comes back unchanged, with [name]
  // unread.
  EXPECT_EQ(LogicParser::parseFields("a field without its end: %*[name]"), "a field without its end: %*[name]");
  EXPECT_EQ(LogicParser::parseFields("no fields [name] {math:1}"), "no fields [name] {math:1}");
  EXPECT_EQ(LogicParser::parseFields(""), "");
}

TEST_F(LogicParserTest, EndlessSubstitutionStopsWithOneTraceLine) {
  const std::string count = "[LogicParser] stopped after 10000 substitutions; the text is returned as it stands.";
  const std::string nesting = "[LogicParser] stopped at 200 nested levels; the text is returned as it stands.";
  // The limit is MAX_GROWTH plus the length of the expression, so the number in the line differs
  // between expressions and is worked out here.
  auto growth = [](std::string_view expression) {
    return "[LogicParser] stopped where the text grew beyond " +
           std::to_string(LogicParser::MAX_GROWTH + expression.size()) + " characters; the text is returned as it stands.";
  };
  // fields chooses parseFields over parse, and line is the one trace line that is expected.
  struct Endless {
    const char* what;
    const char* expression;
    Vars vars;
    bool fields;
    std::string line;
  };
  // Which limit stops a row depends on what it does to the text. [x] replaced by [x] never grows
  // and runs into the count. {eval:[x]} gains 7 characters with each value, "{eval:" and "}", and
  // hits the growth limit first. The last row adds a level with each result and hits the nesting
  // limit.
  const Endless cases[] = {
      {"a variable that names itself", "[x]", {{"x", "[x]"}}, false, count},
      {"a cycle of variables", "a[x]b", {{"x", "[y]"}, {"y", "[x]"}}, false, count},
      {"a result that calls itself", "{renderCacheList:z,0}", {{"z", "{renderCacheList:z,0}"}}, false, count},
      {"eval of a self-naming variable", "{eval:[x]}", {{"x", "{eval:[x]}"}}, false, growth("{eval:[x]}")},
      {"a field that fills itself", "%*[f]*%", {{"f", "%*[f]*%"}}, true, count},
      // Each result nests the next call one level deeper.
      {"a call nested in its own result", "{renderCacheList:z,0}", {{"z", "{eval:{renderCacheList:z,0}}"}}, false,
       nesting},
  };
  for (const Endless& c : cases) {
    store().getSession().clearNamespace(fileio::GameCache::VARS_NAMESPACE);
    for (const auto& [k, v] : c.vars) setVar(k, v);
    platform::TraceCapture trace;
    std::string got = c.fields ? LogicParser::parseFields(c.expression) : LogicParser::parse(c.expression);
    // Comparing the whole list also checks that the levels above the stop do not report it again.
    EXPECT_EQ(trace.texts(), Lines{c.line}) << c.what;
    EXPECT_LE(got.size(), LogicParser::MAX_GROWTH + std::string_view(c.expression).size()) << c.what;
  }
  // As it stands: a self-naming variable leaves its reference.
  store().getSession().clearNamespace(fileio::GameCache::VARS_NAMESPACE);
  setVar("x", "[x]");
  {
    // Only keeps the expected trace line out of the test output; its content was checked in the
    // loop above.
    platform::TraceCapture quiet;
    EXPECT_EQ(LogicParser::parse("[x]"), "[x]");
  }
  // Growth is stopped too, and the next call starts afresh.
  setVar("g", "[g][g][g][g][g][g][g][g][g][g][g][g][g][g][g][g][g][g][g][g][g][g][g][g][g][g][g][g][g][g][g][g]");
  {
    platform::TraceCapture trace;
    // Each [g] is replaced by a whole row of them, so the text swells long before 10000
    // substitutions are made.
    LogicParser::parse("[g]");
    EXPECT_EQ(trace.texts(), Lines{growth("[g]")});
  }
  setVar("ok", "fine");
  platform::TraceCapture trace;
  // After a stopped call the counters must start at zero again, or this harmless text would be cut
  // short as well.
  EXPECT_EQ(LogicParser::parse("[ok]"), "fine");
  EXPECT_TRUE(LogicParser::eval("[ok] EQ fine"));
  EXPECT_TRUE(trace.lines().empty());
}

TEST_F(LogicParserTest, DeepNestingStopsInsteadOfOverflowing) {
  // Far beyond the 200 levels allowed. Following this nesting level by level could exhaust the
  // stack, so the limit has to act first.
  const int depth = 5000;
  const std::string braces = std::string(depth, '{') + "math:1" + std::string(depth, '}');
  const std::string groups = std::string(depth, '(') + "true" + std::string(depth, ')');
  platform::TraceCapture trace;
  LogicParser::parse(braces);
  // Fully evaluated, the groups would give true. The stopped text still has its parentheses and so
  // is not exactly "true", which makes the condition false.
  EXPECT_FALSE(LogicParser::eval(groups));
  // Looks for the line instead of comparing the list, as the parse and the eval above write to the
  // same capture.
  EXPECT_TRUE(trace.contains("[LogicParser] stopped at 200 nested levels; the text is returned as it stands."));
  // Within the limit the nesting is evaluated.
  trace.clear();
  // 50 levels stay below the limit of 200, so the groups are opened down to the innermost "true".
  EXPECT_TRUE(LogicParser::eval(std::string(50, '(') + "true" + std::string(50, ')')));
  std::string sum = "1";
  // Each turn wraps the sum in one more call that adds 1. The first gives {math:1+1}, which is 2,
  // and after 50 turns the result is 1 + 50 = 51.
  for (int i = 0; i < 50; ++i) sum = "{math:1+" + sum + "}";
  EXPECT_EQ(LogicParser::parse(sum), "51");
  // Nesting within the limit must not leave a trace line; the clear above removed those of the
  // stopped calls.
  EXPECT_TRUE(trace.lines().empty());
}

}  // namespace
}  // namespace vintrel::logic::testing
