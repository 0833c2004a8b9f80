#pragma once
// Text fields: plain or simple HTML text laid out with pango, drawn by the renderer through
// paintContent, with word wrap, auto-size, line scrolling and editable input with keyboard focus.
//
// Units and conventions
// - Sizes and positions are pixels (stage units). The box (width x height) includes a 2-pixel
//   gutter on every side; the text starts at (2, 2). textWidth/textHeight exclude the gutter, so an
//   auto-sized field without word wrap is textWidth + 4 wide and textHeight + 4 high.
// - Character indices count Unicode code points (the same as 16-bit units for every character of
//   the Basic Multilingual Plane). Lines and paragraphs are separated by "\n" in text(); "\r\n" and
//   "\r" given to any setter become "\n". Other control characters (except tab) are dropped.
// - Line indices of getLineText/getLineOffset/getLineLength are 0-based; scrollV, maxScrollV and
//   bottomScrollV count lines from 1, as the classic text field does.
//
// Simple HTML (setHtmlText)
//   <b> <i> <u>; <br>; <p align="left|center|right|justify">; <li> (a bulleted paragraph);
//   <font face="..." size="12|+2|-2" color="#RRGGBB" letterSpacing="n">; <textformat leading="n">.
//   Tag and attribute names are case-insensitive; unknown tags (img, a, span, ul, ...) are ignored
//   and their text kept; nothing external is ever loaded. Entities: &amp; &lt; &gt; &quot; &apos;
//   &nbsp; &#NNN; &#xHH; (unknown ones stay as written). A "<" that does not start a tag is text.
//   Line feeds in the source are line breaks unless condenseWhite is set, which turns every run of
//   white space into one space and drops white space at the start of a paragraph.
//
// Normalised HTML (htmlText): one element per paragraph (text between "\n"), runs of equal format
// inside it:
//   [<TEXTFORMAT LEADING="n">]<P ALIGN="LEFT|CENTER|RIGHT|JUSTIFY">[<LI>]
//     <FONT FACE="Verdana" SIZE="12" COLOR="#FFFFFF"[ LETTERSPACING="n"]>[<B>][<I>][<U>]text[</U>][</I>][</B>]</FONT>...
//   [</LI>]</P>[</TEXTFORMAT>]
// TEXTFORMAT appears only for a non-zero leading, LETTERSPACING only when non-zero. Text is escaped
// (&amp; &lt; &gt;; &quot; in attributes). An empty paragraph keeps one empty FONT element with
// its format. Setting the read-back form into another field gives the same text and formats.
//
// Input: a field of type Input takes the stage's keyboard focus when pressed; printable text comes
// from "textInput" events, editing keys from "keyDown" (Backspace, Delete, Left, Right, Up, Down,
// Home, End, Enter; Shift extends the selection, Ctrl+Home/End go to the text's ends). Enter adds a
// line break only when multiline. maxChars limits what the user types (0: no limit). Every user
// edit dispatches "change" (bubbling); scrolling by setScrollV or by the caret dispatches "scroll".
// The caret is drawn (not blinking) while the field has the stage's focus.
//
// Fonts: game names map to installed families through fontconfig ("Verdana" and "_sans": DejaVu
// Sans; "Arial": Liberation Sans; "_serif": DejaVu Serif; "_typewriter": DejaVu Sans Mono; "Times
// New Roman": Liberation Serif; "Courier New": Liberation Mono), case-insensitively; a face list
// ("Verdana, Arial") takes the first installed one; a missing font falls back to DejaVu Sans with one
// debug trace line per name. The default format is "Times New Roman" 12 black, left aligned.
//
// Layout: one shared pango context; each field keeps its layouts and rebuilds them only when its
// text, formats or box change. Auto-sized fields settle their box at once after every change.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/input_events.h"

