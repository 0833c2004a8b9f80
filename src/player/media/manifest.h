#pragma once
// The manifest of an asset library file ("library.xml"), parsed once when the file is opened.
//
// The `line` of each definition is its line in library.xml; a manifest read with its clip bodies
// put off (parseManifestDeferred) tells lines for its problems only, and its definitions keep 0.
//
// The parsed form is plain data: the root kind and class, the registration list in order, the
// clip symbols with their frames, labels, placements, hit areas, declared frame actions and
// behaviour names, and the sound symbols. Nothing in it is code. The format is described for
// authors in docs/alb-format.md.
//
// parseManifest never throws. A text that is no XML, has another root element or lacks a
// readable format version is fatal (null). Everything else that is wrong is a problem: serious
// ones (a bad number, a symbol without a class, a placement of an unknown kind) leave out what
// they concern; notes (unknown attributes or elements) change nothing. Loading writes them as
// trace lines; the author tool lists them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/graphics.h"
#include "platform/movie_clip.h"
#include "platform/text_field.h"
#include "player/media/program_def.h"

namespace vintrel::media {

// The format version this player writes; it reads every version up to it. Version 2 adds the
// clips' frame programs (`<program>`); version 1 files load as they always did.
constexpr int kAlbFormatVersion = 2;
constexpr int kAlbFirstProgramFormat = 2;
constexpr const char* kManifestName = "library.xml";

// Bounds on what one file may ask for, so that a small file cannot make the player build without
// end.
struct ManifestLimits {
  static constexpr int kMaxFrames = 10000;             // frames of one clip symbol
  static constexpr std::int64_t kMaxFrameEntries = 200000;  // placements times the frames they span, per file
  static constexpr int kMaxSymbols = 20000;            // clip and sound symbols per file
  static constexpr int kMaxDrawCommands = 20000;       // drawing commands of one shape
};

enum class RootKind { Library, Movie, Unknown };
enum class TraceWording { A, B, C, Silent };
const char* rootKindName(RootKind kind);
const char* traceWordingName(TraceWording wording);
// "A", "B", "C", "silent"; false for others.
bool parseTraceWording(std::string_view text, TraceWording& out);

struct ManifestProblem {
  int line = 0;  // in library.xml, 0 when unknown
  bool serious = true;
  std::string text;
  std::string describe() const;  // "library.xml:12: text"
};

// The names in registrations and sound entries are views into text that their manifest keeps
// (Manifest::text): a file registers hundreds of them.
struct RegistrationDef {
  enum class Kind { Clip, Sound, Xml };
  Kind kind = Kind::Clip;
  std::string_view className;  // Clip, Sound
  std::string_view id;         // the key given, "" for the class name
  std::string_view file;       // Xml: the entry holding the document
  int line = 0;
};

struct TextDef {
  platform::TextFormat format;  // font, size, colour, bold, italic, underline, align, leading, letterSpacing
  double width = 100, height = 20;
  bool multiline = false, wordWrap = false, html = false, selectable = false;
  bool border = false, background = false, input = false;
  std::uint32_t borderColor = 0, backgroundColor = 0xFFFFFF;
  platform::TextFieldAutoSize autoSize = platform::TextFieldAutoSize::None;
  int maxChars = 0;
  std::string text;
};

struct PlacementDef {
  enum class Kind { Bitmap, Symbol, Shape, Text };
  Kind kind = Kind::Shape;
  int first = 1, last = 1;  // frames the placement spans
  std::string ref;          // Bitmap: the entry; Symbol: the class name
  bool smoothing = false;
  bool mouseEnabled = true;
  std::shared_ptr<const platform::Graphics> shape;  // Shape
  std::shared_ptr<const TextDef> text;              // Text
  // Depth, placement id, instance name, transform and appearance (no factory).
  platform::FramePlacement look;
  int line = 0;
};

struct FrameActionDef {
  enum class Op { Stop, Play, GotoAndPlay, GotoAndStop, AnimComplete, Call };
  Op op = Op::Stop;
  int frame = 1;
  std::string target;  // goto: a label or a frame number
  std::string name;    // call: the built-in action
  std::string arg;     // call: its argument
  int line = 0;
};

struct ClipDef {
  std::string className;
  int frames = 1;
  std::string behaviour;  // a built-in behaviour bound by name, "" for none
  // True while only the clip's own attributes have been read (a manifest read with its clip
  // bodies put off): labels, placements, hit area, actions and program are read by
  // Manifest::readClipBody.
  bool bodyPending = false;
  std::vector<platform::FrameLabel> labels;
  std::vector<PlacementDef> placements;
  std::shared_ptr<const platform::Graphics> hitArea;  // null for none
  std::vector<FrameActionDef> actions;
  // The frame program (format 2); null for none.
  std::shared_ptr<const ProgramDef> program;
  int line = 0;
};

struct SoundDef {
  std::string_view className;  // which the sound's symbol class keeps as its name
  std::string_view file;
  int line = 0;
};

struct ManifestSource;

// Text that the views of a manifest's definitions point into, kept as long as the manifest: the
// manifest's own text where its values are read as they stand, else copies. Nothing in it moves.
class ManifestText {
 public:
  ManifestText() = default;
  ManifestText(const ManifestText&) = delete;
  ManifestText& operator=(const ManifestText&) = delete;

