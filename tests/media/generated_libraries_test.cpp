// The game's generated libraries: the catalogues under game/ run through the generator, then
// loaded by the library service as the player loads them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "media/media_fixtures.h"
#include "platform/files.h"
#include "platform/markup.h"
#include "platform/movie_clip.h"
#include "platform/stage.h"
#include "platform/text_field.h"
#include "platform/trace.h"
#include "player/events/library_event.h"
#include "player/media/game_library.h"
#include "player/media/library_content.h"

using namespace vintrel;
using namespace vintrel::testing;
using media::GameLibrary;

namespace {

// Runs the generator once for the whole suite into a temporary folder, then gives each test a new
// library service that reads from it. The generated files are shared, so tests must only read
// them; caches and loaded symbols start over with each service.
struct GeneratedLibraries : ::testing::Test {
  // Null means that the generator was not built, which SetUp turns into a skip.
  static inline MediaTempDir* out = nullptr;
  static inline bool generated = false;

  static void SetUpTestSuite() {
    std::string tool = std::string(VINTREL_BINARY_DIR) + "/vintrel-gen-libs";
    // The suite setup only returns here; the skip is left to SetUp, which runs for each test.
    if (!std::filesystem::exists(tool)) return;
    out = new MediaTempDir();
    std::string catalogues = std::string(VINTREL_FIXTURES) + "/../../game/catalogue";
    std::string cmd = tool + " " + catalogues + " " + out->path().string() + " > /dev/null";
    // Only an exit status of 0 counts as success. SetUp checks the flag, so a failed generator
    // fails each test instead of skipping it.
    generated = std::system(cmd.c_str()) == 0;
  }
  static void TearDownTestSuite() {
    delete out;
    // The edge case suite below inherits these functions and runs them again, so the pointer must
    // not keep the address of the deleted folder.
    out = nullptr;
  }

  // Owned by the fixture: made in SetUp, deleted in TearDown, and still null when SetUp skipped.
  platform::GameFolder* folder = nullptr;
  std::shared_ptr<GameLibrary> lib;

  void SetUp() override {
    if (!out) GTEST_SKIP() << "vintrel-gen-libs is not built";
    ASSERT_TRUE(generated) << "the generator failed";
    folder = new platform::GameFolder(out->path());
    GameLibrary::resetInstance();
    GameLibrary::setBaseURL("");
    lib = GameLibrary::getInstance();
    lib->setGameFolder(folder);
    // Without a frame loop a load finishes before the call returns, which the check at the end of
    // load() depends on.
    lib->setFrameLoop(nullptr);
    // No display object receives error or progress events here; a test learns of a load only
    // through its own listener.
    lib->setEventRoot([] { return nullptr; });
    // The flag is read during SetUp, so a derived fixture has to change it in its constructor.
    if (loadsInSetUp)
      load("lib/corbisk.alb,lib/UILayer.alb,lib/ObjetosEp1.alb,lib/Dulce.alb,lib/MusicEp1.alb,lib/MusicEp1B.alb,"
           "lib/ui.alb,lib/menu.alb,lib/SoundsEp1.alb,lib/SoundsEp1b.alb,lib/Barra.alb,lib/AltoTorre.alb,"
           "lib/MuerteTorre.alb,Pellimor.alb");
  }
  // One load of a list to its completion event.
  void load(const std::string& list) {
    // Takes the trace lines written during this call, so a test that wants to read them has to
    // start its load itself.
    platform::TraceCapture quiet;
    bool done = false;
    std::string name = lib->getUniqueLoaderName();
    lib->addLoadListener(name, events::LibraryEvent::COMPLETE, [&](platform::Event&) { done = true; });
    lib->load(name, list);
    // A load also completes when a file in it has failed, so this proves completion only; the
    // lookups in the tests show what really arrived.
    ASSERT_TRUE(done) << list;
  }
  bool loadsInSetUp = true;
  void TearDown() override {
    // The service was given a plain pointer to the folder, so it is released before the folder is
    // deleted.
    lib.reset();
    GameLibrary::resetInstance();
    delete folder;
  }

  // Gives null both for a null object and for one that is no container, so a lookup and its cast
  // can be checked together.
  static std::shared_ptr<platform::DisplayObjectContainer> container(const platform::DisplayObjectPtr& o) {
    return std::dynamic_pointer_cast<platform::DisplayObjectContainer>(o);
  }
};

}  // namespace

