// Text fields: HTML reading and the normalised form, wrapping and line counts, auto-size, metrics,
// line scrolling, editing through the stage's key events, font fallback and drawn pixels.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/stage.h"
#include "platform/text_field.h"
#include "platform/trace.h"

using namespace vintrel::platform;

namespace {

// Sets font, size and colour and leaves the other fields of the format unset, so a field given
// this format keeps its own values for those, such as left alignment.
TextFormat verdana(double size = 12, std::uint32_t color = 0xFFFFFF) {
  TextFormat f;
  f.font = "Verdana";
  f.size = size;
  f.color = color;
  return f;
}

TextFieldPtr makeField(const TextFormat& format = verdana()) {
  auto f = TextField::create();
  f->setDefaultTextFormat(format);
  return f;
}

// An ARGB surface with the field painted at (ox, oy).
struct Canvas {
  // Owned by the canvas and released in its destructor, so a Canvas must not be copied.
  cairo_surface_t* surface;
  int width, height;
  // Cairo clears a new image surface to transparent, so a pixel with non-zero alpha was drawn by
  // the field.
  Canvas(int w, int h) : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), width(w), height(h) {}
  ~Canvas() { cairo_surface_destroy(surface); }
  // Calls the field's own painting directly, without a stage. The field's x and y play no part
  // here; the offset passed in is what places it.
  void paint(const TextField& field, double ox, double oy) {
    cairo_t* cr = cairo_create(surface);
    cairo_translate(cr, ox, oy);
    field.paintContent(cr, PaintContext{});
    cairo_destroy(cr);
    // Cairo asks for a flush before the pixel memory is read directly.
    cairo_surface_flush(surface);
  }
  // An ARGB32 pixel is one native-endian word with alpha in its top byte, which the shifts below
  // rely on. Rows are stride bytes apart, which may be more than width * 4. Nothing checks the
  // range, so x and y must lie on the canvas.
  std::uint32_t at(int x, int y) const {
    auto* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    return *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
  }
  static int alpha(std::uint32_t p) { return p >> 24; }
  static int red(std::uint32_t p) { return (p >> 16) & 0xFF; }
  static int green(std::uint32_t p) { return (p >> 8) & 0xFF; }
  static int blue(std::uint32_t p) { return p & 0xFF; }
  // A clearly red pixel (premultiplied: red dominates, little green and blue).
  static bool isRed(std::uint32_t p) { return alpha(p) > 128 && red(p) > 128 && green(p) < 60 && blue(p) < 60; }
  // Needing more than half alpha leaves out the faint antialiased edges of glyphs, so the counts
  // in the tests cover solid ink.
  static bool isBlue(std::uint32_t p) { return alpha(p) > 128 && blue(p) > 128 && red(p) < 60 && green(p) < 60; }
};

}  // namespace

// ---------------------------------------------------------------- HTML

