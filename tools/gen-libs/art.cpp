/*
 * Draws placeholder art for generated clips by writing XML elements, not pixels. Each art function
 * checks the wanted size first, reads its colours and options from the catalogue entry through the
 * reader, and then appends shape, text and symbol elements to the job's clip. Elements go in from
 * back to front, so the order of the calls is part of the picture. Draw gathers the commands of
 * one shape, label writes one text, and drawings used by many frames become clips of their own
 * through the job's part callback.
 */
#include "art.h"

#include <algorithm>
#include <cmath>

namespace vintrel::genlibs {

namespace {

// Drawing commands appended to one <shape> placement.
class Draw {
 public:
  // The shape element is appended at construction, so its place among the clip's children is fixed
  // by when the Draw is made, not by when its commands are added. Both frame numbers belong to the
  // range and count from 1.
  Draw(pugi::xml_node clip, int from, int to) : _s(clip.append_child("shape")) {
    _s.append_attribute("frame") = from;
    _s.append_attribute("to") = to;
    _s.append_attribute("mouse") = 0;
  }
  // Full opacity is left out of the element. The exact comparison with 1 works because the default
  // argument is exactly 1.
  Draw& fill(std::uint32_t color, double alpha = 1) {
    auto f = _s.append_child("fill");
    f.append_attribute("color") = hex(color).c_str();
    if (alpha != 1) f.append_attribute("alpha") = fmt(alpha).c_str();
    return *this;
  }
  Draw& end() {
    _s.append_child("endFill");
    return *this;
  }
  Draw& line(double thickness, std::uint32_t color, double alpha = 1) {
    auto l = _s.append_child("line");
    l.append_attribute("thickness") = fmt(thickness).c_str();
    l.append_attribute("color") = hex(color).c_str();
    if (alpha != 1) l.append_attribute("alpha") = fmt(alpha).c_str();
    return *this;
  }
  Draw& noLine() {
    _s.append_child("noLine");
    return *this;
  }
  Draw& rect(double x, double y, double w, double h) { return box("rect", x, y, w, h); }
  Draw& ellipse(double x, double y, double w, double h) { return box("ellipse", x, y, w, h); }
  Draw& roundRect(double x, double y, double w, double h, double corner) {
    box("roundRect", x, y, w, h);
    // box has just appended its element, so the last child is the rectangle that the corner size
    // belongs to.
    _s.last_child().append_attribute("ellipse") = fmt(corner).c_str();
    return *this;
  }
  Draw& circle(double x, double y, double r) {
    auto c = _s.append_child("circle");
    c.append_attribute("x") = fmt(x).c_str();
    c.append_attribute("y") = fmt(y).c_str();
    c.append_attribute("r") = fmt(r).c_str();
    return *this;
  }
  Draw& moveTo(double x, double y) { return point("moveTo", x, y); }
  Draw& lineTo(double x, double y) { return point("lineTo", x, y); }
  Draw& curveTo(double cx, double cy, double x, double y) {
    auto c = _s.append_child("curveTo");
    c.append_attribute("cx") = fmt(cx).c_str();
    c.append_attribute("cy") = fmt(cy).c_str();
    c.append_attribute("x") = fmt(x).c_str();
    c.append_attribute("y") = fmt(y).c_str();
    return *this;
  }
  Draw& filledRect(std::uint32_t color, double alpha, double x, double y, double w, double h) {
    return fill(color, alpha).rect(x, y, w, h).end();
  }
  pugi::xml_node node() const { return _s; }

