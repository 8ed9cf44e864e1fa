#include "platform/painter/repaint.h"

#include <algorithm>
#include <cmath>

namespace p2d::painter_detail {

namespace {

// Pixels around a record's geometry that it may still touch: the partly covered pixels at its
// edges and the rounding of its points to Cairo's fixed point.
constexpr double kEdgeMargin = 2;
// Glyphs are placed at whole pixels (half a pixel off their outlines at most) and their images
// carry a pixel of coverage around the outline; a share of the line height more for safety.
constexpr double kTextMargin = 2 + kEdgeMargin;
constexpr double kTextMarginPerPixel = 0.05;
// Cairo's default mitre limit: a mitre join reaches at most this many half widths from its
// corner.
constexpr double kMitreLimit = 10;
// Bands of rows this close together are repainted as one (a record that meets both is drawn
// once).
constexpr int kBandGap = 16;
// Repainting more than this share of the image draws it whole.
constexpr long long kWholeShareTenths = 6;

class AreaBuilder {
 public:
  AreaBuilder(std::vector<PixelBox>& pieces, const PixelBox& limit)
      : pieces_(pieces), limit_(limit) {
    area_.first = static_cast<std::uint32_t>(pieces.size());
  }

  // A piece covering [x0, x1] x [y0, y1] grown by `grow` pixels, cut to the limit.
  void piece(double x0, double y0, double x1, double y1, double grow) {
    if (!(x0 <= x1 && y0 <= y1)) return;  // NaN
    const auto whole = [](double v, bool up, int lo, int hi) {
      v = std::clamp(v, static_cast<double>(lo), static_cast<double>(hi));
      return static_cast<int>(up ? std::ceil(v) : std::floor(v));
    };
    const PixelBox b{whole(x0 - grow, false, limit_.x0, limit_.x1),
                     whole(y0 - grow, false, limit_.y0, limit_.y1),
                     whole(x1 + grow, true, limit_.x0, limit_.x1),
                     whole(y1 + grow, true, limit_.y0, limit_.y1)};
    if (b.empty()) return;
    pieces_.push_back(b);
    area_.box.add(b);
  }
  RecordArea done(bool whole) {
    area_.count = static_cast<std::uint32_t>(pieces_.size()) - area_.first;
    area_.whole = whole;
    return area_;
  }
  // The whole box as the one piece.
  RecordArea done_as_one(bool whole) {
    pieces_.resize(area_.first);
    if (!area_.box.empty()) pieces_.push_back(area_.box);
    return done(whole);
  }