// Parts are found by instance name and must also have the right type: a text field that came out
// as a clip would fail the cast even though its name is right.
TEST_F(GeneratedLibraries, TheInterfaceFileHoldsItsPartsByInstanceName) {
  auto ui = container(lib->getRootClip("lib/ui.alb"));
  ASSERT_TRUE(ui);
  for (const char* text : {"uiContext", "uiSubtitle", "uiSubtitleShadow"})
    EXPECT_TRUE(std::dynamic_pointer_cast<platform::TextField>(ui->getChildByName(text))) << text;
  for (const char* clip : {"uiCursor", "uiSkip", "uiActionSelector", "uiInventory", "uiTreeMenu"})
    EXPECT_TRUE(std::dynamic_pointer_cast<platform::MovieClip>(ui->getChildByName(clip))) << clip;
  auto cursor = std::dynamic_pointer_cast<platform::MovieClip>(ui->getChildByName("uiCursor"));
  // frameOf gives a positive frame number for a label that exists, so a result above 0 is the test
  // for its presence.
  for (const char* label : {"off", "on", "wait"}) EXPECT_GT(cursor->frameOf(label), 0) << label;
  auto inventory = container(ui->getChildByName("uiInventory"));
  for (const char* part : {"item_0", "item_7", "scroll_prev", "scroll_next", "_rect"})
    EXPECT_TRUE(inventory->getChildByName(part)) << part;
  auto selector = container(ui->getChildByName("uiActionSelector"));
  for (const char* part : {"action_0", "action_1", "action_2"})
    EXPECT_TRUE(container(selector->getChildByName(part))) << part;
}

TEST_F(GeneratedLibraries, TheMenuFileHoldsItsScreensAndControls) {
  auto menu = container(lib->getRootClip("lib/menu.alb"));
  ASSERT_TRUE(menu);
  EXPECT_TRUE(menu->getChildByName("bg"));
  for (const char* screen : {"uiMainView", "uiLegalView", "uiLoadView", "uiSaveView", "uiOptionsView", "uiHelpView",
                             "uiConfirmView", "uiStatusView", "uiLangView"})
    EXPECT_TRUE(menu->getChildByName(screen)) << screen;
  auto main = container(menu->getChildByName("uiMainView"));
  // The buttons are asserted before use because the frame count and the label field are read
  // through the pointer.
  for (const char* b : {"uiMainResume", "uiMainNew", "uiMainLoad", "uiMainSave", "uiMainOptions", "uiMainHelp", "uiMainQuit"}) {
    auto button = std::dynamic_pointer_cast<platform::MovieClip>(main->getChildByName(b));
    ASSERT_TRUE(button) << b;
    EXPECT_EQ(button->totalFrames(), 4) << b;
    EXPECT_TRUE(button->getChildByName("uiLabelText")) << b;
  }
  auto options = container(menu->getChildByName("uiOptionsView"));
  auto slider = container(options->getChildByName("uiMusicVolume"));
  for (const char* part : {"uiLabelText", "uiSliderRange", "uiSliderTip"}) EXPECT_TRUE(slider->getChildByName(part)) << part;
  auto picker = container(options->getChildByName("uiFullScreenMode"));
  for (const char* part : {"uiLabelText", "uiValueText", "uiHitArea"}) EXPECT_TRUE(picker->getChildByName(part)) << part;
  auto legal = container(menu->getChildByName("uiLegalView"));
  EXPECT_TRUE(std::dynamic_pointer_cast<platform::TextField>(legal->getChildByName("uiLegalText")));
  EXPECT_TRUE(container(menu->getChildByName("uiLoadView"))->getChildByName("uiListRect"));
}