 private:
  Draw& box(const char* kind, double x, double y, double w, double h) {
    auto r = _s.append_child(kind);
    r.append_attribute("x") = fmt(x).c_str();
    r.append_attribute("y") = fmt(y).c_str();
    r.append_attribute("width") = fmt(w).c_str();
    r.append_attribute("height") = fmt(h).c_str();
    return *this;
  }
  Draw& point(const char* kind, double x, double y) {
    auto p = _s.append_child(kind);
    p.append_attribute("x") = fmt(x).c_str();
    p.append_attribute("y") = fmt(y).c_str();
    return *this;
  }
  // A pugixml handle, not an owner: copies of it point at the same element, and the document must
  // outlive the Draw.
  pugi::xml_node _s;
};

// A one-line text placement, centred in a field of width w at (x, y).
void label(pugi::xml_node clip, int from, int to, const std::string& text, double x, double y, double w, double size,
           std::uint32_t ink, bool bold) {
  auto t = clip.append_child("text");
  t.append_attribute("frame") = from;
  t.append_attribute("to") = to;
  t.append_attribute("x") = fmt(x).c_str();
  t.append_attribute("y") = fmt(y).c_str();
  t.append_attribute("width") = fmt(w).c_str();
  // The field is 1.6 times the text size high, rounded up: size 72 gives 115.2, so 116. Callers
  // that centre text on a line subtract half of that, 0.8 times the size.
  t.append_attribute("height") = fmt(std::ceil(size * 1.6)).c_str();
  t.append_attribute("font") = "_sans";
  t.append_attribute("size") = fmt(size).c_str();
  if (bold) t.append_attribute("bold") = 1;
  t.append_attribute("color") = hex(ink).c_str();
  t.append_attribute("align") = "center";
  t.append_attribute("mouse") = 0;
  t.append_attribute("text") = text.c_str();
}

// Black on light colours and white on the others, so a label stays readable on whatever colour an
// entry picks.
std::uint32_t inkOn(std::uint32_t c) { return lightColor(c) ? 0x000000 : 0xFFFFFF; }

// The size of the art, checked.
void measure(const ArtJob& job, double defW, double defH, double& w, double& h) {
  // Callers may divide by w and h after this, because fail throws and number refuses infinities
  // and NaN. Fractional sizes pass.
  w = job.in.number(job.entry, "width", defW);
  h = job.in.number(job.entry, "height", defH);
  if (w < 1 || h < 1 || w > 16384 || h > 16384) job.in.fail(job.entry, "width and height must lie between 1 and 16384");
}

// The direction of a puppet view: 1 up (away), then clockwise in steps of 45 degrees.
void viewDirection(int view, double& dx, double& dy) {
  // The y axis points down, hence the minus on the cosine. View 1 gives (0, -1), view 3 is 90
  // degrees and gives (1, 0), and view 5 gives (0, 1), facing the viewer.
  double a = (view - 1) * 45.0 * M_PI / 180.0;
  dx = std::sin(a);
  dy = -std::cos(a);
}

// An arrow from (cx, cy) of length len in the view's direction.
void arrow(pugi::xml_node clip, int from, int to, int view, double cx, double cy, double len, std::uint32_t ink) {
  double dx, dy;
  viewDirection(view, dx, dy);
  // The tip lies a full len ahead of the centre and the tail 0.2 len behind it. The shaft runs
  // from the tail to 0.45 len, where the triangle of the head takes over.
  const double tx = cx + dx * len, ty = cy + dy * len;
  const double bx = cx - dx * len * 0.2, by = cy - dy * len * 0.2;
  const double hx = cx + dx * len * 0.45, hy = cy + dy * len * 0.45;  // where the head starts
  // (-dy, dx) is the direction turned a quarter, so adding and subtracting it gives the two back
  // corners of the head.
  const double px = -dy * len * 0.32, py = dx * len * 0.32;            // across the arrow
  // The line style is dropped before the head is filled, otherwise the triangle would get the
  // thick outline of the shaft.
  Draw(clip, from, to)
      .line(std::max(2.0, len * 0.14), ink, 0.9)
      .moveTo(bx, by)
      .lineTo(hx, hy)
      .noLine()
      .fill(ink, 0.9)
      .moveTo(tx, ty)
      .lineTo(hx + px, hy + py)
      .lineTo(hx - px, hy - py)
      .lineTo(tx, ty)
      .end();
}

}  // namespace

std::string defaultArt(const std::string& cls, bool hasPuppetSpans) {
  auto endsWith = [&](std::string_view tail) {
    return cls.size() >= tail.size() && cls.compare(cls.size() - tail.size(), tail.size(), tail) == 0;
  };
  // The prefix is tested first, so a name that begins with "Fondo" is a background even when it
  // has puppet spans or ends in "Puppet".
  if (cls.rfind("Fondo", 0) == 0) return "background";
  if (hasPuppetSpans || endsWith("Puppet")) return "puppet";
  return "box";
}

void backgroundArt(const ArtJob& job) {
  const auto& in = job.in;
  const auto e = job.entry;
  double w, h;
  measure(job, 1280, 752, w, h);
  const std::uint32_t own = colorFor(job.cls);
  // The colours fall back in a chain: the wall to "color" and then to the name's own colour, the
  // floor, horizon and uprights to shades of the wall. Setting the wall alone recolours the room
  // consistently.
  const std::uint32_t wall = in.color(e, "wall", in.color(e, "color", darker(own)));
  const std::uint32_t floor = in.color(e, "floor", darker(wall));
  const std::uint32_t horizon = in.color(e, "horizon", lighter(wall));
  const std::uint32_t upright = in.color(e, "upright", darker(darker(wall)));
  // Each clamp sets the bounds of the next, sky, then horizon, then band, so no rectangle below
  // gets a negative height. At the default height of 752 the horizon is at 466 and the band ends
  // at 480.
  const double sky = std::clamp(in.number(e, "sky", 0), 0.0, h);
  const double horizonY = std::clamp(in.number(e, "horizonY", std::round(h * 0.62)), sky, h);
  const double band = std::clamp(in.number(e, "horizonHeight", 14), 0.0, h - horizonY);
  const double spacing = in.number(e, "uprights", 160);
  // Negative spacings fail here too. The lower limit also bounds how many elements the loops below
  // can write.
  if (spacing != 0 && spacing < 8) in.fail(e, "uprights must be 0 (none) or a spacing of 8 pixels or more");

  Draw d(job.clip, 1, job.frames);
  d.filledRect(wall, 0, 0, 0, w, sky);  // the open sky: clear, but inside the bounds
  d.filledRect(wall, 1, 0, sky, w, horizonY - sky);
  d.filledRect(floor, 1, 0, horizonY, w, h - horizonY);
  if (spacing > 0) {
    // Uprights are an eighth of the spacing wide, at least 6, and centred in their bay: a spacing
    // of 160 gives a width of 20, with the first at 70 and the next at 230.
    const double uw = std::max(6.0, std::round(spacing / 8));
    for (double x = spacing / 2 - uw / 2; x < w; x += spacing) d.filledRect(upright, 1, x, sky, uw, horizonY - sky);
    // Floor joints under the uprights, so the floor scrolls visibly too.
    for (double x = spacing / 2 - 1; x < w; x += spacing) d.filledRect(darker(floor), 1, x, horizonY, 2, h - horizonY);
  }
  // Drawn after the joints, so that the band covers their upper ends.
  d.filledRect(horizon, 1, 0, horizonY, w, band);

  const double size = std::clamp(in.number(e, "textSize", 72), 8.0, 400.0);
  const double wallMid = std::clamp(in.number(e, "textY", sky + (horizonY - sky) * 0.3), 0.0, h);
  const std::string text = e.attribute("text").as_string(job.cls.c_str());
  // Three pixels are kept free for the shadow's offset. At w = 1280 the field is 1277 wide, textX
  // is clamped to 0, and the shadow ends exactly at 1280. The inner max keeps the clamp's upper
  // bound from falling below its lower one in very narrow art.
  const double fieldW = std::max(1.0, std::min(w, 1280.0) - 3);
  const double textX = std::clamp(in.number(e, "textX", w / 2) - fieldW / 2, 0.0, std::max(0.0, w - fieldW - 3));
  // The shadow goes in first, 3 pixels right and down, and the readable text over it.
  label(job.clip, 1, job.frames, text, textX + 3, wallMid - size * 0.8 + 3, fieldW, size, darker(darker(wall)), true);
  label(job.clip, 1, job.frames, text, textX, wallMid - size * 0.8, fieldW, size, inkOn(wall), true);
}

void backdropArt(const ArtJob& job) {
  const auto& in = job.in;
  const auto e = job.entry;
  double w, h;
  measure(job, 1280, 752, w, h);
  // As in the room, the other colours derive from one: the bottom is two steps lighter than the
  // top and the hills one step darker.
  const std::uint32_t top = in.color(e, "top", in.color(e, "color", 0x2C5C9A));
  const std::uint32_t bottom = in.color(e, "bottom", lighter(lighter(top)));
  const std::uint32_t hills = in.color(e, "hills", darker(top));
  Draw d(job.clip, 1, job.frames);
  // The gradient stands where a fill command would, and so must come before the rectangle it
  // colours. Turned by 90 degrees, it runs from top to bottom.
  auto g = d.node().append_child("gradient");
  g.append_attribute("colors") = (hex(top) + " " + hex(bottom)).c_str();
  g.append_attribute("alphas") = "1 1";
  g.append_attribute("ratios") = "0 255";
  g.append_attribute("x") = 0;
  g.append_attribute("y") = 0;
  g.append_attribute("width") = fmt(w).c_str();
  g.append_attribute("height") = fmt(h).c_str();
  g.append_attribute("rotation") = 90;
  d.rect(0, 0, w, h).end();
  // Far hills: a row of round tops, drawn as one outline.
  const double base = std::round(h * std::clamp(in.number(e, "hillLine", 0.5), 0.0, 1.0));
  // Hills are at most 320 wide and share the width evenly: 1280 gives four of 320, 1000 gives four
  // of 250.
  const int hillCount = std::max(1, static_cast<int>(std::ceil(w / 320)));
  const double step = w / hillCount;
  d.fill(hills).moveTo(0, base);
  // The control points stand 140, 180 and 220 above the base in turn. A quadratic curve reaches
  // half of that, so the tops rise 70, 90 and 110. The min keeps control points from leaving the
  // top edge when the base is high up.
  for (int i = 0; i < hillCount; ++i)
    d.curveTo(step * (i + 0.5), base - std::min(base, 140.0 + (i % 3) * 40), step * (i + 1), base);
  // The outline is closed along the right, bottom and left edges, so the hills fill everything
  // beneath them.
  d.lineTo(w, h).lineTo(0, h).lineTo(0, base).end();
  const std::string text = e.attribute("text").as_string(job.cls.c_str());
  label(job.clip, 1, job.frames, text, 0, h * 0.12, w, std::clamp(in.number(e, "textSize", 40), 8.0, 400.0),
        lighter(lighter(top)), true);
}

void puppetArt(const ArtJob& job) {
  const auto& in = job.in;
  const auto e = job.entry;
  double w, h;
  measure(job, 100, 200, w, h);
  const std::uint32_t body = in.color(e, "color", colorFor(job.cls));
  const std::uint32_t skin = 0xE8C39E, limbs = darker(body), ink = inkOn(body);
  // The origin lies between the feet, so everything on the body has a negative y. For a height of
  // 200 the radius is 22, the head centre -176, the chest top -151 and the hip -84.
  const double r = h * 0.11;        // head radius
  const double headY = -h + r + 2;  // head centre
  const double chestTop = headY + r + 3, hip = -h * 0.42;
  const double bodyW = w * 0.6;
  // The stride is added to one foot and taken from the other, so the legs swing against each
  // other; a stride of 0 stands still.
  auto legs = [&](Draw& d, double stride) {
    d.line(w * 0.13, limbs).moveTo(-w * 0.13, hip).lineTo(-w * 0.13 + stride, -2);
    d.moveTo(w * 0.13, hip).lineTo(w * 0.13 - stride, -2).noLine();
  };

  // The same over every frame: arms, body, head and the name above it.
  Draw(job.clip, 1, job.frames)
      .line(w * 0.1, limbs)
      .moveTo(-bodyW / 2, chestTop + 8)
      .lineTo(-bodyW / 2 - w * 0.08, hip + 10)
      .moveTo(bodyW / 2, chestTop + 8)
      .lineTo(bodyW / 2 + w * 0.08, hip + 10)
      .line(2, darker(body))
      .fill(body)
      .roundRect(-bodyW / 2, chestTop, bodyW, hip - chestTop + 6, bodyW / 3)
      .end()
      .line(2, darker(skin))
      .fill(skin)
      .circle(0, headY, r)
      .end();
  const double nameSize = std::clamp(w / 7, 9.0, 16.0);
  // A field two widths wide that starts at -w is centred on the figure's axis and leaves room for
  // names wider than the body.
  label(job.clip, 1, job.frames, e.attribute("text").as_string(job.cls.c_str()), -w, -h - nameSize * 3.2, w * 2, nameSize,
        0xFFFFFF, true);

  // The steps of a walk, one part each, shared by the walks of every view.
  std::vector<std::string> steps;
  // Draws step k, counted from 0, on its first request and returns its clip name afterwards. The
  // cache is needed because defining the same part twice fails. An empty name marks a step not
  // drawn yet.
  auto step = [&](int k, int n) -> const std::string& {
    if (steps.size() < static_cast<std::size_t>(n)) steps.resize(n);
    if (steps[k].empty()) {
      steps[k] = job.cls + "_Paso" + std::to_string(k + 1) + "de" + std::to_string(n);
      Draw d(job.part(steps[k]), 1, 1);
      // One sine wave over the cycle: with 8 steps and a width of 100, step 0 has the feet level,
      // step 2 a stride of 14 and step 6 one of -14.
      legs(d, std::sin(2 * M_PI * k / n) * w * 0.14);
    }
    return steps[k];
  };

  // Spans come view by view; the face and the arrow of a view stand over all its spans.
  for (std::size_t i = 0; i < job.spans.size();) {
    // Spans without a view, such as extra labels, are drawn facing the viewer. The loop below
    // applies the same fallback, so they can join a neighbouring group of view 5.
    const int view = job.spans[i].view > 0 ? job.spans[i].view : 5;
    std::size_t j = i;
    while (j < job.spans.size() && (job.spans[j].view > 0 ? job.spans[j].view : 5) == view) ++j;
    // The group is treated as one run of frames, which relies on the spans being ordered by first
    // frame.
    const int first = job.spans[i].first, last = job.spans[j - 1].first + job.spans[j - 1].count - 1;
    double dx, dy;
    viewDirection(view, dx, dy);
    // The features shift towards the side the figure looks to: 0.45 of the radius in view 3, and
    // practically nothing in view 5.
    const double fx = dx * r * 0.45;
    if (view != 1) {  // from behind there is no face
      Draw d(job.clip, first, last);
      d.fill(0x202020);
      // View 3 shows one eye, drawn closer to the middle of the face.
      if (view != 3) d.circle(fx - r * 0.35, headY - r * 0.15, r * 0.12);
      d.circle(fx + r * 0.35 * (view == 3 ? 0.6 : 1), headY - r * 0.15, r * 0.12).end();
      d.line(2, 0x602020).moveTo(fx - r * 0.25, headY + r * 0.45).lineTo(fx + r * 0.25, headY + r * 0.45);
    }
    // The shorter side of the trunk sets the arrow's length, so it fits broad and tall bodies:
    // with the default size, 0.45 times 60 is 27.
    arrow(job.clip, first, last, view, 0, (chestTop + hip) / 2, std::min(bodyW, hip - chestTop) * 0.45, ink);
    for (; i < j; ++i) {
      const Span& sp = job.spans[i];
      const int spanLast = sp.first + sp.count - 1;
      // The label's cycle: its own frame, or a nested clip that loops through the cycle.
      pugi::xml_node cycleClip = job.clip;
      int at = sp.first;
      // With a nested clip, frames are counted from 1 inside it, hence the reset of at. The outer
      // clip just places that clip across the span.
      if (sp.cycle > 1) {
        const std::string name = job.cls + "_" + sp.label;
        cycleClip = job.part(name);
        cycleClip.append_attribute("frames") = sp.cycle;
        // The job is const, so a copy of the handle is made to append through; it still refers to
        // the same clip.
        auto s = pugi::xml_node(job.clip).append_child("symbol");
        s.append_attribute("frame") = sp.first;
        s.append_attribute("to") = spanLast;
        s.append_attribute("class") = name.c_str();
        at = 1;
      }
      const int n = sp.cycle;
      // A walk places one shared step per frame. Other states, and a walk of a single frame, get
      // straight legs over the whole cycle.
      if (sp.label.rfind("move", 0) == 0 && n > 1) {
        for (int k = 0; k < n; ++k) {
          auto s = cycleClip.append_child("symbol");
          s.append_attribute("frame") = at + k;
          s.append_attribute("class") = step(k, n).c_str();
        }
      } else {
        Draw d(cycleClip, at, at + n - 1);
        legs(d, 0);
      }
      // Speaking opens the mouth every other frame.
      if (sp.label.rfind("speak", 0) == 0 && view != 1)
        for (int k = 0; k < n; k += 2)
          Draw(cycleClip, at + k, at + k).fill(0x802020).ellipse(fx - r * 0.25, headY + r * 0.3, r * 0.5, r * 0.38).end();
      // Placed in the outer clip and not in the cycle, so the state's name stands still while the
      // legs or mouth move.
      label(job.clip, sp.first, spanLast, sp.label, -w, -h - nameSize * 1.7, w * 2, nameSize * 0.85, 0xFFE08A, false);
    }
  }
}

void itemArt(const ArtJob& job) {
  const auto& in = job.in;
  const auto e = job.entry;
  double w, h;
  measure(job, 90, 90, w, h);
  const std::uint32_t own = in.color(e, "color", colorFor(job.cls));
  const std::string text = e.attribute("text").as_string(job.cls.c_str());
  // The icon's frame, normal and held over a target (ringed), one part each for all items of
  // the file that share the size.
  const std::string size = std::to_string(static_cast<int>(w)) + "x" + std::to_string(static_cast<int>(h));
  for (const Span& sp : job.spans) {
    const bool over = sp.label == "sobre";
    const std::string name = std::string(over ? "MarcoObjetoSobre" : "MarcoObjeto") + size;
    // The search goes through the clip's siblings in the library. A second item of 90x90 finds
    // MarcoObjeto90x90 there and reuses it; calling part again would fail as a duplicate
    // definition.
    if (!job.clip.parent().find_child_by_attribute("clip", "class", name.c_str())) {
      Draw(job.part(name), 1, 1)
          .line(over ? 4 : 2, over ? 0xFFD24A : 0x8C7A55)
          .fill(0x1E1A16, 0.75)
          .roundRect(1, 1, w - 2, h - 2, 14)
          .end();
    }
    auto s = pugi::xml_node(job.clip).append_child("symbol");
    s.append_attribute("frame") = sp.first;
    s.append_attribute("to") = sp.first + sp.count - 1;
    s.append_attribute("class") = name.c_str();
  }
  // One picture spans all frames and lies over the frame symbols, so just the border changes
  // between the labels.
  Draw(job.clip, 1, job.frames).fill(own).circle(w / 2, h * 0.42, std::min(w, h) * 0.3).end();
  const double size9 = std::clamp(w / 9, 8.0, 12.0);
  label(job.clip, 1, job.frames, text, 0, h - size9 * 1.9, w, size9, 0xFFFFFF, false);
}

void boxArt(const ArtJob& job) {
  const auto& in = job.in;
  const auto e = job.entry;
  double w, h;
  measure(job, 160, 120, w, h);
  const std::string origin = e.attribute("origin").as_string("topleft");
  // The offset of the top left corner from the origin. A box of 160x120 starts at (-80, -120) for
  // "feet" and at (-80, -60) for "center".
  double x0 = 0, y0 = 0;
  if (origin == "feet") x0 = -w / 2, y0 = -h;
  else if (origin == "center") x0 = -w / 2, y0 = -h / 2;
  else if (origin != "topleft") in.fail(e, "origin=\"" + origin + "\" is none of topleft, feet and center");
  const std::uint32_t color = in.color(e, "color", colorFor(job.cls));
  const std::uint32_t ink = inkOn(color);
  Draw(job.clip, 1, job.frames)
      .fill(color, in.number(e, "alpha", 0.85))
      .line(2, darker(color))
      .roundRect(x0, y0, w, h, std::min(12.0, std::min(w, h) / 4))
      .end();
  // The smaller of an eighth of the width and a quarter of the height, held between 9 and 20, so
  // flat or narrow props still get legible text.
  const double size = std::clamp(std::min(w / 8, h / 4), 9.0, 20.0);
  auto name = e.attribute("text").as_string(job.cls.c_str());
  // An empty text attribute leaves the box without a name; a missing one falls back to the class
  // name.
  if (*name) {
    label(job.clip, 1, job.frames, name, x0, y0 + 2, w, size, ink, false);
    // label writes single-line fields, so the one just appended is changed afterwards: 2.4 sizes
    // high instead of 1.6, and wrapping.
    auto t = job.clip.last_child();
    t.attribute("height").set_value(fmt(size * 2.4).c_str());
    t.append_attribute("wrap") = 1;
    t.append_attribute("multiline") = 1;
  }
  for (const Span& sp : job.spans)
    label(job.clip, sp.first, sp.first + sp.count - 1, sp.label, x0, y0 + h - size * 1.8, w, size * 0.8, ink, false);
}

}  // namespace vintrel::genlibs
