/*
 * Checks the script value type: loose equality, conversions, ordered objects, deep cloning, and
 * JSON in both directions. Values are built by hand or read from JSON text, and written JSON is
 * mostly compared with what nlohmann-json gives for the same data, so that library sets the
 * expected number format and escaping. Where input has to be dropped, mended or cut short, a
 * TraceCapture opened before the call collects the message that the test then looks for. The tests
 * share only the two constants below, so they can run in any order.
 */
#include "utils/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/trace.h"
#include "utils/object_util.h"

namespace vintrel::utils {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Value, LooseEqualityTable) {
  // Both are kept in variables so that a row can hold the same object or list on its two sides.
  // Objects and lists are equal only to themselves here, not to another one with the same
  // contents.
  ObjectPtr o = makeObject();
  ListPtr l = makeList({Value(1)});
  struct Case {
    Value a, b;
    bool equal;
    const char* what;
  };
  const Case cases[] = {
      {Value("1"), Value(1), true, "text and number compare as numbers"},
      {Value(""), Value(0), true, "the empty text is 0"},
      {Value(" 2 "), Value(2), true, "white space around a number"},
      {Value("0x10"), Value(16), true, "hexadecimal text"},
      {Value("abc"), Value(0), false, "a text that is no number is NaN"},
      {Value(false), Value(""), true, "false equals the empty text"},
      {Value(true), Value("1"), true, "true is 1"},
      {Value(true), Value(1), true, "true is 1"},
      {Value(false), Value(0), true, "false is 0"},
      {Value(true), Value(2), false, "true is only 1"},
      {Value(true), Value(false), false, "two booleans"},
      {Value("1"), Value("1.0"), false, "two texts compare as texts"},
      {Value("a"), Value("a"), true, "same text"},
      {Value(kNaN), Value(kNaN), false, "NaN equals nothing"},
      {Value(), Value(), true, "null equals null"},
      {Value(), Value(0), false, "null is not 0"},
      {Value(), Value(""), false, "null is not the empty text"},
      {Value(), Value(false), false, "null is not false"},
      {Value(o), Value(o), true, "the same object"},
      {Value(o), Value(makeObject()), false, "another empty object"},
      {Value(l), Value(l), true, "the same list"},
      {Value(l), Value(makeList({Value(1)})), false, "another list with the same items"},
      {Value(l), Value("1"), false, "a list is not a text"},
      {Value(o), Value(), false, "an object is not null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(looseEquals(c.a, c.b), c.equal) << c.what;
    // The result must not depend on the order of the operands. Mixed rows such as "0x10" and 16
    // would otherwise test the conversion on one side only.
    EXPECT_EQ(looseEquals(c.b, c.a), c.equal) << c.what << " (swapped)";
  }
}

TEST(Value, ConversionsFollowTheScriptingRules) {
  EXPECT_EQ(Value().toText(), "null");
  EXPECT_EQ(Value(2.5).toText(), "2.5");
  EXPECT_EQ(Value(3).toText(), "3");
  EXPECT_EQ(Value(true).toText(), "true");
  // A null inside a list joins as nothing, which leaves the two commas side by side, although a
  // null on its own converts to "null".
  EXPECT_EQ(Value(makeList({Value("a"), Value(), Value(1)})).toText(), "a,,1");
  EXPECT_EQ(Value(makeObject()).toText(), "[object Object]");
  EXPECT_EQ(Value("").toNumber(), 0);
  EXPECT_TRUE(std::isnan(Value("x").toNumber()));
  EXPECT_FALSE(Value("").toBool());
  // Texts are not read as numbers for this: "0" is true because it has a character in it.
  EXPECT_TRUE(Value("0").toBool());
  EXPECT_FALSE(Value(kNaN).toBool());
  // A string literal is a text, never a boolean.
  EXPECT_TRUE(Value("x").isText());
}

TEST(Value, ObjectKeepsInsertionOrder) {
  Object o;
  o.set("z", 1);
  o.set("a", 2);
  o.set("m", 3);
  o.set("a", 4);  // in place
  EXPECT_EQ(o.keys(), (std::vector<std::string>{"z", "a", "m"}));
  EXPECT_EQ(o.get("a"), Value(4));
  EXPECT_TRUE(o.erase("z"));
  EXPECT_FALSE(o.erase("z"));
  // Setting an erased key again adds it at the end, unlike setting a present key, which keeps its
  // place. So "z" moves from first to last.
  o.set("z", 5);
  EXPECT_EQ(o.keys(), (std::vector<std::string>{"a", "m", "z"}));
}

TEST(Value, LargeObjectLookupsSurviveErasure) {
  // Past the size where lookups go through an index.
  Object o;
  for (int i = 0; i < 100; ++i) o.set("k" + std::to_string(i), i);
  EXPECT_EQ(o.get("k57"), Value(57));
  // In key order this moves k57 from place 57 to 56. An index that still held the old places would
  // now find the wrong entry, so k57 is read again below.
  EXPECT_TRUE(o.erase("k10"));
  EXPECT_EQ(o.get("k57"), Value(57));
  EXPECT_EQ(o.find("k10"), nullptr);
  o.set("k10", "back");
  EXPECT_EQ(o.keys().back(), "k10");
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(o.contains("k" + std::to_string(i))) << i;
}

TEST(Value, LargeObjectLookupsHoldWhileTheIndexGrows) {
  // Each key looked up as soon as it is set, so the index lives on through every growth.
  Object o;
  for (int i = 0; i < 5000; ++i) {
    const std::string key = "v" + std::to_string(i);
    o.set(key, i);
    // ASSERT rather than EXPECT, so that a broken index stops at the first wrong key instead of
    // reporting thousands.
    ASSERT_EQ(o.get(key), Value(i)) << key;
    // A key that was never set is looked up at every size too, since a miss has to end properly
    // however full the index is.
    ASSERT_EQ(o.find("w" + std::to_string(i)), nullptr);
  }
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(o.get("v" + std::to_string(i)), Value(i)) << i;
  o.set("", "empty");
  EXPECT_EQ(o.get(""), Value("empty"));
  // A key appended twice by a reader: the first one counts, as in a small object.
  o.append("v3", Value("again"));
  EXPECT_EQ(o.get("v3"), Value(3));
  // 5000 "v" keys, the one with the empty name, and the second "v3". Unlike set(), append()
  // doesn't look for an existing key, so the duplicate counts in the size although get() doesn't
  // reach it.
  EXPECT_EQ(o.size(), 5002u);
}

TEST(Value, CloneSharesNothingEvenWhenTheSourceSharesASubObject) {
  ObjectPtr shared = makeObject();
  shared->set("n", 1);
  ObjectPtr src = makeObject();
  src->set("a", shared);
  src->set("b", shared);
  // One object is now reachable from three places: "a", "b" and the list.
  src->set("list", makeList({Value(shared)}));

  ObjectPtr copy = ObjectUtil::clone(src);
  ASSERT_TRUE(deepEquals(Value(src), Value(copy)));
  // Changing the copy through "a" must leave the source alone, and also "b" and the list of the
  // copy. The clone therefore makes a separate object for each place, and doesn't carry the
  // sharing over.
  copy->get("a").asObject()->set("n", 2);
  EXPECT_EQ(shared->get("n"), Value(1));
  EXPECT_EQ(copy->get("b").asObject()->get("n"), Value(1));
  EXPECT_EQ(copy->get("list").asList()->at(0).asObject()->get("n"), Value(1));
  EXPECT_NE(copy->get("a").asObject(), shared);
}

TEST(Value, CloneOfATreeThatHoldsItselfStops) {
  platform::TraceCapture trace;
  ObjectPtr loop = makeObject();
  loop->set("self", loop);
  // Following "self" would never end, so the clone gives up at a depth limit and reports it. The
  // upper levels are still copied, which is why "self" is an object in the result.
  ObjectPtr copy = ObjectUtil::clone(loop);
  EXPECT_TRUE(copy->get("self").isObject());
  EXPECT_TRUE(trace.containsSubstring("nested deeper"));
  loop->erase("self");  // let it go
}

TEST(Value, JsonRoundTrip) {
  auto j = nlohmann::json::parse(R"({"b":true,"n":1.5,"i":-3,"t":"ñ","l":[1,"x",null,{"k":[]}],"o":{}})");
  Value v = fromJson(j);
  ASSERT_TRUE(v.isObject());
  EXPECT_EQ(v.asObject()->get("i"), Value(-3));
  EXPECT_EQ(v.asObject()->get("t"), Value("ñ"));
  EXPECT_EQ(toJson(v), j);
}

TEST(Value, NonFiniteNumbersAreNotWritten) {
  platform::TraceCapture trace;
  ObjectPtr o = makeObject();
  o->set("nan", kNaN);
  o->set("inf", kInf);
  o->set("ok", 1);
  o->set("list", makeList({Value(-kInf), Value(2)}));
  nlohmann::json j = toJson(Value(o));
  // A member that is not finite is left out together with its key, but a list item becomes null.
  // Dropping the item would move 2 from index 1 to index 0.
  EXPECT_EQ(j, nlohmann::json::parse(R"({"ok":1,"list":[null,2]})"));
  EXPECT_TRUE(trace.containsSubstring("not finite"));
}

TEST(Value, JsonTextIsWhatNlohmannWritesInInsertionOrder) {
  auto j = nlohmann::json::parse(
      R"({"a":[1,-2,0.5,1e300,-0.0,123456789012,"x\"y\\z\n\t\u0001\u007f"],"b":{"c":true,"d":null},"e":"ñ€😀","f":{}})");
  auto text = toJsonText(fromJson(j), 64);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, toJson(fromJson(j)).dump());
  EXPECT_EQ(nlohmann::json::parse(*text), j);

  // The keys of the text above are already in alphabetical order, and nlohmann::json sorts its
  // keys. Only this pair, "z" before "a", shows that the insertion order is kept.
  ObjectPtr o = makeObject();
  o->set("z", 1);
  o->set("a", 2);
  EXPECT_EQ(toJsonText(Value(o), 64), std::string(R"({"z":1,"a":2})"));
}