TEST_F(GeneratedLibraries, CharacterClipsFollowThePuppetFrames) {
  // Three states with five views make 15 labels for each puppet, from rest1 to speak5. A missing
  // one is reported with its address, state and view.
  for (const char* address : {"lib/corbisk.alb:Corbisk", "lib/Dulce.alb:RuredUvaz", "lib/Barra.alb:TaberneroPuppet"}) {
    auto clip = std::dynamic_pointer_cast<platform::MovieClip>(lib->getClipByAddress(address));
    ASSERT_TRUE(clip) << address;
    for (const char* state : {"rest", "move", "speak"})
      for (int view = 1; view <= 5; ++view)
        EXPECT_GT(clip->frameOf(std::string(state) + std::to_string(view)), 0) << address << " " << state << view;
  }
  EXPECT_NE(lib->getClipByAddress("lib/Barra.alb:FondoBarra"), nullptr);
  // Barra is a library without a symbol of its own name, and the address test below lists the same
  // exception.
  EXPECT_EQ(lib->getClipByAddress("lib/Barra.alb:Barra"), nullptr);
  EXPECT_NE(lib->getClipByAddress("lib/ObjetosEp1.alb:LlaveSacristia"), nullptr);
  EXPECT_GE(lib->getClipContents("lib/ObjetosEp1.alb")->size(), 110u);
  EXPECT_NE(lib->getClipByAddress("lib/UILayer.alb:InventBut"), nullptr);
}

TEST_F(GeneratedLibraries, APuppetLabelHoldsItsCycleAsANestedLoopingClip) {
  auto clip = std::dynamic_pointer_cast<platform::MovieClip>(lib->getClipByAddress("lib/corbisk.alb:Corbisk"));
  ASSERT_TRUE(clip);
  // The clip is placed on a stage because advanceAll starts there and moves on the clips it finds
  // below.
  auto stage = std::make_shared<platform::Stage>(1280, 752);
  stage->addChild(clip);
  // The puppet layer stops its image on the label; the walk goes on inside it.
  clip->gotoAndStop("move3");
  // Remembered in order to show later that the outer clip did not move while the inner one played.
  const int host = clip->currentFrame();
  std::shared_ptr<platform::MovieClip> cycle;
  // The walk cycle has no name to ask for, so it is picked out among the children as the clip with
  // eight frames.
  for (int i = 0; i < clip->numChildren() && !cycle; ++i)
    if (auto c = std::dynamic_pointer_cast<platform::MovieClip>(clip->getChildAt(i)); c && c->totalFrames() == 8) cycle = c;
  ASSERT_TRUE(cycle);
  std::vector<int> frames;
  // The first advance leaves the cycle on frame 1, so eight advances show frames 1 to 8 and the
  // ninth proves that it starts over.
  for (int i = 0; i < 9; ++i) {
    platform::MovieClip::advanceAll(*stage);
    frames.push_back(cycle->currentFrame());
  }
  EXPECT_EQ(clip->currentFrame(), host);
  EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 1}));
  stage->removeChild(clip.get());
}

TEST_F(GeneratedLibraries, TunesAndEffectsPlayByAddress) {
  auto menuTune = lib->getSoundByAddress("lib/MusicEp1.alb:MenuSound");
  ASSERT_TRUE(menuTune);
  // A length above one second rules out an empty or cut-off tune.
  EXPECT_GT(menuTune->lengthMs(), 1000);
  EXPECT_NE(lib->getSoundByAddress("lib/MusicEp1B.alb:BardoSound"), nullptr);
  // Only the letter case of the file name differs from the line above, and that is enough to find
  // nothing.
  EXPECT_EQ(lib->getSoundByAddress("lib/MusicEp1b.alb:BardoSound"), nullptr);
  EXPECT_NE(lib->getSoundByAddress("lib/SoundsEp1.alb:CogerSound"), nullptr);
  auto names = lib->getSoundContents("lib/SoundsEp1b.alb");
  EXPECT_EQ(names->size(), 59u);
  EXPECT_EQ(std::count(names->begin(), names->end(), "ResoplarTruenoSound"), 1);
  // One name, one sound: the effect library loaded first supplies GalopeSound for both.
  EXPECT_EQ(lib->getSoundByAddress("lib/SoundsEp1.alb:GalopeSound"),
            lib->getSoundByAddress("lib/SoundsEp1b.alb:GalopeSound"));
}