namespace vintrel::platform {

enum class TextAlign { Left, Center, Right, Justify };
// "left", "center" (or "centre"), "right", "justify", case-insensitive; false for others.
bool parseTextAlign(std::string_view name, TextAlign& out);
const char* textAlignName(TextAlign align);  // "left", "center", "right", "justify"

// A text format; unset fields leave the format they are applied to as it is.
struct TextFormat {
  std::optional<std::string> font;
  std::optional<double> size;           // pixels
  std::optional<std::uint32_t> color;   // 0xRRGGBB
  std::optional<bool> bold, italic, underline;
  std::optional<TextAlign> align;       // paragraph
  std::optional<double> leading;        // pixels added below each line (paragraph)
  std::optional<double> letterSpacing;  // pixels added after each character
  std::optional<bool> bullet;           // paragraph
  // Copies every field that `over` sets.
  void merge(const TextFormat& over);
  bool operator==(const TextFormat&) const = default;
};

enum class TextFieldAutoSize { None, Left, Center, Right };
// "none", "left", "center", "right" (case-insensitive; "true" is left, "false" none).
bool parseTextFieldAutoSize(std::string_view name, TextFieldAutoSize& out);
enum class TextFieldType { Dynamic, Input };

// The installed family a game font name resolves to (see above).
std::string resolveFontFamily(std::string_view gameName);
// Maps a game font name (for instance an embedded font's name) to an installed family or another
// game name; later calls replace earlier ones.
void registerFontAlias(std::string_view gameName, std::string_view family);

class TextField : public DisplayObject {
 public:
  static constexpr const char* CHANGE = "change";
  static constexpr const char* SCROLL = "scroll";
  static constexpr double GUTTER = 2;

  TextField();
  ~TextField() override;
  static std::shared_ptr<TextField> create() { return std::make_shared<TextField>(); }

  bool isInteractive() const override { return true; }

  // --- text
  std::string text() const;
  void setText(std::string_view utf8);  // plain text in the default format
  void appendText(std::string_view utf8);
  // Replaces the characters [begin, end) (clamped) with plain text in the format of the text it
  // replaces (or of the character before it).
  void replaceText(int begin, int end, std::string_view utf8);
  std::string htmlText() const;  // normalised form, see above
  void setHtmlText(std::string_view html);
  int length() const { return static_cast<int>(text_.size()); }
  bool condenseWhite() const { return condenseWhite_; }
  void setCondenseWhite(bool v) { condenseWhite_ = v; }  // applies to later setHtmlText calls

  // --- formats
  // The format of new text (setText, setHtmlText's base, typing into an empty field). Fields it
  // leaves unset keep their earlier values.
  TextFormat defaultTextFormat() const;
  void setDefaultTextFormat(const TextFormat& format);
  // Applies the set fields of format to the characters [begin, end) (the whole text by default);
  // paragraph fields (align, leading, bullet) reach the whole paragraphs touched.
  void setTextFormat(const TextFormat& format, int begin = -1, int end = -1);
  // The fields that are the same across [begin, end) (the whole text by default; an empty range
  // gives the format of the character before it or the default format).
  TextFormat getTextFormat(int begin = -1, int end = -1) const;
  // The colour of the first character (the default format's when empty); setting it colours the
  // whole text and the default format.
  std::uint32_t textColor() const;
  void setTextColor(std::uint32_t rgb);

  // --- box
  // The box in own space; setWidth/setHeight size the box (not the scale), so that width() and
  // height() read the given values back, also when called through a DisplayObject.
  double boxWidth() const { return boxW_; }
  double boxHeight() const { return boxH_; }
  void setWidth(double w) override;
  void setHeight(double h) override;
  void setSize(double w, double h);
  bool wordWrap() const { return wordWrap_; }
  void setWordWrap(bool v);
  bool multiline() const { return multiline_; }
  void setMultiline(bool v) { multiline_ = v; }
  TextFieldAutoSize autoSize() const { return autoSize_; }
  void setAutoSize(TextFieldAutoSize a);
  bool border() const { return border_; }
  void setBorder(bool v);
  std::uint32_t borderColor() const { return borderColor_; }
  void setBorderColor(std::uint32_t rgb);
  bool background() const { return background_; }
  void setBackground(bool v);
  std::uint32_t backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::uint32_t rgb);
  // Kept for the system's code; device and embedded fonts both draw with installed fonts.
  bool embedFonts() const { return embedFonts_; }
  void setEmbedFonts(bool v) { embedFonts_ = v; }

