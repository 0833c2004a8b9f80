/*
 * Reads XML text into shared pugixml documents, looks up and edits nodes, and writes nodes back as
 * text. Parsed text must pass the checks in parseMarkup before a caller sees a document; an XmlRef
 * then pairs a node with the document that owns its memory. Node output runs through writeNode and
 * writeTree, which keeps its own stack instead of recursing. The one piece of shared state is the
 * indent switch, read by toXmlString and ignored by toCompactXmlString.
 */
#include "platform/markup.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "platform/trace.h"

namespace vintrel::platform {

namespace {

std::atomic<bool> gIndent{true};

bool isText(pugi::xml_node n) { return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata; }

bool sameName(const char* a, std::string_view b) { return std::strlen(a) == b.size() && b.compare(a) == 0; }

void escapeInto(std::string& out, const char* s, bool attribute) {
  for (; *s; ++s) {
    char c = *s;
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        if (attribute) out += "&quot;";
        else out += c;
        break;
      // Attribute white space other than spaces survives a round trip only as references.
      case '\n':
        if (attribute) out += "&#10;";
        else out += c;
        break;
      // Written as a reference even in text, because XML parsers turn a literal carriage return
      // into a line feed.
      case '\r': out += "&#13;"; break;
      case '\t':
        if (attribute) out += "&#9;";
        else out += c;
        break;
      default: out += c;
    }
  }
}

void writeCdata(std::string& out, const char* s) {
  // "]]>" cannot stand inside a section: split it across two.
  std::string_view v(s);
  out += "<![CDATA[";
  std::size_t pos = 0;
  for (;;) {
    std::size_t hit = v.find("]]>", pos);
    if (hit == std::string_view::npos) break;
    // Copies up to and including the two brackets, leaving the ">" to open the next section:
    // "a]]>b" is split into "a]]" and ">b".
    out.append(v.substr(pos, hit + 2 - pos));
    out += "]]><![CDATA[";
    pos = hit + 2;
  }
  out.append(v.substr(pos));
  out += "]]>";
}

void writeStartTag(std::string& out, pugi::xml_node e, bool empty) {
  out += '<';
  out += e.name();
  for (pugi::xml_attribute a : e.attributes()) {
    out += ' ';
    out += a.name();
    out += "=\"";
    escapeInto(out, a.value(), true);
    out += '"';
  }
  out += empty ? "/>" : ">";
}

// Writes a node that has no children to write (everything but a non-empty element).
void writeLeaf(std::string& out, pugi::xml_node n) {
  switch (n.type()) {
    case pugi::node_element: writeStartTag(out, n, true); break;
    case pugi::node_pcdata: escapeInto(out, n.value(), false); break;
    case pugi::node_cdata: writeCdata(out, n.value()); break;
    case pugi::node_comment:
      out += "<!--";
      out += n.value();
      out += "-->";
      break;
    case pugi::node_pi:
      out += "<?";
      out += n.name();
      if (*n.value()) {
        out += ' ';
        out += n.value();
      }
      out += "?>";
      break;
    default: break;  // declarations and doctypes are not written
  }
}

// Must agree with the kinds writeLeaf skips; otherwise writeNode would add a line break for a node
// that prints nothing.
bool writable(pugi::xml_node n) {
  return n.type() != pugi::node_declaration && n.type() != pugi::node_doctype && n.type() != pugi::node_null;
}

// Writes one subtree without recursion, so deeply nested documents cannot exhaust the stack.
void writeTree(std::string& out, pugi::xml_node root, bool indent) {
  // For each open element: whether its children are written inline (text only).
  std::vector<bool> inlineStack;
  auto newline = [&](std::size_t depth) {
    out += '\n';
    out.append(depth * 2, ' ');
  };
  // One child that is not text puts all children on lines of their own. Text-only elements stay on
  // one line, so indenting adds no white space to their value.
  auto childrenInline = [](pugi::xml_node e) {
    for (pugi::xml_node c : e.children())
      if (!isText(c)) return false;
    return true;
  };

  pugi::xml_node cur = root;
  for (;;) {
    if (!inlineStack.empty() && indent && !inlineStack.back()) newline(inlineStack.size());
    if (cur.type() == pugi::node_element && cur.first_child()) {
      writeStartTag(out, cur, false);
      inlineStack.push_back(childrenInline(cur));
      cur = cur.first_child();
      continue;
    }
    writeLeaf(out, cur);
    // Close finished elements on the way back up.
    while (cur != root && !cur.next_sibling()) {
      // Climbs until an element has a next sibling or the root is reached, writing an end tag at
      // each step. The entry is popped before newline runs, so the end tag lines up with its start
      // tag.
      cur = cur.parent();
      bool wasInline = inlineStack.back();
      inlineStack.pop_back();
      if (indent && !wasInline) newline(inlineStack.size());
      out += "</";
      out += cur.name();
      out += '>';
    }
    if (cur == root) break;
    cur = cur.next_sibling();
  }
}

// Whether elements below `root` (level 1) reach past kMaxMarkupDepth. pugixml's own walk, without
// recursion; it is much cheaper than stepping node by node through the library's interface.
bool nestedTooDeep(pugi::xml_node root) {
  // Only elements count, so text and comments may stand one level below the deepest allowed
  // element. Returning false ends the walk at the first element that is too deep.
  struct DepthWalker : pugi::xml_tree_walker {
    bool tooDeep = false;
    bool for_each(pugi::xml_node& node) override {
      // depth() is 0 for the root's children, which stand at level 2.
      if (static_cast<std::size_t>(depth()) + 2 > kMaxMarkupDepth && node.type() == pugi::node_element) {
        tooDeep = true;
        return false;
      }
      return true;
    }
  } walker;
  root.traverse(walker);
  return walker.tooDeep;
}

}  // namespace