TEST_F(GeneratedLibraries, TheGameFileCarriesTheGradient) {
  ASSERT_TRUE(lib->getRootClip("Pellimor.alb"));
  // The gradient is made from its class name in the shared symbol table, since a file with a root
  // clip cannot be reached by address.
  auto gradient = lib->symbols()->newClip("GradientBottom");
  ASSERT_TRUE(gradient);
  auto bmp = std::dynamic_pointer_cast<platform::Bitmap>(gradient->getChildAt(0));
  ASSERT_TRUE(bmp && bmp->bitmapData());
  EXPECT_EQ(bmp->bitmapData()->width(), 1280);
  // Shifting the pixel right by 24 bits leaves its alpha value. The top row must be more
  // transparent than row 257, so the gradient grows denser downwards.
  EXPECT_LT(bmp->bitmapData()->getPixel32(10, 0) >> 24, bmp->bitmapData()->getPixel32(10, 257) >> 24);
}

TEST_F(GeneratedLibraries, EveryAddressOfTheGamesDataResolves) {
  // The library addresses the bundled game's data files name, each to a clip or a sound once the
  // libraries they name are loaded (voice addresses are the voice libraries' own test). Three
  // layer assets of the original rooms name symbols their libraries never registered; they stay
  // empty.
  const std::set<std::string> unregistered = {"lib/Barra.alb:Barra", "lib/Encrucijada.alb:PiedraFondo",
                                              "lib/Porkir.alb:TablaPinchos"};
  std::filesystem::path xmlDir = std::string(VINTREL_FIXTURES) + "/../../game/xml";
  if (!std::filesystem::exists(xmlDir)) GTEST_SKIP() << "no game data";
  // For lib/Barra.alb:FondoBarra the whole match is the address to look up, and the first group,
  // lib/Barra.alb, is the library to load.
  const std::regex address(R"((lib/[A-Za-z0-9_]+\.alb):([A-Za-z0-9_]+))");
  std::vector<std::pair<std::string, std::string>> found;  // address, file
  std::string list;
  for (const auto& entry : std::filesystem::directory_iterator(xmlDir)) {
    if (entry.path().extension() != ".xml") continue;
    std::ifstream in(entry.path());
    // The file is searched as plain text and not parsed, so an address counts wherever it stands,
    // in whatever element or attribute.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::sregex_iterator it(text.begin(), text.end(), address), end; it != end; ++it) {
      if (unregistered.count((*it)[0])) continue;
      found.emplace_back((*it)[0], entry.path().filename().string());
      // Repeated libraries and the comma at the end do no harm, because list parsing drops
      // duplicates and empty entries.
      list += std::string((*it)[1]) + ",";
    }
  }
  // Without this check a pattern that matched nothing would let the test pass with no address
  // tried.
  ASSERT_FALSE(found.empty());
  load(list);
  // The text does not say which kind of symbol an address means, so either a clip or a sound
  // satisfies it. The file name is kept only for the failure message.
  for (const auto& [a, file] : found) EXPECT_TRUE(lib->getClipByAddress(a) || lib->getSoundByAddress(a)) << a << " (" << file << ")";
}

TEST_F(GeneratedLibraries, ItemPicturesCarryTheFramesTheirItemsName) {
  auto doc = platform::parseMarkup([] {
    std::ifstream in(std::string(VINTREL_FIXTURES) + "/../../game/xml/global.xml");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }());
  if (!doc) GTEST_SKIP() << "no global file";
  int checked = 0;
  for (auto found : doc->select_nodes("//items/item")) {
    auto item = found.node();
    auto clip = std::dynamic_pointer_cast<platform::MovieClip>(lib->getClipByAddress(item.attribute("asset").value()));
    ASSERT_TRUE(clip) << item.attribute("asset").value();
    for (const char* attr : {"frame", "hover"}) {
      // A missing attribute reads as an empty string, and an item without a frame or hover label
      // has nothing to check.
      std::string label = item.attribute(attr).value();
      if (!label.empty()) EXPECT_GT(clip->frameOf(label), 0) << item.attribute("id").value() << " " << label;
    }
    ++checked;
  }
  // Guards against a global file in which the query finds no items, where the loop would check
  // nothing.
  EXPECT_GT(checked, 0);
}

namespace {

// The Parts' edge cases, each on a fresh library service that loads only what the case names.
struct GeneratedLibraryEdges : GeneratedLibraries {
  // The constructor runs before SetUp, so the large default load is already switched off when
  // SetUp reads the flag.
  GeneratedLibraryEdges() { loadsInSetUp = false; }
  // A new service on the same folder.
  void fresh() {
    // This is the fixture's own teardown and setup, so the service and the folder object are both
    // replaced while the generated files stay. Pointers into the old service must not be used
    // afterwards, and lib is a new object.
    TearDown();
    SetUp();
  }