  // --- metrics and lines
  double textWidth() const;
  double textHeight() const;
  int numLines() const;
  std::string getLineText(int line) const;  // without the line break; "" out of range
  int getLineOffset(int line) const;        // index of the line's first character; -1 out of range
  int getLineLength(int line) const;        // -1 out of range
  int getLineIndexOfChar(int index) const;  // -1 out of range
  // The character under a point in own space, -1 when none.
  int getCharIndexAtPoint(double x, double y) const;

  // --- scrolling
  int scrollV() const;
  void setScrollV(int line);  // clamped to 1..maxScrollV
  int maxScrollV() const;
  int bottomScrollV() const;
  double scrollH() const;
  void setScrollH(double px);  // clamped to 0..maxScrollH
  double maxScrollH() const;

  // --- input
  TextFieldType type() const { return type_; }
  void setType(TextFieldType t);
  bool selectable() const { return selectable_; }
  void setSelectable(bool v) { selectable_ = v; }
  int maxChars() const { return maxChars_; }
  void setMaxChars(int n) { maxChars_ = n < 0 ? 0 : n; }
  int caretIndex() const { return caret_; }
  int selectionBeginIndex() const { return std::min(anchor_, caret_); }
  int selectionEndIndex() const { return std::max(anchor_, caret_); }
  void setSelection(int begin, int end);  // the caret goes to end
  // True while this field has its stage's keyboard focus.
  bool hasFocus() const;
  // What the stage's key and text events do; callable directly. True when the key was handled.
  bool handleKeyDown(unsigned keyCode, bool shift = false, bool ctrl = false);
  void handleTextInput(std::string_view utf8);

  // --- display object
  Rect contentBounds() const override { return {0, 0, boxW_, boxH_}; }
  bool hitTestContent(Point local, bool shapeFlag) const override;
  void paintContent(cairo_t* cr, const PaintContext& ctx) const override;

  // Resolved format of one character run (all fields set). Internal, public for the layout code.
  struct Style {
    std::string font = "Times New Roman";
    double size = 12;
    std::uint32_t color = 0;
    bool bold = false, italic = false, underline = false;
    double letterSpacing = 0;
    TextAlign align = TextAlign::Left;
    double leading = 0;
    bool bullet = false;
    bool operator==(const Style&) const = default;
    bool sameRun(const Style& o) const {
      return font == o.font && size == o.size && color == o.color && bold == o.bold && italic == o.italic &&
             underline == o.underline && letterSpacing == o.letterSpacing;
    }
  };

 private:
  struct Layout;
  enum class Dirty { None = 0, Lines = 1, All = 2 };

  int intern(const Style& s);
  const Style& styleAt(int index) const { return styles_[fmt_[index]]; }
  // The style new text takes when inserted at [begin, end).
  int insertStyle(int begin, int end);
  const Style& paragraphStyle(int start, int end) const;
  void replaceRange(int begin, int end, const std::u32string& text, int style);
  void compactStyles();
  void changed(Dirty level);
  void settle();
  void ensureLayout() const;
  void clampScroll() const;
  void scrollToCaret();
  void moveCaret(int index, bool extend);
  void userInsert(std::u32string text);
  void userDelete(int begin, int end);
  void onMouseDown(const Event& e);
  double lineTopOf(int line) const;
  int caretLine() const;

  std::u32string text_;
  std::vector<std::uint32_t> fmt_;  // per character, index into styles_
  std::vector<Style> styles_;
  Style default_;
  double boxW_ = 100, boxH_ = 100;
  bool wordWrap_ = false, multiline_ = false, condenseWhite_ = false, embedFonts_ = false;
  TextFieldAutoSize autoSize_ = TextFieldAutoSize::None;
  bool border_ = false, background_ = false, selectable_ = true;
  std::uint32_t borderColor_ = 0x000000, backgroundColor_ = 0xFFFFFF;
  TextFieldType type_ = TextFieldType::Dynamic;
  int maxChars_ = 0;
  int caret_ = 0, anchor_ = 0;
  mutable int scrollV_ = 1;
  mutable double scrollH_ = 0;
  mutable Dirty dirty_ = Dirty::All;
  mutable std::unique_ptr<Layout> layout_;
};

using TextFieldPtr = std::shared_ptr<TextField>;

}  // namespace vintrel::platform
