/*
 * Turns a manifest text into a flat element tree: vectors of elements and attributes linked by
 * index, with strings held as offsets into the kept text or into a side store. A read tries the
 * scanner first; when that gives up, the partial tree is dropped and pugixml fills the same
 * structure from the same text. With clip bodies put off, the scanner walks them once to check
 * them, and a later call scans the same stretch again to add their elements. Growing the vectors
 * moves their contents, so indices stay valid where references do not.
 */
#include "player/media/manifest_xml.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "player/media/manifest_chars.h"

namespace vintrel::media {

namespace {

using namespace manifest_chars;

// The five named entities, as XML has them; 0 for anything else (character references
// included, which the scanner leaves to pugixml).
std::size_t namedEntity(const char* p, const char* end, char& out) {
  static constexpr struct {
    std::string_view text;
    char ch;
  } kEntities[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'}};
  for (const auto& e : kEntities) {
    // The length is compared first so that memcmp stays before end: for an '&am' cut off by the
    // closing quote, 3 bytes are left and no entity is tried.
    if (static_cast<std::size_t>(end - p) >= e.text.size() && std::memcmp(p, e.text.data(), e.text.size()) == 0) {
      out = e.ch;
      return e.text.size();
    }
  }
  return 0;
}

int newlines(const char* p, const char* end) {
  int n = 0;
  while (p < end) {
    const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (!nl) break;
    ++n;
    p = static_cast<const char*>(nl) + 1;
  }
  return n;
}

}  // namespace

void ManifestXml::clear() {
  _text.clear();
  _store.clear();
  _elements.clear();
  _attributes.clear();
  _bodies.clear();
}

// The high bit marks an offset into _store: a string added when the store holds 5 bytes gets
// offset 0x80000005, and str() masks the bit off again. Offsets survive a reallocation of the
// store, which pointers would not.
ManifestXml::Str ManifestXml::store(std::string_view s) {
  Str out{static_cast<std::uint32_t>(_store.size()) | kStored, static_cast<std::uint32_t>(s.size())};
  _store.append(s);
  return out;
}

bool ManifestXml::read(std::string text, std::string* error, Bodies bodies) {
  if (scan(std::move(text), bodies)) return true;
  // The scan leaves the text as it was given.
  std::string given = std::move(_text);
  // readWithPugi begins by clearing the tree, _text included, so the text has to be moved out
  // before a view of it is passed on.
  return readWithPugi(given, error);
}

bool ManifestXml::scan(std::string text, Bodies bodies) {
  clear();
  _text = std::move(text);
  // Offsets need their high bit free for kStored, hence the limit of 2 GiB. A NUL inside is
  // refused because the scanning loops take a NUL for the end of the text.
  if (_text.empty() || _text.size() >= kStored || std::memchr(_text.data(), '\0', _text.size())) return false;
  _elements.reserve(bodies == Bodies::Later ? _text.size() / 256 + 1 : _text.size() / 40 + 1);
  _attributes.reserve(bodies == Bodies::Later ? _text.size() / 128 + 1 : _text.size() / 20 + 1);
  if (scanFrom(_text.data(), 1, -1, bodies)) return true;
  _store.clear();
  _elements.clear();
  _attributes.clear();
  _bodies.clear();
  return false;
}

bool ManifestXml::hasChildren(std::int32_t i) const {
  const Element& e = element(i);
  return e.firstChild >= 0 || (e.body >= 0 && _bodies[static_cast<std::size_t>(e.body)].elements);
}

void ManifestXml::readBody(std::int32_t i) {
  Element& e = _elements[static_cast<std::size_t>(i)];
  if (e.body < 0) return;
  const Body b = _bodies[static_cast<std::size_t>(e.body)];
  // Marked as read before the scan, so a second call does nothing. The scan appends to _elements
  // and may move it, so e must not be used after that.
  e.body = -1;
  // The text was checked whole when it was read: this reading does not fail.
  scanFrom(_text.data() + b.from, b.line, i, Bodies::Now);
}

void ManifestXml::readAllBodies() {
  // The size is read anew on each turn because readBody appends elements; those have no body put
  // off, so visiting them does nothing.
  for (std::size_t i = 0; i < _elements.size(); ++i) readBody(static_cast<std::int32_t>(i));
}

// One pass with its own stack of open elements instead of recursion. A false return can leave the
// tree half built, and scan() then clears it. The loops over blanks, names and values need no
// bounds test, since the NUL at the end of the text stops them. Newlines must be counted wherever
// they are passed, or later elements get line numbers that are too low.
bool ManifestXml::scanFrom(const char* s, int line, std::int32_t parent, Bodies bodies) {
  const char* const base = _text.data();
  const char* const end = base + _text.size();  // a NUL stands there
  auto strOf = [base](const char* from, const char* to) {
    return Str{static_cast<std::uint32_t>(from - base), static_cast<std::uint32_t>(to - from)};
  };

  // The elements open: those kept, and inside a body put off, those only checked.
  struct Open {
    std::int32_t index;      // -1 for an element checked, not kept
    std::int32_t lastChild;  // kept: the last child added
    Str name;
    bool text;  // a first run of text seen
  };
  std::vector<Open> open;
  open.reserve(32);
  // A clip under the document element sets this to 2. While both are open the stack holds 2
  // entries, so the clip's children are not kept; its end tag brings the stack down to 1 and lifts
  // the limit.
  std::size_t keepDepth = SIZE_MAX;  // deeper elements are checked, not kept
  std::int32_t putOff = -1;          // the element whose body is put off
  bool rootDone = false;
  // The parent goes on the stack as if its start tag had just been read, so that new children link
  // to it and its end tag ends the scan.
  if (parent >= 0) {
    open.push_back({parent, -1, _elements[static_cast<std::size_t>(parent)].name, false});
  } else if (_text.size() > 6 && std::memcmp(s, "<?xml", 5) == 0 && is(s[5], kSpace)) {
    // The declaration, only at the very start.
    const char* close = static_cast<const char*>(memmem(s + 5, static_cast<std::size_t>(end - s - 5), "?>", 2));
    if (!close) return false;
    line += newlines(s, close);
    s = close + 2;
  }
  std::string decoded;

  while (true) {
    // Blanks and text up to the next tag.
    const char* from = s;
    while (is(*s, kSpace)) line += *s++ == '\n';
    if (*s != '<') {
      if (s == end) break;
      if (open.empty()) return false;  // text outside the document element
      const char* lt = static_cast<const char*>(std::memchr(s, '<', static_cast<std::size_t>(end - s)));
      if (!lt) return false;  // an element left open
      Open& o = open.back();
      if (!o.text) {
        // The first run of an element, with its leading blanks; line ends become "\n".
        o.text = true;
        // A run without entities or carriage returns stays a view into _text; another is decoded
        // into the store. The flag is set either way, so later runs of the element are passed over
        // undecoded.
        if (std::find_if(from, lt, [](char c) { return c == '&' || c == '\r'; }) == lt) {
          if (o.index >= 0) _elements[static_cast<std::size_t>(o.index)].text = strOf(from, lt);
        } else {
          decoded.clear();
          for (const char* r = from; r < lt;) {
            if (*r == '&') {
              char ch;
              const std::size_t n = namedEntity(r, lt, ch);
              if (!n) return false;
              decoded += ch;
              r += n;
            } else if (*r == '\r') {
              decoded += '\n';
              ++r;
              if (r < lt && *r == '\n') ++r;
            } else {
              decoded += *r++;
            }
          }
          if (o.index >= 0) _elements[static_cast<std::size_t>(o.index)].text = store(decoded);
        }
      }
      line += newlines(s, lt);
      s = lt;
    }
    ++s;  // '<'

    if (*s == '/') {
      // An end tag: the name of the open element, blanks, '>'.
      if (open.empty()) return false;
      const char* n = ++s;
      while (is(*s, kName)) ++s;
      if (std::string_view(n, static_cast<std::size_t>(s - n)) != str(open.back().name)) return false;
      while (is(*s, kSpace)) line += *s++ == '\n';
      if (*s != '>') return false;
      ++s;
      open.pop_back();
      // While a body is put off, this first holds when that element itself closes; at other times
      // the assignments change nothing.
      if (open.size() < keepDepth) {
        keepDepth = SIZE_MAX;
        putOff = -1;
      }
      if (open.empty()) {
        if (parent >= 0) return true;
        rootDone = true;
      }
      continue;
    }
    if (*s == '!') {
      if (s[1] != '-' || s[2] != '-') return false;  // CDATA, DOCTYPE
      // The scan stands at the '!', so the search starts after both opening dashes, which
      // therefore cannot count as part of the closing ones.
      const char* close = static_cast<const char*>(memmem(s + 3, static_cast<std::size_t>(end - (s + 3)), "-->", 3));
      if (!close) return false;
      line += newlines(s, close);
      s = close + 3;
      continue;
    }
    if (!is(*s, kNameStart)) return false;
    if (open.empty() && rootDone) return false;  // a second document element

    // A start tag.
    const bool keep = open.size() < keepDepth;
    const auto index = keep ? static_cast<std::int32_t>(_elements.size()) : -1;
    Element el;
    el.line = line;
    const char* name = s;
    while (is(*s, kName)) ++s;
    el.name = strOf(name, s);
    el.firstAttribute = static_cast<std::uint32_t>(_attributes.size());
    if (is(*s, kSpace)) {
      while (true) {
        while (is(*s, kSpace)) line += *s++ == '\n';
        if (!is(*s, kNameStart)) break;
        const char* an = s;
        while (is(*s, kName)) ++s;
        Attribute a;
        a.name = strOf(an, s);
        while (is(*s, kSpace)) line += *s++ == '\n';
        if (*s != '=') return false;
        ++s;
        while (is(*s, kSpace)) line += *s++ == '\n';
        const char quote = *s;
        if (quote != '"' && quote != '\'') return false;
        const char* v = ++s;
        bool plain = true;
        while (true) {
          while (!is(*s, kValueStop)) ++s;
          if (*s == quote) break;
          if (*s == '\0') return false;  // the end of the text
          if (*s != '"' && *s != '\'') plain = false;
          line += *s++ == '\n';
        }
        if (plain) {
          a.value = strOf(v, s);
        } else {
          // Blanks become spaces ("\r\n" one), entities their characters.
          decoded.clear();
          // For 'a&amp;b', CR, LF, 'c', the entity gives '&', the CR gives one space and takes the
          // LF with it, and the result is 'a&b c'.
          for (const char* r = v; r < s;) {
            const char ch = *r;
            if (ch == '&') {
              char out;
              const std::size_t n = namedEntity(r, s, out);
              if (!n) return false;
              decoded += out;
              r += n;
            } else if (ch == '\r') {
              decoded += ' ';
              ++r;
              if (r < s && *r == '\n') ++r;
            } else {
              decoded += ch == '\n' || ch == '\t' ? ' ' : ch;
              ++r;
            }
          }
          // Storing during the checking pass would leave a second copy once readBody scans the
          // same value again.
          if (keep) a.value = store(decoded);
        }
        if (keep) _attributes.push_back(a);
        ++s;  // the closing quote
        if (!is(*s, kSpace) && *s != '/' && *s != '>') return false;
      }
    }
    bool empty = false;
    if (*s == '/') {
      if (s[1] != '>') return false;
      empty = true;
      s += 2;
    } else if (*s == '>') {
      ++s;
    } else {
      return false;
    }
    if (!keep) {
      // Direct children of the put-off element find the stack exactly at keepDepth, deeper ones
      // find it higher. hasChildren relies on this flag until the body is read.
      if (open.size() == keepDepth) _bodies[static_cast<std::size_t>(_elements[static_cast<std::size_t>(putOff)].body)].elements = true;
      if (!empty) open.push_back({-1, -1, el.name, false});
      continue;
    }
    el.attributes = static_cast<std::uint32_t>(_attributes.size()) - el.firstAttribute;
    if (!open.empty()) {
      Open& o = open.back();
      // lastChild lets a sibling be appended without walking the chain. Children added by readBody
      // can lie far from their parent in _elements, so the links, not the positions, give the
      // order.
      if (o.lastChild < 0) _elements[static_cast<std::size_t>(o.index)].firstChild = index;
      else _elements[static_cast<std::size_t>(o.lastChild)].nextSibling = index;
      o.lastChild = index;
    }
    // A <clip> of the document element: its body is checked now and kept for later.
    if (bodies == Bodies::Later && !empty && parent < 0 && open.size() == 1 && str(el.name) == "clip") {
      el.body = static_cast<std::int32_t>(_bodies.size());
      // This is the line where the start tag ends, which is later than el.line for a tag spread
      // over several lines; the second scan counts on from it.
      _bodies.push_back({static_cast<std::uint32_t>(s - base), line, false});
      keepDepth = 2;
      putOff = index;
    }
    _elements.push_back(el);
    if (empty) {
      if (open.empty()) {
        if (parent >= 0) return true;
        rootDone = true;
      }
    } else {
      open.push_back({index, -1, el.name, false});
    }
  }
  return parent < 0 && rootDone && open.empty();
}

// Strings are copied into _store because the pugixml document dies with this call. The view passed
// in must not point into _text, which is emptied first.
bool ManifestXml::readWithPugi(std::string_view text, std::string* error) {
  clear();
  pugi::xml_document doc;
  auto res = doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!res) {
    if (error) *error = res.description();
    return false;
  }
  pugi::xml_node root = doc.document_element();
  if (!root) {
    if (error) *error = "No document element found";
    return false;
  }

