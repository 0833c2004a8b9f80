// Opening library files: registration, the shared name space, clip symbols built from the
// manifest, and damaged files.
#include <gtest/gtest.h>

#include "events/vintrel_event.h"
#include "media/media_fixtures.h"
#include "platform/archive.h"
#include "platform/clock.h"
#include "platform/frame_loop.h"
#include "platform/stage.h"
#include "platform/text_field.h"
#include "platform/trace.h"
#include "player/media/behaviours.h"
#include "player/media/library_file.h"

using namespace vintrel;
using namespace vintrel::testing;
using media::OpenedLibrary;
using media::openLibrary;
using media::SymbolSpace;
using platform::TraceCapture;

namespace {

// Opens bytes held in memory, so the path serves as a name in messages and origins. The default,
// lib/Test.alb, is the prefix some trace checks below expect.
OpenedLibrary open(const std::string& bytes, const std::shared_ptr<SymbolSpace>& space,
                   const std::string& path = "lib/Test.alb") {
  return openLibrary(bytes, path, space);
}

// Builds a library with one sound that is both registered and defined. The entry name is fixed, so
// two such files differ in root class and length while they can share the sound's class name.
std::string soundLibrary(const std::string& rootClass, const std::string& soundClass, double ms) {
  return packed(libraryXml(rootClass, "<sound class=\"" + soundClass + "\"/>",
                           "<sound class=\"" + soundClass + "\" file=\"snd/a.wav\"/>"),
                {{"snd/a.wav", wavBytes(ms)}});
}

}  // namespace

TEST(LibraryFile, RegistrationRunsAtLoadWithTheFilesWordingAndKeys) {
  auto space = SymbolSpace::create();
  TraceCapture cap;
  // The helper takes the root class, then the registration list, then the definitions. The list
  // decides keys and order, while the definitions say what each class is made of.
  auto o = open(packed(libraryXml("LibraryJusta",
                                  "<clip class=\"CorbiskJustaPuppet\"/><sound class=\"JustaSound1\"/>"
                                  "<clip class=\"PrimerPlanoJusta\" id=\"pp\"/><xml id=\"cues\" file=\"data/cues.xml\"/>",
                                  "<clip class=\"CorbiskJustaPuppet\" frames=\"3\"><label name=\"rest3\" frame=\"2\"/></clip>"
                                  "<clip class=\"PrimerPlanoJusta\"/>"
                                  "<sound class=\"JustaSound1\" file=\"snd/j1.wav\"/>"),
                       {{"snd/j1.wav", wavBytes()}, {"data/cues.xml", "<cues><cue/></cues>"}}),
                space);
  ASSERT_TRUE(o.ok) << o.error;
  ASSERT_TRUE(o.library);
  // The lines follow the order of the registration list, with an empty id where none is given. The
  // XML registration leaves no line.
  EXPECT_EQ(cap.texts(), (std::vector<std::string>{"A ver si veo algo: class: [class CorbiskJustaPuppet] id: ",
                                                   "Esto es un sonido: [class JustaSound1] id: ",
                                                   "A ver si veo algo: class: [class PrimerPlanoJusta] id: pp"}));
  // PrimerPlanoJusta is listed as "pp" only, since its id replaces the class name as key.
  EXPECT_EQ(o.library->clipContents(), (std::vector<std::string>{"CorbiskJustaPuppet", "pp"}));
  EXPECT_EQ(o.library->soundContents(), std::vector<std::string>{"JustaSound1"});
  EXPECT_EQ(o.library->xmlContents(), std::vector<std::string>{"cues"});
  auto clip = o.library->getElement("CorbiskJustaPuppet");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->totalFrames(), 3);
  EXPECT_EQ(clip->frameOf("rest3"), 2);
  // Clips and sounds are kept in separate stores, so a name registered in one misses in the other.
  EXPECT_EQ(o.library->getSound("CorbiskJustaPuppet"), nullptr);
  EXPECT_EQ(o.library->getElement("JustaSound1"), nullptr);
  auto snd = o.library->getSound("JustaSound1");
  ASSERT_TRUE(snd);
  EXPECT_FALSE(snd->empty());
  // Decoded once and shared by every lookup.
  EXPECT_EQ(o.library->getSound("JustaSound1"), snd);
  ASSERT_TRUE(o.library->getXML("cues"));
  EXPECT_STREQ(o.library->getXML("cues")->document_element().name(), "cues");
}

