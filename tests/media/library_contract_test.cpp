// The library template's contract: keys, stores, lookups, validation and trace wordings.
#include <gtest/gtest.h>

#include <stdexcept>

#include "lib/library.h"
#include "platform/trace.h"
#include "player/media/symbol.h"

using namespace vintrel;
using media::SymbolClassPtr;
using media::SymbolInstance;
using media::SymbolKind;
using media::TraceWording;
using platform::TraceCapture;

namespace {

// A symbol class that reports itself as a clip and fills only the clip slot, the first of the
// three in a SymbolInstance. Each call creates a new MovieClip, which the test on separate
// instances relies on.
class ClipClass : public media::SymbolClass {
 public:
  using SymbolClass::SymbolClass;
  SymbolKind kind() const override { return SymbolKind::Clip; }
  SymbolInstance instantiate() const override { return {platform::MovieClip::create(), nullptr, nullptr}; }
};

// The counterpart for sounds: only the second slot is filled, so taking a clip from its instance
// yields null. Registering one as a clip is how these tests produce a wrong kind.
class SoundClass : public media::SymbolClass {
 public:
  using SymbolClass::SymbolClass;
  SymbolKind kind() const override { return SymbolKind::Sound; }
  SymbolInstance instantiate() const override { return {nullptr, platform::SoundBuffer::tone(440, 10), nullptr}; }
};

// Reports the right kind but fails when built. It therefore separates a check of the kind from an
// attempt to make an instance.
class ThrowingClass : public media::SymbolClass {
 public:
  using SymbolClass::SymbolClass;
  SymbolKind kind() const override { return SymbolKind::Clip; }
  SymbolInstance instantiate() const override { throw std::runtime_error("constructor failed"); }
};

// Both helpers return the base pointer, so a test can pass either kind to any of the add methods.
SymbolClassPtr clip(const std::string& n) { return std::make_shared<ClipClass>(n); }
SymbolClassPtr sound(const std::string& n) { return std::make_shared<SoundClass>(n); }

// The default wording traces clip and sound registrations, so tests that expect silence start
// capturing after registering or ask for Silent.
lib::Library makeLibrary(TraceWording w = TraceWording::A) { return lib::Library("LibraryTest", w); }

}  // namespace

TEST(LibraryContract, KeysAreClassNamesUnlessAnIdIsGiven) {
  auto lib = makeLibrary();
  lib.addClip(clip("FondoAltoIglesia"));
  // The id takes the place of the class name instead of adding a second key, so looking up "Santo"
  // finds nothing.
  lib.addClip(clip("Santo"), "x");
  EXPECT_NE(lib.getElement("FondoAltoIglesia"), nullptr);
  EXPECT_NE(lib.getElement("x"), nullptr);
  EXPECT_EQ(lib.getElement("Santo"), nullptr);
  EXPECT_EQ(lib.clipContents(), (std::vector<std::string>{"FondoAltoIglesia", "x"}));
}

TEST(LibraryContract, ALaterRegistrationUnderAKeyReplacesTheEarlierAndIsListedOnce) {
  auto lib = makeLibrary();
  auto first = clip("Muro");
  auto second = sound("Other");
  lib.addClip(first, "k");
  lib.addClip(clip("Santo"), "k");
  // Two classes were registered under "k"; the later one answers, and the key is still listed
  // once.
  EXPECT_EQ(lib.clipClass("k")->name(), "Santo");
  EXPECT_EQ(lib.clipContents(), std::vector<std::string>{"k"});
  // A registration list that names one class twice leaves one key.
  lib.addClip(first);
  lib.addClip(first);
  // "k" was registered first but comes second, because the listing follows character codes and "M"
  // precedes "k".
  EXPECT_EQ(lib.clipContents(), (std::vector<std::string>{"Muro", "k"}));
  // A later registration under the key of an earlier one builds the later class.
  lib.addClip(second, "k");
  EXPECT_EQ(lib.getElement("k"), nullptr);  // the later one is a sound: no clip
}

