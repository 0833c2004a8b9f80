/*
 * Checks the keyed view that Cache lays over a shared object: how dotted paths become nested
 * levels, which values push keeps, and how a view behaves once its object is replaced, detached or
 * let go. The tests hold the raw object beside the view, so its writes can be compared as JSON
 * with the exact stored form. No file is involved.
 */
#include "player/fileio/cache.h"

#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "platform/trace.h"

namespace vintrel::fileio {
namespace {

using utils::makeObject;
using utils::ObjectPtr;
using utils::Value;

nlohmann::json json(const ObjectPtr& o) { return utils::toJson(Value(o)); }
nlohmann::json json(const char* text) { return nlohmann::json::parse(text); }

TEST(Cache, GetNamespaceCreatesEveryLevelAndHasNamespaceCreatesNothing) {
  ObjectPtr data = makeObject();
  Cache cache(data);
  EXPECT_FALSE(cache.hasNamespace("a.b"));
  EXPECT_TRUE(data->empty());

  Cache b = cache.getNamespace("a.b");
  EXPECT_EQ(json(data), json(R"({"_a":{"_b":{}}})"));
  EXPECT_TRUE(cache.hasNamespace("a.b"));
  EXPECT_TRUE(cache.hasNamespace("a"));
  // A second view on the same level sees the first one's writes.
  b.setValue("k", 1);
  EXPECT_EQ(cache.getNamespace("a.b").getValue("k"), Value(1));
}

TEST(Cache, LevelNames) {
  ObjectPtr data = makeObject();
  Cache cache(data);
  // The prefix goes on each level, also on a name that already starts with an underscore: "_bg"
  // becomes "__bg". An empty path still names one level, the bare "_".
  cache.getNamespace("rooms._bg");
  cache.getNamespace("x.y");
  cache.getNamespace("");
  EXPECT_EQ(json(data), json(R"({"_rooms":{"__bg":{}},"_x":{"_y":{}},"_":{}})"));
}

TEST(Cache, ALevelThatIsNoObjectCountsAsMissing) {
  ObjectPtr data = makeObject();
  // Set on the raw object, past the view, to plant a text and a null where a level would be.
  // getNamespace further down replaces the text with an object, while looking and clearing leave
  // it alone.
  data->set("_a", "text");
  data->set("_n", Value());
  Cache cache(data);
  EXPECT_FALSE(cache.hasNamespace("a"));
  EXPECT_FALSE(cache.hasNamespace("n"));
  cache.clearNamespace("a");  // missing: nothing
  EXPECT_EQ(data->get("_a"), Value("text"));
  cache.getNamespace("a.b").setValue("k", true);
  EXPECT_EQ(json(data), json(R"({"_a":{"_b":{"k":true}},"_n":null})"));
}

TEST(Cache, DeleteAndClearNamespace) {
  ObjectPtr data = makeObject();
  Cache cache(data);
  cache.deleteNamespace("a.b");  // "_a" missing
  EXPECT_TRUE(data->empty());
  cache.getNamespace("a").setValue("v", 1);
  cache.deleteNamespace("a.b");  // "_a" without "_b"
  EXPECT_EQ(json(data), json(R"({"_a":{"v":1}})"));
  cache.clearNamespace("c");  // missing: creates nothing
  EXPECT_FALSE(data->contains("_c"));

  cache.getNamespace("a.b").setValue("w", 2);
  cache.clearNamespace("a");
  EXPECT_EQ(json(data), json(R"({"_a":{}})"));
  cache.deleteNamespace("a");
  EXPECT_TRUE(data->empty());
}

TEST(Cache, PushStoresOnlyDeviations) {
  struct Case {
    Value stored;  // null: the key is absent
    Value value, source;
    bool force;
    bool result;
    Value after;  // null: absent afterwards
    const char* what;
  };
  // Each row runs on a fresh object. In the first, "k" holds 3 and push gets 5 with source 5: the
  // value is what the source gives anyway, so the key is removed and the result is false. The
  // result is true just where a new value was stored.
  const Case cases[] = {
      {Value(3), Value(5), Value(5), false, false, Value(), "equal to the source: removed"},
      {Value(3), Value(5), Value(5), true, true, Value(5), "forced: stored"},
      {Value(3), Value(3), Value(5), false, false, Value(3), "same as stored: unchanged"},
      {Value(3), Value(7), Value(), false, true, Value(7), "no source: stored"},
      {Value(3), Value("1"), Value(1), false, false, Value(), "text 1 equals number 1"},
      {Value(3), Value(false), Value(""), false, false, Value(), "false equals the empty text"},
      {Value(), Value("x"), Value("y"), false, true, Value("x"), "absent key, deviation"},
      {Value(), Value("y"), Value("y"), false, false, Value(), "absent key, file value"},
      {Value("5"), Value(5), Value(), false, false, Value("5"), "stored text 5 loosely equals 5"},
  };
  for (const auto& c : cases) {
    ObjectPtr data = makeObject();
    if (!c.stored.isNull()) data->set("k", c.stored);
    Cache cache(data);
    EXPECT_EQ(cache.push("k", c.value, c.source, c.force), c.result) << c.what;
    EXPECT_EQ(cache.hasValue("k"), !c.after.isNull()) << c.what;
    if (!c.after.isNull()) {
      EXPECT_EQ(cache.getValue("k"), c.after) << c.what;
    }
  }
}

TEST(Cache, PullAndValues) {
  ObjectPtr data = makeObject();
  Cache cache(data);
  EXPECT_EQ(cache.pull("k", 9), Value(9));
  cache.setValue("k", Value());
  EXPECT_TRUE(cache.hasValue("k"));
  // A stored null counts as a value, so pull returns it; the default 9 serves only a missing key.
  EXPECT_TRUE(cache.pull("k", 9).isNull());
  EXPECT_TRUE(cache.getValue("missing").isNull());
  cache.clearValue("k");
  EXPECT_FALSE(cache.hasValue("k"));
  EXPECT_TRUE(cache.isEmpty());
}

TEST(Cache, NumbersThatAreNotFiniteAreNeverStored) {
  platform::TraceCapture trace;
  ObjectPtr data = makeObject();
  Cache cache(data);
  cache.setValue("a", 1);
  // The NaN is not merely refused: it takes the earlier 1 away with it. push treats the infinity
  // below the same way and returns false.
  cache.setValue("a", std::numeric_limits<double>::quiet_NaN());
  EXPECT_FALSE(cache.hasValue("a"));
  cache.setValue("b", 2);
  EXPECT_FALSE(cache.push("b", std::numeric_limits<double>::infinity(), 0));
  EXPECT_FALSE(cache.hasValue("b"));
  EXPECT_TRUE(trace.containsSubstring("not a finite number"));
}

TEST(Cache, AViewOutlivesItsObjectBeingReplacedOrDropped) {
  ObjectPtr state = makeObject();
  Cache vars = Cache(state).getNamespace("vars");
  vars.setValue("x", "1");
  // The store replaces its state; the old view goes on working on the old object.
  state = makeObject();
  vars.setValue("x", "2");
  EXPECT_EQ(vars.getValue("x"), Value("2"));
  EXPECT_FALSE(Cache(state).hasNamespace("vars"));

  // A namespace cleared or deleted under a view: the view keeps the detached object.
  Cache root(state);
  Cache door = root.getNamespace("rooms.Hall.door");
  // Clearing empties the "rooms" level, which cuts "Hall" off. The door view still writes to its
  // own detached object, and that write does not bring the level back.
  root.clearNamespace("rooms");
  door.setValue("state", "open");
  EXPECT_FALSE(root.hasNamespace("rooms.Hall"));
  root.deleteNamespace("rooms");
  door.setValue("state", "shut");
  EXPECT_EQ(door.getValue("state"), Value("shut"));
  EXPECT_FALSE(root.hasNamespace("rooms"));

  // Once destroyed, the view ignores writes and reads as empty. A namespace asked from it is
  // unbound as well, and pull falls back to its default.
  vars.destroy();
  EXPECT_TRUE(vars.isEmpty());
  EXPECT_FALSE(vars.push("x", 1));
  vars.setValue("x", 1);
  EXPECT_TRUE(vars.getValue("x").isNull());
  EXPECT_FALSE(vars.getNamespace("a").bound());
  EXPECT_EQ(vars.pull("x", "d"), Value("d"));
}

}  // namespace
}  // namespace vintrel::fileio