TEST(LibraryFile, TheFirstDefinitionOfANameStaysForEveryLaterFile) {
  // Runs with the shorter sound first and then with the longer one, so the result can only depend
  // on which file was opened first.
  for (bool shortFirst : {true, false}) {
    auto space = SymbolSpace::create();
    auto a = open(soundLibrary("LibrarySoundsEp1", "GalopeSound", shortFirst ? 50 : 200), space, "lib/SoundsEp1.alb");
    auto b = open(soundLibrary("LibrarySoundsEp1b", "GalopeSound", shortFirst ? 200 : 50), space, "lib/SoundsEp1b.alb");
    ASSERT_TRUE(a.library && b.library);
    auto fromA = a.library->getSound("GalopeSound");
    auto fromB = b.library->getSound("GalopeSound");
    ASSERT_TRUE(fromA && fromB);
    // The second library has its own registration, yet it resolves the name through the shared
    // space and hands out the very same buffer.
    EXPECT_EQ(fromA, fromB);
    // A tolerance of 5 ms is enough to tell the 50 ms sound from the 200 ms one.
    EXPECT_NEAR(fromB->lengthMs(), shortFirst ? 50 : 200, 5);
    EXPECT_EQ(space->find("GalopeSound")->origin(), "lib/SoundsEp1.alb");
  }
}

TEST(LibraryFile, ARegistrationListInAnotherOrderThanTheSoundsRegistersEachByItsName) {
  // Sounds of 100, 200 and 300 ms; the list names them out of order, one under an id, one twice,
  // and one that a player class holds.
  auto space = SymbolSpace::create();
  // Three distinct lengths make a mix-up visible: if sounds were matched by position in the list,
  // VozC would last 100 ms instead of 300.
  auto o = open(packed(libraryXml("LibraryVoces",
                                  "<sound class=\"VozC\"/><sound class=\"VozA\" id=\"x\"/><sound class=\"VozB\"/>"
                                  "<sound class=\"VozA\"/><sound class=\"VozB\"/><sound class=\"GameSound\"/>",
                                  "<sound class=\"VozA\" file=\"snd/a.wav\"/><sound class=\"VozB\" file=\"snd/b.wav\"/>"
                                  "<sound class=\"VozC\" file=\"snd/c.wav\"/><sound class=\"GameSound\" file=\"snd/a.wav\"/>"),
                       {{"snd/a.wav", wavBytes(100)}, {"snd/b.wav", wavBytes(200)}, {"snd/c.wav", wavBytes(300)}}),
                space);
  ASSERT_TRUE(o.library);
  // Seven keys would be too many: the list has six entries, and the repeated VozB collapses into
  // one key, leaving five. VozA counts twice because one of its entries has the id "x".
  EXPECT_EQ(o.library->soundContents(), (std::vector<std::string>{"GameSound", "VozA", "VozB", "VozC", "x"}));
  for (const auto& [key, ms] : std::vector<std::pair<std::string, double>>{{"VozA", 100}, {"x", 100}, {"VozB", 200}, {"VozC", 300}}) {
    auto snd = o.library->getSound(key);
    ASSERT_TRUE(snd) << key;
    EXPECT_NEAR(snd->lengthMs(), ms, 5) << key;
  }
  // The key is listed above, but the name belongs to a player class, so the file's definition is
  // not taken and the lookup gives null.
  EXPECT_EQ(o.library->getSound("GameSound"), nullptr);
  EXPECT_FALSE(space->definedByFile("GameSound"));
}

