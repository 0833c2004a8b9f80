/*
 * Translates the text notation of a frame program into a program element under a clip. The text is
 * first cut into tokens; a recursive descent parser then reads them once, looking at most two
 * tokens ahead, and appends XML nodes as it goes. A semicolon ends an entry or leads to the other
 * half of a test, while a comma joins frames, actions or pick cases. On the way, labels, the
 * highest frame and some kinds of action are noted in a ProgramText for the caller. Errors are
 * thrown, and the half-built element is then removed.
 */
#include "notation.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "player/media/program_def.h"

namespace vintrel::genlibs {

namespace {

struct Token {
  enum Kind { Num, Word, Str, Field, Punct, End };
  Kind kind = End;
  std::string text;
  int number = 0;
  std::size_t at = 0;  // offset in the notation
};

// Whitespace only separates tokens. The list closes with an End token, so even an empty notation
// gives the parser something to look at.
std::vector<Token> tokenize(const std::string& s) {
  std::vector<Token> out;
  std::size_t i = 0;
  // When this runs, i is still at the start of the offending token, so the message quotes up to 24
  // bytes from there.
  auto fail = [&](const std::string& why) { throw std::runtime_error(why + " at \"" + s.substr(i, 24) + "\""); };
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++i;
      continue;
    }
    Token t;
    t.at = i;
    if (c >= '0' && c <= '9') {
      std::size_t j = i;
      while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
      // With six digits at most, 999999 is the largest number and std::stoi cannot overflow an
      // int.
      if (j - i > 6) fail("a number too long");
      t.kind = Token::Num;
      t.text = s.substr(i, j - i);
      t.number = std::stoi(t.text);
      i = j;
    } else if (c == '"' || c == '`') {
      std::size_t j = s.find(static_cast<char>(c), i + 1);
      if (j == std::string::npos) fail("an unclosed quote");
      t.kind = c == '"' ? Token::Str : Token::Field;
      t.text = s.substr(i + 1, j - i - 1);
      if (t.text.empty()) fail("an empty name");
      i = j + 1;
    } else if (c == ',' || c == ';' || c == ':' || c == '(' || c == ')' || c == '=' || c == '-') {
      t.kind = Token::Punct;
      t.text = std::string(1, static_cast<char>(c));
      ++i;
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80) {
      // Bytes from 0x80 up count as letters, so accented UTF-8 words stay whole. A digit may
      // follow but not lead: 2a gives the number 2 and the word a.
      std::size_t j = i;
      while (j < s.size()) {
        unsigned char d = static_cast<unsigned char>(s[j]);
        if (!((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z') || (d >= '0' && d <= '9') || d == '_' || d >= 0x80)) break;
        ++j;
      }
      t.kind = Token::Word;
      t.text = s.substr(i, j - i);
      i = j;
    } else {
      fail(std::string("an unexpected character '") + static_cast<char>(c) + "'");
    }
    out.push_back(std::move(t));
  }
  Token end;
  end.at = s.size();
  out.push_back(end);
  return out;
}

class Reader {
 public:
  Reader(const std::string& text, ProgramText& info) : _text(text), _t(tokenize(text)), _info(info) {}

  // An entry or a named pick must follow each semicolon, so a trailing one is an error, as is an
  // empty notation.
  void program(pugi::xml_node prog) {
    while (true) {
      // Three tokens tell a definition such as pick A = pick 1-3 from an entry, which starts with
      // a frame number.
      if (isWord("pick") && peek(1).kind == Token::Word && peek(2).text == "=") {
        next();
        std::string name = method(next().text);
        _defined.insert(name);
        expect("=");
        pugi::xml_node m = prog.append_child("method");
        m.append_attribute("name") = name.c_str();
        expectWord("pick");
        pick(m, false);
      } else {
        entry(prog);
      }
      if (cur().kind == Token::End) break;
      expect(";");
    }
    // Checked at the end because a named pick may be used before it is defined.
    for (const auto& m : _used)
      if (!_defined.count(m)) throw std::runtime_error("pick " + m + " names no method of the program");
  }

 private:
  // --- tokens
  const Token& cur() const { return _t[_i]; }
  const Token& peek(std::size_t n) const { return _t[std::min(_i + n, _t.size() - 1)]; }
  // Stays on the End token once there, so cur() remains valid. The reference points into _t, which
  // does not change after construction.
  const Token& next() {
    const Token& t = _t[_i];
    if (_i + 1 < _t.size()) ++_i;
    return t;
  }
  bool isWord(const char* w) const { return cur().kind == Token::Word && cur().text == w; }
  bool isPunct(const char* p) const { return cur().kind == Token::Punct && cur().text == p; }
  [[noreturn]] void fail(const std::string& why) const {
    std::size_t at = cur().at;
    std::string near = at >= _text.size() ? std::string("the end") : "\"" + _text.substr(at, 32) + "\"";
    throw std::runtime_error(why + " at " + near);
  }
  void expect(const char* p) {
    if (!isPunct(p)) fail(std::string("expected '") + p + "'");
    next();
  }
  void expectWord(const char* w) {
    if (!isWord(w)) fail(std::string("expected \"") + w + "\"");
    next();
  }
  int number() {
    if (cur().kind != Token::Num) fail("expected a number");
    return next().number;
  }
  std::string field() {
    if (cur().kind != Token::Field) fail("expected a field in backquotes");
    std::string f = next().text;
    if (!media::isPlainFieldName(f)) fail("\"" + f + "\" is no plain field name");
    return f;
  }
  std::string method(const std::string& letter) const {
    if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'Z') fail("a named pick is one capital letter");
    return letter;
  }

  void frameSeen(int f) { _info.highestFrame = std::max(_info.highestFrame, f); }

  // --- entries
  void entry(pugi::xml_node prog) {
    // A list such as 3, 7: stop gives two frame elements, n 3 and n 7, each with its own stop.
    std::vector<int> frames{number()};
    while (isPunct(",")) {
      next();
      frames.push_back(number());
    }
    expect(":");
    for (int f : frames) {
      if (f < 1) fail("frames count from 1");
      frameSeen(f);
    }
    // The actions once, then copied to every frame of the list.
    pugi::xml_document scratch;
    pugi::xml_node holder = scratch.append_child("frame");
    actions(holder);
    for (int f : frames) {
      pugi::xml_node fr = prog.append_child("frame");
      fr.append_attribute("n") = f;
      for (auto a : holder.children()) fr.append_copy(a);
    }
  }

  // Actions joined by ", then" or ","; stops before what belongs to an enclosing form.
  void actions(pugi::xml_node into) {
    action(into);
    while (isPunct(",")) {
      // ", N target" and ", else" continue an enclosing pick.
      const Token& after = peek(1);
      // The comma is left unread for the pick's own loop; taking it here would make the next case
      // number look like an action.
      if (after.kind == Token::Num || (after.kind == Token::Word && after.text == "else")) break;
      next();
      if (isWord("then")) next();
      action(into);
    }
  }

  // Inside a pick a bare number opens the next case, so a frame there needs the word: 2 frame 12
  // sends a draw of 2 to frame 12. Elsewhere go 12 is enough.
  void target(pugi::xml_node into, bool inPick) {
    if (cur().kind == Token::Str) {
      std::string label = next().text;
      _info.labels.insert(label);
      into.append_child("go").append_attribute("target") = label.c_str();
    } else if (inPick && isWord("frame")) {
      next();
      int f = number();
      frameSeen(f);
      into.append_child("go").append_attribute("target") = std::to_string(f).c_str();
    } else if (!inPick && cur().kind == Token::Num) {
      int f = number();
      frameSeen(f);
      into.append_child("go").append_attribute("target") = std::to_string(f).c_str();
    } else {
      fail("expected a frame");
    }
  }

  // Reads one action, or a bracketed group that counts as one, and appends its elements to into.
  // The word nothing appends none, and a pick may append a cue after itself.
  void action(pugi::xml_node into) {
    const Token& t = cur();
    if (t.kind == Token::Field) {
      std::string f = field();
      expect("=");
      auto s = into.append_child("set");
      s.append_attribute("field") = f.c_str();
      // A minus sign is not part of a number in this notation, so a negative value is refused.
      if (cur().kind == Token::Str) s.append_attribute("text") = next().text.c_str();
      else s.append_attribute("value") = number();
      return;
    }
    // Brackets let several actions fill a place that takes one, such as a pick case: 1 (play, cue
    // A B), 2 stop.
    if (t.kind == Token::Punct && t.text == "(") {
      next();
      actions(into);
      expect(")");
      return;
    }
    if (t.kind != Token::Word) fail("expected an action");
    const std::string w = t.text;
    if (w == "play" || w == "stop" || w == "end" || w == "again") {
      next();
      into.append_child(w.c_str());
      if (w == "end") _info.ends = true;
      if (w == "stop") _info.halts = true;
    } else if (w == "nothing") {
      next();
      skipRemark();
    } else if (w == "go") {
      next();
      target(into, false);
    } else if (w == "halt") {
      next();
      expectWord("at");
      // target() writes a go element, so it gets a scratch document and only the attribute is
      // copied from it. Labels and frame numbers are still noted on the way.
      pugi::xml_document scratch;
      pugi::xml_node tmp = scratch.append_child("x");
      target(tmp, false);
      into.append_child("halt").append_attribute("target") = tmp.first_child().attribute("target").value();
      _info.halts = true;
    } else if (w == "cue") {
      next();
      auto c = into.append_child("cue");
      c.append_attribute("lib") = plainWord("a library stem").c_str();
      c.append_attribute("symbol") = plainWord("a symbol").c_str();
    } else if (w == "pick") {
      next();
      // A letter refers to a named pick and becomes a run of that method; a number starts a range
      // written in place.
      if (cur().kind == Token::Word) {
        std::string m = method(next().text);
        _used.insert(m);
        into.append_child("run").append_attribute("method") = m.c_str();
        _info.picks = true;
      } else {
        pick(into, true);
      }
    } else if (w == "add") {
      next();
      int n = number();
      std::string f;
      if (isWord("to")) {
        next();
        f = field();
      } else if (!_tested.empty()) {
        // The innermost enclosing test supplies the field, so an add 1 inside a test of n adds to
        // n.
        f = _tested.back();
      } else {
        fail("add names no field");
      }
      auto a = into.append_child("add");
      a.append_attribute("field") = f.c_str();
      a.append_attribute("value") = n;
    } else if (w == "while") {
      next();
      whileForm(into);
    } else if (w == "if") {
      next();
      ifForm(into);
    } else if (w == "child") {
      next();
      if (cur().kind != Token::Field) fail("expected the child's name in backquotes");
      std::string name = next().text;
      expectWord("moves");
      int n = number();
      expectWord("px");
      int sign = 0;
      if (isWord("left")) sign = -1;
      else if (isWord("right")) sign = 1;
      else fail("expected left or right");
      next();
      auto m = into.append_child("moveChild");
      m.append_attribute("name") = name.c_str();
      // number() gives no negative values, so the direction word sets the sign: 12 px left is a dx
      // of -12.
      m.append_attribute("dx") = sign * n;
    } else {
      fail("unknown action \"" + w + "\"");
    }
  }

  std::string plainWord(const char* what) {
    if (cur().kind != Token::Word || !media::isPlainFieldName(cur().text)) fail(std::string("expected ") + what);
    return next().text;
  }

  // "(the timeline plays on)" after "nothing".
  void skipRemark() {
    // The remark's words are dropped, though they must still split into tokens. Counting the depth
    // lets it hold brackets of its own.
    if (!isPunct("(")) return;
    int depth = 0;
    do {
      if (cur().kind == Token::End) fail("an unclosed parenthesis");
      if (isPunct("(")) ++depth;
      if (isPunct(")")) --depth;
      next();
    } while (depth > 0);
  }

  // while `f` is below N: ...; at N: ...   /   while `f` is at most N: ...; above N: ...
  void whileForm(pugi::xml_node into) {
    std::string f = field();
    expectWord("is");
    std::string test;
    if (isWord("below")) {
      next();
      test = "below";
    } else if (isWord("at")) {
      next();
      expectWord("most");
      test = "atMost";
    } else {
      fail("expected below or at most");
    }
    int bound = number();
    expect(":");
    // Both wordings become one if element with no loop in it.
    auto node = into.append_child("if");
    node.append_attribute("field") = f.c_str();
    node.append_attribute("test") = test.c_str();
    node.append_attribute("value") = bound;
    // An add in either branch may need this field. It is popped after both, so that an outer
    // test's field is the innermost again.
    _tested.push_back(f);
    actions(node.append_child("then"));
    // "; at N:" or "; above N:" (the rest of the test); without it the timeline plays on.
    if (isPunct(";") && peek(1).kind == Token::Word && (peek(1).text == "at" || peek(1).text == "above")) {
      next();
      const std::string word = next().text;
      if ((test == "below") != (word == "at")) fail("\"" + word + "\" does not answer the test");
      // One value attribute serves both branches, so the bound must be repeated unchanged: below 4
      // goes with at 4, at most 3 with above 3.
      if (number() != bound) fail("the bound differs from the test's");
      expect(":");
      actions(node.append_child("else"));
    }
    _tested.pop_back();
  }

  // if `f` is N: ...; else ...
  void ifForm(pugi::xml_node into) {
    std::string f = field();
    expectWord("is");
    int value = number();
    expect(":");
    auto node = into.append_child("if");
    node.append_attribute("field") = f.c_str();
    node.append_attribute("test") = "is";
    node.append_attribute("value") = value;
    _tested.push_back(f);
    actions(node.append_child("then"));
    // After a semicolon else answers this test; after a comma it belongs to a pick. Of nested if
    // forms, the innermost takes it.
    if (isPunct(";") && peek(1).kind == Token::Word && peek(1).text == "else") {
      next();
      next();
      actions(node.append_child("else"));
    }
    _tested.pop_back();
  }

  // pick A-B: entries [, else target]; the word "pick" is read.
  void pick(pugi::xml_node into, bool keep) {
    _info.picks = true;
    int a = number();
    expect("-");
    int b = number();
    if (a > b) fail("a reversed range");
    expect(":");
    auto p = into.append_child("pick");
    p.append_attribute("from") = a;
    p.append_attribute("to") = b;
    // A named pick starts without this attribute, though cuePick may add one.
    if (keep) p.append_attribute("into") = "pointer";
    bool first = true;
    while (true) {
      if (!first) {
        if (!isPunct(",")) break;
        const Token& after = peek(1);
        // Another comma ends the pick and is left to actions(): in pick 1-2: 1 play, 2 stop, then
        // cue A B, the cue belongs to no case. A pick nested in a case without brackets takes the
        // cases that follow for itself.
        if (after.kind != Token::Num && !(after.kind == Token::Word && after.text == "else")) break;
        next();
      }
      first = false;
      // else closes the pick, so no case can come after it.
      if (isWord("else")) {
        next();
        pickTarget(p.append_child("else"));
        break;
      }
      // A lone 4 has both ends equal and is written as value 4; 2-4 is written as from 2 to 4.
      int lo = number(), hi = lo;
      if (isPunct("-")) {
        next();
        hi = number();
      }
      if (lo > hi) fail("a reversed range");
      if (lo < a || hi > b) fail("a value outside the pick's range");
      auto c = p.append_child("case");
      if (lo == hi) {
        c.append_attribute("value") = lo;
      } else {
        c.append_attribute("from") = lo;
        c.append_attribute("to") = hi;
      }
      pickTarget(c);
    }
    // Run last, because it has to see all the cases and the else.
    cuePick(p);
  }

  // A pick directly in a case must give a range, as pick() expects a number; a named one goes in
  // brackets: 1 (pick A).
  void pickTarget(pugi::xml_node into) {
    if (cur().kind == Token::Str || isWord("frame")) {
      target(into, true);
    } else if (isWord("pick")) {
      next();
      pick(into, true);
    } else {
      action(into);
    }
  }

  // A pick whose every target is one cue of one library: the draw goes to `contador`, each
  // target sets `archivo` to its symbol, and one cue of `archivo` follows the draw.
  static void cuePick(pugi::xml_node p) {
    std::string lib;
    int targets = 0;
    for (auto c : p.children()) {
      auto only = c.first_child();
      // The returns come before the first edit, so a pick that does not qualify stays as written.
      // A nested pick or a case of nothing disqualifies it.
      if (!only || only.next_sibling() || std::string_view(only.name()) != "cue") return;
      if (!lib.empty() && lib != only.attribute("lib").value()) return;
      lib = only.attribute("lib").value();
      ++targets;
    }
    if (targets < 2) return;
    // Replaces the pointer of an inline pick. On a named pick the attribute is missing, so this
    // does nothing and the next line adds it.
    p.attribute("into").set_value("contador");
    if (!p.attribute("into")) p.append_attribute("into") = "contador";
    for (auto c : p.children()) {
      auto cue = c.first_child();
      auto set = c.insert_child_before("set", cue);
      set.append_attribute("field") = "archivo";
      set.append_attribute("text") = cue.attribute("symbol").value();
      c.remove_child(cue);
    }
    // Placed right after the pick, before later actions are appended. Cases cue S A and cue S B
    // thus become sets of A and B, followed by a single cue with lib S.
    auto cue = p.parent().insert_child_after("cue", p);
    cue.append_attribute("lib") = lib.c_str();
    cue.append_attribute("field") = "archivo";
  }

  // Held by reference for error messages, so the notation must outlive the Reader.
  const std::string& _text;
  std::vector<Token> _t;
  std::size_t _i = 0;
  ProgramText& _info;
  std::vector<std::string> _tested;  // the fields of the enclosing tests, innermost last
  std::set<std::string> _defined, _used;  // named picks
};

}  // namespace

ProgramText writeProgram(const std::string& notation, pugi::xml_node clip) {
  ProgramText info;
  pugi::xml_node prog = clip.append_child("program");
  try {
    Reader(notation, info).program(prog);
  } catch (...) {
    // Removes whatever was appended before the error, so a failed call leaves no partial program
    // in the clip.
    clip.remove_child(prog);
    throw;
  }
  return info;
}

}  // namespace vintrel::genlibs
