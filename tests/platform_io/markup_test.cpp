#include <gtest/gtest.h>

#include <string>

#include "platform/markup.h"
#include "platform/trace.h"

using namespace vintrel::platform;

namespace {
// Restores the run-wide writer switch after a test.
struct IndentGuard {
  bool saved = markupIndent();
  ~IndentGuard() { setMarkupIndent(saved); }
};
}  // namespace

TEST(Markup, ParseAcceptsOneRootAndReportsTheRest) {
  {
    TraceCapture capture;
    XmlRef root = parseMarkupRoot("\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- note -->\n<global id=\"g\"><a/></global>\n");
    ASSERT_TRUE(root);
    EXPECT_STREQ(root.node.name(), "global");
    EXPECT_TRUE(capture.lines().empty());
  }
  // Flags that keep white space: the white space around the root is still no stray text.
  XmlDocPtr spaced = parseMarkup("\n  <a> </a>\n", pugi::parse_default | pugi::parse_ws_pcdata);
  ASSERT_TRUE(spaced);
  EXPECT_EQ(textOf(spaced->document_element()), " ");
  for (const char* bad : {"", "   ", "<a>", "<a><b></a>", "<a/><b/>", "text<a/>", "<a/>tail", "not xml at all"}) {
    TraceCapture capture;
    EXPECT_EQ(parseMarkup(bad), nullptr) << bad;
    EXPECT_FALSE(parseMarkupRoot(bad)) << bad;
    EXPECT_TRUE(capture.containsSubstring("XML parse error")) << bad;
  }
}

TEST(Markup, AttributesAbsentEmptyOrderAndUpdate) {
  XmlRef root = parseMarkupRoot(R"(<layer z="1" a="" m="x &amp; y"/>)");
  ASSERT_TRUE(root);
  EXPECT_EQ(attr(root.node, "a"), std::optional<std::string_view>(""));
  EXPECT_EQ(attr(root.node, "missing"), std::nullopt);
  EXPECT_EQ(attr(root.node, "m"), std::optional<std::string_view>("x & y"));
  EXPECT_EQ(attrOr(root.node, "missing", "dflt"), "dflt");
  EXPECT_EQ(attrOr(root.node, "a", "dflt"), "");
  // Names match whole: neither a prefix nor a longer name finds "m".
  EXPECT_EQ(attr(root.node, ""), std::nullopt);
  EXPECT_EQ(attr(root.node, "mm"), std::nullopt);

  EXPECT_TRUE(setAttr(root.node, "a", "filled"));  // replaced in place
  EXPECT_TRUE(setAttr(root.node, "b", "new"));     // appended at the end
  std::vector<std::string> order;
  for (pugi::xml_attribute a : root.node.attributes()) order.push_back(a.name());
  EXPECT_EQ(order, (std::vector<std::string>{"z", "a", "m", "b"}));
  EXPECT_EQ(attr(root.node, "a"), std::optional<std::string_view>("filled"));
  EXPECT_FALSE(setAttr(root.node.parent(), "x", "y"));  // the document is no element
}

TEST(Markup, RenameAndCopyIntoStandaloneDocument) {
  XmlDocPtr original = parseMarkup(R"(<room><method define="walk" x="1"><say text="hi"/></method></room>)");
  ASSERT_TRUE(original);
  pugi::xml_node method = original->document_element().first_child();

  XmlRef copy = copyToDocument(method);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.doc, original);
  EXPECT_EQ(copy.node, copy.doc->document_element());

  // The element itself is renamed, in its own document.
  EXPECT_TRUE(renameElement(method, "script"));
  EXPECT_STREQ(original->document_element().first_child().name(), "script");
  EXPECT_FALSE(renameElement(method, ""));
  EXPECT_FALSE(renameElement(method.first_child().parent().parent().parent(), "x"));  // the document

  // The copy is independent and keeps its document alive on its own.
  original.reset();
  method = pugi::xml_node();
  EXPECT_STREQ(copy.node.name(), "method");
  EXPECT_EQ(attr(copy.node, "x"), std::optional<std::string_view>("1"));
  EXPECT_EQ(attr(copy.node.first_child(), "text"), std::optional<std::string_view>("hi"));
  EXPECT_FALSE(copyToDocument(pugi::xml_node()));
}