TEST(LibraryFile, CopiesOfThePlayersClassesHaveNoEffect) {
  auto space = SymbolSpace::create();
  auto o = open(packed(libraryXml("LibraryAltarIglesia", "<clip class=\"GameCache\"/><clip class=\"Banco\"/>",
                                  "<clip class=\"GameCache\" frames=\"2\"/><clip class=\"Banco\"/>")),
                space);
  ASSERT_TRUE(o.library);
  // Registration itself goes through for both names, so GameCache is listed even though it cannot
  // be built from this file.
  EXPECT_EQ(o.library->clipContents(), (std::vector<std::string>{"Banco", "GameCache"}));
  EXPECT_EQ(o.library->getElement("GameCache"), nullptr);
  EXPECT_NE(o.library->getElement("Banco"), nullptr);
  // The shared space keeps the player's hold on the name; the two-frame copy in the file is not
  // recorded as a definition.
  EXPECT_FALSE(space->definedByFile("GameCache"));
}

TEST(LibraryFile, AnArchiveOrManifestThatCannotBeReadFailsTheWholeFile) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"no zip", "just some bytes"},
      {"no manifest", [] {
         // A sound archive whose only entry has another name, so the failure comes from the absent
         // manifest and not from the container.
         platform::ArchiveWriter w;
         w.add("other.xml", "<library format=\"1\"/>");
         return *w.finish();
       }()},
      {"not xml", packed("<library format=\"1\" root=\"library\"")},
      {"wrong root element", packed("<libreria format=\"1\" root=\"library\" class=\"L\"/>")},
      {"no format", packed("<library root=\"library\" class=\"L\"><clip class=\"A\"/></library>")},
      {"newer format", packed("<library format=\"3\" root=\"library\" class=\"L\"><clip class=\"A\"/></library>")},
  };
  // Each case gets its own space, so the size check below counts only what that file left behind.
  for (const auto& [what, bytes] : cases) {
    auto space = SymbolSpace::create();
    TraceCapture cap;
    auto o = open(bytes, space);
    EXPECT_FALSE(o.ok) << what;
    EXPECT_FALSE(o.error.empty()) << what;
    EXPECT_FALSE(o.root()) << what;
    // The whole file is refused before anything is defined. The two format cases contain an
    // otherwise usable clip A, and even that must not reach the space.
    EXPECT_EQ(space->size(), 0u) << what;
  }
}

