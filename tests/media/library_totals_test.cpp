// The totals of the game's generated libraries (build/game/lib), against the catalogue of the
// original game: any slip of transcription changes one of these figures.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "platform/archive.h"
#include "platform_io/temp_dir.h"
#include "player/media/manifest.h"

using namespace vintrel;

namespace {

namespace fs = std::filesystem;

// Entries must be spelled as the test builds its keys, "lib/" plus the file name with its case,
// since a library whose key is not found here is counted as a room library.
const std::set<std::string> kShared = {"lib/corbisk.alb",  "lib/UILayer.alb",   "lib/ObjetosEp1.alb", "lib/Dulce.alb",
                                       "lib/MusicEp1.alb", "lib/MusicEp1B.alb", "lib/SoundsEp1.alb",  "lib/SoundsEp1b.alb"};
// The bundled game's own room libraries, beside the original game's (see docs/alb-format.md).
const std::set<std::string> kOwn = {"lib/AltoTorre.alb", "lib/MuerteTorre.alb", "lib/Puertas.alb"};

struct Totals {
  int files = 0, clips = 0, sounds = 0;
  std::map<std::string, int> wordings;
};

}  // namespace

TEST(LibraryTotals, TheGeneratedFolderHoldsTheCatalogueExactly) {
  const fs::path lib = fs::path(VINTREL_BINARY_DIR) / "game" / "lib";
  if (!fs::exists(lib)) GTEST_SKIP() << "the game is not generated";
  std::map<std::string, std::shared_ptr<const media::Manifest>> libraries;
  for (const auto& entry : fs::directory_iterator(lib)) {
    if (entry.path().extension() != ".alb") continue;
    // A failed ASSERT ends the test here, so the totals below are only ever taken over a folder
    // whose .alb files were all read and parsed.
    auto archive = platform::Archive::open(vintrel::testing::readFile(entry.path()));
    ASSERT_TRUE(archive) << entry.path();
    auto text = archive->read(media::kManifestName);
    ASSERT_TRUE(text) << entry.path();
    auto manifest = media::parseManifest(*text);
    ASSERT_TRUE(manifest) << entry.path();
    // A manifest with another kind of root still has to parse, but it is left out of every total.
    if (manifest->root == media::RootKind::Library) libraries["lib/" + entry.path().filename().string()] = manifest;
  }
  // This comes before the counting, or these files would be added to the room figures; erasing a
  // key that is absent does nothing.
  for (const auto& own : kOwn) libraries.erase(own);

  Totals shared, room;
  std::map<std::string, std::set<std::string>> filesOf;  // registered name -> files
  for (const auto& [path, m] : libraries) {
    Totals& t = kShared.count(path) ? shared : room;
    ++t.files;
    ++t.wordings[media::traceWordingName(m->wording)];
    // Every kind other than Clip counts as a sound. A class registered twice in one file raises
    // the count twice but adds its path to filesOf once.
    for (const auto& r : m->registrations) {
      (r.kind == media::RegistrationDef::Kind::Clip ? t.clips : t.sounds) += 1;
      filesOf[std::string(r.className)].insert(path);
    }
  }
  EXPECT_EQ(shared.files, 8);
  EXPECT_EQ(room.files, 59);
  EXPECT_EQ(shared.clips, 116);
  EXPECT_EQ(shared.sounds, 130);
  EXPECT_EQ(room.clips, 367);
  EXPECT_EQ(room.sounds, 101);
  EXPECT_EQ(shared.wordings["A"], 8);
  // With 8 shared, this leaves 32 room files worded "A"; 32 + 20 + 6 + 1 makes the 59 room files,
  // so no other wording can occur.
  EXPECT_EQ(shared.wordings["A"] + room.wordings["A"], 40);
  EXPECT_EQ(room.wordings["B"], 20);
  EXPECT_EQ(room.wordings["C"], 6);
  EXPECT_EQ(room.wordings["silent"], 1);

  ASSERT_TRUE(libraries.count("lib/SoundsEp1b.alb"));
  std::set<std::string> effects;
  for (const auto& r : libraries["lib/SoundsEp1b.alb"]->registrations) effects.emplace(r.className);
  EXPECT_EQ(effects.size(), 59u);

  for (const auto& [name, files] : filesOf)
    if (name != "GalopeSound") EXPECT_EQ(files.size(), 1u) << name << " is registered by more than one file";
  EXPECT_EQ(filesOf["GalopeSound"], (std::set<std::string>{"lib/SoundsEp1.alb", "lib/SoundsEp1b.alb"}));

  for (const auto& [path, symbol] : {std::pair{"lib/Barra.alb", "Barra"}, std::pair{"lib/Encrucijada.alb", "PiedraFondo"},
                                     std::pair{"lib/Porkir.alb", "TablaPinchos"}}) {
    // Without this check a missing library would pass the next one, because filesOf[symbol] gives
    // an empty set for a name nobody registered.
    ASSERT_TRUE(libraries.count(path)) << path;
    EXPECT_FALSE(filesOf[symbol].count(path)) << path << ":" << symbol << " is registered";
  }
  // Asked of the disk, not of the map, which would also lack a file whose root is not a library.
  EXPECT_FALSE(fs::exists(lib / "Sonido.alb"));
}