TEST(TextFieldHtml, ReadsAndNormalisesTable) {
  // P opens a whole default paragraph, F opens just a font run for cases with another alignment,
  // and E closes both. P + "x" + E is therefore the normalised form of a plain "x".
  const std::string P = "<P ALIGN=\"LEFT\"><FONT FACE=\"Verdana\" SIZE=\"12\" COLOR=\"#FFFFFF\">";
  const std::string F = "<FONT FACE=\"Verdana\" SIZE=\"12\" COLOR=\"#FFFFFF\">";
  const std::string E = "</FONT></P>";
  struct Case {
    const char* name;
    std::string html;
    std::string text;
    std::string normalised;
    bool condense = false;
  };
  const std::vector<Case> cases = {
      {"plain", "plain", "plain", P + "plain" + E},
      {"bold run", "<b>bold</b> x", "bold x", "<P ALIGN=\"LEFT\">" + F + "<B>bold</B></FONT>" + F + " x" + E},
      {"italic underline nested", "<I><u>iu</u></I>", "iu", "<P ALIGN=\"LEFT\">" + F + "<I><U>iu</U></I>" + E},
      {"line breaks", "a<br>b<BR/>c", "a\nb\nc", P + "a" + E + P + "b" + E + P + "c" + E},
      {"paragraph align", "<p align=\"center\">c</p><P ALIGN='Right'>r</P>", "c\nr",
       "<P ALIGN=\"CENTER\">" + F + "c" + E + "<P ALIGN=\"RIGHT\">" + F + "r" + E},
      {"font attributes", "<font face=\"Arial\" size=\"20\" color=\"#ff0000\">r</font>", "r",
       "<P ALIGN=\"LEFT\"><FONT FACE=\"Arial\" SIZE=\"20\" COLOR=\"#FF0000\">r" + E},
      {"relative size", "<font size=\"+2\">a</font><font size=\"-4\">b</font>", "ab",
       "<P ALIGN=\"LEFT\"><FONT FACE=\"Verdana\" SIZE=\"14\" COLOR=\"#FFFFFF\">a</FONT>"
       "<FONT FACE=\"Verdana\" SIZE=\"8\" COLOR=\"#FFFFFF\">b" + E},
      {"unknown tags ignored, nothing loaded",
       "<blink>x</blink><img src=\"http://example.com/a.png\"><a href=\"http://example.com\">link</a><span>!</span>",
       "xlink!", P + "xlink!" + E},
      {"entities", "&lt;&amp;&gt;&quot;&apos;&nbsp;&#65;&#x42;&bogus; & x", "<&>\"'\u00A0AB&bogus; & x",
       P + "&lt;&amp;&gt;\"'\u00A0AB&amp;bogus; &amp; x" + E},
      {"stray angle brackets", "a < b > c", "a < b > c", P + "a &lt; b &gt; c" + E},
      {"unclosed tag", "<b>x", "x", "<P ALIGN=\"LEFT\">" + F + "<B>x</B>" + E},
      {"crossed tags", "<b><i>x</b>y</i>", "xy",
       "<P ALIGN=\"LEFT\">" + F + "<B><I>x</I></B></FONT>" + F + "y" + E},
      {"comment", "a<!-- <b>hidden</b> -->b", "ab", P + "ab" + E},
      {"list items", "<ul><li>one</li><li>two</li></ul>after", "one\ntwo\nafter",
       "<P ALIGN=\"LEFT\"><LI>" + F + "one</FONT></LI></P><P ALIGN=\"LEFT\"><LI>" + F + "two</FONT></LI></P>" + P +
           "after" + E},
      {"source line feeds break lines", "a\r\nb\nc", "a\nb\nc", P + "a" + E + P + "b" + E + P + "c" + E},
      {"condensed white space", "<p>  a \n  b </p>\n   <p>c</p>", "a b \nc", P + "a b " + E + P + "c" + E, true},
      {"leading and letter spacing", "<textformat leading=\"4\"><p><font letterSpacing=\"2\">x</font></p></textformat>",
       "x",
       "<TEXTFORMAT LEADING=\"4\"><P ALIGN=\"LEFT\"><FONT FACE=\"Verdana\" SIZE=\"12\" COLOR=\"#FFFFFF\" "
       "LETTERSPACING=\"2\">x</FONT></P></TEXTFORMAT>"},
      {"unbalanced quote", "<font color=\"#ff0000>red</font>", "red",
       "<P ALIGN=\"LEFT\"><FONT FACE=\"Verdana\" SIZE=\"12\" COLOR=\"#FF0000\">red" + E},
      {"empty paragraph keeps its format", "a<p><font size=\"30\"></font></p><p>b</p>", "a\n\nb",
       P + "a" + E + "<P ALIGN=\"LEFT\"><FONT FACE=\"Verdana\" SIZE=\"30\" COLOR=\"#FFFFFF\">" + E + P + "b" + E},
      {"empty", "", "", P + E},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = makeField();
    f->setCondenseWhite(c.condense);
    f->setHtmlText(c.html);
    EXPECT_EQ(f->text(), c.text);
    EXPECT_EQ(f->htmlText(), c.normalised);
    // The normalised form reads back to the same text and formats (an empty field shows its own
    // default format).
    if (c.text.empty()) continue;
    // The second field has another default size and colour on purpose: if the normalised form left
    // either out, 40 or 123456 would show up in the comparison.
    auto g = makeField(verdana(40, 0x123456));
    g->setHtmlText(f->htmlText());
    EXPECT_EQ(g->text(), c.text);
    EXPECT_EQ(g->htmlText(), c.normalised);
  }
}

TEST(TextFieldHtml, FormatsOfCharactersFollowTags) {
  auto f = makeField();
  f->setHtmlText("<p align=\"right\"><font face=\"Arial\" color=\"#00FF00\"><b>A</b>b</font></p>c");
  // Ranges count characters and leave out their end. The line break is character 2, so "c" is the
  // range 3 to 4.
  ASSERT_EQ(f->text(), "Ab\nc");
  TextFormat a = f->getTextFormat(0, 1);
  EXPECT_EQ(a.font, "Arial");
  EXPECT_EQ(a.color, 0x00FF00u);
  EXPECT_EQ(a.bold, true);
  EXPECT_EQ(a.align, TextAlign::Right);
  TextFormat ab = f->getTextFormat(0, 2);
  EXPECT_FALSE(ab.bold.has_value());  // differs across the range
  EXPECT_EQ(ab.color, 0x00FF00u);
  TextFormat c = f->getTextFormat(3, 4);
  EXPECT_EQ(c.font, "Verdana");
  EXPECT_EQ(c.align, TextAlign::Left);
}