TEST(Markup, WriterFollowsTheRunWideSwitch) {
  IndentGuard guard;
  XmlRef root = parseMarkupRoot(
      "<script a=\"q&quot;&lt;&amp;\"><say text=\"x&gt;y\">hi &amp; &lt;there&gt;</say><wait/><raw/></script>");
  ASSERT_TRUE(root);
  // Character data holding the section's own end marker.
  root.node.child("raw").append_child(pugi::node_cdata).set_value("a]]>b");

  setMarkupIndent(false);
  const std::string compact = toXmlString(root);
  EXPECT_EQ(compact,
            "<script a=\"q&quot;&lt;&amp;\"><say text=\"x&gt;y\">hi &amp; &lt;there&gt;</say><wait/>"
            "<raw><![CDATA[a]]]]><![CDATA[>b]]></raw></script>");

  setMarkupIndent(true);
  EXPECT_EQ(toXmlString(root),
            "<script a=\"q&quot;&lt;&amp;\">\n"
            "  <say text=\"x&gt;y\">hi &amp; &lt;there&gt;</say>\n"
            "  <wait/>\n"
            "  <raw><![CDATA[a]]]]><![CDATA[>b]]></raw>\n"
            "</script>");

  // What is written reads back to the same content.
  XmlRef again = parseMarkupRoot(compact);
  ASSERT_TRUE(again);
  EXPECT_EQ(attr(again.node, "a"), std::optional<std::string_view>("q\"<&"));
  EXPECT_EQ(textOf(again.node.child("say")), "hi & <there>");
  EXPECT_EQ(textOf(again.node.child("raw")), "a]]>b");
  setMarkupIndent(false);
  EXPECT_EQ(toXmlString(again), compact);

  // A document is written as its root; an empty element in either mode as "<a/>".
  EXPECT_EQ(toXmlString(pugi::xml_node(*root.doc)), compact);
  setMarkupIndent(true);
  EXPECT_EQ(toXmlString(root.node.child("wait")), "<wait/>");
}

TEST(Markup, DeeplyNestedTreesAreWrittenAndCopiedWithoutRecursion) {
  IndentGuard guard;
  setMarkupIndent(true);
  // Built in memory (a document that is read may not nest this deep).
  const int depth = 200000;
  auto doc = std::make_shared<pugi::xml_document>();
  pugi::xml_node cur = *doc;
  for (int i = 0; i < depth; ++i) cur = cur.append_child("a");
  cur.append_child(pugi::node_pcdata).set_value("x");
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>";
  text += "x";
  for (int i = 0; i < depth; ++i) text += "</a>";
  // Compact whatever the switch says, so the text grows with the tree, not with its depth.
  EXPECT_EQ(toCompactXmlString(pugi::xml_node(*doc)), text);
  XmlRef copy = copyToDocument(pugi::xml_node(*doc));
  ASSERT_TRUE(copy);
  EXPECT_EQ(toCompactXmlString(copy.node).size(), text.size());
}

TEST(Markup, DocumentsNestedPastTheLimitAreRefused) {
  auto nested = [](std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += "<a><!-- c --><b/>";
    for (std::size_t i = 0; i < depth; ++i) text += "</a>";
    return text;
  };
  // Level 256 counts the innermost <b/>.
  EXPECT_TRUE(parseMarkup(nested(kMaxMarkupDepth - 1)));
  for (std::size_t depth : {kMaxMarkupDepth, std::size_t{300000}}) {
    {
      TraceCapture capture;
      EXPECT_EQ(parseMarkup(nested(depth)), nullptr) << depth;
      EXPECT_EQ(capture.lines().size(), 1u);
      EXPECT_TRUE(capture.containsSubstring("XML parse error: elements nested deeper than 256 levels"));
    }
    // With an error text asked for, the caller writes the one line.
    TraceCapture capture;
    std::string why;
    EXPECT_FALSE(parseMarkupRoot(nested(depth), pugi::parse_default, &why));
    EXPECT_EQ(why, "elements nested deeper than 256 levels");
    EXPECT_TRUE(capture.lines().empty());
  }
  // Wide documents are not deep: many siblings at one level.
  std::string wide = "<a>";
  for (int i = 0; i < 5000; ++i) wide += "<b><c/></b>";
  EXPECT_TRUE(parseMarkup(wide + "</a>"));
}

TEST(Markup, EscapeXml) {
  EXPECT_EQ(escapeXml("a<b>&\"c\"'d'"), "a&lt;b&gt;&amp;&quot;c&quot;&apos;d&apos;");
  EXPECT_EQ(escapeXml("plain \xc3\xb1"), "plain \xc3\xb1");
  XmlRef r = parseMarkupRoot("<t v='" + escapeXml("it's <\"odd\"> & fine") + "'/>");
  ASSERT_TRUE(r);
  EXPECT_EQ(attr(r.node, "v"), std::optional<std::string_view>("it's <\"odd\"> & fine"));
}