 private:
  std::vector<PixelBox>& pieces_;
  PixelBox limit_;
  RecordArea area_;
};

// The pieces of a path: its segments grown by `grow` (a stroke), or its sub-paths grown by
// `grow` (a fill: under the non-zero rule nothing outside every sub-path's box is covered).
void path_pieces(AreaBuilder& b, const FramePlan& plan, const DrawItem& d, bool segments,
                 double grow) {
  bool open = false;
  PathPoint start{}, last{};
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  for (std::uint32_t i = d.first; i < d.first + d.count; ++i) {
    const PathPoint& q = plan.path[i];
    if (q.op == PathOp::Move || !open) {
      if (q.op == PathOp::Close) continue;
      if (open && !segments) b.piece(x0, y0, x1, y1, grow);
      start = last = q;
      x0 = x1 = q.x, y0 = y1 = q.y;
      open = true;
      // A cap on a segment of no length is drawn: the point is a piece of its own.
      if (segments) b.piece(q.x, q.y, q.x, q.y, grow);
      continue;
    }
    const PathPoint to = q.op == PathOp::Close ? start : q;
    if (segments) {
      b.piece(std::min(last.x, to.x), std::min(last.y, to.y), std::max(last.x, to.x),
              std::max(last.y, to.y), grow);
    }
    x0 = std::min(x0, to.x), y0 = std::min(y0, to.y);
    x1 = std::max(x1, to.x), y1 = std::max(y1, to.y);
    last = to;
    if (q.op == PathOp::Close) {
      // A point after a close without a move starts from the sub-path's start again.
      if (!segments) b.piece(x0, y0, x1, y1, grow);
      x0 = x1 = start.x, y0 = y1 = start.y;
    }
  }
  if (open && !segments) b.piece(x0, y0, x1, y1, grow);
}

PixelBox layer_limit(const PlanLayer& layer, int w, int h) {
  if (!layer.clip) return {0, 0, w, h};
  // Layer boxes are whole pixels (CameraView::pixel_box); one that is not gives its edge pixels
  // to its records.
  const auto cut = [](double v, int hi, bool up) {
    return static_cast<int>(
        std::clamp(up ? std::ceil(v) : std::floor(v), 0.0, static_cast<double>(hi)));
  };
  return {cut(layer.x0, w, false), cut(layer.y0, h, false), cut(layer.x1, w, true),
          cut(layer.y1, h, true)};
}

RecordArea record_area(const FramePlan& plan, const PlanLayer& layer, const DrawItem& d, int w,
                       int h, std::vector<PixelBox>& pieces, TextMeasure& text) {
  AreaBuilder b(pieces, layer_limit(layer, w, h));
  switch (d.kind) {
    case DrawItem::Kind::Fill:
      path_pieces(b, plan, d, false, kEdgeMargin);
      return b.done(false);
    case DrawItem::Kind::Image:
      // The image fills the quad of its corners (or, unreadable, the quad is filled).
      path_pieces(b, plan, d, false, kEdgeMargin);
      return b.done_as_one(true);
    case DrawItem::Kind::Stroke: {
      const double half = std::fabs(d.width) * 0.5 * (d.round ? 1 : kMitreLimit);
      path_pieces(b, plan, d, true, half + kEdgeMargin);
      return b.done(false);
    }
    case DrawItem::Kind::Gradient: {
      const double grow = std::fabs(d.width) * 0.5 + kEdgeMargin;
      for (std::uint32_t i = d.first; i < d.first + d.count; ++i) {
        const GradientSegment& g = plan.segments[i];
        b.piece(std::min(g.a.x, g.b.x), std::min(g.a.y, g.b.y), std::max(g.a.x, g.b.x),
                std::max(g.a.y, g.b.y), grow);
      }
      return b.done(d.translucent);
    }
    case DrawItem::Kind::Text: {
      double x0, y0, x1, y1;
      if (text.ink(plan, d, x0, y0, x1, y1)) {
        b.piece(x0, y0, x1, y1, kTextMargin + std::fabs(d.width) * kTextMarginPerPixel);
      }
      return b.done(true);
    }
    case DrawItem::Kind::Button:
      b.piece(d.x, d.y, d.x + d.w, d.y + d.h, kEdgeMargin);
      return b.done(true);
    case DrawItem::Kind::Dot: {
      const double r = std::fabs(d.width);
      b.piece(d.x - r, d.y - r, d.x + r, d.y + r, kEdgeMargin);
      return b.done(false);
    }
  }
  return b.done(true);
}

}  // namespace

void PixelBox::add(const PixelBox& o) {
  if (o.empty()) return;
  if (empty()) {
    *this = o;
    return;
  }
  x0 = std::min(x0, o.x0), y0 = std::min(y0, o.y0);
  x1 = std::max(x1, o.x1), y1 = std::max(y1, o.y1);
}

bool Repainter::meets(std::size_t record, const PixelBox& box) const {
  const RecordArea& a = areas_[record];
  if (!a.box.overlaps(box)) return false;
  if (a.count <= 1) return true;
  for (std::uint32_t i = a.first; i < a.first + a.count; ++i) {
    if (pieces_[i].overlaps(box)) return true;
  }
  return false;
}

void Repainter::measure(const FramePlan& plan, const std::vector<std::int32_t>* matches, int width,
                        int height, TextMeasure& text) {
  areas_.resize(plan.items.size());
  pieces_.clear();
  for (const PlanLayer& layer : plan.layers) {
    for (std::uint32_t i = layer.first; i < layer.first + layer.count; ++i) {
      const std::int32_t m = matches != nullptr ? (*matches)[i] : -1;
      if (m >= 0) {
        // An equal record touches the same pixels.
        const RecordArea& old = shown_areas_[static_cast<std::size_t>(m)];
        RecordArea a = old;
        a.first = static_cast<std::uint32_t>(pieces_.size());
        pieces_.insert(pieces_.end(), shown_pieces_.begin() + old.first,
                       shown_pieces_.begin() + old.first + old.count);
        areas_[i] = a;
      } else {
        areas_[i] = record_area(plan, layer, plan.items[i], width, height, pieces_, text);
      }
    }
  }
  const std::string* texts[2] = {&plan.frame_label, &plan.overlay_text};
  for (int k = 0; k < 2; ++k) {
    bands_[k] = {};
    double x0, y0, x1, y1;
    if (text.band(*texts[k], k == 1, x0, y0, x1, y1)) {
      std::vector<PixelBox> one;
      AreaBuilder b(one, {0, 0, width, height});
      b.piece(x0, y0, x1, y1, kEdgeMargin);
      bands_[k] = b.done(true).box;
    }
  }
}

long long Repainter::close(std::vector<PixelBox>& damage, bool bands, long long limit) const {
  long long area = 0;
  for (bool grown = true; grown;) {
    grown = false;
    if (bands) {
      std::sort(damage.begin(), damage.end(),
                [](const PixelBox& a, const PixelBox& b) { return a.y0 < b.y0; });
      std::size_t n = 0;
      for (std::size_t i = 0; i < damage.size(); ++i) {
        if (n > 0 && damage[i].y0 <= damage[n - 1].y1 + kBandGap) {
          damage[n - 1].y1 = std::max(damage[n - 1].y1, damage[i].y1);
        } else {
          damage[n++] = damage[i];
        }
      }
      damage.resize(n);
    } else {
      for (std::size_t i = 0; i < damage.size(); ++i) {
        for (std::size_t j = i + 1; j < damage.size();) {
          if (damage[i].overlaps(damage[j])) {
            damage[i].add(damage[j]);
            damage[j] = damage.back();
            damage.pop_back();
            j = i + 1;
          } else {
            ++j;
          }
        }
      }
    }
    area = 0;
    for (PixelBox& r : damage) {
      const auto take = [&](const PixelBox& b) {
        if (r.contains(b)) return;
        if (bands) {
          r.y0 = std::min(r.y0, b.y0);
          r.y1 = std::max(r.y1, b.y1);
        } else {
          r.add(b);
        }
        grown = true;
      };
      for (std::size_t i = 0; i < areas_.size(); ++i) {
        if ((!bands || areas_[i].whole) && meets(i, r)) take(areas_[i].box);
      }
      for (const PixelBox& band : bands_) {
        if (band.overlaps(r)) take(band);
      }
      area += r.area();
    }
    if (area > limit) return area;
  }
  return area;
}

bool Repainter::plan(const FramePlan& plan, int width, int height, TextMeasure& text) {
  const bool comparable = shown_valid_ && plan.image_w == width && plan.image_h == height &&
                          match_records(shown_, plan, matches_);
  measure(plan, comparable ? &matches_ : nullptr, width, height, text);
  damage_.clear();
  if (!comparable) return false;

  kept_.assign(shown_.items.size(), 0);
  for (std::size_t i = 0; i < plan.items.size(); ++i) {
    if (matches_[i] >= 0) {
      kept_[static_cast<std::size_t>(matches_[i])] = 1;
    } else if (!areas_[i].box.empty()) {
      damage_.push_back(areas_[i].box);
    }
  }
  for (std::size_t i = 0; i < shown_.items.size(); ++i) {
    if (!kept_[i] && !shown_areas_[i].box.empty()) damage_.push_back(shown_areas_[i].box);
  }
  const std::string* texts[2] = {&plan.frame_label, &plan.overlay_text};
  const std::string* shown_texts[2] = {&shown_.frame_label, &shown_.overlay_text};
  for (int k = 0; k < 2; ++k) {
    if (*texts[k] == *shown_texts[k]) continue;
    for (const PixelBox& b : {bands_[k], shown_bands_[k]}) {
      if (!b.empty()) damage_.push_back(b);
    }
  }
  const long long limit = static_cast<long long>(width) * height * kWholeShareTenths / 10;
  band_damage_ = damage_;
  for (PixelBox& b : band_damage_) b.x0 = 0, b.x1 = width;
  const long long box_area = close(damage_, false, limit);
  const long long band_area = close(band_damage_, true, std::min(limit, box_area));
  in_bands_ = band_area < box_area;
  if (in_bands_) damage_.swap(band_damage_);
  return std::min(box_area, band_area) <= limit;
}

void Repainter::drawn(const FramePlan& plan) {
  shown_ = plan;
  shown_areas_.swap(areas_);
  shown_pieces_.swap(pieces_);
  shown_bands_[0] = bands_[0];
  shown_bands_[1] = bands_[1];
  shown_valid_ = true;
}

void Repainter::rows_covered(int height, std::vector<std::pair<int, int>>& columns) const {
  columns.assign(static_cast<std::size_t>(height), {0, 0});
  for (const PixelBox& r : damage_) {
    for (int y = std::max(0, r.y0); y < std::min(height, r.y1); ++y) {
      auto& [a, b] = columns[static_cast<std::size_t>(y)];
      if (b <= a) {
        a = r.x0, b = r.x1;
      } else {
        a = std::min(a, r.x0), b = std::max(b, r.x1);
      }
    }
  }
}

}  // namespace p2d::painter_detail
