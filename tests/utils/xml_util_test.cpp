/*
 * Checks how XmlUtil reads pugixml attributes as booleans, numbers and text, one at a time or in
 * bulk. Each test parses a short literal document and reads from the resulting node. The bulk
 * tests pass a table of names and pointers, through which parseAttributes writes straight into a
 * Record. Much of the checking concerns the edges: absent against empty attributes, text that is
 * no number, integers out of range, and null nodes.
 */
#include "utils/xml_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vintrel::utils {
namespace {

// The node is a handle into doc, so doc must outlive every use of it. A failed parse is recorded
// but does not stop the test.
pugi::xml_node parse(pugi::xml_document& doc, const char* xml) {
  EXPECT_TRUE(doc.load_string(xml)) << xml;
  return doc.document_element();
}

TEST(XmlUtil, ParseBooleanTable) {
  struct Case {
    const char* value;  // null: no value
    bool withFalse;
    bool withTrue;
  };
  // The default decides only for null and empty text. Other text is true only as exactly "1" or
  // "true", so " 1" is false even when the default is true.
  const Case cases[] = {
      {"1", true, true},     {"true", true, true},   {"0", false, false}, {"false", false, false},
      {"TRUE", false, false}, {" 1", false, false},  {"yes", false, false}, {"", false, true},
      {nullptr, false, true},
  };
  for (const auto& c : cases) {
    // Building a std::string from a null pointer is undefined, so the null row needs a substitute
    // label.
    const std::string label = c.value ? c.value : "(none)";
    EXPECT_EQ(c.withFalse, XmlUtil::parseBoolean(c.value, false)) << label;
    EXPECT_EQ(c.withTrue, XmlUtil::parseBoolean(c.value, true)) << label;
  }
  // A missing attribute reads as no value and gives the default.
  pugi::xml_document doc;
  auto node = parse(doc, R"(<a on="1" off="0" blank=""/>)");
  EXPECT_TRUE(XmlUtil::parseBoolean(XmlUtil::attribute(node, "missing"), true));
  EXPECT_FALSE(XmlUtil::parseBoolean(XmlUtil::attribute(node, "missing"), false));
  // Here an empty attribute yields the default, whereas parseAttributes turns one into false.
  EXPECT_TRUE(XmlUtil::readFlag(node, "blank", true));
  EXPECT_TRUE(XmlUtil::readFlag(node, "on"));
  EXPECT_FALSE(XmlUtil::readFlag(node, "off", true));
}

TEST(XmlUtil, AttributePresenceTellsEmptyFromAbsent) {
  pugi::xml_document doc;
  auto node = parse(doc, R"(<a empty="" full="x"><b/>text</a>)");
  EXPECT_TRUE(XmlUtil::hasAttribute(node, "empty"));
  EXPECT_TRUE(XmlUtil::hasAttribute(node, "full"));
  EXPECT_FALSE(XmlUtil::hasAttribute(node, "none"));
  EXPECT_FALSE(XmlUtil::hasAttribute(node, "Full"));
  EXPECT_FALSE(XmlUtil::hasAttribute(pugi::xml_node(), "full"));
  EXPECT_FALSE(XmlUtil::hasAttribute(node.last_child(), "full"));  // a text node
  // ASSERT stops the test here, because the next line dereferences the optional.
  ASSERT_TRUE(XmlUtil::attribute(node, "empty").has_value());
  EXPECT_EQ("", *XmlUtil::attribute(node, "empty"));
  EXPECT_EQ("x", XmlUtil::attribute(node, "full").value_or("?"));
  EXPECT_FALSE(XmlUtil::attribute(node, "none").has_value());
  EXPECT_EQ("", XmlUtil::attributeText(node, "none"));
}

TEST(XmlUtil, TypedAttributeReads) {
  pugi::xml_document doc;
  auto node = parse(doc, R"(<a x=" 12.5 " hex="0x00FF00" bare="00FF00" hash="#FFFFFF" big="4294967297" neg="-1.9" word="abc"/>)");
  // Surrounding spaces do not spoil a number, though they do spoil a boolean.
  EXPECT_EQ(12.5, XmlUtil::readNumber(node, "x"));
  EXPECT_EQ(0.0, XmlUtil::readNumber(node, "missing"));
  EXPECT_TRUE(std::isnan(XmlUtil::readNumber(node, "word")));
  EXPECT_EQ(65280u, XmlUtil::readUint32(node, "hex"));
  EXPECT_EQ(0u, XmlUtil::readUint32(node, "bare"));
  EXPECT_EQ(0u, XmlUtil::readUint32(node, "hash"));
  // 4294967297 is 2^32 + 1, so it wraps to 1 instead of being clamped.
  EXPECT_EQ(1, XmlUtil::readInt32(node, "big"));
  // The fraction is cut toward zero; rounding down would give -2.
  EXPECT_EQ(-1, XmlUtil::readInt32(node, "neg"));
  // The same text that reads as NaN through readNumber becomes 0 in an integer.
  EXPECT_EQ(0, XmlUtil::readInt32(node, "word"));
}

// Except for locked, the defaults differ from false, zero and empty text, so a field that was
// overwritten shows apart from one left alone.
struct Record {
  bool visible = true;
  bool locked = false;
  double alpha = 1.0;
  double scale = 1.0;
  std::int32_t frame = 7;
  std::uint32_t color = 0xFF0000;
  std::string name = "default";
  std::string title = "keep";

  // The table points into this very object, so it must not be used after the Record is gone, and a
  // copy of the Record needs its own table.
  AttributeFields fields() {
    return {{"visible", &visible}, {"locked", &locked}, {"alpha", &alpha}, {"scale", &scale},
            {"frame", &frame},     {"color", &color},   {"name", &name},   {"title", &title}};
  }
};

TEST(XmlUtil, ParseAttributesEmptyAttributesSetFalseZeroAndEmptyText) {
  pugi::xml_document doc;
  auto node = parse(doc, R"(<r visible="" alpha="" frame="" color="" name="" unknown="5"/>)");
  Record r;
  // Six attributes are present, but "unknown" has no field and is not counted.
  EXPECT_EQ(5u, XmlUtil::parseAttributes(node, r.fields()));
  EXPECT_FALSE(r.visible);  // present and empty: false, whatever the default
  EXPECT_EQ(0.0, r.alpha);
  EXPECT_EQ(0, r.frame);
  EXPECT_EQ(0u, r.color);
  EXPECT_EQ("", r.name);
  // Fields without an attribute keep their values.
  EXPECT_FALSE(r.locked);
  EXPECT_EQ(1.0, r.scale);
  EXPECT_EQ("keep", r.title);
}

TEST(XmlUtil, ParseAttributesConvertsByFieldType) {
  pugi::xml_document doc;
  auto node = parse(doc, R"(<r visible="0" locked="true" alpha="0.5" scale="x" frame="3.9" color="0xFFFFFF" name=" A b "/>)");
  Record r;
  XmlUtil::parseAttributes(node, r.fields());
  EXPECT_FALSE(r.visible);
  EXPECT_TRUE(r.locked);
  EXPECT_EQ(0.5, r.alpha);
  EXPECT_TRUE(std::isnan(r.scale));  // no number: NaN in a real field
  EXPECT_EQ(3, r.frame);
  EXPECT_EQ(16777215u, r.color);
  EXPECT_EQ(" A b ", r.name);  // texts are taken as written
}

TEST(XmlUtil, ParseAttributesDocumentOrderAndConstraint) {
  pugi::xml_document doc;
  // Two elements fill one record in turn; the second wins where both carry a field.
  auto root = parse(doc, R"(<global name="g" alpha="2"><config name="c" frame="4"/></global>)");
  Record r;
  auto fields = r.fields();
  // Only the element's own attributes are read: name is "g" until the next call replaces it, while
  // alpha stays 2 because config has none.
  XmlUtil::parseAttributes(root, fields);
  XmlUtil::parseAttributes(root.child("config"), fields);
  EXPECT_EQ("c", r.name);
  EXPECT_EQ(2.0, r.alpha);
  EXPECT_EQ(4, r.frame);

  // A constraint limits the names taken; names outside the field table are still skipped.
  pugi::xml_document doc2;
  auto node = parse(doc2, R"(<r alpha="0.25" frame="9" visible="0" bogus="1"/>)");
  Record c;
  // The count is 2: "bogus" is allowed but has no field, and frame has a field but is not allowed,
  // so it keeps 7.
  EXPECT_EQ(2u, XmlUtil::parseAttributes(node, c.fields(), {"alpha", "visible", "bogus"}));
  EXPECT_EQ(0.25, c.alpha);
  EXPECT_FALSE(c.visible);
  EXPECT_EQ(7, c.frame);
  const std::vector<std::string> editable{"frame"};
  EXPECT_EQ(1u, XmlUtil::parseAttributes(node, c.fields(), editable));
  EXPECT_EQ(9, c.frame);

  EXPECT_EQ(0u, XmlUtil::parseAttributes(pugi::xml_node(), c.fields()));
}

TEST(XmlUtil, ParseObjectKeepsDocumentOrderUnconverted) {
  pugi::xml_document doc;
  auto node = parse(doc, R"(<a z="1" a="" m="0x10"/>)");
  // The names are out of alphabetical order, so a sorted result would fail the comparison.
  const std::vector<std::pair<std::string, std::string>> expected{{"z", "1"}, {"a", ""}, {"m", "0x10"}};
  EXPECT_EQ(expected, XmlUtil::parseObject(node));
  EXPECT_TRUE(XmlUtil::parseObject(pugi::xml_node()).empty());
}

}  // namespace
}  // namespace vintrel::utils