TEST(TextFieldHtml, BadInputNeverBreaksTheField) {
  auto f = makeField();
  std::string deep;
  // Leaves 40,000 elements open at once, so a reader that used one stack frame per level would be
  // at risk. The "y" follows the last closing tag and must have lost the bold again.
  for (int i = 0; i < 20000; ++i) deep += "<b><font size=\"+1\">";
  deep += "x";
  for (int i = 0; i < 20000; ++i) deep += "</font></b>";
  f->setHtmlText(deep + "y");
  EXPECT_EQ(f->text(), "xy");
  EXPECT_EQ(f->getTextFormat(1, 2).bold, false);
  // Sizes are held between 1 and 1000: 900 + 900 = 1800 becomes 1000, and 12 - 50 = -38 becomes 1.
  f->setHtmlText("<font size=\"900\"><font size=\"+900\">x</font></font><font size=\"-50\">y</font>");
  EXPECT_EQ(f->getTextFormat(0, 1).size, 1000.0);  // sizes are clamped
  EXPECT_EQ(f->getTextFormat(1, 2).size, 1.0);

  // The literal has seven bytes, so a length of 8 also feeds in its closing zero byte. That byte
  // and the \x01 vanish from the text, while each broken UTF-8 sequence turns into one U+FFFD,
  // even the two-byte stump at the end. This puts "c" at index 6. Its unreadable size and colour
  // and its empty face leave the defaults in force.
  f->setHtmlText(std::string("a\xFF\xC3(b\xE2\x82", 8) + "<font size=\"abc\" color=\"#zzz\" face=\"\">c</font>\x01");
  EXPECT_EQ(f->text(), "a\uFFFD\uFFFD(b\uFFFDc");
  EXPECT_EQ(f->getTextFormat(6, 7).size, 12.0);
  EXPECT_EQ(f->getTextFormat(6, 7).font, "Verdana");

  // Covers cut-off tags, an unclosed attribute and character references that name no valid
  // character: zero, a surrogate and a number beyond Unicode. The exact text is left open; what
  // must hold is that there is at least one line and that the normalised form reads back to the
  // same text.
  for (const char* junk : {"<", "<<<>>>", "<b", "</>", "<font face='", "&#0;&#xD800;&#99999999;&", "<p align=>x</p></p></p>"}) {
    SCOPED_TRACE(junk);
    f->setHtmlText(junk);
    EXPECT_GE(f->numLines(), 1);
    auto g = makeField();
    g->setHtmlText(f->htmlText());
    EXPECT_EQ(g->text(), f->text());
  }
}

TEST(TextFieldHtml, PlainTextIsNeverMarkup) {
  auto f = makeField();
  // "\r\n" counts as one break and a lone "\r" as another, which makes three lines.
  f->setText("<b>not bold</b> &amp; \r\nnext\rlast");
  EXPECT_EQ(f->text(), "<b>not bold</b> &amp; \nnext\nlast");
  EXPECT_EQ(f->getTextFormat().bold, false);
  EXPECT_EQ(f->numLines(), 3);
  auto g = makeField();
  // Works only if htmlText() escapes the angle brackets and the ampersand; otherwise this field
  // would read the text as a bold tag and an entity.
  g->setHtmlText(f->htmlText());
  EXPECT_EQ(g->text(), f->text());
}

// ---------------------------------------------------------------- formats

TEST(TextFieldFormat, SetTextFormatColourAndDefault) {
  auto f = makeField();
  f->setText("hello world\nsecond");
  TextFormat bold;
  bold.bold = true;
  f->setTextFormat(bold, 0, 5);
  EXPECT_EQ(f->getTextFormat(0, 5).bold, true);
  EXPECT_EQ(f->getTextFormat(5, 11).bold, false);

  // Paragraph fields reach the whole paragraph touched, and no further.
  TextFormat centre;
  centre.align = TextAlign::Center;
  // The range covers one character of the first paragraph. That paragraph runs from 0 to 11, where
  // the line break is, and the second one starts at 12.
  f->setTextFormat(centre, 2, 3);
  EXPECT_EQ(f->getTextFormat(0, 11).align, TextAlign::Center);
  EXPECT_EQ(f->getTextFormat(12, 18).align, TextAlign::Left);

  // textColor colours everything and later text too.
  f->setTextColor(0x00FF00);
  EXPECT_EQ(f->getTextFormat().color, 0x00FF00u);
  // New content starts from the default format, so the green survives here only because
  // setTextColor() changed that default as well.
  f->setHtmlText("<b>new</b>");
  EXPECT_EQ(f->textColor(), 0x00FF00u);
  EXPECT_EQ(f->defaultTextFormat().color, 0x00FF00u);

  // Unset fields of a default format leave the old values.
  TextFormat sizeOnly;
  sizeOnly.size = 20;
  f->setDefaultTextFormat(sizeOnly);
  EXPECT_EQ(f->defaultTextFormat().font, "Verdana");
  EXPECT_EQ(f->defaultTextFormat().size, 20.0);
}