TEST(LibraryFile, AMissingOrUndecodableEntryGivesNullForItsSymbolWithATraceLine) {
  auto space = SymbolSpace::create();
  // Two kinds of damage are mixed here. Falta and Perdido name entries that are absent from the
  // archive, while Roto, Mudo and Mpeg name entries that are present but cannot be decoded. Bueno
  // shows that its neighbours' faults do not affect it.
  std::string bytes = packed(
      libraryXml("LibraryRota",
                 "<clip class=\"Roto\"/><clip class=\"Falta\"/><clip class=\"Bueno\"/><sound class=\"Mudo\"/>"
                 "<sound class=\"Perdido\"/><sound class=\"Mpeg\"/>",
                 "<clip class=\"Roto\"><bitmap file=\"img/roto.png\"/></clip>"
                 "<clip class=\"Falta\"><bitmap file=\"img/falta.png\"/></clip>"
                 "<clip class=\"Bueno\"><bitmap file=\"img/bueno.png\"/></clip>"
                 "<sound class=\"Mudo\" file=\"snd/mudo.wav\"/><sound class=\"Perdido\" file=\"snd/perdido.ogg\"/>"
                 "<sound class=\"Mpeg\" file=\"snd/tono.ogg\"/>"),
      {{"img/roto.png", "\x89PNG\r\n\x1a\n garbage"}, {"img/bueno.png", pngBytes()}, {"snd/mudo.wav", "RIFF nonsense"},
       // A playable MPEG stream under a name of the library's formats: it stays silent.
       {"snd/tono.ogg", fixtureFile("sound/tone.mp3")}});
  TraceCapture cap(platform::TraceLevel::Warning);
  auto o = open(bytes, space, "lib/Rota.alb");
  // Damaged entries do not make the file fail; only the symbols that use them are lost.
  ASSERT_TRUE(o.ok);
  // Missing entries are reported at load.
  EXPECT_TRUE(cap.contains("[Library] lib/Rota.alb: Falta names \"img/falta.png\", which the file does not hold."));
  EXPECT_TRUE(cap.contains("[Library] lib/Rota.alb: Perdido names \"snd/perdido.ogg\", which the file does not hold."));
  EXPECT_EQ(o.library->getElement("Falta"), nullptr);
  EXPECT_EQ(o.library->getSound("Perdido"), nullptr);
  // Undecodable ones when first used, once.
  cap.clear();
  // Asked for twice on purpose: both calls give null, but the count at the end allows one trace
  // line for the image.
  EXPECT_EQ(o.library->getElement("Roto"), nullptr);
  EXPECT_EQ(o.library->getElement("Roto"), nullptr);
  EXPECT_EQ(o.library->getSound("Mudo"), nullptr);
  EXPECT_EQ(o.library->getSound("Mpeg"), nullptr);
  auto good = o.library->getElement("Bueno");
  ASSERT_TRUE(good);
  ASSERT_EQ(good->numChildren(), 1);
  auto bmp = std::dynamic_pointer_cast<platform::Bitmap>(good->getChildAt(0));
  ASSERT_TRUE(bmp);
  // The width comes from the decoded picture, so the good image was really read and not replaced
  // by an empty one.
  EXPECT_EQ(bmp->bitmapData()->width(), 4);
  // Every instance shares the decoded image.
  auto again = std::dynamic_pointer_cast<platform::Bitmap>(o.library->getElement("Bueno")->getChildAt(0));
  // The clips are separate instances but point to one bitmap, so changing its pixels through one
  // would show in the other.
  EXPECT_EQ(again->bitmapData(), bmp->bitmapData());
  // Counts the captured lines that begin with this library's prefix and mention the given entry.
  // The capture was cleared after loading, so only reports made on first use are counted.
  auto mine = [&](const std::string& part) {
    int n = 0;
    for (const auto& t : cap.texts())
      if (t.rfind("[Library] lib/Rota.alb: ", 0) == 0 && t.find(part) != std::string::npos) ++n;
    return n;
  };
  EXPECT_EQ(mine("img/roto.png"), 1);
  EXPECT_EQ(mine("snd/mudo.wav"), 1);
  EXPECT_EQ(mine("snd/tono.ogg"), 1);
}

TEST(LibraryFile, AMovieRootIsAPlainClipWithItsNamedParts) {
  auto space = SymbolSpace::create();
  // The root names a clip defined in the same manifest, and there is no registration list. Parts
  // are placed by name, and one of them is an instance of another symbol.
  auto o = open(packed("<library format=\"1\" root=\"movie\" class=\"UIMovie\">"
                       "<clip class=\"UIMovie\">"
                       "  <text name=\"uiContext\" x=\"240\" y=\"700\" width=\"800\" height=\"30\" font=\"Verdana\""
                       "        size=\"20\" color=\"#FFFFFF\" align=\"center\" text=\"hola\" mouse=\"0\"/>"
                       "  <symbol name=\"uiCursor\" class=\"CursorArt\" x=\"5\" scaleX=\"-1\" alpha=\"0.5\"/>"
                       "  <shape name=\"_rect\"><fill color=\"#000000\"/><rect x=\"0\" y=\"0\" width=\"10\" height=\"20\"/></shape>"
                       "</clip>"
                       "<clip class=\"CursorArt\" frames=\"3\"><label name=\"off\" frame=\"1\"/>"
                       "  <label name=\"on\" frame=\"2\"/><label name=\"wait\" frame=\"3\"/>"
                       "  <hit><fill color=\"#000000\"/><rect x=\"0\" y=\"0\" width=\"16\" height=\"16\"/></hit></clip>"
                       "</library>"),
                space, "lib/ui.alb");
  ASSERT_TRUE(o.ok) << o.error;
  // A movie root fills the movie member and leaves library null, so callers have to look at which
  // one is set.
  ASSERT_FALSE(o.library);
  ASSERT_TRUE(o.movie);
  auto ctx = std::dynamic_pointer_cast<platform::TextField>(o.movie->getChildByName("uiContext"));
  ASSERT_TRUE(ctx);
  EXPECT_EQ(ctx->text(), "hola");
  EXPECT_EQ(ctx->x(), 240);
  EXPECT_EQ(ctx->boxWidth(), 800);
  EXPECT_EQ(ctx->textColor(), 0xFFFFFFu);
  EXPECT_FALSE(ctx->mouseEnabled());
  // The placed part is a full instance of CursorArt with its own labels, while position, scale and
  // alpha come from the placing element.
  auto cursor = std::dynamic_pointer_cast<platform::MovieClip>(o.movie->getChildByName("uiCursor"));
  ASSERT_TRUE(cursor);
  EXPECT_EQ(cursor->scaleX(), -1);
  EXPECT_EQ(cursor->alpha(), 0.5);
  EXPECT_EQ(cursor->frameOf("wait"), 3);
  ASSERT_TRUE(cursor->hitArea());
  // The hit shape exists to be tested against and not to be seen, so it must stay invisible.
  EXPECT_FALSE(cursor->hitArea()->visible());
  auto rect = o.movie->getChildByName("_rect");
  ASSERT_TRUE(rect);
  // Measured in the movie's own coordinates; the rectangle runs from 0 to 10, which gives the
  // width of 10.
  EXPECT_EQ(rect->getBounds(o.movie.get()).width, 10);
}

