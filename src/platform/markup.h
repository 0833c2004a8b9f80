#pragma once
// Markup helpers over pugixml. Documents are shared (std::shared_ptr), because models, stored
// scripts and running commands hold elements of one document, and some commands write into the
// element they came from. Hold an XmlRef (document plus node) wherever a node must outlive the
// code that parsed it.
#include <pugixml.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vintrel::platform {

using XmlDocPtr = std::shared_ptr<pugi::xml_document>;

// A node that keeps its document alive.
struct XmlRef {
  XmlDocPtr doc;
  pugi::xml_node node;

  explicit operator bool() const { return doc && node; }
};

// Elements nest at most this deep in a document that is read (the root element is level 1).
// Written text grows with the depth of its lines, so deeper documents are refused as malformed.
constexpr std::size_t kMaxMarkupDepth = 256;

// Parses a whole document: exactly one root element, with nothing but comments, processing
// instructions and white space around it, and elements nested no deeper than kMaxMarkupDepth.
// Comments, processing instructions and white-space-only text are not kept (pugixml's defaults;
// pass other parse flags to change that). DTD entities are never expanded. Returns null with the
// reason as a trace line, or, when `error` is given, with the reason in *error and no trace line
// (for callers that name the file in their own line).
XmlDocPtr parseMarkup(std::string_view text, unsigned int parseFlags = pugi::parse_default,
                      std::string* error = nullptr);
// The document's root element with its document; empty when doc is null.
XmlRef documentElement(const XmlDocPtr& doc);
// parseMarkup, then documentElement.
XmlRef parseMarkupRoot(std::string_view text, unsigned int parseFlags = pugi::parse_default,
                       std::string* error = nullptr);

// The attribute's value, or nullopt when the element has no attribute of that name (an empty
// value is an empty view, not nullopt). The view lives as long as the attribute is unchanged.
std::optional<std::string_view> attr(pugi::xml_node node, std::string_view name);
// The attribute's value, or `fallback` when it is absent.
std::string attrOr(pugi::xml_node node, std::string_view name, std::string_view fallback = {});
// Sets the attribute, adding it at the end when absent. False when node is not an element.
bool setAttr(pugi::xml_node node, std::string_view name, std::string_view value);

// Renames an element in place. False (nothing changed) for a non-element or an empty name.
bool renameElement(pugi::xml_node node, std::string_view name);

// A deep copy of the node as the content of a new standalone document: for an element, the copy
// is the new document's root element; for a document, all its children are copied. Empty for a
// null node.
XmlRef copyToDocument(pugi::xml_node node);
inline XmlRef copyToDocument(const XmlRef& ref) { return copyToDocument(ref.node); }

// The concatenated text of the element's text and character-data children (not descendants).
std::string textOf(pugi::xml_node node);

// The run-wide writer switch: indented (line breaks and two-space indentation, the default) or
// compact (no added white space at all).
void setMarkupIndent(bool indent);
bool markupIndent();

// The node as XML text, following the run-wide switch. Empty elements are written "<a/>"; text is
// escaped; a document is written as its children. No XML declaration is written.
std::string toXmlString(pugi::xml_node node);
inline std::string toXmlString(const XmlRef& ref) { return toXmlString(ref.node); }
// The node as compact XML text whatever the switch says: for text kept in the game state, whose
// size must not grow with the depth of its lines.
std::string toCompactXmlString(pugi::xml_node node);

// Escapes &, <, >, " and ' so the result may stand as text or inside either kind of quotes.
std::string escapeXml(std::string_view text);

}  // namespace vintrel::platform
