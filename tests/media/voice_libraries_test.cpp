// The bundled game's voice libraries, as the build generates them into its game folder, loaded
// through the library service: the registry's counts, the order of each library's lines, the
// keys that are and are not there, and lines decoded only while they are held.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "lib/library.h"
#include "media/library_service_rig.h"
#include "platform/trace.h"
#include "player/media/library_content.h"

using namespace vintrel;

namespace {

// The path is built on the first call and kept for the whole run, so the returned reference stays
// valid for callers.
const std::filesystem::path& gameDir() {
  static const std::filesystem::path dir = std::filesystem::path(VINTREL_BINARY_DIR) / "game";
  return dir;
}

// Lists the .alb files as "voice/Name.alb", the form the library service takes in addresses. The
// error_code overloads make a missing folder an empty list instead of an exception, which SetUp
// turns into a skip. The list is sorted because directory iteration has no set order.
std::vector<std::string> voiceFiles() {
  std::vector<std::string> out;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(gameDir() / "voice", ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".alb") out.push_back("voice/" + it->path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Loads every voice library found on disk before each test, so the tests can look up lines without
// loading anything themselves. A skip in SetUp also keeps the test's body from running.
struct VoiceLibraries : vintrel::testing::LibraryServiceTest {
  std::vector<std::string> files;

  void SetUp() override {
    files = voiceFiles();
    if (files.empty()) GTEST_SKIP() << "the game's voice libraries are not generated";
    open(gameDir());
    std::string csv;
    // All files go to the service in a single comma-separated load, with a comma after the last
    // name too.
    for (const auto& f : files) csv += f + ",";
    load(csv);
  }

  // A library the service does not know gives an empty list, so a comparison fails with a readable
  // difference instead of reading through null.
  std::vector<std::string> contents(const std::string& file) {
    auto c = lib->getSoundContents(file);
    return c ? *c : std::vector<std::string>{};
  }
  // The keys of a library grouped by prefix (the key less its last four characters), in order.
  std::vector<std::pair<std::string, int>> prefixes(const std::string& file) {
    // Only neighbouring keys are joined: a prefix that came back after another one would open a
    // second group. Comparing the groups therefore checks the order of the prefixes as well as
    // their counts. "PresaNoche0019" and "PresaNoche0020", for instance, make one group PresaNoche
    // with 2.
    std::vector<std::pair<std::string, int>> out;
    for (const auto& k : contents(file)) {
      std::string p = k.substr(0, k.size() - 4);
      if (out.empty() || out.back().first != p) out.emplace_back(p, 0);
      ++out.back().second;
    }
    return out;
  }
};

}  // namespace

TEST_F(VoiceLibraries, TheRegistryGivesItsCounts) {
  // The transcribed libraries, without the bundled game's own (voices-game.txt).
  std::erase(files, std::string("voice/AltoTorreVoice.alb"));
  // The count is taken after the erase above, which does nothing when that file is absent. The
  // totals below leave out the erased library's lines too.
  EXPECT_EQ(files.size(), 57u);
  std::set<std::string> prefixSet, keys;
  std::size_t lines = 0;
  for (const auto& f : files) {
    ASSERT_TRUE(lib->hasLibrary(f)) << f;
    // The cast reaches the concrete library, whose wording and content lists are checked next. It
    // is asserted because a null here would be read through.
    auto library = std::dynamic_pointer_cast<lib::Library>(lib->getLibrary(f));
    ASSERT_TRUE(library);
    EXPECT_EQ(library->wording(), media::TraceWording::B) << f;
    // A voice library registers sounds alone, with neither clips nor XML.
    EXPECT_TRUE(library->clipContents().empty()) << f;
    EXPECT_TRUE(library->xmlContents().empty()) << f;
    for (const auto& k : library->soundContents()) {
      ++lines;
      keys.insert(k);
      // The last four characters are the line's number, so "EntradaPellimoorIntro20017" has the
      // prefix EntradaPellimoorIntro2 and the number 0017.
      prefixSet.insert(k.substr(0, k.size() - 4));
    }
  }
  EXPECT_EQ(prefixSet.size(), 106u);
  EXPECT_EQ(lines, 3570u);
  EXPECT_EQ(keys.size(), 3570u);  // no key in two libraries
  // The file is spelled Expia while its class and its keys are spelled Espia. Both spellings are
  // pinned, since addresses go by the file's name; making them agree would break the lookups
  // tested below.
  EXPECT_FALSE(std::filesystem::exists(gameDir() / "voice/CorbiskEspiaVoice.alb"));
  EXPECT_EQ(std::dynamic_pointer_cast<lib::Library>(lib->getLibrary("voice/CorbiskExpiaVoice.alb"))->className(),
            "LibraryCorbiskEspiaVoice");
  // The voice folder stays small.
  std::uintmax_t bytes = 0;
  // The limit, 8u << 20, is 8,388,608 bytes for the files still in the list.
  for (const auto& f : files) bytes += std::filesystem::file_size(gameDir() / f);
  EXPECT_LT(bytes, 8u << 20);
}

TEST_F(VoiceLibraries, EachLibraryHoldsItsRowsInTextOrder) {
  using Groups = std::vector<std::pair<std::string, int>>;
  // The numbers of a library may have gaps: 0001 is not registered here, and the list must not
  // close up over it.
  EXPECT_EQ(contents("voice/AntojoVoice.alb"), (std::vector<std::string>{"Antojo0000", "Antojo0002", "Antojo0003"}));
  auto barra = contents("voice/BarraVoice.alb");
  // The last key's number, 0293, is higher than the 241 lines held, so a count cannot be worked
  // out from the numbers.
  ASSERT_EQ(barra.size(), 241u);
  EXPECT_EQ(barra.front(), "Barra0000");
  EXPECT_EQ(barra.back(), "BarraFinal0293");
  // The four groups add up to 107 lines. Numbers order the lines only within a prefix.
  EXPECT_EQ(prefixes("voice/CampoJustasVoice.alb"),
            (Groups{{"CampoJustas", 64}, {"CampoJustasDulce", 6}, {"DulceEscudero", 28}, {"PrimerPlanoJusta", 9}}));
  EXPECT_EQ(prefixes("voice/LavanderaVoice.alb"), (Groups{{"Lavandera", 65}, {"LavanderaNoche", 5}, {"LavanderaPD", 10}}));
  EXPECT_EQ(prefixes("voice/PitoFraguaVoice.alb"), (Groups{{"EntregaUnicornio", 4}, {"OfrendaPelo", 3}, {"Ofrendas", 6},
                                                           {"PitoFragua", 178}, {"PitoFraguaDulce", 114}}));
  // The size is asserted before the last four keys are taken, since end() - 4 needs at least four
  // elements.
  auto presa = contents("voice/PresaVoice.alb");
  ASSERT_EQ(presa.size(), 29u);
  EXPECT_EQ(std::vector<std::string>(presa.end() - 4, presa.end()),
            (std::vector<std::string>{"Presa0052", "PresaDestruida0018", "PresaNoche0019", "PresaNoche0020"}));
  // PrimerPlanoHediend sorts before TiendaHediend, so the library's first lines do not carry the
  // library's own name.
  auto hediend = contents("voice/TiendaHediendVoice.alb");
  ASSERT_EQ(hediend.size(), 111u);
  EXPECT_EQ(std::vector<std::string>(hediend.begin(), hediend.begin() + 3),
            (std::vector<std::string>{"PrimerPlanoHediend0000", "PrimerPlanoHediend0001", "TiendaHediend0003"}));
  EXPECT_EQ(contents("voice/VentanaMolinoVoice.alb"), (std::vector<std::string>{"VentanaMolino0000"}));
}

// An address is a file, a colon and a key. Each miss in the table sits close to a hit, such as
// Puente0012 beside Puente0011, so a lookup that matched loosely on case, prefix or number would
// show.
TEST_F(VoiceLibraries, AddressesFindExactlyTheRegisteredLines) {
  struct Case {
    const char* address;
    bool found;
  };
  const Case cases[] = {
      {"voice/GlobalVoice.alb:global0000", true},
      {"voice/GlobalVoice.alb:Global0000", false},  // other case
      {"voice/GlobalVoice.alb:global0010", false},  // a gap
      {"voice/AltoIglesiaVoice.alb:AltoIglesia0001", false},
      {"voice/PuenteVoice.alb:Puente0011", true},
      {"voice/PuenteVoice.alb:Puente0012", false},
      {"voice/PuenteVoice.alb:Puente0080", true},
      {"voice/PuenteVoice.alb:PuenteIntro0080", false},
      {"voice/PuenteVoice.alb:Pulso0000", false},  // another library's line
      {"voice/PorkirVoice.alb:PorkirDulce0002", false},
      {"voice/PorkirVoice.alb:PorkirDulce0003", true},
      {"voice/FugaVoice.alb:Fuga0024", false},
      {"voice/FugaVoice.alb:FugaPrevia0024", true},
      {"voice/MolinoOrigenVoice.alb:MolinoOrigen0069", false},
      {"voice/MolinoOrigenVoice.alb:MolinoJuegoOrigen0069", true},
      {"voice/EntradaPellimoorVoice.alb:EntradaPellimoorIntro20017", true},
      {"voice/EntradaPellimoorVoice.alb:EntradaPellimoorIntro0017", false},
      {"voice/CorbiskExpiaVoice.alb:CorbiskEspia0001", true},
      {"voice/CorbiskEspiaVoice.alb:CorbiskEspia0001", false},  // the class's spelling: no such file
      {" voice/Corbisk ExpiaVoice.alb : CorbiskEspia0001 ", true},  // blanks are removed
      {"voice/GlobalVoice.alb:global0000:x", false},                 // two colons
      {"voice/GlobalVoice.alb", false},                              // no colon
  };
  // The capture starts after SetUp has loaded the libraries, so only messages of the lookups
  // count. The front() in the failure text below is evaluated only when the check fails, which
  // means there is a line to read.
  platform::TraceCapture capture(platform::TraceLevel::Info);
  for (const auto& c : cases) EXPECT_EQ(lib->getSoundByAddress(c.address) != nullptr, c.found) << c.address;
  // A failed lookup is no message.
  EXPECT_TRUE(capture.lines().empty()) << capture.lines().front().text;

  // Lines of two prefixes with one number are two sounds.
  auto cuadras = std::dynamic_pointer_cast<lib::Library>(lib->getLibrary("voice/CuadrasVoice.alb"));
  // The prefix is part of the key: two lines numbered 0050 in one library must stay apart.
  ASSERT_TRUE(cuadras->soundClass("Cuadras0050") && cuadras->soundClass("CuadrasNoche0050"));
  EXPECT_NE(cuadras->soundClass("Cuadras0050"), cuadras->soundClass("CuadrasNoche0050"));
}

TEST_F(VoiceLibraries, LinesAreDecodedOnlyWhileTheyAreHeld) {
  // The counter covers all libraries, so the test compares with its starting value rather than
  // with zero.
  const std::size_t before = media::LibraryContent::decodedSoundsAlive();
  auto spoken = lib->getSoundByAddress("voice/GlobalVoice.alb:global0000");
  ASSERT_TRUE(spoken);
  EXPECT_GT(spoken->lengthMs(), 300);
  EXPECT_EQ(media::LibraryContent::decodedSoundsAlive(), before + 1);
  // While held, every lookup shares the one decoded buffer.
  EXPECT_EQ(lib->getSoundByAddress("voice/GlobalVoice.alb:global0000"), spoken);
  // The pointer returned by the second lookup was a temporary and is already gone, so this drops
  // the last reference the test holds. The count falls back only if the library itself keeps no
  // owning reference to the decoded sound.
  spoken.reset();
  EXPECT_EQ(media::LibraryContent::decodedSoundsAlive(), before);
  // Let go, the next lookup decodes the entry again.
  auto again = lib->getSoundByAddress("voice/GlobalVoice.alb:global0000");
  ASSERT_TRUE(again);
  EXPECT_EQ(media::LibraryContent::decodedSoundsAlive(), before + 1);
}