TEST(LibraryFile, SymbolsThatPlaceEachOtherAreBuiltWithinBounds) {
  auto space = SymbolSpace::create();
  // A cycle, and a chain that doubles at every step (2^24 objects if nothing stopped it).
  std::string defs = "<clip class=\"A\"><symbol class=\"B\"/></clip><clip class=\"B\"><symbol class=\"A\"/></clip>";
  // S0 places S1 twice, S1 places S2 twice and so on down to S23, while S24 is empty. Each level
  // therefore doubles the number of objects below it.
  for (int i = 0; i < 24; ++i)
    defs += "<clip class=\"S" + std::to_string(i) + "\"><symbol class=\"S" + std::to_string(i + 1) +
            "\"/><symbol class=\"S" + std::to_string(i + 1) + "\"/></clip>";
  defs += "<clip class=\"S24\"/>";
  auto o = open(packed(libraryXml("LibraryLoop", "<clip class=\"A\"/><clip class=\"S0\"/><clip class=\"S20\"/>", defs)),
                space);
  ASSERT_TRUE(o.library);
  TraceCapture cap;
  // A and B place each other without end, yet the lookup still returns a clip, because the nesting
  // is cut off and not treated as a failure.
  EXPECT_NE(o.library->getElement("A"), nullptr);  // the nesting stops at the platform's depth limit
  // Too many objects is handled differently from too much depth: the whole symbol is refused with
  // a trace line, and no partial clip is returned.
  EXPECT_EQ(o.library->getElement("S0"), nullptr);
  EXPECT_TRUE(cap.containsSubstring("S0 would make more than"));
  // S20 has only four levels beneath it: 1 + 2 + 4 + 8 + 16 = 31. The limit thus applies to what
  // one symbol would build and not to the library as a whole.
  auto small = o.library->getElement("S20");  // 31 objects: fine
  ASSERT_TRUE(small);
  EXPECT_EQ(small->numChildren(), 2);
}

