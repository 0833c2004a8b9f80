#pragma once
// The frame program notation of the movie catalogues, read at build time into the library
// format's declared program (`<program>` of a clip, format 2).
//
//   1: play, then pick 0-20: 0 "Juega"; 10, 43: go 1; 11: cue SoundsEp1 PelotaSound
//
// One entry per frame list ("8, 27, 37: ..."), entries separated by semicolons, actions of one
// frame joined by commas (", then"). A frame is a number or a label in double quotes; inside a
// pick a frame number is written "frame N". The forms:
//   play | stop | end | again | nothing | go T | halt at T | cue STEM SYMBOL
//   pick A-B: V T, V-W T, ..., else T        (T: a target, a second pick, or actions)
//   pick A = pick ...    (ahead of the entries)    pick A    (at a frame)
//   `f` = N | `f` = "text" | add N [to `f`]
//   while `f` is below N: ...; at N: ...       while `f` is at most N: ...; above N: ...
//   if `f` is N: ...; else ...                 ( ... ) groups actions as one pick target
//   child `Name` moves N px left|right
// A pick whose every target is one cue of one library keeps its draw in `contador` and the
// chosen symbol in `archivo`, and cues that symbol once after the draw.
#include <pugixml.hpp>

#include <set>
#include <string>

namespace vintrel::genlibs {

struct ProgramText {
  std::set<std::string> labels;  // every label the program names
  int highestFrame = 0;          // the highest frame it names (its own frames and targets)
  bool ends = false, halts = false, picks = false;
};

// Appends the program to `clip` as a <program> element; throws std::runtime_error with the
// reason and the text near it when the notation does not parse.
ProgramText writeProgram(const std::string& notation, pugi::xml_node clip);

}  // namespace vintrel::genlibs
