#pragma once
// Opening one asset library file (.alb): the archive, its manifest, the symbol classes it
// defines in the shared name space and its root object.
//
// - An archive or a manifest that cannot be opened or parsed fails the whole file: nothing is
//   defined, nothing registered (ok false, with the reason).
// - A library root is a lib::Library whose registration list has run by the time openLibrary
//   returns; a movie root is a plain root clip built from the clip symbol named like the root
//   class. A root of another kind is no root (the file is read but not kept).
// - An entry that the manifest names but the archive lacks writes one trace line now; its
//   symbol gives null. Entries are decoded when first used (see LibraryContent).
// - Problems of the manifest are written as trace lines: serious ones as warnings, notes at the
//   debug level.
#include <memory>
#include <string>

#include "lib/library.h"
#include "player/media/library_content.h"
#include "player/media/manifest.h"
#include "player/media/symbol_space.h"

namespace vintrel::media {

struct OpenedLibrary {
  bool ok = false;
  std::string error;  // why the file failed, when !ok
  std::shared_ptr<const Manifest> manifest;
  std::shared_ptr<LibraryContent> content;
  std::shared_ptr<lib::Library> library;       // the root, when it offers ILibrary
  std::shared_ptr<platform::MovieClip> movie;  // the root, when it is a plain clip
  // With LibraryReading::OnDemand, a plain clip root is not built: this is its class, built when
  // the root is first asked for.
  SymbolClassPtr movieClass;
  // The root object: the library, the movie clip, or null for a root of no known kind.
  platform::DisplayObjectPtr root() const {
    if (library) return library;
    return movie;
  }
};

enum class LibraryReading {
  // Everything the manifest says is read and checked now, the root built (the author tools).
  Whole,
  // What a player needs to register the file's symbols: each clip's body is read, and checked,
  // when its symbol is first built, and a plain clip root is left to be built on first use.
  // Entries that the bodies name are then reported missing when they are first used.
  OnDemand,
};

// `path` is the file's key (for trace lines and class origins).
OpenedLibrary openLibrary(std::string bytes, const std::string& path, const SymbolSpacePtr& space,
                          LibraryReading reading = LibraryReading::Whole);

}  // namespace vintrel::media