  // The samples of a sound, to tell two definitions apart.
  static std::vector<float> samples(const platform::SoundBuffer::Ptr& s) {
    // Only channel 0 is compared. A null sound gives an empty list, which the caller has to rule
    // out before comparing.
    std::vector<float> v;
    if (s)
      for (std::int64_t i = 0; i < s->frames(); ++i) v.push_back(s->sample(i, 0));
    return v;
  }
};

}  // namespace

TEST_F(GeneratedLibraryEdges, OddSpellingsAndKeys) {
  load("lib/SoundsEp1b.alb,lib/MusicEp1B.alb,lib/celda.alb,lib/Justa.alb,lib/AltarIglesia.alb,lib/corbisk.alb");
  auto names = lib->getSoundContents("lib/SoundsEp1b.alb");
  EXPECT_EQ(std::count(names->begin(), names->end(), "ResoplarTruenoSound"), 1);
  struct Case {
    const char* address;
    bool clip, found;
  };
  // The clip flag selects the lookup, so PrimerPlanoJusta and GolpeSound are each asked for both
  // ways and must answer only as their own kind. The MusicEp1b and Celda rows show the same for a
  // wrong letter case in the file name.
  for (const Case& c : {Case{"lib/MusicEp1B.alb:BardoSound", false, true}, Case{"lib/MusicEp1b.alb:BardoSound", false, false},
                        Case{"lib/celda.alb:FondoCelda", true, true}, Case{"lib/Celda.alb:FondoCelda", true, false},
                        Case{"lib/Justa.alb:PrimerPlanoJusta", true, true}, Case{"lib/Justa.alb:PrimerPlanoJusta", false, false},
                        Case{"lib/Justa.alb:GolpeSound", false, true}, Case{"lib/Justa.alb:GolpeSound", true, false},
                        Case{"lib/AltarIglesia.alb:DialogoConfesion89", false, true},
                        Case{"lib/AltarIglesia.alb:GameCache", true, false}}) {
    bool got = c.clip ? lib->getClipByAddress(c.address) != nullptr : lib->getSoundByAddress(c.address) != nullptr;
    EXPECT_EQ(got, c.found) << c.address << (c.clip ? " as a clip" : " as a sound");
  }
  auto clips = lib->getClipContents("lib/AltarIglesia.alb");
  auto sounds = lib->getSoundContents("lib/AltarIglesia.alb");
  EXPECT_EQ(clips->size(), 8u);
  // Asserted because the next check reads the first four names through iterators.
  ASSERT_EQ(sounds->size(), 90u);
  // Names are sorted as text and not by number, so DialogoConfesion10 follows DialogoConfesion1
  // directly.
  EXPECT_EQ(std::vector<std::string>(sounds->begin(), sounds->begin() + 4),
            (std::vector<std::string>{"DialogoConfesion0", "DialogoConfesion1", "DialogoConfesion10", "DialogoConfesion11"}));
  auto a = lib->getClipByAddress("lib/corbisk.alb:Corbisk"), b = lib->getClipByAddress("lib/corbisk.alb:Corbisk");
  // Two live clips from one address must be separate objects.
  EXPECT_TRUE(a && b && a != b);
}

TEST_F(GeneratedLibraryEdges, TheEffectLibraryLoadedFirstSuppliesGalopeSound) {
  // Each file's own definition, from a service that loads it alone.
  std::map<std::string, std::vector<float>> own;
  for (const char* file : {"lib/SoundsEp1.alb", "lib/SoundsEp1b.alb"}) {
    // A symbol name belongs to the first library that brings it, so each file needs a service that
    // has loaded nothing else.
    fresh();
    load(file);
    own[file] = samples(lib->getSoundByAddress(std::string(file) + ":GalopeSound"));
    // Two missing sounds would both give empty samples, and the comparisons below would then prove
    // nothing.
    ASSERT_FALSE(own[file].empty()) << file;
  }
  // The two definitions have to differ, or the loading order could not be seen in the result.
  EXPECT_NE(own["lib/SoundsEp1.alb"], own["lib/SoundsEp1b.alb"]);
  // Both orders are tried, so the outcome must follow the order of loading and cannot come from
  // one file always winning.
  for (const auto& [first, second] : {std::pair{"lib/SoundsEp1.alb", "lib/SoundsEp1b.alb"},
                                      std::pair{"lib/SoundsEp1b.alb", "lib/SoundsEp1.alb"}}) {
    fresh();
    // Two separate loads fix the order, as each has completed before the next begins.
    load(first);
    load(second);
    // Asking through either address must give the samples of the first file, even when the address
    // names the second.
    for (const char* file : {first, second})
      EXPECT_EQ(samples(lib->getSoundByAddress(std::string(file) + ":GalopeSound")), own[first]) << first << " first, " << file;
  }
}