TEST(LibraryContract, ContentsAreSortedByCharacterCodeAndAreNewListsEachCall) {
  // Silent keeps the ninety-odd registrations below out of the trace output.
  auto lib = makeLibrary(TraceWording::Silent);
  for (int i = 0; i < 90; ++i) lib.addSound(sound("DialogoConfesion" + std::to_string(i)));
  lib.addClip(clip("banco"));
  lib.addClip(clip("Zeta"));
  lib.addClip(clip("Alfa"));
  auto sounds = lib.soundContents();
  ASSERT_EQ(sounds.size(), 90u);
  // The numbers are compared as text: "1" is a prefix of "10" and comes before it, and "10" and
  // "11" come before "2".
  EXPECT_EQ(std::vector<std::string>(sounds.begin(), sounds.begin() + 4),
            (std::vector<std::string>{"DialogoConfesion0", "DialogoConfesion1", "DialogoConfesion10",
                                      "DialogoConfesion11"}));
  EXPECT_LT(std::find(sounds.begin(), sounds.end(), "DialogoConfesion19"),
            std::find(sounds.begin(), sounds.end(), "DialogoConfesion2"));
  // Upper case before lower case.
  EXPECT_EQ(lib.clipContents(), (std::vector<std::string>{"Alfa", "Zeta", "banco"}));
  // Emptying the returned list must leave the library's own keys alone, so the next call still
  // gives three.
  auto list = lib.clipContents();
  list.clear();
  EXPECT_EQ(lib.clipContents().size(), 3u);
  EXPECT_TRUE(lib.xmlContents().empty());
}

TEST(LibraryContract, EachLookupMakesANewInstanceAndEveryMissIsNullAndQuiet) {
  auto lib = makeLibrary();
  lib.addClip(clip("Muro"));
  lib.addSound(sound("GolpeSound"));
  lib.addClip(std::make_shared<ThrowingClass>("Roto"));
  // Capturing starts after the registrations, since those write trace lines themselves. What the
  // last check sees is the lookups alone.
  TraceCapture cap;
  auto a = lib.getElement("Muro");
  auto b = lib.getElement("Muro");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_NE(lib.getSound("GolpeSound"), nullptr);
  EXPECT_EQ(lib.getElement("GolpeSound"), nullptr);  // a sound's name in the clip store
  EXPECT_EQ(lib.getSound("Muro"), nullptr);          // a clip's name in the sound store
  EXPECT_EQ(lib.getElement("Nada"), nullptr);
  EXPECT_EQ(lib.getElement(""), nullptr);
  EXPECT_EQ(lib.getSound(""), nullptr);
  // The exception thrown by the class must not reach the caller; it becomes an ordinary null.
  EXPECT_EQ(lib.getElement("Roto"), nullptr);  // a constructor that fails
  EXPECT_EQ(lib.getXML("nada"), nullptr);
  EXPECT_TRUE(cap.lines().empty());
}

TEST(LibraryContract, WithoutValidationAWrongKindIsStoredAndGivesNull) {
  auto lib = makeLibrary();
  // The returned message is empty because validation is off, so nothing tells the caller that a
  // sound went into the clip store.
  EXPECT_FALSE(lib.addClip(sound("CubertainFinSound")));
  EXPECT_EQ(lib.clipContents(), std::vector<std::string>{"CubertainFinSound"});
  // The key is found, but the instance it builds has no clip, so the lookup gives null.
  EXPECT_EQ(lib.getElement("CubertainFinSound"), nullptr);
}

TEST(LibraryContract, XmlIsStoredUnderItsIdAndHandedOutAsTheSameObject) {
  auto lib = makeLibrary();
  auto doc = platform::parseMarkup("<credits/>");
  lib.addXML(doc, "credits");
  // Compares pointers, not contents: unlike clips, which are built anew for each lookup, the
  // stored document itself is returned.
  EXPECT_EQ(lib.getXML("credits"), doc);
  EXPECT_EQ(lib.getXML("credits"), lib.getXML("credits"));
  EXPECT_EQ(lib.xmlContents(), std::vector<std::string>{"credits"});
}

