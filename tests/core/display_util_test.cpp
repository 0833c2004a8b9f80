// Display-tree chores.
#include <gtest/gtest.h>

#include "platform/movie_clip.h"
#include "platform/text_field.h"
#include "utils/display_util.h"

using namespace vintrel;
using utils::DisplayUtil;

// The result has six upper-case digits, padded with zeros, whatever number comes in.
TEST(DisplayUtil, HexStringOfTheColourBytes) {
  struct Case {
    double rgb;
    const char* text;
  };
  // Bits above the low 24 are dropped, so 0x1FF3300 reads as FF3300. NaN counts as 0, and -1 has
  // all its low bits set, which gives FFFFFF.
  for (const Case& c : {Case{255, "#0000FF"}, Case{16777215, "#FFFFFF"}, Case{0, "#000000"}, Case{0xFF3300, "#FF3300"},
                        Case{0x1FF3300, "#FF3300"}, Case{NAN, "#000000"}, Case{-1, "#FFFFFF"}})
    EXPECT_EQ(DisplayUtil::getHexString(c.rgb), c.text) << c.rgb;
}

// The plain sprite in the middle matters: the walk must pass through containers that are not clips
// to reach the clips below them.
TEST(DisplayUtil, StopAllClipsStopsEveryClipDepthFirst) {
  auto host = platform::MovieClip::create();
  auto plain = platform::Sprite::create();
  auto nested = platform::MovieClip::create();
  auto deeper = platform::MovieClip::create();
  host->addChild(plain);
  plain->addChild(nested);
  nested->addChild(deeper);
  // Clips play from creation; without this check the later ones could pass on clips that never
  // ran.
  ASSERT_TRUE(host->isPlaying() && nested->isPlaying() && deeper->isPlaying());
  DisplayUtil::stopAllClips(host.get());
  EXPECT_FALSE(host->isPlaying());
  EXPECT_FALSE(nested->isPlaying());
  EXPECT_FALSE(deeper->isPlaying());
  DisplayUtil::stopAllClips(nullptr);  // quietly nothing
}

TEST(DisplayUtil, ClearAndExtract) {
  auto parent = platform::Sprite::create();
  auto clip = platform::MovieClip::create();
  clip->setName("door");
  parent->addChild(platform::Sprite::create());
  parent->addChild(clip);
  // Clearing both stops the clip and takes it off its parent. The parent's other child stays,
  // which the index checks below rely on.
  DisplayUtil::clearDisplayObject(clip.get());
  EXPECT_EQ(clip->parent(), nullptr);
  EXPECT_FALSE(clip->isPlaying());
  DisplayUtil::clearDisplayObject(nullptr);

  parent->addChild(clip);
  EXPECT_EQ(DisplayUtil::extractChildByName(parent.get(), "door"), clip);
  EXPECT_EQ(clip->parent(), nullptr);
  // Extraction removes the child, so the same name finds nothing the second time. One child is
  // left at index 0, which puts index 1 just past the end.
  EXPECT_EQ(DisplayUtil::extractChildByName(parent.get(), "door"), nullptr);
  EXPECT_EQ(DisplayUtil::extractChildAt(parent.get(), 1), nullptr);
  EXPECT_EQ(DisplayUtil::extractChildAt(parent.get(), -1), nullptr);
  // Taken before the extraction, so there is something to compare the returned child with.
  auto first = parent->getChildAt(0);
  EXPECT_EQ(DisplayUtil::extractChildAt(parent.get(), 0), first);
  EXPECT_EQ(parent->numChildren(), 0);
  EXPECT_EQ(DisplayUtil::extractChild(nullptr), nullptr);
  auto loose = platform::Sprite::create();
  EXPECT_EQ(DisplayUtil::extractChild(loose), loose);  // no parent: given back as it is
}

// The flags touched depend on the kind of object: a container has both set, an interactive object
// just mouseEnabled, and other objects neither.
TEST(DisplayUtil, SetMouseEnabledByKindOfObject) {
  auto container = platform::Sprite::create();
  DisplayUtil::setMouseEnabled(container.get());  // default false
  EXPECT_FALSE(container->mouseEnabled());
  EXPECT_FALSE(container->mouseChildren());
  DisplayUtil::setMouseEnabled(container.get(), true);
  EXPECT_TRUE(container->mouseEnabled());
  EXPECT_TRUE(container->mouseChildren());

  auto text = std::make_shared<platform::TextField>();  // interactive, not a container
  ASSERT_TRUE(text->isInteractive());
  DisplayUtil::setMouseEnabled(text.get(), false);
  EXPECT_FALSE(text->mouseEnabled());

  auto shape = platform::Shape::create();  // neither: left alone
  DisplayUtil::setMouseEnabled(shape.get(), false);
  // Still true after a call with false, which shows that the shape was skipped.
  EXPECT_TRUE(shape->mouseEnabled());
}