TEST_F(GeneratedLibraryEdges, TraceLinesFollowEachLibrarysWording) {
  // Loads one library and returns just the trace lines that contain " id: ", which drops other
  // messages. It repeats the steps of load() because that helper keeps its capture to itself.
  auto linesOf = [&](const std::string& file) {
    platform::TraceCapture capture;
    bool done = false;
    std::string name = lib->getUniqueLoaderName();
    lib->addLoadListener(name, events::LibraryEvent::COMPLETE, [&](platform::Event&) { done = true; });
    lib->load(name, file);
    EXPECT_TRUE(done) << file;
    std::vector<std::string> out;
    for (const auto& t : capture.texts())
      if (t.find(" id: ") != std::string::npos) out.push_back(t);
    return out;
  };
  auto antojo = linesOf("lib/Antojo.alb");
  EXPECT_EQ(antojo, (std::vector<std::string>{"Codigo en library pasillo: [class FondoAntojo] id: ",
                                              "Codigo en library pasillo: [class AntojoPuppet] id: "}));
  EXPECT_TRUE(linesOf("lib/Chimenea.alb").empty());
  EXPECT_EQ(linesOf("lib/Barra.alb").front(), "Codigo en proyecto: [class DulcePuppet] id: ");
  auto justa = linesOf("lib/Justa.alb");
  // The count is asserted first, since the indexes below go up to 17.
  ASSERT_EQ(justa.size(), 18u);
  // These two build the expected line from a class name, as this library words its clips and its
  // sounds differently.
  auto clip = [](const char* n) { return std::string("A ver si veo algo: class: [class ") + n + "] id: "; };
  auto sound = [](const char* n) { return std::string("Esto es un sonido: [class ") + n + "] id: "; };
  // The checked places lie where the kind changes, for example sound at 11 and clip at 12, which
  // shows that clips and sounds are traced in one mixed order.
  EXPECT_EQ(justa[0], clip("CorbiskJustaPuppet"));
  EXPECT_EQ(justa[1], clip("CubertainJustaPuppet"));
  EXPECT_EQ(justa[2], sound("JustaSound1"));
  EXPECT_EQ(justa[11], sound("GolpeSound"));
  EXPECT_EQ(justa[12], clip("CubertainVuelaPuppet"));
  EXPECT_EQ(justa[14], sound("CorbiskFinSound"));
  EXPECT_EQ(justa[17], clip("PrimerPlanoJusta"));
}

TEST_F(GeneratedLibraryEdges, EffectLibrariesDecodeNothingUntilASoundIsLookedUp) {
  // The counter is not tied to one library or service, so the test compares against its value at
  // the start and not against zero.
  const std::size_t before = media::LibraryContent::decodedSoundsAlive();
  load("lib/SoundsEp1.alb,lib/SoundsEp1b.alb");
  // The second library holds 59 of these sounds, which leaves 53 for the first. Listing the names
  // must not decode any of them.
  EXPECT_EQ(lib->getSoundContents("lib/SoundsEp1.alb")->size() + lib->getSoundContents("lib/SoundsEp1b.alb")->size(), 112u);
  EXPECT_EQ(media::LibraryContent::decodedSoundsAlive(), before);
  // The pointer is held until the end of the test, because the counter covers only sounds that are
  // still alive.
  auto coger = lib->getSoundByAddress("lib/SoundsEp1.alb:CogerSound");
  ASSERT_TRUE(coger);
  // Exactly one more than before: looking up one sound decodes that sound and leaves its
  // neighbours alone.
  EXPECT_EQ(media::LibraryContent::decodedSoundsAlive(), before + 1);
}
