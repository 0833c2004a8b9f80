// The bundled game's menu, the whole road through the built game: the title screen's first
// language and new game, a new game over the one running, the options, a save into row 1 and its load, with the records on
// disk and the pixels of the screens.
#include "menu/ui/list.h"
#include "menu/views/game_list_views.h"
#include "menu_rig.h"

using namespace vintrel;
using namespace vintrel::menu;
using vintrel::menu::testing::MenuRun;

namespace {

TEST(BundledMenu, LanguageNewGameOptionsSaveAndLoad) {
  MenuRun run({.bundledGame = true});
  if (!run.ready()) GTEST_SKIP() << "the bundled game is not built";
  // The start-up script opens the title screen; the first run asks for the language there, and
  // Spanish leads to MAIN, the tune playing, no game under it yet.
  run.frames(120);
  ASSERT_TRUE(run.host->visibility()) << "the game starts on the title screen";
  ASSERT_TRUE(run.showing(MenuView::LANG));
  EXPECT_EQ(run.rig->roomShown(), "");
  EXPECT_EQ(run.sound->channel1Log.back(), "lib/MusicEp1.alb:MenuSound");
  run.click(*run.button(MenuView::LANG, "uiESButton"));
  ASSERT_TRUE(run.showing(MenuView::MAIN));
  EXPECT_EQ(run.button(MenuView::MAIN, "uiMainNew")->label(), "Nuevo Juego");
  EXPECT_FALSE(run.button(MenuView::MAIN, "uiMainSave")->mouseEnabled()) << "no game to save yet";

  // New Game with no game running starts at once and closes the menu.
  run.click(*run.button(MenuView::MAIN, "uiMainNew"));
  EXPECT_FALSE(run.host->visibility());
  run.frames(120);
  ASSERT_TRUE(run.player().gameHasLaunched());
  ASSERT_NE(run.rig->roomShown(), "") << "the new game starts in a room";

  // Over the running game MAIN shows the game dimmed beneath it (a quarter of it at most shows
  // through), its buttons opaque.
  const std::uint32_t game = run.pixel(5, 5);
  run.open();
  ASSERT_TRUE(run.showing(MenuView::MAIN));
  const std::uint32_t dimmed = run.pixel(5, 5);
  for (int shift : {0, 8, 16}) EXPECT_LE((dimmed >> shift) & 0xFF, 0x40u) << std::hex << game << " " << dimmed;
  platform::Rect newBox = run.button(MenuView::MAIN, "uiMainNew")->getBounds(&run.stage());
  const std::uint32_t face = run.pixel(static_cast<int>(newBox.x + 20), static_cast<int>(newBox.y + 26));
  EXPECT_TRUE(face == 0x5A4A34u || face == 0x7A6444u) << std::hex << face;

  // New Game over the running game asks first; accepted, it starts afresh and the menu closes.
  run.click(*run.button(MenuView::MAIN, "uiMainNew"));
  ASSERT_TRUE(run.showing(MenuView::CONFIRM));
  run.click(*run.button(MenuView::CONFIRM, "uiConfirmOkay"));
  EXPECT_FALSE(run.host->visibility());
  run.frames(200);
  ASSERT_TRUE(run.player().gameHasLaunched());
  const std::string room = run.rig->roomShown();

  // Options: music 0.75, subtitles off, English.
  run.open();
  run.click(*run.button(MenuView::MAIN, "uiMainOptions"));
  ASSERT_TRUE(run.showing(MenuView::OPTIONS));
  auto inWindow = [&](const char* name) {
    platform::Rect box = run.partOf<platform::DisplayObject>(MenuView::OPTIONS, name)->getBounds(&run.stage());
    return box.x >= 0 && box.y >= 0 && box.x + box.width <= 1280 && box.y + box.height <= 752;
  };
  for (const char* name : {"uiMusicVolume", "uiSoundFxVolume", "uiVoiceVolume", "uiSubtitleEnabled", "uiESButton",
                           "uiENButton", "uiVoiceEnabled", "uiFullScreenMode", "uiGraphicsQuality", "uiOptionsDone"})
    EXPECT_TRUE(inWindow(name)) << name << " lies inside the design area";
  auto music = run.partOf<SliderControl>(MenuView::OPTIONS, "uiMusicVolume");
  platform::Rect range = music->getChildByName("uiSliderRange")->getBounds(&run.stage());
  const double y = range.y + range.height / 2;
  run.stage().pointerMove(range.x + 5, y);
  run.stage().pointerDown(range.x + 5, y);
  run.stage().pointerMove(range.x + range.width * 0.75, y);
  run.frames(1);
  run.stage().pointerUp(range.x + range.width * 0.75, y);
  EXPECT_DOUBLE_EQ(run.player().soundtrackVolume(), 0.75);
  auto subtitles = run.partOf<ToggleControl>(MenuView::OPTIONS, "uiSubtitleEnabled");
  ASSERT_TRUE(subtitles->visible()) << "the bundled settings offer the switch";
  ASSERT_TRUE(run.player().subtitleEnabled());
  run.click(*subtitles->getChildByName("uiHitArea"));
  EXPECT_FALSE(run.player().subtitleEnabled());
  run.click(*run.button(MenuView::OPTIONS, "uiENButton"));
  ASSERT_TRUE(run.showing(MenuView::MAIN));
  EXPECT_EQ(run.button(MenuView::MAIN, "uiMainNew")->label(), "New Game");

  // Save into row 1: the room's name and the date, on disk.
  run.click(*run.button(MenuView::MAIN, "uiMainSave"));
  ASSERT_TRUE(run.showing(MenuView::SAVE));
  auto* save = static_cast<SaveView*>(run.view());
  platform::Rect row = save->list()->row(1)->getBounds(&run.stage());
  run.tap(row.x + row.width - 30, row.y + row.height / 2);
  EXPECT_TRUE(run.showing(MenuView::MAIN));
  const std::string name = run.slotName(1);
  EXPECT_EQ(name.rfind("Barra de la posada<br>05/03/2024 -  14:05:09", 0), 0u) << name;
  auto record = controller::testing::Rig::readRecord(run.recordFile(1));
  ASSERT_TRUE(record);

  // Music down to 0.25, then Load row 1 brings 0.75 back and closes the menu.
  run.player().setSoundtrackVolume(0.25);
  run.click(*run.button(MenuView::MAIN, "uiMainLoad"));
  ASSERT_TRUE(run.showing(MenuView::LOAD));
  auto list = std::dynamic_pointer_cast<List>(run.view()->getChildByName("uiGameList"));
  EXPECT_EQ(list->row(1)->data()->label().rfind("Inn's bar<br>", 0), 0u) << "the English list";
  row = list->row(1)->getBounds(&run.stage());
  run.tap(row.x + row.width - 30, row.y + row.height / 2);
  EXPECT_FALSE(run.host->visibility());
  run.frames(200);
  EXPECT_DOUBLE_EQ(run.player().soundtrackVolume(), 0.75);
  EXPECT_EQ(run.rig->roomShown(), room);
  EXPECT_EQ(run.sound->channel1Log.back(), VPGameMenu::EXIT_MUSIC);
}

}  // namespace