TEST(TextFieldFormat, ReplaceAndAppendKeepNeighbouringFormat) {
  auto f = makeField();
  f->setHtmlText("<font color=\"#FF0000\">red</font>");
  // Appended text takes the format of the character before it, here the red "d", and not the
  // field's default colour.
  f->appendText(" more");
  EXPECT_EQ(f->text(), "red more");
  EXPECT_EQ(f->getTextFormat(3, 8).color, 0xFF0000u);
  f->replaceText(0, 3, "RED");
  EXPECT_EQ(f->text(), "RED more");
  EXPECT_EQ(f->getTextFormat(0, 3).color, 0xFF0000u);
  // Both ends are limited to the text's length of 8, so this inserts at the end. Below, -5 becomes
  // 0 and the range 0 to 4 removes "RED " with its space.
  f->replaceText(100, 200, "!");
  EXPECT_EQ(f->text(), "RED more!");
  f->replaceText(-5, 4, "");
  EXPECT_EQ(f->text(), "more!");
  EXPECT_EQ(f->length(), 5);
}

// ---------------------------------------------------------------- layout

TEST(TextFieldLayout, LinesWithAndWithoutWrap) {
  auto f = makeField();
  f->setText("one\ntwo\nthree");
  EXPECT_EQ(f->numLines(), 3);
  EXPECT_EQ(f->getLineText(1), "two");
  // "one" and "two" take four characters each with their line breaks, so the third line starts at
  // 8 and character 9 lies on it.
  EXPECT_EQ(f->getLineOffset(2), 8);
  EXPECT_EQ(f->getLineLength(2), 5);
  EXPECT_EQ(f->getLineIndexOfChar(9), 2);
  // A line index outside the text gives an empty string or -1, not an error.
  EXPECT_EQ(f->getLineText(3), "");
  EXPECT_EQ(f->getLineOffset(-1), -1);

  const std::string sentence = "The quick brown fox jumps over the lazy dog and keeps running far away";
  f->setText(sentence);
  f->setWidth(120);
  EXPECT_EQ(f->numLines(), 1);  // no wrap: one long line
  // The box keeps a margin of 2 on each side of the text, so a width of 120 leaves 116 for a line.
  EXPECT_GT(f->textWidth(), 116);
  f->setWordWrap(true);
  int wrapped = f->numLines();
  EXPECT_GT(wrapped, 3);
  std::string joined;
  for (int i = 0; i < wrapped; ++i) joined += f->getLineText(i);
  // Wrapping drops no characters: a space at a break stays on one of the two lines, so the lines
  // joined together give back the sentence.
  EXPECT_EQ(joined, sentence);
  EXPECT_LE(f->textWidth(), 116.5);
  f->setWidth(400);
  EXPECT_LT(f->numLines(), wrapped);

  // A word longer than the box breaks between characters.
  f->setWidth(60);
  f->setText(std::string(60, 'x'));
  EXPECT_GT(f->numLines(), 2);

  f->setText("");
  EXPECT_EQ(f->numLines(), 1);
  EXPECT_EQ(f->textWidth(), 0);
  EXPECT_EQ(f->getLineText(0), "");
}

TEST(TextFieldLayout, TextMetricsGrowWithText) {
  auto f = makeField();
  std::vector<double> widths;
  for (const char* t : {"i", "ii", "iiii", "iiiiiiii"}) {
    f->setText(t);
    widths.push_back(f->textWidth());
  }
  for (size_t i = 1; i < widths.size(); ++i) EXPECT_GT(widths[i], widths[i - 1]);

  f->setText("Hello");
  double regular = f->textWidth(), h12 = f->textHeight();
  f->setHtmlText("<b>Hello</b>");
  EXPECT_GT(f->textWidth(), regular);
  f->setHtmlText("<font size=\"24\">Hello</font>");
  // Glyph sizes may be rounded at each font size, so doubling the size has to double the
  // measurements only roughly.
  EXPECT_NEAR(f->textWidth() / regular, 2.0, 0.2);
  EXPECT_NEAR(f->textHeight() / h12, 2.0, 0.25);
  f->setText("Hello\nHello");
  EXPECT_NEAR(f->textHeight(), 2 * h12, 0.01);
  // Leading adds space below each line but the last.
  f->setHtmlText("<textformat leading=\"5\">Hello<br>Hello</textformat>");
  EXPECT_NEAR(f->textHeight(), 2 * h12 + 5, 0.01);
}