TEST(Value, JsonTextEscapesAnywhereInLongTexts) {
  // Every character that needs care, at every place of texts long enough to be scanned in
  // blocks, written as nlohmann-json writes it.
  const std::string specials[] = {"\"", "\\", "\n", std::string(1, '\0'), "\x1f", "\x7f", "ñ", "€", "😀"};
  for (const auto& special : specials)
    for (std::size_t len = 0; len < 24; ++len)
      for (std::size_t at = 0; at <= len; ++at) {
        std::string t(len, 'a');
        t.insert(at, special);
        auto text = toJsonText(Value(makeList({Value(t)})), 8);
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, nlohmann::json::array({t}).dump()) << len << " " << at;
      }
  // Has whole numbers on both sides of 1e9 and of 2^32 (4294967296), where the digit count or the
  // integer width changes, besides fractions and a small exponent.
  for (double d : {0.0, 7.0, 999999999.0, 1e9, 4294967295.0, 4294967296.0, -1.0, 0.25, 1e-7, 123456789.5})
    EXPECT_EQ(toJsonText(Value(d), 8), toJson(Value(d)).dump()) << d;
}

TEST(Value, JsonTextIsReadStraightIntoValues) {
  // The first three bytes are the UTF-8 byte order mark, which is skipped. The repeated "z" keeps
  // its first place but takes the last value, so the reader doesn't act like append(), where the
  // first value counts.
  auto v = fromJsonText("\xEF\xBB\xBF{\"z\":1,\"a\":[true,null,\"x\"],\"z\":2}", 64);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->asObject()->keys(), (std::vector<std::string>{"z", "a"}));
  EXPECT_EQ(v->asObject()->get("z"), Value(2));
  // Among these, 1e400 is too large for a double, "{} {}" has text after the end of the value, and
  // C3 28 is not valid UTF-8. A refusal always has to come with a reason.
  for (const char* bad : {"", "{", "{} {}", "[1e400]", "{\"a\":\"\xC3\x28\"}", "nul", "{'a':1}"}) {
    std::string why;
    EXPECT_FALSE(fromJsonText(bad, 64, &why)) << bad;
    EXPECT_FALSE(why.empty()) << bad;
  }
  // The depth limit is inclusive: 64 nested lists are read and 65 are refused.
  EXPECT_TRUE(fromJsonText(std::string(64, '[') + std::string(64, ']'), 64));
  EXPECT_FALSE(fromJsonText(std::string(65, '[') + std::string(65, ']'), 64));
}

