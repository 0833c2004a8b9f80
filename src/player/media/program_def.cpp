/*
 * Checks field names and counts what a frame program declares, without running it. countProgram
 * takes the frames one by one, and tally walks a frame's steps, their branches and the methods
 * they run into one Tally.
 */
#include "player/media/program_def.h"

namespace vintrel::media {

bool isPlainFieldName(const std::string& name) {
  if (name.empty() || name.size() > 64 || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

namespace {

struct Tally {
  int cues = 0, agains = 0, ends = 0, stops = 0;
  bool picks = false;
};

void tally(const ProgramDef& program, const ProgramSteps& steps, Tally& t, int depth) {
  // Ends the walk when a method runs itself, directly or through another; steps nested deeper than
  // 16 levels go uncounted.
  if (depth > 16) return;
  for (const auto& s : steps) {
    switch (s.op) {
      case ProgramStep::Op::Cue: ++t.cues; break;
      case ProgramStep::Op::Again: ++t.agains; break;
      case ProgramStep::Op::End: ++t.ends; break;
      case ProgramStep::Op::Stop: ++t.stops; break;
      case ProgramStep::Op::Pick: t.picks = true; break;
      case ProgramStep::Op::Run:
        t.picks = true;
        // A method reached by two Run steps is counted twice; an unknown target adds no steps.
        if (const ProgramMethod* m = program.findMethod(s.target)) tally(program, m->steps, t, depth + 1);
        break;
      default: break;
    }
    tally(program, s.thenSteps, t, depth + 1);
    tally(program, s.elseSteps, t, depth + 1);
    for (const auto& c : s.cases) tally(program, c.steps, t, depth + 1);
  }
}

}  // namespace

ProgramCounts countProgram(const ProgramDef& program) {
  ProgramCounts out;
  bool picks = false;
  for (const auto& f : program.frames) {
    if (f.steps.empty()) continue;
    // Fresh for each frame, because its stops count as halts only without an end, branches and
    // methods included: 2 stops with 1 end add 0.
    Tally t;
    tally(program, f.steps, t, 0);
    ++out.frames;
    out.cues += t.cues;
    out.agains += t.agains;
    out.ends += t.ends;
    // A stop on the frame of an end belongs to the end.
    if (t.ends == 0) out.halts += t.stops;
    picks = picks || t.picks;
  }
  out.clips = out.frames > 0 ? 1 : 0;
  out.picks = picks ? 1 : 0;
  return out;
}

}  // namespace vintrel::media