TEST(TextFieldLayout, AutoSizeFollowsText) {
  struct Case {
    TextFieldAutoSize mode;
    // Left keeps the left edge in place, Center the middle and Right the right edge. If the box
    // grew from 100 to 140, x would go from 100 to 100, 80 or 60.
    double expectedShift;  // of x, as a fraction of the width change
  };
  for (Case c : {Case{TextFieldAutoSize::Left, 0}, Case{TextFieldAutoSize::Center, 0.5}, Case{TextFieldAutoSize::Right, 1}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    auto f = makeField();
    f->setX(100);
    f->setSize(100, 100);
    f->setText("some longer text here");
    f->setAutoSize(c.mode);
    // The text width plus the margin of 2 on both sides.
    double w = f->textWidth() + 4;
    EXPECT_NEAR(f->boxWidth(), w, 1e-9);
    EXPECT_NEAR(f->width(), w, 1e-9);
    EXPECT_NEAR(f->height(), f->textHeight() + 4, 1e-9);
    EXPECT_NEAR(f->x(), 100 + (100 - w) * c.expectedShift, 1e-9);
    // Shorter text: the box shrinks around the same anchor.
    double x0 = f->x();
    f->setText("ab");
    double w2 = f->textWidth() + 4;
    EXPECT_NEAR(f->width(), w2, 1e-9);
    EXPECT_NEAR(f->x(), x0 + (w - w2) * c.expectedShift, 1e-9);
  }

  // With word wrap the width stays and the height follows the lines.
  auto f = makeField();
  f->setWordWrap(true);
  f->setWidth(150);
  f->setAutoSize(TextFieldAutoSize::Center);
  // Set after the auto-size mode, and it must stay: with word wrap the width is fixed at 150, so
  // even Center has no width change to shift x by.
  f->setX(10);
  f->setText("one two three four five six seven eight nine ten eleven twelve");
  EXPECT_EQ(f->width(), 150);
  EXPECT_EQ(f->x(), 10);
  EXPECT_GT(f->numLines(), 2);
  EXPECT_NEAR(f->height(), f->textHeight() + 4, 1e-9);
}

TEST(TextFieldLayout, ScrollVAndMaxScrollV) {
  auto f = makeField();
  f->setText("x");
  // Measured on a single line, so that the box heights below can be given in whole lines whatever
  // the font's real height is.
  double lineH = f->textHeight();
  std::string text;
  for (int i = 1; i <= 20; ++i) text += (i > 1 ? "\nL" : "L") + std::to_string(i);
  f->setText(text);
  f->setHeight(6 * lineH + 4);
  int scrolls = 0;
  f->on(TextField::SCROLL, [&](Event&) { ++scrolls; });
  EXPECT_EQ(f->numLines(), 20);
  EXPECT_EQ(f->scrollV(), 1);
  // The last first line that still fills the box: 20 lines with 6 shown gives 20 - 6 + 1 = 15. The
  // last line shown is then 15 + 6 - 1 = 20. Line numbers here start at 1, unlike the indices
  // given to getLineText().
  EXPECT_EQ(f->maxScrollV(), 15);
  EXPECT_EQ(f->bottomScrollV(), 6);
  f->setScrollV(100);
  EXPECT_EQ(f->scrollV(), 15);
  EXPECT_EQ(f->bottomScrollV(), 20);
  f->setScrollV(-3);
  EXPECT_EQ(f->scrollV(), 1);
  f->setScrollV(1);
  // One event for the move from 1 to 15 and one for the move back. Setting the position it already
  // has sends none.
  EXPECT_EQ(scrolls, 2);
  // A taller box shows more lines: the first shown line comes back into range.
  f->setScrollV(15);
  // Sixteen lines now fit, so the limit falls to 20 - 16 + 1 = 5 and pulls the position down from
  // 15.
  f->setHeight(16 * lineH + 4);
  EXPECT_EQ(f->maxScrollV(), 5);
  EXPECT_EQ(f->scrollV(), 5);
  f->setHeight(6 * lineH + 4);
  f->setScrollV(10);
  // Less text: the first shown line comes back into range.
  f->setText("a\nb\nc");
  EXPECT_EQ(f->maxScrollV(), 1);
  EXPECT_EQ(f->scrollV(), 1);
  // A box lower than one line still shows (and counts) that line.
  f->setHeight(5);
  // The box counts as showing one line, so 3 - 1 + 1 = 3.
  EXPECT_EQ(f->maxScrollV(), 3);
  EXPECT_EQ(f->bottomScrollV(), f->scrollV());
}

TEST(TextFieldLayout, DrawingStartsAtScrollV) {
  auto f = makeField();
  f->setHtmlText("<font color=\"#FF0000\">RRRR</font><br><font color=\"#0000FF\">BBBB</font><br>"
                 "<font color=\"#0000FF\">BBBB</font>");
  // A third of the three-line height plus the margins makes the box exactly one line high.
  f->setSize(100, f->textHeight() / 3 + 4);
  auto count = [&](bool (*pred)(std::uint32_t)) {
    // The canvas is larger than the field, so a line drawn below the box would be counted too.
    Canvas c(120, 60);
    c.paint(*f, 0, 0);
    int n = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) n += pred(c.at(x, y));
    return n;
  };
  EXPECT_GT(count(Canvas::isRed), 10);
  EXPECT_EQ(count(Canvas::isBlue), 0);
  f->setScrollV(2);
  EXPECT_EQ(count(Canvas::isRed), 0);
  EXPECT_GT(count(Canvas::isBlue), 10);
}

// ---------------------------------------------------------------- fonts

