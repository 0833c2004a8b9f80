#pragma once
// The element tree of a manifest text, as the manifest parser reads it: elements with their
// names, attributes (decoded, in the order written), element children, the first run of text
// of each and the line each starts on. Comments, the declaration and whitespace between
// elements are not kept.
//
// Manifests are written by the packer and by hand in a small part of XML. ManifestXml::read
// reads that part with its own scanner, straight into the tree, leaving the text as it is; a
// text that uses anything else (a DOCTYPE, CDATA, character references, names beyond ASCII, a
// byte order mark) or is not well-formed is read by pugixml instead, so that every text is read
// as pugixml reads it, with the same errors. Both ways give the same tree for a text the
// scanner takes.
//
// With clip bodies put off, the scanner checks the content of each <clip> of the document
// element when it reads the text, but adds its elements to the tree only when readBody asks
// for them, so that opening a file costs little more than reading its text once.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vintrel::media {

class ManifestXml {
 public:
  // A piece of text: in the text read, or (decoded) in the tree's own store.
  struct Str {
    std::uint32_t offset = 0;  // kStored set: in the store
    std::uint32_t size = 0;
  };
  struct Attribute {
    Str name, value;
  };
  struct Element {
    Str name;
    Str text;  // the first run of text that is not only blanks
    std::uint32_t firstAttribute = 0, attributes = 0;
    std::int32_t firstChild = -1, nextSibling = -1;
    int line = 0;
    std::int32_t body = -1;  // a body put off, till it is read
  };
  enum class Bodies { Now, Later };

  // False for a text that is not well-formed, with pugixml's description in *error. The tree
  // keeps the text.
  bool read(std::string text, std::string* error, Bodies bodies = Bodies::Now);
  // The two ways on their own, for tests that hold them against each other: scan is false for
  // a text it leaves to pugixml.
  bool scan(std::string text, Bodies bodies = Bodies::Now);
  bool readWithPugi(std::string_view text, std::string* error);

  // The document element; the tree of a successful read always has one.
  std::int32_t root() const { return _elements.empty() ? -1 : 0; }
  const Element& element(std::int32_t i) const { return _elements[static_cast<std::size_t>(i)]; }
  const Attribute& attribute(std::uint32_t i) const { return _attributes[i]; }
  std::string_view str(Str s) const {
    return {(s.offset & kStored ? _store.data() + (s.offset & ~kStored) : _text.data() + s.offset), s.size};
  }
  // Whether the element has element children, read or put off.
  bool hasChildren(std::int32_t i) const;
  // Adds the elements of a body put off to the tree; nothing for an element without one.
  void readBody(std::int32_t i);
  // Every body put off, read: the tree as a reading with bodies read now gives it.
  void readAllBodies();

  // The tree written out, an element a line with its line, attributes and text, for tests that
  // hold two reads against each other.
  std::string dump() const;

 private:
  static constexpr std::uint32_t kStored = 0x80000000u;
  struct Body {
    std::uint32_t from;  // the offset after the start tag
    int line;
    bool elements;  // it holds elements
  };
  void clear();
  Str store(std::string_view s);
  // Scans elements from `s` (on `line`) to the end of the text, or with `parent`, to the end of
  // that element, adding them to the tree under it.
  bool scanFrom(const char* s, int line, std::int32_t parent, Bodies bodies);

  std::string _text;   // the text scanned, as given
  std::string _store;  // decoded values and texts; with pugixml, every name and value
  std::vector<Element> _elements;
  std::vector<Attribute> _attributes;
  std::vector<Body> _bodies;
};

}  // namespace vintrel::media