  // Takes the whole text; views into the string returned stay valid as long as the store.
  const std::string& adopt(std::string text) {
    _whole = std::move(text);
    return _whole;
  }
  // Gives the whole text back (a reading that did not take it), leaving the store empty.
  std::string release() { return std::move(_whole); }
  // A lasting copy of `s`.
  std::string_view keep(std::string_view s);

 private:
  std::string _whole;
  std::vector<std::unique_ptr<char[]>> _blocks;
  char* _free = nullptr;
  std::size_t _left = 0;
};

struct Manifest {
  int format = kAlbFormatVersion;
  RootKind root = RootKind::Library;
  std::string rootKindText;  // as written, for messages about an unknown kind
  std::string rootClass;
  TraceWording wording = TraceWording::A;
  bool validationMode = false;
  std::vector<RegistrationDef> registrations;
  std::vector<ClipDef> clips;
  std::vector<SoundDef> sounds;
  std::vector<ManifestProblem> problems;
  ManifestText text;

  // With clip bodies put off: the text and parsed document they are read from, until every body
  // has been read.
  std::shared_ptr<ManifestSource> source;

  // Reads the body of clips[index] if it is still pending, appending what it finds wrong to
  // `problems`; returns the number of problems before the read, so the caller can report the new
  // ones. The manifest is shared as const by the symbols made from it; reading a body fills in
  // what was put off and changes nothing that has been read.
  std::size_t readClipBody(std::size_t index) const;

  const ClipDef* findClip(std::string_view className) const;
  const SoundDef* findSound(std::string_view className) const;
  // Every entry the manifest names (bitmaps, sounds, XML documents), each once, in order.
  std::vector<std::string> referencedFiles() const;
  bool hasSeriousProblems() const;

  // What was read, a line for each definition and problem (clips with their own attributes
  // only), for tests that hold two readings against each other.
  std::string dump() const;
};

// Null for a fatal text, with the reason in *fatal.
std::shared_ptr<const Manifest> parseManifest(std::string_view text, std::string* fatal = nullptr);
// The same, reading of each clip only its own attributes (class, frames, behaviour) now and its
// body when a symbol first needs it (readClipBody): opening a library file stays a matter of
// parsing its text, however much art its clips describe. The problems of a body are found when
// it is read.
//
// A manifest of sounds only is read straight from its text (parseSoundManifest) unless General
// is asked for, which tests and the fuzz target use to hold the two ways against each other.
enum class SoundManifests { Quick, General };
std::shared_ptr<const Manifest> parseManifestDeferred(std::string text, std::string* fatal = nullptr,
                                                      SoundManifests sounds = SoundManifests::Quick);
// The manifest of a library that defines and registers sounds only (registered by class),
// in the plain form the packer writes, read without building the general element tree: null for
// any text it does not take, which is then for the general parser, and left as it was. A text it
// takes it keeps (`text` is left empty), and the result is the one parseManifestDeferred's
// general way gives.
std::shared_ptr<const Manifest> parseSoundManifest(std::string& text);

// A symbol or key name that an address can reach: not empty, no blanks, no colon.
bool isUsableSymbolName(std::string_view name);

}  // namespace vintrel::media