TEST(TextFieldFonts, GameNamesAndFallback) {
  // The expected names hold only where the DejaVu and Liberation families are installed.
  EXPECT_EQ(resolveFontFamily("Verdana"), "DejaVu Sans");
  EXPECT_EQ(resolveFontFamily("_sans"), "DejaVu Sans");
  EXPECT_EQ(resolveFontFamily("Arial"), "Liberation Sans");
  EXPECT_EQ(resolveFontFamily("arial"), "Liberation Sans");
  EXPECT_EQ(resolveFontFamily("_serif"), "DejaVu Serif");
  EXPECT_EQ(resolveFontFamily("_typewriter"), "DejaVu Sans Mono");
  EXPECT_EQ(resolveFontFamily("Liberation Mono"), "Liberation Mono");  // installed names pass through
  // In a list of names the first one that can be found wins, and the unknown one before it is
  // passed over.
  EXPECT_EQ(resolveFontFamily("NoSuchFace, Arial"), "Liberation Sans");
  // The alias points to another game name, in lower case, so it takes two steps to resolve: first
  // to verdana, then to DejaVu Sans.
  registerFontAlias("ScrollText_verdana", "verdana");
  EXPECT_EQ(resolveFontFamily("ScrollText_verdana"), "DejaVu Sans");

  TraceCapture trace;
  EXPECT_EQ(resolveFontFamily("Missing Font 12345"), "DejaVu Sans");
  EXPECT_TRUE(trace.containsSubstring("Missing Font 12345"));

  // A missing font draws exactly as DejaVu Sans; another family measures differently.
  auto measure = [](const char* font) {
    TextFormat fmt;
    fmt.font = font;
    fmt.size = 20;
    auto f = makeField(fmt);
    f->setText("Wide text to measure");
    return f->textWidth();
  };
  EXPECT_EQ(measure("Missing Font 12345"), measure("_sans"));
  EXPECT_NE(measure("Arial"), measure("_sans"));
  EXPECT_NE(measure("_typewriter"), measure("_sans"));
}

// ---------------------------------------------------------------- pixels

TEST(TextFieldPixels, RedBoldTextStaysInsideItsBox) {
  // The default colour is black, so any red pixel must come from the markup.
  auto f = makeField(verdana(20, 0x000000));
  f->setHtmlText("<font color=\"#FF0000\"><b>HELLO</b></font>");
  f->setSize(200, 50);
  Canvas c(300, 100);
  const int ox = 50, oy = 20;
  c.paint(*f, ox, oy);
  double tw = f->textWidth(), th = f->textHeight();
  int red = 0, outsideText = 0, outsideBox = 0;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      std::uint32_t p = c.at(x, y);
      if (Canvas::isRed(p)) ++red;
      if (Canvas::alpha(p) == 0) continue;
      bool inBox = x >= ox && x < ox + 200 && y >= oy && y < oy + 50;
      // Text starts 2 pixels inside the box. One more pixel is allowed on each side for
      // antialiased edges.
      bool inText = x >= ox + 1 && x <= ox + 2 + tw + 1 && y >= oy + 1 && y <= oy + 2 + th + 1;
      if (!inBox) ++outsideBox;
      if (!inText) ++outsideText;
      if (Canvas::alpha(p) > 128) {
        EXPECT_LT(Canvas::green(p), 60);
        EXPECT_LT(Canvas::blue(p), 60);
      }
    }
  }
  EXPECT_GT(red, 50);
  EXPECT_EQ(outsideBox, 0);
  EXPECT_EQ(outsideText, 0);
}

TEST(TextFieldPixels, EmptyFieldTakesANewColour) {
  // The text given after the colour, and the bullet of an empty bulleted paragraph, show it.
  for (bool bullet : {false, true}) {
    SCOPED_TRACE(bullet ? "bullet" : "plain");
    TextFormat format = verdana(20, 0x0000FF);
    format.bullet = bullet;
    auto f = makeField(format);
    f->setSize(200, 40);
    Canvas before(200, 40);
    // Painting once in blue first makes the field lay itself out with the old colour, so a layout
    // kept from then would show as blue pixels below.
    before.paint(*f, 0, 0);
    f->setTextColor(0xFF0000);
    // In the bullet case the text stays empty, so the bullet is the only ink that can show the new
    // colour.
    if (!bullet) f->setText("HELLO");
    Canvas c(200, 40);
    c.paint(*f, 0, 0);
    int red = 0, blue = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        red += Canvas::isRed(c.at(x, y));
        blue += Canvas::isBlue(c.at(x, y));
      }
    // The limit is low because a bullet covers few pixels.
    EXPECT_GT(red, 5);
    EXPECT_EQ(blue, 0);
  }
}

