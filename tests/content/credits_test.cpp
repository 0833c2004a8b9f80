// The credits scroller on a headless run: the shipped file read from the data folder, the pass's
// place, rise, fade, removal and the next pass, and the file's bad forms.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "content/content_fixtures.h"
#include "content/credits.h"
#include "platform/trace.h"

using namespace vintrel;
using namespace vintrel::testing;
using content::Credits;

namespace {

std::string shipped(const std::string& name) {
  std::ifstream in(std::filesystem::path(VINTREL_FIXTURES) / "../../game/xml" / name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string creditsFile(const std::string& body) { return "<scrollEffect>" + body + "</scrollEffect>"; }

}  // namespace

TEST(Credits, APassRisesFadesAndIsFollowedByAnIdenticalOne) {
  ContentRun run;
  run.write("xml/credits.xml", shipped("credits.xml"));
  auto credits = std::make_shared<Credits>();
  ASSERT_TRUE(credits->loaded());
  EXPECT_EQ(credits->values().textFldWidth, 600);
  EXPECT_EQ(credits->values().textColorValue, 0xffdd15u);
  EXPECT_EQ(credits->values().textScrollDuration, 27000);
  EXPECT_EQ(credits->values().haltUntilNextScroll, 2000);
  EXPECT_DOUBLE_EQ(credits->values().fadeOutSpeed, 0.01);
  EXPECT_FALSE(credits->canvas());  // nothing before it is on the stage
  run.stage().addChild(credits);
  const double start = run.now();
  auto canvas = credits->canvas();
  ASSERT_TRUE(canvas);
  EXPECT_EQ(canvas->x(), 340);
  EXPECT_EQ(canvas->y(), 752);
  run.frames(40);
  EXPECT_EQ(canvas->y(), 672);
  EXPECT_EQ(canvas->alpha(), 1);

  // White text on the way up, although the file names a yellow.
  run.frames(160);  // 400 px up: the first lines are on screen
  bool white = false, yellow = false;
  for (int y = 0; y < 752; y += 2)
    for (int x = 340; x < 940; ++x) {
      std::uint32_t p = run.rt->renderer().getPixel32(x, y);
      int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (r > 200 && std::abs(r - b) < 6 && std::abs(r - g) < 6) white = true;
      if (r > 200 && b < 100) yellow = true;
    }
  EXPECT_TRUE(white);
  EXPECT_FALSE(yellow);

  // The fade begins once 27 s have passed since the pass began.
  while (!credits->fading() && run.now() - start < 40000) run.frames(1);
  ASSERT_TRUE(credits->fading());
  EXPECT_GE(run.now() - start, 27000);
  EXPECT_LT(run.now() - start, 27000 + 25);
  int fadingFrames = 0;
  while (credits->canvas() && fadingFrames < 200) {
    run.frames(1);
    ++fadingFrames;
  }
  EXPECT_FALSE(credits->canvas());
  EXPECT_EQ(credits->numChildren(), 0);
  EXPECT_NEAR(fadingFrames, 100, 2);
  const double gone = run.now();

  // Nothing for 2 s, then a new pass from the bottom at full opacity.
  platform::TraceCapture cap;
  while (!credits->canvas() && run.now() - gone < 5000) run.frames(1);
  ASSERT_TRUE(credits->canvas());
  EXPECT_NEAR(run.now() - gone, 2000, 25);
  EXPECT_NE(credits->canvas(), canvas);
  EXPECT_EQ(credits->canvas()->x(), 340);
  EXPECT_EQ(credits->canvas()->alpha(), 1);
  EXPECT_GE(credits->canvas()->y(), 750);
  EXPECT_TRUE(cap.containsSubstring("holdScroll: 1"));
}

TEST(Credits, TheHostsMakeOneScrollerEachReadingTheirOwnFile) {
  ContentRun run;
  run.write("xml/credits.xml", shipped("credits.xml"));
  run.write("xml/creditsEN.xml", shipped("creditsEN.xml"));
  auto lib = run.open("cabana", "lib/InteriorCabana.alb");
  auto es = lib.library->getElement("CreditosPuppet");
  auto en = lib.library->getElement("CreditosPuppetEN");
  ASSERT_TRUE(es && en);
  run.stage().addChild(es);
  run.stage().addChild(en);
  run.frames(4);  // the Spanish symbol loops over its two frames; its host stays
  auto hostEs = std::dynamic_pointer_cast<content::CreditosFinales>(es->getChildAt(0));
  auto hostEn = std::dynamic_pointer_cast<content::CreditosFinales>(en->getChildAt(0));
  ASSERT_TRUE(hostEs && hostEn);
  ASSERT_TRUE(hostEs->scroller() && hostEn->scroller());
  EXPECT_EQ(hostEs->numChildren(), 1);
  EXPECT_EQ(hostEs->scroller()->name(), "mCreditos");
  EXPECT_EQ(hostEn->scroller()->name(), "mCreditosEN");
  EXPECT_FALSE(std::dynamic_pointer_cast<content::CreditsEN>(hostEs->scroller()));
  EXPECT_TRUE(std::dynamic_pointer_cast<content::CreditsEN>(hostEn->scroller()));
  EXPECT_NE(hostEs->scroller()->field()->text().find("Programación"), std::string::npos);
  EXPECT_NE(hostEn->scroller()->field()->text().find("Programming"), std::string::npos);

  // Off the stage the scroller stops: no step, no timers; back on it, a new pass begins.
  auto scroller = hostEs->scroller();
  run.stage().removeChild(es.get());
  EXPECT_FALSE(scroller->canvas());
  run.frames(40 * 35);
  EXPECT_FALSE(scroller->canvas());
  run.stage().addChild(es);
  ASSERT_TRUE(scroller->canvas());
  EXPECT_EQ(scroller->canvas()->y(), 752);
}

TEST(Credits, BadFilesShowNothingAndMissingValuesReadZero) {
  struct Case {
    const char* name;
    const char* file;  // null: no file
    bool loaded;
  };
  const Case cases[] = {
      {"missing", nullptr, false},
      {"malformed", "<scrollEffect><textFldWidth>600</scrollEffect>", false},
      {"other root", "<credits/>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ContentRun run;
    if (c.file) run.write("xml/credits.xml", c.file);
    platform::TraceCapture cap(platform::TraceLevel::Info);
    auto credits = std::make_shared<Credits>();
    run.stage().addChild(credits);
    run.frames(3);
    EXPECT_EQ(credits->loaded(), c.loaded);
    EXPECT_FALSE(credits->canvas());
    EXPECT_TRUE(cap.lines().empty());
  }

  // Only a width, an unknown alignment and a text: no fade ever, left alignment.
  ContentRun run;
  run.write("xml/credits.xml", creditsFile("<textFldWidth>400</textFldWidth><textAlignment>middle</textAlignment>"
                                           "<texttoscroll>Fin</texttoscroll>"));
  platform::TraceCapture cap;
  auto credits = std::make_shared<Credits>();
  EXPECT_TRUE(cap.containsSubstring("fadeOutSpeed is missing"));
  EXPECT_TRUE(cap.containsSubstring("\"middle\""));
  run.stage().addChild(credits);
  ASSERT_TRUE(credits->canvas());
  EXPECT_EQ(credits->canvas()->x(), 440);
  EXPECT_EQ(credits->field()->getTextFormat().align, platform::TextAlign::Left);
  run.frames(100);  // the pass timer of 0 ms has fired: the fade flag is set, and takes off 0
  EXPECT_TRUE(credits->fading());
  EXPECT_EQ(credits->canvas()->alpha(), 1);

  ContentRun empty;
  empty.write("xml/credits.xml", creditsFile("<textFldWidth>600</textFldWidth>"));
  auto blank = std::make_shared<Credits>();
  empty.stage().addChild(blank);
  ASSERT_TRUE(blank->field());
  EXPECT_EQ(blank->field()->text(), "");
}