TEST(LibraryFile, DeclaredFrameActionsAndBehavioursBoundByName) {
  // The manual clock and headless running let the test step frame by frame without waiting for
  // real time.
  platform::ManualClock clock;
  auto stage = std::make_shared<platform::Stage>(100, 100);
  platform::FrameLoop loop(clock, *stage);

  // Adds nothing to MovieClip; its separate type is what the casts below use to tell that a
  // factory was called.
  struct FireHost : platform::MovieClip {
    using MovieClip::MovieClip;
  };
  // The factory has to pass on the timeline from the context, since that is how the frame count
  // declared in the manifest reaches the object.
  media::Behaviours::define("FireHost", [](const media::BehaviourContext& c) {
    return std::make_shared<FireHost>(c.timeline);
  });
  // Defined under a symbol's class name. LlamaChimenea has no behaviour attribute in the manifest,
  // so the class name alone must find this factory.
  media::Behaviours::define("LlamaChimenea", [](const media::BehaviourContext& c) {
    return std::make_shared<FireHost>(c.timeline);
  });

  auto space = SymbolSpace::create();
  auto o = open(packed(libraryXml("LibraryChimenea",
                                  "<clip class=\"Walk\"/><clip class=\"Once\"/><clip class=\"Fuego\"/>"
                                  "<clip class=\"LlamaChimenea\"/><clip class=\"Nadie\"/>",
                                  "<clip class=\"Walk\" frames=\"4\"><label name=\"move3\" frame=\"2\"/>"
                                  "  <action frame=\"4\" do=\"gotoAndPlay\" target=\"move3\"/></clip>"
                                  "<clip class=\"Once\" frames=\"3\"><action frame=\"3\" do=\"animComplete\"/></clip>"
                                  "<clip class=\"Fuego\" behaviour=\"FireHost\" frames=\"2\"/>"
                                  "<clip class=\"LlamaChimenea\" frames=\"5\"/>"
                                  "<clip class=\"Nadie\" behaviour=\"Unknown\"/>")),
                space);
  ASSERT_TRUE(o.library);
  auto walk = o.library->getElement("Walk");
  auto once = o.library->getElement("Once");
  // Both clips are put on the stage so that the loop advances them and their events can travel up
  // to it.
  stage->addChild(walk);
  stage->addChild(once);
  int completes = 0;
  // Listening on the stage and not on the clip means the event is heard only if it bubbles.
  stage->on(events::VintrelEvent::ANIMATION_COMPLETE, [&](platform::Event& e) {
    EXPECT_TRUE(e.bubbles());
    ++completes;
  });
  std::vector<int> frames;
  for (int i = 0; i < 7; ++i) {
    // One frame per step, with the current frame noted after each. Seven steps go through the loop
    // more than once, so a jump that worked a single time would be noticed.
    loop.runHeadless(1);
    frames.push_back(walk->currentFrame());
  }
  // Frame 4's action runs as the frame is entered, so the loop shows 2 and 3.
  EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 2, 3, 2, 3}));
  // Once is three frames long and the loop ran seven steps, so a clip that wrapped around would
  // have reported completion again. It stops on its last frame instead.
  EXPECT_EQ(completes, 1);
  EXPECT_FALSE(once->isPlaying());
  EXPECT_EQ(once->currentFrame(), 3);

  auto fuego = o.library->getElement("Fuego");
  ASSERT_TRUE(std::dynamic_pointer_cast<FireHost>(fuego));
  EXPECT_EQ(fuego->totalFrames(), 2);
  auto llama = o.library->getElement("LlamaChimenea");
  ASSERT_TRUE(std::dynamic_pointer_cast<FireHost>(llama));
  // The frame count of 5 shows that a factory found by class name receives the timeline too.
  EXPECT_EQ(llama->totalFrames(), 5);
  TraceCapture cap;
  // An unknown behaviour does not cost the symbol: a clip is still returned. Two lookups leave one
  // trace line, so the problem is told once and not for each instance.
  EXPECT_NE(o.library->getElement("Nadie"), nullptr);
  EXPECT_NE(o.library->getElement("Nadie"), nullptr);
  EXPECT_EQ(cap.lines().size(), 1u);
  // The definitions are static and outlive this test, so they are removed to keep later tests from
  // finding them.
  media::Behaviours::undefine("FireHost");
  media::Behaviours::undefine("LlamaChimenea");
}