TEST(TextFieldPixels, AlignmentBackgroundAndBorder) {
  auto f = makeField(verdana(16, 0xFF0000));
  f->setHtmlText("<p align=\"center\">MMM</p>");
  f->setSize(200, 40);
  f->setBackground(true);
  f->setBackgroundColor(0x0000FF);
  f->setBorder(true);
  f->setBorderColor(0x00FF00);
  Canvas c(200, 40);
  c.paint(*f, 0, 0);
  int minX = 1000, maxX = -1;
  // Skips the outer two pixels on each side, so that the border stays out of the search.
  for (int y = 2; y < 38; ++y)
    for (int x = 2; x < 198; ++x)
      if (Canvas::isRed(c.at(x, y))) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
  // maxX is still -1 if no red pixel was found, and the margins compared below would then mean
  // nothing.
  ASSERT_GE(maxX, 0);
  // Centred: the ink has about the same margin on both sides.
  EXPECT_NEAR(minX, 199 - maxX, 3);
  // Rules out left-aligned text, which would begin close to the left margin of 2.
  EXPECT_GT(minX, 40);
  // A point inside the border but beside and below the letters, where only the background shows.
  EXPECT_TRUE(Canvas::isBlue(c.at(5, 35)));
  std::uint32_t corner = c.at(0, 0);
  EXPECT_GT(Canvas::green(corner), 200);
  EXPECT_LT(Canvas::red(corner), 60);
}

// ---------------------------------------------------------------- input

namespace {
struct InputFixture : ::testing::Test {
  std::shared_ptr<Stage> stagePtr = std::make_shared<Stage>(400, 300);
  // Refers to the object held by stagePtr, which must therefore be declared first.
  Stage& stage = *stagePtr;
  TextFieldPtr field = makeField(verdana(12, 0xFF0000));
  int changes = 0;
  void SetUp() override {
    field->setType(TextFieldType::Input);
    field->setSize(200, 24);
    field->setPosition(10, 10);
    stage.addChild(field);
    // Key and text input goes to the focused object, so each test starts with the field ready for
    // typing.
    stage.setFocus(field.get());
    field->on(TextField::CHANGE, [this](Event& e) {
      EXPECT_TRUE(e.bubbles());
      ++changes;
    });
  }
  // Sends a key press by name. An unknown name has code 0 and fails the test, but the assertion
  // leaves only this helper, so the rest of the test still runs.
  void key(const char* name, bool shift = false, bool ctrl = false) {
    unsigned code = keyCodeForName(name);
    ASSERT_NE(code, 0u) << name;
    stage.keyDown(code, 0, name, shift, ctrl);
  }
};
}  // namespace

TEST_F(InputFixture, TypingAndEditingKeys) {
  stage.textInput("abc");
  EXPECT_EQ(field->text(), "abc");
  EXPECT_EQ(field->caretIndex(), 3);
  key("Backspace");
  EXPECT_EQ(field->text(), "ab");
  key("Left");
  stage.textInput("X");
  EXPECT_EQ(field->text(), "aXb");
  key("Home");
  stage.textInput("\xC3\xB1");  // ñ
  // The literal is split because a hex escape takes in each hex digit that follows it: written
  // together, the "a" would become part of the escape. The "\x01" "3" below is split for the same
  // reason.
  EXPECT_EQ(field->text(), "\xC3\xB1" "aXb");
  key("End");
  // Changes nothing, so it must send no CHANGE event either; the total at the end depends on that.
  key("Delete");  // nothing after the caret
  key("Home");
  key("Delete");
  EXPECT_EQ(field->text(), "aXb");
  key("Right");
  key("Right", true);  // select "X"
  EXPECT_EQ(field->selectionBeginIndex(), 1);
  EXPECT_EQ(field->selectionEndIndex(), 2);
  // Typing replaces the selected "X" and counts as a single change.
  stage.textInput("YZ");
  EXPECT_EQ(field->text(), "aYZb");
  key("Enter");  // single line: no break
  // A single-line field drops the line break and the control character but keeps the rest, so
  // "123" arrives as one change.
  stage.textInput("1\n2\x01" "3");
  EXPECT_EQ(field->text(), "aYZ123b");
  EXPECT_EQ(changes, 7);  // abc, backspace, X, ñ, delete, YZ, 123
}

TEST_F(InputFixture, MultilineEnterAndLineMoves) {
  field->setMultiline(true);
  field->setHeight(200);
  stage.textInput("first");
  key("Enter");
  stage.textInput("second line");
  EXPECT_EQ(field->text(), "first\nsecond line");
  EXPECT_EQ(field->numLines(), 2);
  // The caret is at column 11 of the second line, but the line above has only five characters, so
  // it stops at that line's end, in front of the break.
  key("Up");
  EXPECT_EQ(field->getLineIndexOfChar(field->caretIndex()), 0);
  EXPECT_EQ(field->caretIndex(), 5);  // the end of the shorter line above
  key("Down");
  EXPECT_EQ(field->getLineIndexOfChar(field->caretIndex()), 1);
  key("Home", false, true);
  EXPECT_EQ(field->caretIndex(), 0);
  key("End", false, true);
  EXPECT_EQ(field->caretIndex(), field->length());
}

