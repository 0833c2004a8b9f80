/*
 * Builds a fixed demonstration scene from a folder that holds images but no game data. The folder
 * test decides whether the scene applies, and the builder then fills the stage with a stretched
 * backdrop, a spinning clip with another clip inside it, a blended disc and a block of HTML text.
 * Objects are added from back to front, so the backdrop has to come first. Animation comes from
 * timelines filled in frame by frame, whose factories create the display objects when called.
 */
#include "app/fixture_scene.h"

#include "platform/files.h"
#include "platform/movie_clip.h"
#include "platform/stage.h"
#include "platform/text_field.h"

namespace vintrel::app {

using namespace platform;

bool isFixtureScene(const std::filesystem::path& dir) {
  // File errors read as "not there" instead of throwing.
  std::error_code ec;
  return std::filesystem::exists(dir / "backdrop.png", ec) && !std::filesystem::exists(dir / "xml", ec);
}

namespace {
std::shared_ptr<BitmapData> loadPng(GameFolder& folder, const char* path) {
  auto bytes = folder.readBytes(path);
  // A missing file gives an empty bitmap, so the scene is still built without that picture.
  if (!bytes) return std::make_shared<BitmapData>();
  return BitmapData::fromPng(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), path);
}

DisplayObjectPtr square(std::uint32_t color, double size) {
  auto s = Shape::create();
  s->graphics().beginFill(color);
  // Drawn around the origin, from -60 to 60 for a size of 120, so rotation and scaling work about
  // its centre.
  s->graphics().drawRect(-size / 2, -size / 2, size, size);
  s->graphics().endFill();
  return s;
}
}  // namespace

void buildFixtureScene(Stage& stage, GameFolder& folder) {
  double w = stage.stageWidth(), h = stage.stageHeight();
  auto backdrop = Bitmap::create(loadPng(folder, "backdrop.png"), true);
  // Scaling divides by the image size, so a missing or empty image must be left out. A 320 wide
  // image on a 640 wide stage gets a scale of 2.
  if (auto d = backdrop->bitmapData(); d && !d->empty()) {
    backdrop->setScaleX(w / d->width());
    backdrop->setScaleY(h / d->height());
  }
  stage.addChild(backdrop);

  // A spinning clip whose frames 1-20 hold a nested pulsing clip.
  auto inner = std::make_shared<Timeline>(10);
  for (int f = 1; f <= 10; ++f) {
    FramePlacement p;
    p.depth = 1;
    p.placementId = 1;
    p.name = "dot";
    p.factory = [] { return Bitmap::create(nullptr); };
    // Grows from 0.64 on frame 1 to 1.0 on frame 10.
    p.scaleX = p.scaleY = 0.6 + 0.04 * f;
    p.factory = [] { return square(0xFFFFFF, 40); };
    inner->addPlacement(f, p);
  }
  auto outer = std::make_shared<Timeline>(40);
  for (int f = 1; f <= 40; ++f) {
    FramePlacement body;
    body.depth = 1;
    body.placementId = 1;
    body.name = "body";
    // Forty steps of 9 degrees make one full turn, so frame 1 follows frame 40 without a jump.
    body.rotation = f * 9;
    body.factory = [] { return square(0xD04030, 120); };
    outer->addPlacement(f, body);
    if (f <= 20) {
      FramePlacement nested;
      nested.depth = 2;
      nested.placementId = 2;
      nested.name = "pulse";
      // The lambda holds its own shared pointer to the inner timeline, which therefore outlives
      // this function.
      nested.factory = [inner] { return MovieClip::create(inner); };
      outer->addPlacement(f, nested);
    }
  }
  outer->addLabel("withPulse", 1);
  // Frame 21 is the first without the nested clip, so this label must move if the limit of 20
  // above changes.
  outer->addLabel("plain", 21);
  auto clip = MovieClip::create(outer);
  // Placed by fractions of the stage: on 640 by 376 this is (448, 188).
  clip->setPosition(w * 0.7, h * 0.5);
  stage.addChild(clip);

  // A disc multiplied over the backdrop.
  auto disc = Bitmap::create(loadPng(folder, "disc.png"), true);
  disc->setPosition(w * 0.2, h * 0.45);
  disc->setScale(3);
  disc->setBlendMode(BlendMode::Multiply);
  stage.addChild(disc);

  auto text = std::make_shared<TextField>();
  text->setWidth(w * 0.8);
  text->setWordWrap(true);
  text->setMultiline(true);
  text->setHtmlText(
      "<p align=\"left\"><font face=\"Verdana\" size=\"28\" color=\"#FFFFFF\"><b>Vintrel</b> platform scene</font></p>"
      "<p><font face=\"Verdana\" size=\"18\" color=\"#FFEEAA\">Bitmaps, <i>HTML text</i>, a nested clip and a "
      "<u>multiply</u> blend.</font></p>");
  text->setPosition(40, 30);
  stage.addChild(text);
}

}  // namespace vintrel::app
