#include "player/media/library_file.h"

#include <algorithm>
#include <array>

#include "platform/trace.h"
#include "player/media/file_symbols.h"
#include "utils/short_text.h"

namespace vintrel::media {

using platform::Trace;

namespace {
OpenedLibrary openChecked(std::string bytes, const std::string& path, const SymbolSpacePtr& space,
                          LibraryReading reading) {
  OpenedLibrary out;
  std::string why;
  std::shared_ptr<const platform::Archive> archive = platform::Archive::open(std::move(bytes), &why);
  if (!archive) {
    out.error = "the archive cannot be opened: " + why;
    return out;
  }
  if (!archive->contains(kManifestName)) {
    out.error = std::string("the archive holds no ") + kManifestName;
    return out;
  }
  auto text = archive->read(kManifestName, &why);
  if (!text) {
    out.error = std::string(kManifestName) + " cannot be read: " + why;
    return out;
  }
  std::string fatal;
  auto manifest = reading == LibraryReading::OnDemand ? parseManifestDeferred(std::move(*text), &fatal)
                                                     : parseManifest(*text, &fatal);
  if (!manifest) {
    out.error = fatal;
    return out;
  }
  out.ok = true;
  out.manifest = manifest;
  for (const auto& p : manifest->problems) {
    std::string line = "[Library] " + path + ": " + p.describe();
    if (p.serious) Trace::warning(line);
    else Trace::debug(line);
  }
  if (manifest->root == RootKind::Unknown) return out;

  auto content = std::make_shared<LibraryContent>(path, archive);
  out.content = content;
  // Entries the manifest names but the file lacks: one line each, now.
  for (const auto& clip : manifest->clips)  // (a pending body has no placements yet)
    for (const auto& pl : clip.placements)
      if (pl.kind == PlacementDef::Kind::Bitmap && !archive->contains(pl.ref)) content->reportMissing(pl.ref, clip.className);
  // The sounds of a voice file share a few entries: the first few found are not looked up again.
  std::array<std::string_view, 8> found;
  std::size_t foundCount = 0;
  for (const auto& s : manifest->sounds) {
    if (std::any_of(found.begin(), found.begin() + foundCount, [&](std::string_view f) { return utils::sameText(f, s.file); }))
      continue;
    if (!archive->contains(s.file)) content->reportMissing(std::string(s.file), std::string(s.className));
    else if (foundCount < found.size()) found[foundCount++] = s.file;
  }
  for (const auto& r : manifest->registrations)
    if (r.kind == RegistrationDef::Kind::Xml && !archive->contains(r.file))
      content->reportMissing(std::string(r.file), "XML \"" + std::string(r.id) + "\"");

  // The file's classes join the shared name space; a name already taken keeps its first class.
  std::weak_ptr<const SymbolSpace> weakSpace = space;
  space->reserve(manifest->clips.size() + manifest->sounds.size());
  for (std::size_t i = 0; i < manifest->clips.size(); ++i) {
    // The clip definitions live as long as the manifest, which the symbols keep.
    auto cls = std::make_shared<ClipSymbol>(manifest, i, content, weakSpace);
    if (space->define(cls) != cls) space->keepShadowed(content.get(), cls);
  }
  auto sounds = std::make_shared<const SoundSymbols>(manifest, content);
  std::vector<SymbolClassPtr> soundClasses;  // what each sound's name stands for now
  soundClasses.reserve(sounds->size());
  for (std::size_t i = 0; i < sounds->size(); ++i) soundClasses.push_back(space->define(SoundSymbols::at(sounds, i)));

  if (manifest->root == RootKind::Movie) {
    auto cls = space->find(manifest->rootClass);
    if (reading == LibraryReading::OnDemand && cls && cls->kind() == SymbolKind::Clip) {
      out.movieClass = std::move(cls);
      return out;
    }
    std::shared_ptr<platform::MovieClip> clip = cls ? cls->instantiate().clip : nullptr;
    if (!clip) {
      Trace::warning("[Library] " + path + ": the movie's root clip " + manifest->rootClass + " cannot be built.");
      return out;
    }
    out.movie = std::move(clip);
    return out;
  }

  auto library = std::make_shared<lib::Library>(manifest->rootClass, manifest->wording);
  library->validationMode = manifest->validationMode;
  std::vector<lib::Library::Registration> list;
  list.reserve(manifest->registrations.size());
  // A list mostly registers the file's own sounds in the order they are defined: the next of them
  // is tried before the name space.
  std::size_t nextSound = 0;
  for (const auto& r : manifest->registrations) {
    lib::Library::Registration entry;
    entry.kind = r.kind;
    entry.id = r.id;
    if (r.kind == RegistrationDef::Kind::Xml) {
      entry.doc = content->xml(std::string(r.file), "XML \"" + std::string(r.id) + "\"");
    } else {
      if (nextSound < soundClasses.size() && utils::sameText(manifest->sounds[nextSound].className, r.className))
        entry.cls = std::move(soundClasses[nextSound++]);
      else
        entry.cls = space->find(r.className);
      if (!entry.cls) {
        Trace::warning("[Library] " + path + ": the registration list names " + std::string(r.className) +
                       ", which no library defines.");
        continue;
      }
    }
    list.push_back(std::move(entry));
  }
  library->runRegistrationList(std::move(list));
  out.library = std::move(library);
  return out;
}

}  // namespace

OpenedLibrary openLibrary(std::string bytes, const std::string& path, const SymbolSpacePtr& space,
                          LibraryReading reading) {
  try {
    return openChecked(std::move(bytes), path, space, reading);
  } catch (const std::exception& ex) {
    OpenedLibrary failed;
    failed.error = std::string("the file cannot be read (") + ex.what() + ")";
    return failed;
  }
}

}  // namespace vintrel::media