TEST(Value, JsonTextMendsBadTextAndRefusesWhatCannotBeReadBack) {
  platform::TraceCapture trace;
  ObjectPtr o = makeObject();
  // The literal is split because "b" is a hexadecimal digit and would be taken into the \xF1
  // escape.
  o->set("t", std::string("a\xF1" "b\xC3"));  // Latin-1 and a cut sequence
  o->set("nan", kNaN);
  // Each bad byte turns into one U+FFFD, written EF BF BD, and the "b" after the first is kept.
  // The NaN member is gone.
  EXPECT_EQ(toJsonText(Value(o), 64), std::string("{\"t\":\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\"}"));
  EXPECT_TRUE(trace.containsSubstring("U+FFFD"));

  Value deep = makeObject();
  // Both values refer to the same object, so what is added through inner shows up in deep.
  Value inner = deep;
  // Starts at 1 because the outermost object is already one level; 63 more make 64. The empty list
  // added afterwards is level 65, one more than can be written.
  for (int i = 1; i < 64; ++i) {
    ObjectPtr next = makeObject();
    inner.asObject()->set("k", next);
    inner = Value(next);
  }
  EXPECT_TRUE(toJsonText(deep, 64));
  inner.asObject()->set("k", makeList());
  EXPECT_FALSE(toJsonText(deep, 64));
}

}  // namespace
}  // namespace vintrel::utils