TEST(LibraryFile, ManifestProblemsAreReportedAndWhatTheyConcernLeftOut) {
  auto space = SymbolSpace::create();
  TraceCapture cap;
  // One manifest collects the faults: a frame count out of range, an unknown attribute and
  // element, an unreadable number and colour, a repeated class, a clip without a class, and a
  // registration of something undefined.
  auto o = open(packed(libraryXml("LibraryMal", "<clip class=\"Bien\"/><clip class=\"Nunca\"/>",
                                  "<clip class=\"Bien\" frames=\"999999\" colour=\"red\">"
                                  "  <shape x=\"abc\"><fill color=\"#GG0000\"/><rect width=\"5\" height=\"5\"/></shape>"
                                  "  <gizmo/></clip>"
                                  "<clip class=\"Bien\"/>"
                                  "<clip/>")),
                space);
  // None of these problems fails the file. They are gathered in the manifest and traced, and the
  // rest of the library stays usable.
  ASSERT_TRUE(o.ok);
  const auto& m = *o.manifest;
  // Text and severity must both match. Unusable values, repeated classes and missing names count
  // as serious, while unknown attributes and elements do not.
  auto has = [&](const std::string& part, bool serious) {
    return std::any_of(m.problems.begin(), m.problems.end(), [&](const media::ManifestProblem& p) {
      return p.serious == serious && p.text.find(part) != std::string::npos;
    });
  };
  EXPECT_TRUE(has("frames=\"999999\" lies outside 1..10000", true));
  EXPECT_TRUE(has("unknown attribute \"colour\"", false));
  EXPECT_TRUE(has("x=\"abc\" is no number", true));
  EXPECT_TRUE(has("color=\"#GG0000\" is no colour", true));
  EXPECT_TRUE(has("unknown element <gizmo>", false));
  EXPECT_TRUE(has("class Bien is defined twice", true));
  EXPECT_TRUE(has("no usable class name", true));
  EXPECT_TRUE(cap.containsSubstring("[Library] lib/Test.alb: library.xml:"));
  auto clip = o.library->getElement("Bien");
  ASSERT_TRUE(clip);
  // The excessive count is brought down to the upper limit of 10000 and not reset to one frame. It
  // also shows that the first definition of Bien was kept, since the second declares no frames.
  EXPECT_EQ(clip->totalFrames(), 10000);
  EXPECT_TRUE(cap.contains("[Library] lib/Test.alb: the registration list names Nunca, which no library defines."));
  // Unlike a wrong kind or a name held by the player, a class that nobody defines gets no key at
  // all.
  EXPECT_EQ(o.library->clipContents(), std::vector<std::string>{"Bien"});
}

TEST(LibraryFile, RootsOfOtherKindsAreNoRoots) {
  // The first manifest has a root kind that is neither library nor movie; the second is a movie
  // whose class is not among its clips.
  for (const char* xml : {"<library format=\"1\" root=\"sprite\" class=\"X\"/>",
                          "<library format=\"1\" root=\"movie\" class=\"Missing\"><clip class=\"Other\"/></library>"}) {
    auto space = SymbolSpace::create();
    TraceCapture cap;
    auto o = open(packed(xml), space);
    // The archive and manifest could be read, so opening succeeds. A caller must therefore test
    // root() as well as ok.
    EXPECT_TRUE(o.ok) << xml;
    EXPECT_FALSE(o.root()) << xml;
  }
}