TEST(LibraryContract, ValidationErrorsEndTheRegistrationList) {
  auto lib = makeLibrary();
  lib.validationMode = true;
  using R = lib::Library::Registration;
  using K = media::RegistrationDef::Kind;
  TraceCapture cap;
  // The middle entry asks for a sound to be registered as a clip. Primero, registered before it,
  // stays; Despues, after it, is never reached.
  bool done = lib.runRegistrationList({R{K::Clip, clip("Primero"), nullptr, ""},
                                       R{K::Clip, sound("JustaSound1"), nullptr, ""},
                                       R{K::Clip, clip("Despues"), nullptr, ""}});
  EXPECT_FALSE(done);
  EXPECT_EQ(lib.clipContents(), std::vector<std::string>{"Primero"});
  EXPECT_TRUE(cap.contains("[class JustaSound1] is not a valid Clip."));
  // The list runs once.
  EXPECT_TRUE(lib.runRegistrationList({R{K::Clip, clip("Otro"), nullptr, ""}}));
  // The second call reported success but added nothing: even a list that stopped halfway counts as
  // run, so Otro is not registered.
  EXPECT_EQ(lib.clipContents().size(), 1u);

  auto other = makeLibrary();
  other.validationMode = true;
  EXPECT_EQ(other.addSound(clip("Fondo")), "[class Fondo] is not a valid Sound.");
  EXPECT_EQ(other.addXML(nullptr, "creditos"), "XML \"creditos\" is not a valid XML structure.");
  // The kind of this class is Clip, so refusing it shows that validation builds a trial instance
  // and treats an exception as invalid.
  EXPECT_EQ(other.addClip(std::make_shared<ThrowingClass>("Roto")), "[class Roto] is not a valid Clip.");
  // A valid registration returns no message, which is how success is told from refusal.
  EXPECT_FALSE(other.addSound(sound("Bien")));
}

TEST(LibraryContract, TraceWordingsOfTheRegistrations) {
  struct Case {
    TraceWording wording;
    std::vector<std::string> lines;
  };
  // The expected lines leave gaps on purpose: B and C say nothing about the sound, and no wording
  // mentions the XML document. An empty id still leaves a space after "id:".
  const std::vector<Case> cases = {
      {TraceWording::A, {"A ver si veo algo: class: [class Muro] id: ", "Esto es un sonido: [class Golpe] id: ",
                         "A ver si veo algo: class: [class Santo] id: x"}},
      {TraceWording::B, {"Codigo en proyecto: [class Muro] id: ", "Codigo en proyecto: [class Santo] id: x"}},
      {TraceWording::C,
       {"Codigo en library pasillo: [class Muro] id: ", "Codigo en library pasillo: [class Santo] id: x"}},
      {TraceWording::Silent, {}},
  };
  for (const auto& c : cases) {
    // A capture and a library for each wording, so lines from one case cannot count towards the
    // next.
    TraceCapture cap;
    auto lib = makeLibrary(c.wording);
    lib.addClip(clip("Muro"));
    lib.addSound(sound("Golpe"));
    lib.addClip(clip("Santo"), "x");
    lib.addXML(platform::parseMarkup("<a/>"), "doc");
    EXPECT_EQ(cap.texts(), c.lines) << media::traceWordingName(c.wording);
  }
}

TEST(LibraryContract, TheLibraryIsAStoppedOneFrameClip) {
  auto lib = makeLibrary();
  EXPECT_FALSE(lib.isPlaying());
  EXPECT_EQ(lib.totalFrames(), 1);
  EXPECT_EQ(lib.textForm(), "[class LibraryTest]");
}