TEST_F(InputFixture, MaxCharsAndFieldKinds) {
  field->setMaxChars(5);
  stage.textInput("abcdefgh");
  EXPECT_EQ(field->text(), "abcde");
  stage.textInput("z");
  EXPECT_EQ(field->text(), "abcde");
  // The first input is cut to the five characters that fit and sends one event. The second finds
  // the field full and sends none.
  EXPECT_EQ(changes, 1);
  field->setText("longer than five");  // the limit is for typing only
  EXPECT_EQ(field->length(), 16);

  field->setType(TextFieldType::Dynamic);
  stage.textInput("q");
  // The field still has the focus here, so it is the Dynamic type alone that keeps typing and
  // Backspace out.
  key("Backspace");
  EXPECT_EQ(field->text(), "longer than five");

  // Without focus nothing reaches the field.
  field->setType(TextFieldType::Input);
  stage.setFocus(nullptr);
  stage.textInput("q");
  EXPECT_EQ(field->text(), "longer than five");
}

TEST_F(InputFixture, PressGivesFocusAndPlacesCaret) {
  stage.setFocus(nullptr);
  field->setText("abcdef");
  // The field is at x = 10 and its text starts 2 further in, so this hits the first pixel of "a".
  // That is nearer to its left edge, and the caret goes to 0.
  stage.pointerDown(10 + 2 + 1, 10 + 10);
  stage.pointerUp(10 + 2 + 1, 10 + 10);
  EXPECT_EQ(stage.focus(), field.get());
  EXPECT_EQ(field->caretIndex(), 0);
  // Well to the right of the last letter but still in the box, so the caret goes to the end of the
  // text.
  stage.pointerDown(10 + 150, 10 + 10);
  EXPECT_EQ(field->caretIndex(), 6);
  stage.textInput("!");
  EXPECT_EQ(field->text(), "abcdef!");
}

TEST_F(InputFixture, CaretDrawnOnlyWithFocus) {
  auto caretPixels = [&] {
    Canvas c(200, 24);
    c.paint(*field, 0, 0);
    int n = 0;
    // Column 2 is where the text area begins, and so where the caret of an empty field stands.
    // With no text in the field, red there can only be the caret, drawn in the text colour.
    for (int y = 0; y < 24; ++y) n += Canvas::isRed(c.at(2, y));
    return n;
  };
  EXPECT_GT(caretPixels(), 8);
  stage.setFocus(nullptr);
  EXPECT_EQ(caretPixels(), 0);
}

TEST_F(InputFixture, CaretStaysVisible) {
  field->setWidth(60);
  for (int i = 0; i < 30; ++i) stage.textInput("w");
  EXPECT_GT(field->scrollH(), 0);
  // The caret is behind the last letter, so keeping it in view means scrolling to the far right.
  // Home brings it, and the view, back to the start.
  EXPECT_EQ(field->scrollH(), field->maxScrollH());
  key("Home");
  EXPECT_EQ(field->scrollH(), 0);

  field->setText("");
  field->setMultiline(true);
  field->setWidth(200);
  // Five lines with an Enter after each leave the caret on an empty sixth line. The box is still
  // 24 high, too low for six lines, so the view has to follow the caret down.
  for (int i = 0; i < 5; ++i) {
    stage.textInput("line");
    key("Enter");
  }
  EXPECT_GT(field->scrollV(), 1);
  EXPECT_EQ(field->bottomScrollV(), field->numLines());
  key("Home", false, true);
  EXPECT_EQ(field->scrollV(), 1);
}

TEST(TextFieldDisplay, BoxBoundsHitsAndInvalidation) {
  auto f = makeField();
  f->setSize(120, 30);
  EXPECT_EQ(f->contentBounds(), (Rect{0, 0, 120, 30}));
  EXPECT_TRUE(f->isInteractive());
  // The right and bottom edges are outside the box: 119 is a hit and 120 is not.
  EXPECT_TRUE(f->hitTestContent({119, 29}, true));
  EXPECT_FALSE(f->hitTestContent({120, 5}, true));
  f->setScaleX(2);
  // The width asked for is the one after scaling, so at a scale of 2 the box becomes 100 / 2 = 50.
  f->setWidth(100);  // the box, not the scale
  EXPECT_EQ(f->scaleX(), 2);
  EXPECT_EQ(f->boxWidth(), 50);
  EXPECT_EQ(f->width(), 100);
  // NaN is ignored and the box keeps its last width.
  f->setWidth(std::nan(""));
  EXPECT_EQ(f->boxWidth(), 50);

  // The version must rise when the content changes and stay the same when a setter is given the
  // value it already has.
  auto v = f->contentVersion();
  f->setBorder(false);  // unchanged: nothing to redraw
  EXPECT_EQ(f->contentVersion(), v);
  f->setText("changed");
  EXPECT_GT(f->contentVersion(), v);
}