// As the player opens a file: a clip's body is read when its symbol is first built, and what is
// wrong in it is reported then, in the words and lines of a whole reading; a movie's root clip
// is left to be built; the symbols come out as a whole reading makes them.
TEST(LibraryFile, OnDemandReadingPutsOffClipBodiesAndTheMovieRoot) {
  // Bien's body holds three faults: a bad number, a bad colour and an image that is not in the
  // archive. Hueco has only an unknown attribute on its own tag, so the test can tell apart faults
  // found at opening and faults found on first use.
  const std::string bytes = packed(libraryXml("LibraryTarde", "<clip class=\"Bien\"/><clip class=\"Hueco\"/>",
                                              "<clip class=\"Bien\" frames=\"4\">\n"
                                              "  <label name=\"rest3\" frame=\"2\"/>\n"
                                              "  <shape x=\"abc\"><fill color=\"#GG0000\"/><rect width=\"5\" height=\"5\"/></shape>\n"
                                              "  <bitmap file=\"img/falta.png\" frame=\"3\"/>\n"
                                              "</clip>\n"
                                              "<clip class=\"Hueco\" frames=\"2\" colour=\"red\"/>"));
  // Keeps only the lines about those three body faults, in the order they were traced. The report
  // on the "colour" attribute is worded differently and does not pass the filter.
  auto bodyLines = [](const TraceCapture& cap) {
    std::vector<std::string> out;
    for (const auto& t : cap.texts())
      if (t.find("is no number") != std::string::npos || t.find("is no colour") != std::string::npos ||
          t.find("img/falta.png") != std::string::npos)
        out.push_back(t);
    return out;
  };
  std::vector<std::string> whole;
  {
    TraceCapture cap(platform::TraceLevel::Debug);
    // The reference run uses the default reading and a space of its own, so its definitions cannot
    // answer for the second run.
    auto o = openLibrary(bytes, "lib/Tarde.alb", SymbolSpace::create());
    ASSERT_TRUE(o.ok);
    whole = bodyLines(cap);
  }
  // Makes sure that the reference is not empty; otherwise two empty lists would compare equal
  // further down.
  ASSERT_EQ(whole.size(), 3u);

  auto space = SymbolSpace::create();
  TraceCapture cap(platform::TraceLevel::Debug);
  auto o = openLibrary(bytes, "lib/Tarde.alb", space, media::LibraryReading::OnDemand);
  ASSERT_TRUE(o.ok);
  EXPECT_TRUE(bodyLines(cap).empty());
  EXPECT_TRUE(cap.containsSubstring("unknown attribute \"colour\""));  // a clip's own attributes: now
  // clips[0] is Bien, the first definition in the manifest. Its tag has been read, but its
  // contents are still waiting.
  EXPECT_TRUE(o.manifest->clips[0].bodyPending);
  auto clip = o.library->getElement("Bien");
  EXPECT_FALSE(clip);  // its image is missing
  // The lines must be equal in text and order, including any line numbers in them, so putting off
  // the reading does not change what is reported.
  EXPECT_EQ(bodyLines(cap), whole);
  EXPECT_FALSE(o.manifest->clips[0].bodyPending);
  // Hueco has not been looked up yet, but it has no contents to wait for. Bien was the last body
  // pending, so the source document can be released.
  EXPECT_FALSE(o.manifest->source) << "the document goes once every body is read";
  cap.clear();
  // Building fails again for the missing image, but this time without any trace, since the body is
  // not read a second time.
  EXPECT_FALSE(o.library->getElement("Bien"));
  EXPECT_TRUE(cap.lines().empty()) << "each problem is told once";
  ASSERT_TRUE(o.library->getElement("Hueco"));
  EXPECT_EQ(o.library->getElement("Hueco")->totalFrames(), 2);

  auto movie = openLibrary(packed("<library format=\"1\" root=\"movie\" class=\"UIMovie\">"
                                  "<clip class=\"UIMovie\"><text name=\"uiContext\" text=\"hola\"/></clip></library>"),
                           "lib/ui.alb", SymbolSpace::create(), media::LibraryReading::OnDemand);
  ASSERT_TRUE(movie.ok);
  // With on-demand reading the movie pointer stays null even for a good file. The caller gets
  // movieClass and decides when to build the root.
  EXPECT_FALSE(movie.movie);
  ASSERT_TRUE(movie.movieClass);
  // Instantiating the class builds the root clip now, and the text part inside it comes out as a
  // whole reading would make it.
  auto root = movie.movieClass->instantiate().clip;
  ASSERT_TRUE(root);
  auto ctx = std::dynamic_pointer_cast<platform::TextField>(root->getChildByName("uiContext"));
  ASSERT_TRUE(ctx);
  EXPECT_EQ(ctx->text(), "hola");
}
