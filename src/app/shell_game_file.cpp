// The game file read as a library file: its classes are opened in a name space of their own, kept
// for the symbols the player makes from it later and for the bottom gradient image, taken when the
// shell first shows it.
#include "app/shell.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/movie_clip.h"
#include "platform/trace.h"
#include "player/media/library_file.h"

namespace vintrel::app {

namespace {
std::shared_ptr<platform::BitmapData> findBitmap(const platform::DisplayObject& obj) {
  if (auto* bmp = dynamic_cast<const platform::Bitmap*>(&obj)) return bmp->bitmapData();
  if (obj.isContainer()) {
    for (const auto& c : static_cast<const platform::DisplayObjectContainer&>(obj).children())
      if (auto found = findBitmap(*c)) return found;
  }
  return nullptr;
}
}  // namespace

GameFileResult readGameFileLibrary(platform::GameFolder* folder, const std::string& path) {
  GameFileResult r;
  if (!folder) {
    r.error = "there is no game folder";
    return r;
  }
  auto bytes = folder->readBytes(path);
  if (!bytes) {
    r.error = "the file is missing";
    return r;
  }
  auto space = media::SymbolSpace::create();
  media::OpenedLibrary lib =
      media::openLibrary(std::string(bytes->begin(), bytes->end()), path, space, media::LibraryReading::OnDemand);
  if (!lib.ok) {
    r.error = lib.error.empty() ? "the file is not a library file" : lib.error;
    return r;
  }
  r.loaded = true;
  // The file's content stays with the classes made from it.
  r.newSymbol = [space, content = lib.content](const std::string& className) -> platform::DisplayObjectPtr {
    return space->newClip(className);
  };
  r.gradient = [space, content = lib.content, path]() {
    std::shared_ptr<platform::BitmapData> image;
    if (auto clip = space->newClip("GradientBottom")) image = findBitmap(*clip);
    if (!image) {
      platform::Trace::warning("[SplashScreen] the game file " + path + " holds no GradientBottom image.");
      image = std::make_shared<platform::BitmapData>();
    }
    return image;
  };
  return r;
}

}  // namespace vintrel::app
