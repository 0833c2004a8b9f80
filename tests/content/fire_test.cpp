// The fire hosts through fixture libraries: what each builds on its first frame, where, and the
// effect's canvas redrawn every frame on the stage only.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#include "content/content_fixtures.h"
#include "content/fire_hosts.h"
#include "platform/trace.h"

using namespace vintrel;
using namespace vintrel::testing;
using platform::FireEffect;

namespace {

// Returns a copy of the canvas, because the effect redraws in place: a kept pointer would compare
// the buffer with itself and never show a change.
std::vector<std::uint32_t> pixelsOf(const platform::BitmapData& d) {
  return std::vector<std::uint32_t>(d.pixels(), d.pixels() + d.width() * d.height());
}

// A pixel counts as drawn when its top byte, the alpha, is not zero; colour bits under zero alpha
// do not count.
bool anyDrawn(const platform::BitmapData& d) {
  for (int i = 0; i < d.width() * d.height(); ++i)
    if (d.pixels()[i] >> 24) return true;
  return false;
}

}  // namespace

TEST(FireHosts, ThreeTorchesThenTheirArtOnTop) {
  ContentStage s;
  auto lib = s.open("fire", "lib/Pasillo.alb");
  auto clip = lib.library->getElement("LlamaAntorchasPasillo");
  auto host = std::dynamic_pointer_cast<content::FireHost>(clip);
  ASSERT_TRUE(host);
  // Making the element builds nothing. The build waits for the first frame on the stage, so this
  // check has to come before frames(1).
  EXPECT_FALSE(host->built());
  s.stage->addChild(host);
  s.frames(1);
  ASSERT_TRUE(host->built());
  ASSERT_EQ(host->numChildren(), 4);
  struct Want {
    double x, y, xFrom, xTo, base;
  };
  // From and to are equal in each row, so every emitter here is a point. Base 180 lies 30 below
  // the 150 high canvas, so the flames start out of sight under its lower edge.
  const Want want[] = {{-5, 0, 80, 80, 180}, {320, -10, 80, 80, 180}, {470, -60, 100, 100, 180}};
  std::shared_ptr<FireEffect> fires[] = {host->mFire(), host->mFire2(), host->mFire3()};
  const char* names[] = {"mFire", "mFire2", "mFire3"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(fires[i]);
    // Child order is drawing order: the fires take 0 to 2 in the order they are built, which
    // leaves 3 for the art.
    EXPECT_EQ(host->getChildAt(i).get(), fires[i].get());
    EXPECT_EQ(fires[i]->name(), names[i]);
    EXPECT_EQ(fires[i]->canvasWidth(), 200);
    EXPECT_EQ(fires[i]->canvasHeight(), 150);
    EXPECT_EQ(fires[i]->x(), want[i].x);
    EXPECT_EQ(fires[i]->y(), want[i].y);
    EXPECT_EQ(fires[i]->particles().emitterFrom(), want[i].xFrom);
    EXPECT_EQ(fires[i]->particles().emitterTo(), want[i].xTo);
    EXPECT_EQ(fires[i]->particles().emitterBase(), want[i].base);
    EXPECT_EQ(fires[i]->particles().flameCount(), 10);
    EXPECT_EQ(fires[i]->particles().smokeCount(), 2);
  }
  auto art = host->art();
  ASSERT_TRUE(art);
  EXPECT_EQ(host->getChildAt(3).get(), art.get());  // the last child: above every fire
  EXPECT_EQ(art->name(), "antorchas");
  EXPECT_EQ(art->x(), 0);
  EXPECT_EQ(art->y(), 40);
  // The host's frames go on (it has three); its first frame again builds nothing more.
  s.frames(6);
  EXPECT_EQ(host->numChildren(), 4);
}

TEST(FireHosts, TheCorridorTorchIsTheFixedSizeEffectAndMissingArtLeavesTheFireAlone) {
  ContentStage s;
  auto lib = s.open("fire", "lib/PasilloPrevia.alb");
  auto pasillo = std::dynamic_pointer_cast<content::FireHost>(lib.library->getElement("LlamaPasillo"));
  ASSERT_TRUE(pasillo);
  s.stage->addChild(pasillo);
  // Opened before the host is made and shown, so the line about the missing art is caught
  // whichever of those steps writes it.
  platform::TraceCapture cap;
  auto gul = std::dynamic_pointer_cast<content::FireHost>(lib.library->getElement("LlamaGul"));
  s.stage->addChild(gul);
  s.frames(1);
  // The cast tells the corridor's own effect type from a plain FireEffect. The other host of this
  // same library gets the 200 wide canvas.
  ASSERT_TRUE(std::dynamic_pointer_cast<content::FuegoPasillo>(pasillo->mFire()));
  EXPECT_EQ(pasillo->mFire()->canvasWidth(), 150);
  EXPECT_EQ(pasillo->mFire()->canvasHeight(), 150);
  EXPECT_EQ(pasillo->mFire()->particles().emitterBase(), 160);
  EXPECT_EQ(pasillo->art()->name(), "antorcha");
  EXPECT_EQ(pasillo->art()->x(), 35);
  EXPECT_EQ(pasillo->art()->y(), 110);
  // The fixture holds no brazier: the fire stands alone, said once.
  ASSERT_TRUE(gul->mFire());
  EXPECT_EQ(gul->mFire()->canvasWidth(), 200);
  EXPECT_FALSE(gul->art());
  // Missing art adds no empty placeholder: the fire is the only child.
  EXPECT_EQ(gul->numChildren(), 1);
  EXPECT_TRUE(cap.containsSubstring("Pebetero"));
}