  // Elements in document order, so that lines are counted on from the last.
  std::size_t lineAt = 0;
  int line = 1;
  auto lineOf = [&](pugi::xml_node n) {
    const ptrdiff_t off = n.offset_debug();
    if (off < 0) return 0;
    const std::size_t to = std::min(static_cast<std::size_t>(off), text.size());
    if (to < lineAt) {
      lineAt = 0;
      line = 1;
    }
    line += newlines(text.data() + lineAt, text.data() + to);
    lineAt = to;
    return line;
  };
  auto firstElement = [](pugi::xml_node n) {
    for (n = n.first_child(); n && n.type() != pugi::node_element; n = n.next_sibling()) {
    }
    return n;
  };
  auto nextElement = [](pugi::xml_node n) {
    for (n = n.next_sibling(); n && n.type() != pugi::node_element; n = n.next_sibling()) {
    }
    return n;
  };
  auto add = [&](pugi::xml_node n) {
    Element el;
    el.name = store(n.name());
    el.line = lineOf(n);
    // child_value gives the first text child, and parse_default drops runs of blanks alone, so
    // this matches the run that the scanner keeps.
    el.text = store(n.child_value());
    el.firstAttribute = static_cast<std::uint32_t>(_attributes.size());
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
      _attributes.push_back({store(a.name()), store(a.value())});
    el.attributes = static_cast<std::uint32_t>(_attributes.size()) - el.firstAttribute;
    _elements.push_back(el);
    return static_cast<std::int32_t>(_elements.size() - 1);
  };