// Refusals go to *error when the caller gives one, otherwise to the trace. parse_fragment lets
// pugixml accept text with no root or several, so the rules of one root and no stray text are
// enforced here. The library copies the buffer, so the caller's text may go after the call.
XmlDocPtr parseMarkup(std::string_view text, unsigned int parseFlags, std::string* error) {
  auto refuse = [error](std::string why) -> XmlDocPtr {
    if (error) *error = std::move(why);
    else Trace::warning("XML parse error: " + why);
    return nullptr;
  };
  auto doc = std::make_shared<pugi::xml_document>();
  pugi::xml_parse_result r =
      doc->load_buffer(text.data(), text.size(), parseFlags | pugi::parse_fragment, pugi::encoding_auto);
  if (!r) return refuse(std::string(r.description()) + " at offset " + std::to_string(r.offset));
  int elements = 0;
  for (pugi::xml_node c : doc->children()) {
    if (c.type() == pugi::node_element) {
      ++elements;
    } else if (isText(c) && std::string_view(c.value()).find_first_not_of(" \t\r\n") != std::string_view::npos) {
      return refuse("text outside the root element");
    }
  }
  if (elements != 1) return refuse(elements == 0 ? "no root element" : "more than one root element");
  if (nestedTooDeep(doc->document_element()))
    return refuse("elements nested deeper than " + std::to_string(kMaxMarkupDepth) + " levels");
  return doc;
}

XmlRef documentElement(const XmlDocPtr& doc) {
  if (!doc) return {};
  return XmlRef{doc, doc->document_element()};
}

XmlRef parseMarkupRoot(std::string_view text, unsigned int parseFlags, std::string* error) {
  return documentElement(parseMarkup(text, parseFlags, error));
}

// The view points into the document's memory, so it holds only until the attribute changes or the
// document goes. nullopt means missing; an attribute with an empty value gives an empty view.
std::optional<std::string_view> attr(pugi::xml_node node, std::string_view name) {
  for (pugi::xml_attribute a : node.attributes())
    if (sameName(a.name(), name)) return std::string_view(a.value());
  return std::nullopt;
}

// The fallback stands in for a missing attribute only; one that is present but empty gives "".
std::string attrOr(pugi::xml_node node, std::string_view name, std::string_view fallback) {
  auto v = attr(node, name);
  return std::string(v ? *v : fallback);
}

// An existing attribute keeps its place and gets the new value; otherwise one is appended.
bool setAttr(pugi::xml_node node, std::string_view name, std::string_view value) {
  if (node.type() != pugi::node_element || name.empty()) return false;
  pugi::xml_attribute found;
  for (pugi::xml_attribute a : node.attributes())
    if (sameName(a.name(), name)) {
      found = a;
      break;
    }
  if (!found) found = node.append_attribute(std::string(name).c_str());
  return found && found.set_value(value.data(), value.size());
}

bool renameElement(pugi::xml_node node, std::string_view name) {
  // set_name reads up to the first zero byte, so a name holding one is refused rather than cut
  // short.
  if (node.type() != pugi::node_element || name.empty() || name.find('\0') != std::string_view::npos) return false;
  return node.set_name(std::string(name).c_str());
}

// The copy belongs to a new document, so editing it leaves the source alone. A document node is
// copied child by child and yields its root element.
XmlRef copyToDocument(pugi::xml_node node) {
  if (!node) return {};
  auto doc = std::make_shared<pugi::xml_document>();
  if (node.type() == pugi::node_document) {
    for (pugi::xml_node c : node.children()) doc->append_copy(c);
    return XmlRef{doc, doc->document_element()};
  }
  pugi::xml_node copy = doc->append_copy(node);
  return XmlRef{doc, copy};
}

// Only direct children count: text "a", an element, then text "b" gives "ab" and skips the
// element's own text.
std::string textOf(pugi::xml_node node) {
  std::string out;
  for (pugi::xml_node c : node.children())
    if (isText(c)) out += c.value();
  return out;
}

void setMarkupIndent(bool indent) { gIndent.store(indent); }
bool markupIndent() { return gIndent.load(); }

namespace {

std::string writeNode(pugi::xml_node node, bool indent) {
  std::string out;
  if (!node) return out;
  if (node.type() == pugi::node_document) {
    bool first = true;
    for (pugi::xml_node c : node.children()) {
      if (!writable(c)) continue;
      if (!first && indent) out += '\n';
      first = false;
      writeTree(out, c, indent);
    }
    return out;
  }
  writeTree(out, node, indent);
  return out;
}

}  // namespace

std::string toXmlString(pugi::xml_node node) { return writeNode(node, markupIndent()); }

std::string toCompactXmlString(pugi::xml_node node) { return writeNode(node, false); }

// Escapes both kinds of quote, so the result fits an attribute in either; line breaks and tabs
// pass through unchanged, unlike attribute values in escapeInto.
std::string escapeXml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace vintrel::platform
