#pragma once
// The symbol classes a library file defines: clip symbols (a timeline built once from the
// parsed manifest and shared by every instance) and sound symbols (an entry decoded when looked
// up, and shared while it plays).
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

class SoundSymbols;

class SoundSymbol final : public SymbolClass {
 public:
  SymbolKind kind() const override { return SymbolKind::Sound; }
  // The decoded sound (shared: one buffer plays on any number of channels), or an empty
  // instance when the entry is missing or does not decode.
  SymbolInstance instantiate() const override;
  std::string origin() const override { return _content->path(); }
  std::string_view file() const { return _def->file; }

 private:
  friend class SoundSymbols;
  SoundSymbol(const SoundDef& def, LibraryContent& content)
      : SymbolClass(KeptName{def.className}), _def(&def), _content(&content) {}

  const SoundDef* _def;
  LibraryContent* _content;
};

// The sound symbols of one library file, made together in one block: a voice file of hundreds of
// lines costs one allocation, not one for each. A symbol's pointer shares the block, which keeps
// the manifest its names and entries are read from, and the file's entries.
class SoundSymbols {
 public:
  SoundSymbols(std::shared_ptr<const Manifest> manifest, std::shared_ptr<LibraryContent> content);
  ~SoundSymbols();
  SoundSymbols(const SoundSymbols&) = delete;
  SoundSymbols& operator=(const SoundSymbols&) = delete;

  std::size_t size() const { return _size; }
  // The symbol of the manifest's sound `index`, sharing `all`.
  static SymbolClassPtr at(const std::shared_ptr<const SoundSymbols>& all, std::size_t index) {
    return SymbolClassPtr(all, all->_symbols + index);
  }

 private:
  std::shared_ptr<const Manifest> _manifest;
  std::shared_ptr<LibraryContent> _content;
  SoundSymbol* _symbols = nullptr;
  std::size_t _size = 0;
};

}  // namespace vintrel::media