  struct Open {
    pugi::xml_node next;  // the next child to take
    std::int32_t index;
    std::int32_t lastChild;
  };
  std::vector<Open> open;
  const std::int32_t r = add(root);
  open.push_back({firstElement(root), r, -1});
  // A depth-first walk whose nesting uses the heap, not the call stack. An element is added before
  // its children, which gives lineOf its nodes in document order.
  while (!open.empty()) {
    pugi::xml_node child = open.back().next;
    if (!child) {
      open.pop_back();
      continue;
    }
    open.back().next = nextElement(child);
    const std::int32_t index = add(child);
    Open& parent = open.back();
    if (parent.lastChild < 0) _elements[static_cast<std::size_t>(parent.index)].firstChild = index;
    else _elements[static_cast<std::size_t>(parent.lastChild)].nextSibling = index;
    parent.lastChild = index;
    open.push_back({firstElement(child), index, -1});
  }
  // From 2 GiB on, an offset would run into the kStored bit and point to the wrong place, so the
  // whole tree is dropped.
  if (_store.size() >= kStored) {
    clear();
    if (error) *error = "text larger than 2 GiB";
    return false;
  }
  return true;
}

std::string ManifestXml::dump() const {
  // (Bodies put off are left out: readAllBodies first.)
  std::string out;
  std::vector<std::pair<std::int32_t, int>> todo;  // element, depth
  if (root() >= 0) todo.push_back({root(), 0});
  while (!todo.empty()) {
    const auto [index, depth] = todo.back();
    todo.pop_back();
    const Element& e = element(index);
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += std::to_string(e.line) + " <" + std::string(str(e.name)) + ">";
    for (std::uint32_t i = 0; i < e.attributes; ++i) {
      const Attribute& a = attribute(e.firstAttribute + i);
      out += " " + std::string(str(a.name)) + "=[" + std::string(str(a.value)) + "]";
    }
    if (e.text.size) out += " text=[" + std::string(str(e.text)) + "]";
    out += "\n";
    std::vector<std::int32_t> children;
    for (std::int32_t c = e.firstChild; c >= 0; c = element(c).nextSibling) children.push_back(c);
    // Siblings link forward only, so they are collected and then pushed last to first; the first
    // child is popped next, and its subtree is written before its siblings.
    for (auto it = children.rbegin(); it != children.rend(); ++it) todo.push_back({*it, depth + 1});
  }
  return out;
}

}  // namespace vintrel::media
