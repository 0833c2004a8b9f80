/*
 * Checks puppetTween elements in both directions: attribute text is parsed into a target, a view
 * and flags, and elements made by the builders are parsed again. Parsing and validity are
 * separate: a missing "to" attribute yields no tween, while an unknown type or unusable target
 * yields a tween whose valid() is false. The attribute tables go through one helper that adds the
 * fixed part of the element.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <optional>
#include <string>

#include "platform/trace.h"
#include "player/geom/puppet_tween.h"

using vintrel::geom::Point;
using vintrel::geom::PuppetTween;
using vintrel::platform::TraceCapture;

namespace {

// The document ends with this call, so the returned tween must hold its own values. Attributes are
// pasted in as raw XML and must be well formed.
std::optional<PuppetTween> parse(const std::string& attributes, std::string* error = nullptr) {
  pugi::xml_document doc;
  const std::string text = "<puppetTween target=\"_avatar\" " + attributes + "/>";
  EXPECT_TRUE(doc.load_string(text.c_str()));
  return PuppetTween::parseXML(doc.document_element(), error);
}

const std::string kPointTrace = "[PuppetTween] could not parse \"targetPoint\"";

}  // namespace

TEST(PuppetTweenTest, TargetsFromTo) {
  const struct {
    const char* attributes;
    // Empty here means the target is of another kind or unusable; Point{0, 0} stands for a point
    // that couldn't be read, and for a turn with only a view.
    std::optional<Point> point;
    // An empty string differs from no value: "position:" sets it to "" and makes the tween
    // invalid.
    std::optional<std::string> position;
    std::optional<std::string> layer;
    // The view in "to" wins over toView, so view:3 with toView 6 gives 3. Views 0 and 9 give 0,
    // and 5x is read as 5.
    int view;
    bool valid;
    // A point with fewer than two readable numbers is traced, yet the tween stays valid at (0, 0).
    bool traced;
  } cases[] = {
      {R"(type="move" to="point:10,20")", Point{10, 20}, {}, {}, 0, true, false},
      {R"(type="move" to="point: 12.7px,-8,99")", Point{12, -8}, {}, {}, 0, true, false},
      {R"(type="move" to="point:10")", Point{0, 0}, {}, {}, 0, true, true},
      {R"(type="move" to="point:a,b")", Point{0, 0}, {}, {}, 0, true, true},
      {R"(type="turn" to="view:3")", Point{0, 0}, {}, {}, 3, true, false},
      {R"(type="move" to="view:3")", {}, {}, {}, 0, false, false},
      {R"(type="turn" to="view:9")", Point{0, 0}, {}, {}, 0, true, false},
      {R"(type="turn" to="view:0")", Point{0, 0}, {}, {}, 0, true, false},
      {R"(type="turn" to="view:3" toView="6")", Point{0, 0}, {}, {}, 3, true, false},
      {R"(type="moveThenTurn" to="layer:Door" toView="6")", {}, {}, "Door", 6, true, false},
      {R"(type="move" to="layer:Door:x")", {}, {}, "Door", 0, true, false},
      {R"(type="move" to="layer:")", {}, {}, "", 0, false, false},
      {R"(type="move" to="position:")", {}, "", {}, 0, false, false},
      {R"(type="move" to="position:entry" toView="5x")", {}, "entry", {}, 5, true, false},
      {R"(type="move" to="door")", {}, {}, {}, 0, false, false},
      {R"(type="jump" to="point:1,2")", Point{1, 2}, {}, {}, 0, false, false},
      {R"(to="point:1,2")", Point{1, 2}, {}, {}, 0, false, false},
  };
  for (const auto& c : cases) {
    TraceCapture capture;
    const auto tween = parse(c.attributes);
    ASSERT_TRUE(tween) << c.attributes;
    EXPECT_EQ(tween->targetPoint(), c.point) << c.attributes;
    EXPECT_EQ(tween->targetPosition(), c.position) << c.attributes;
    EXPECT_EQ(tween->targetLayer(), c.layer) << c.attributes;
    EXPECT_EQ(tween->goalTurnView, c.view) << c.attributes;
    EXPECT_EQ(tween->valid(), c.valid) << c.attributes;
    EXPECT_EQ(capture.contains(kPointTrace), c.traced) << c.attributes;
  }
}

// A missing or empty attribute leaves the default: grid and animation on, confining off. Of the
// texts tried, only "1" and "true" turn a flag on; "yes" and "TRUE" turn it off.
TEST(PuppetTweenTest, FlagsFollowTheBooleanRule) {
  const struct {
    const char* attributes;
    bool grid, animate, confine;
  } cases[] = {
      {R"(type="move" to="point:1,1")", true, true, false},
      {R"(type="move" to="point:1,1" followGrid="0" animateMoves="yes" confineToWalkarea="true")", false, false, true},
      {R"(type="move" to="point:1,1" followGrid="" animateMoves="1" confineToWalkarea="")", true, true, false},
      {R"(type="move" to="point:1,1" followGrid="TRUE" confineToWalkarea="1")", false, true, true},
  };
  for (const auto& c : cases) {
    const auto tween = parse(c.attributes);
    ASSERT_TRUE(tween);
    EXPECT_EQ(tween->followGrid, c.grid) << c.attributes;
    EXPECT_EQ(tween->animateMoves, c.animate) << c.attributes;
    EXPECT_EQ(tween->confineToWalkarea, c.confine) << c.attributes;
  }
}

TEST(PuppetTweenTest, MissingToCannotBeParsed) {
  std::string error;
  // Unlike an invalid target, this gives no tween at all, and the reason comes back through error.
  EXPECT_FALSE(parse(R"(type="move")", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(PuppetTween::parseXML(pugi::xml_node()));
}

TEST(PuppetTweenTest, BuiltElementsReadBack) {
  auto doc = PuppetTween::getPointXML(Point{200, 310}, "_avatar", PuppetTween::MOVE, true, true);
  pugi::xml_node e = doc->document_element();
  EXPECT_STREQ(e.name(), "puppetTween");
  std::string order;
  // Joined into one string so that the order of the attributes is tested as well; animateMoves
  // isn't written.
  for (auto a : e.attributes()) order += std::string(a.name()) + "=" + a.value() + " ";
  EXPECT_EQ(order, "target=_avatar type=move to=point:200,310 followGrid=1 confineToWalkarea=1 ");
  auto tween = PuppetTween::parseXML(e);
  ASSERT_TRUE(tween);
  EXPECT_EQ(tween->targetPoint(), (Point{200, 310}));
  EXPECT_TRUE(tween->confineToWalkarea);

  // The temporary document lives until the end of this statement, which keeps the compared text
  // alive. Fractions are written out, though parsing cuts them.
  EXPECT_STREQ(PuppetTween::getPointXML(Point{2.5, -1}, "p", "turn")->document_element().attribute("to").value(),
               "point:2.5,-1");

  auto layer = PuppetTween::getLayerXML("Door", "_avatar", PuppetTween::MOVE);
  e = layer->document_element();
  EXPECT_STREQ(e.attribute("to").value(), "layer:Door");
  EXPECT_STREQ(e.attribute("followGrid").value(), "1");
  EXPECT_STREQ(e.attribute("confineToWalkarea").value(), "0");
  EXPECT_EQ(PuppetTween::parseXML(e)->targetLayer(), "Door");

  auto position = PuppetTween::getPositionXML("entry", "npc", PuppetTween::MOVE_THEN_TURN, false);
  e = position->document_element();
  EXPECT_STREQ(e.attribute("target").value(), "npc");
  EXPECT_STREQ(e.attribute("type").value(), "moveThenTurn");
  EXPECT_STREQ(e.attribute("followGrid").value(), "0");
  EXPECT_EQ(PuppetTween::parseXML(e)->targetPosition(), "entry");

  PuppetTween made(PuppetTween::TURN, Point{1, 2});
  EXPECT_TRUE(made.valid());
  EXPECT_TRUE(made.followGrid);
  EXPECT_FALSE(made.confineToWalkarea);
}
