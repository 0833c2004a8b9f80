#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/json.h"
#include "platform/trace.h"

using namespace vintrel::platform;
using nlohmann::json;

namespace {
std::string nested(int levels, const char* open = "[", const char* close = "]") {
  std::string s;
  for (int i = 0; i < levels; ++i) s += open;
  s += "1";
  for (int i = 0; i < levels; ++i) s += close;
  return s;
}
}  // namespace

TEST(Json, DepthLimitOnRead) {
  EXPECT_TRUE(parseJson(nested(64)));
  EXPECT_TRUE(parseJson(nested(3), 3));
  {
    TraceCapture capture;
    EXPECT_FALSE(parseJson(nested(65)));
    EXPECT_FALSE(parseJson(nested(4), 3));
    EXPECT_FALSE(parseJson(nested(100000)));
    EXPECT_TRUE(capture.containsSubstring("nested deeper than"));
  }
  // Objects count as levels; brackets inside strings do not.
  std::string objects;
  for (int i = 0; i < 65; ++i) objects += "{\"k\":";
  objects += "0";
  for (int i = 0; i < 65; ++i) objects += "}";
  EXPECT_FALSE(parseJson(objects));
  auto text = parseJson("{\"s\":\"" + std::string(200, '[') + "\\\"{{\"}");
  ASSERT_TRUE(text);
  EXPECT_EQ((*text)["s"].get<std::string>().size(), 203u);
}

TEST(Json, BadTextIsRefusedWithATraceLine) {
  const std::vector<std::string> bad = {
      "",
      "{",
      "{\"a\":1} trailing",
      "{'a':1}",
      "\"\xff\"",            // invalid UTF-8
      "\"\xc3\"",            // truncated sequence
      "\"\xed\xa0\x80\"",    // encoded surrogate
      "\"\\ud800\"",         // lone surrogate escape
      "[1e400]",             // beyond a double
      "[NaN]",
      "\xff{}",
  };
  for (const std::string& text : bad) {
    TraceCapture capture;
    EXPECT_FALSE(parseJson(text)) << text;
    EXPECT_TRUE(capture.containsSubstring("JSON refused")) << text;
  }
  auto ok = parseJson("\xEF\xBB\xBF{\"name\":\"Espa\xc3\xb1" "a\",\"n\":[1,2.5,-3e2,true,null]}");
  ASSERT_TRUE(ok);
  EXPECT_EQ((*ok)["name"], "Espa\xc3\xb1" "a");
  EXPECT_EQ((*ok)["n"][2].get<double>(), -300.0);
}

TEST(Json, WriteRefusesWhatCouldNotBeReadBack) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    json value;
    const char* trace;
  };
  const std::vector<Row> rows = {
      {json{{"a", json::array({1, std::nan("")})}}, "not finite stands at /a/1"},
      {json{{"x/y", inf}}, "not finite stands at /x~1y"},
      {json(-inf), "not finite stands at /"},
      {json{{"s", "\xff"}}, "JSON not written"},
      {json::parse(nested(65)), "nested deeper than 64"},
  };
  for (const Row& row : rows) {
    TraceCapture capture;
    EXPECT_FALSE(writeJson(row.value));
    EXPECT_TRUE(capture.containsSubstring(row.trace)) << row.trace;
  }
  json state = {{"global", {{"slots", json::array({"Autoguardado", "", "b"})}, {"n", 0.1}, {"big", 1e300}}},
                {"name", "\xc3\xb1"}};
  auto text = writeJson(state);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->find('\n'), std::string::npos);
  EXPECT_EQ(parseJson(*text), state);
  EXPECT_TRUE(writeJson(json::parse(nested(64))));
}
