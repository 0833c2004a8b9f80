#pragma once
// The symbol classes a library file defines: clip symbols (a timeline built once from the
// parsed manifest and shared by every instance) and sound symbols (an entry decoded once and
// shared by every lookup).
#include <memory>
#include <string>

#include "player/media/library_content.h"
#include "player/media/manifest.h"
#include "player/media/symbol.h"
#include "player/media/symbol_space.h"

namespace vintrel::media {

class ClipSymbol final : public SymbolClass {
 public:
  // The timeline is built from the parsed form when the first instance is made and shared by
  // every instance; nested symbols are looked up in `space` when an instance enters the frame
  // that holds them, so a name keeps its first definition there too.
  ClipSymbol(std::shared_ptr<const ClipDef> def, std::shared_ptr<LibraryContent> content,
             std::weak_ptr<const SymbolSpace> space);
  // The clip `index` of a manifest whose clip bodies may be put off: the body is read (and what
  // is wrong in it reported, as the file's trace lines) when the symbol is first built or its
  // definition asked for.
  ClipSymbol(std::shared_ptr<const Manifest> manifest, std::size_t index, std::shared_ptr<LibraryContent> content,
             std::weak_ptr<const SymbolSpace> space);

  SymbolKind kind() const override { return SymbolKind::Clip; }
  SymbolInstance instantiate() const override { return {build(), nullptr, nullptr}; }
  std::string origin() const override { return _content ? _content->path() : std::string(); }

  // A new clip at frame 1 (playing), or null when an image it shows is missing or does not
  // decode, or when the instance would be larger than kMaxObjectsPerBuild.
  std::shared_ptr<platform::MovieClip> build() const;

  const ClipDef& def() const {
    readBody();
    return *_def;
  }
  const platform::TimelinePtr& timeline() const;
  // The behaviour the symbol is bound to ("" for none): its `behaviour` attribute, else its own
  // class name when a behaviour of that name is defined.
  std::string behaviourName() const;

  // Objects one build may make, nested clips included, so that symbols that place each other
  // many times cannot multiply without end.
  static constexpr int kMaxObjectsPerBuild = 20000;

  struct PlacementData;

 private:
  platform::FramePlacement makePlacement(const PlacementDef& p, std::vector<std::unique_ptr<PlacementData>>& store) const;
  // Reads the definition's body when it is still pending, and notes the entries it shows.
  void readBody() const;

  std::shared_ptr<const ClipDef> _def;
  mutable std::shared_ptr<const Manifest> _pendingIn;  // while the body waits to be read
  std::size_t _index = 0;
  std::shared_ptr<LibraryContent> _content;
  std::weak_ptr<const SymbolSpace> _space;
  mutable platform::TimelinePtr _timeline;
  mutable std::vector<std::string> _bitmaps;  // entries its own placements show
  mutable bool _bodyRead = false;
  mutable bool _behaviourReported = false;
};

class SoundSymbol final : public SymbolClass {
 public:
  // The sound `index` of the manifest.
  SoundSymbol(const std::shared_ptr<const Manifest>& manifest, std::size_t index, std::shared_ptr<LibraryContent> content)
      : SoundSymbol(std::shared_ptr<const SoundDef>(manifest, &manifest->sounds.at(index)), std::move(content)) {}
  SoundSymbol(std::shared_ptr<const SoundDef> def, std::shared_ptr<LibraryContent> content)
      : SymbolClass(KeptName{&def->className}), _def(std::move(def)), _content(std::move(content)) {}

  SymbolKind kind() const override { return SymbolKind::Sound; }
  // The decoded sound (shared: one buffer plays on any number of channels), or an empty
  // instance when the entry is missing or does not decode.
  SymbolInstance instantiate() const override;
  std::string origin() const override { return _content ? _content->path() : std::string(); }
  const std::string& file() const { return _def->file; }

 private:
  std::shared_ptr<const SoundDef> _def;
  std::shared_ptr<LibraryContent> _content;
};

}  // namespace vintrel::media