TEST(FireHosts, AHostShownOnAnotherFrameBuildsNothing) {
  ContentStage s;
  auto lib = s.open("fire", "lib/Pasillo.alb");
  auto host = std::dynamic_pointer_cast<content::FireHost>(lib.library->getElement("LlamaAntorchasPasillo"));
  // Moved to frame 2 before it joins the stage, so frame 1, the one that builds, is never shown
  // there.
  host->gotoAndStop(2);
  s.stage->addChild(host);
  s.frames(3);
  EXPECT_FALSE(host->built());
  EXPECT_EQ(host->numChildren(), 0);
}

TEST(FireEffect, FlamesChangeEveryTickOnTheStageAndNotOffIt) {
  ContentStage s;
  auto lib = s.open("fire", "lib/Chimenea.alb");
  auto host = std::dynamic_pointer_cast<content::FireHost>(lib.library->getElement("LlamaChimenea"));
  s.stage->addChild(host);
  // The emitter line lies 50 below the canvas, so the flames get some ticks to rise into view
  // before the pixels are read.
  s.frames(20);
  auto fx = host->mFire();
  ASSERT_TRUE(fx);
  EXPECT_EQ(fx->canvasWidth(), 550);
  ASSERT_TRUE(anyDrawn(fx->canvas()));
  // The rendered frame shows flames above the emitter line (base y 200 of a 150 high canvas).
  bool warm = false;
  for (int x = 75; x <= 175 && !warm; ++x)
    for (int y = 60; y < 150 && !warm; ++y) {
      std::uint32_t p = s.renderer.getPixel32(x, y);
      // Warm means red above 0x60 and stronger than blue: 0xFFC04010 passes with red 192 over blue
      // 16, while an even grey such as 0xFF808080 fails.
      warm = ((p >> 16) & 0xFF) > 0x60 && ((p >> 16) & 0xFF) > (p & 0xFF);
    }
  EXPECT_TRUE(warm);
  // A new snapshot for each round, so a canvas that changed once and then froze would still fail.
  for (int i = 0; i < 3; ++i) {
    auto before = pixelsOf(fx->canvas());
    s.frames(1);
    EXPECT_NE(pixelsOf(fx->canvas()), before) << "tick " << i;
  }
  s.stage->removeChild(host.get());
  // Taken after the removal, so only the five ticks that follow could alter it.
  auto off = pixelsOf(fx->canvas());
  s.frames(5);
  EXPECT_EQ(pixelsOf(fx->canvas()), off);
  s.stage->addChild(host);
  s.frames(1);
  EXPECT_NE(pixelsOf(fx->canvas()), off);
}

TEST(FireEffect, SizesAndAmountsOutOfRangeAreClampedWithATraceLine) {
  platform::TraceCapture cap;
  auto fx = FireEffect::create(0, 99999);
  EXPECT_EQ(fx->canvasWidth(), 1);
  EXPECT_EQ(fx->canvasHeight(), platform::FireParticles::kMaxSide);
  fx->setParticles(-3, 1000000);
  EXPECT_EQ(fx->particles().flameCount(), 0);
  EXPECT_EQ(fx->particles().smokeCount(), platform::FireParticles::kMaxParticles);
  // One line for each clamp: width 0 to 1, height 99999 to kMaxSide, flames -3 to 0, smoke 1000000
  // to kMaxParticles.
  EXPECT_EQ(cap.lines().size(), 4u);
  auto plain = std::make_shared<FireEffect>();
  EXPECT_EQ(plain->canvasWidth(), 150);
  EXPECT_EQ(plain->canvasHeight(), 150);
  plain->setEmitter(std::nan(""), 10, 20);  // not a number: the line's start is 0
  // Advanced by hand, with no stage or frame loop. Fifty steps show that the number of living
  // particles stays bounded instead of growing with each step.
  for (int i = 0; i < 50; ++i) plain->advance();
  EXPECT_LE(plain->particles().alive(), 20u);
}

TEST(FireHosts, TheAuthorsToolShowsTheEffectsWithTheirCanvasSizes) {
  auto dir = contentTempDir();
  { std::ofstream(dir / "Pasillo.alb", std::ios::binary) << packFixture("fire"); }
  std::string out;
  {
    std::string cmd = std::string(VINTREL_BINARY_DIR) + "/vintrel-alb play " + (dir / "Pasillo.alb").string() +
                      " LlamaAntorchasPasillo --at 0,0 --ticks 2 --tree";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    // A line longer than 511 characters arrives in pieces, which the loop joins again in `out`.
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    // The output is read to its end first, so the tool can finish writing; a status of 0 then
    // means it exited normally with code 0.
    EXPECT_EQ(::pclose(p), 0);
  }
  std::filesystem::remove_all(dir);
  // The leading line break and two spaces fix the depth in the tree as well as the text. Position
  // and size repeat what the first test checks on the live objects.
  EXPECT_NE(out.find("\n  FireEffect mFire -5,0 200x150\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n  FireEffect mFire2 320,-10 200x150\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n  FireEffect mFire3 470,-60 200x150\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n  MovieClip antorchas "), std::string::npos) << out;
}
