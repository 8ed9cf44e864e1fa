/*
 * Records what a scene looks like after each frame, either as text or as a running hash. The
 * writer builds one JSON object per frame and appends it as a line to a file; the hash folds much
 * of the same state into one number without building text. Both remember which scene they saw last
 * and how many of its log entries they have consumed, so each frame covers only new entries.
 * Frames must be handed over in order. Write failures are held back until the file is closed.
 */
#include "loop/trace.h"

#include "platform/core/float_text.h"
#include "platform/physics/collider_2d.h"
#include "platform/physics/physics.h"
#include "platform/physics/world_shapes.h"
#include "platform/render/line_renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/state/state_machine.h"

#include <cerrno>
#include <cstring>

namespace p2d {

namespace {

// Shortest text that reads back as the same float: traces compare byte for byte.
void num(std::string& out, float v) {
  // JSON has no NaN or infinity, so these become null and the line still parses.
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  append_float_text(out, v);
}

void vec(std::string& out, Vec3 v) {
  out += '[';
  num(out, v.x);
  out += ',';
  num(out, v.y);
  out += ',';
  num(out, v.z);
  out += ']';
}

// Writes a quoted JSON string, escaping quotes, backslashes and control characters.
void str(std::string& out, std::string_view s) {
  out += '"';
  for (char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

}  // namespace

// The error text is dropped here, so a caller that needs to know whether the trace was written
// must call `close` itself.
TraceWriter::~TraceWriter() {
  std::string ignored;
  close(ignored);
}

bool TraceWriter::open(const std::string& path, std::string& error, const TraceOptions& options) {
  options_ = options;
  // Binary mode keeps each newline a single byte on every platform, which byte-for-byte comparison
  // needs. An existing file is emptied.
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    error = "cannot write the trace " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// Works from its arguments alone and changes neither the log position nor the hook calls;
// `write_frame` does that afterwards. Sections and keys come in a fixed order, so equal states
// give equal text.
std::string TraceWriter::frame_line(Scene& scene, long frame, double time, std::size_t first_log,
                                    const TraceOptions& options) {
  std::string out;
  out.reserve(1024);
  out += "{\"frame\":";
  out += std::to_string(frame);
  out += ",\"time\":";
  append_float_text(out, time);

  out += ",\"objects\":[";
  bool first = true;
  for (SceneObject* o : scene.objects()) {
    // A comma goes before every element but the first, so an empty list stays valid as [].
    if (!first) out += ',';
    first = false;
    out += "{\"path\":";
    str(out, o->path());
    out += ",\"position\":";
    vec(out, o->transform().position());
    out += ",\"rotation\":";
    vec(out, o->transform().euler_degrees());
    out += ",\"scale\":";
    vec(out, o->transform().lossy_scale());
    out += '}';
  }
  out += "],\"lines\":[";
  first = true;
  std::vector<Vec3> pts;
  for (LineRenderer* l : scene.find_components<LineRenderer>()) {
    // Disabled lines and sprites are left out, whereas the machine and collider sections below
    // make no such check.
    if (!l->is_active_and_enabled()) continue;
    if (!first) out += ',';
    first = false;
    out += "{\"path\":";
    str(out, l->object().path());
    out += ",\"vertices\":[";
    // The loop writes everything in `pts`, which is shared by all lines, so this call has to
    // replace the previous line's points.
    l->world_positions(pts);
    for (std::size_t i = 0; i < pts.size(); ++i) {
      if (i) out += ',';
      vec(out, pts[i]);
    }
    out += "]}";
  }
  out += "],\"sprites\":[";
  first = true;
  for (SpriteRenderer* s : scene.find_components<SpriteRenderer>()) {
    if (!s->is_active_and_enabled()) continue;
    if (!first) out += ',';
    first = false;
    out += "{\"path\":";
    str(out, s->object().path());
    const Color c = s->color();
    out += ",\"color\":[";
    num(out, c.r);
    out += ',';
    num(out, c.g);
    out += ',';
    num(out, c.b);
    out += ',';
    num(out, c.a);
    out += "]}";
  }
  out += "],\"log\":[";
  const auto& entries = scene.log().entries();
  // Starts at the first entry not yet traced; when nothing new was logged, the list is empty.
  for (std::size_t i = first_log; i < entries.size(); ++i) {
    if (i > first_log) out += ',';
    out += "{\"level\":";
    str(out, to_string(entries[i].level));
    out += ",\"text\":";
    str(out, entries[i].text);
    if (!entries[i].context.empty()) {
      out += ",\"object\":";
      str(out, entries[i].context);
    }
    out += '}';
  }
  out += "],\"hooks\":[";
  first = true;
  for (const Scene::HookCall& h : scene.hook_calls()) {
    if (!first) out += ',';
    first = false;
    out += "{\"object\":";
    str(out, h.target);
    out += ",\"component\":";
    str(out, h.component);
    out += ",\"operation\":";
    str(out, h.operation);
    out += '}';
  }
  // Each machine's state after the frame and the entries its own log recorded in the frame.
  out += "],\"machines\":[";
  first = true;
  // Machines stamp their entries with the scene's own frame counter, which is already one ahead
  // here: at 8, the entries of frame 7 are wanted. The `frame` argument is the caller's number and
  // is not used for this.
  const long scene_frame = scene.time().frame - 1;
  for (StateMachine* m : scene.find_components<StateMachine>()) {
    if (!first) out += ',';
    first = false;
    out += "{\"path\":";
    str(out, m->object().path());
    out += ",\"name\":";
    str(out, m->display_name());
    out += ",\"state\":";
    if (m->current_state() != nullptr) {
      str(out, m->current_state_name());
    } else {
      // An unquoted null can't be confused with a state that is named "null".
      out += "null";
    }
    // This is the machine's running total, while "entered" and "log" cover the one frame.
    out += ",\"transitions\":";
    out += std::to_string(m->transition_count());
    // Every state entered in the frame, not only the one it ended in.
    out += ",\"entered\":[";
    bool first_state = true;
    for (const std::string& s : m->states_entered_in(scene_frame)) {
      if (!first_state) out += ',';
      first_state = false;
      str(out, s);
    }
    out += ']';
    out += ",\"log\":[";
    bool first_entry = true;
    for (const MachineLogEntry& e : m->log_entries()) {
      if (e.frame != scene_frame) continue;
      if (!first_entry) out += ',';
      first_entry = false;
      out += "{\"frame\":";
      out += std::to_string(e.frame);
      out += ",\"time\":";
      append_float_text(out, e.time);
      out += ",\"state\":";
      str(out, e.state);
      out += ",\"level\":";
      str(out, to_string(e.level));
      out += ",\"text\":";
      str(out, e.text);
      out += '}';
    }
    out += "]}";
  }
  out += ']';
  // The key is missing altogether when colliders are not asked for, rather than present with an
  // empty list.
  if (options.colliders) {
    // Each collider's pieces as the physics holds them after the frame, in creation order.
    out += ",\"colliders\":[";
    first = true;
    std::vector<ColliderShape> pieces;
    for (Collider2D* c : scene.find_components<Collider2D>()) {
      if (!first) out += ',';
      first = false;
      out += "{\"path\":";
      str(out, c->object().path());
      out += ",\"type\":";
      str(out, c->type_name());
      out += ",\"trigger\":";
      out += c->is_trigger() ? "true" : "false";
      out += ",\"pieces\":[";
      scene.physics().collider_shapes(*c, pieces);
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        const ColliderShape& p = pieces[i];
        if (i) out += ',';
        const char* kind = p.kind == ColliderShape::Kind::Circle    ? "circle"
                           : p.kind == ColliderShape::Kind::Segment ? "segment"
                                                                    : "polygon";
        // The kind of the piece is itself the key of its point list; a circle adds its radius as a
        // second key.
        out += "{\"";
        out += kind;
        out += "\":[";
        for (int k = 0; k < p.count; ++k) {
          if (k) out += ',';
          out += '[';
          num(out, p.points[k].x);
          out += ',';
          num(out, p.points[k].y);
          out += ']';
        }
        out += ']';
        if (p.kind == ColliderShape::Kind::Circle) {
          out += ",\"radius\":";
          num(out, p.radius);
        }
        out += '}';
      }
      out += "]}";
    }
    out += ']';
  }
  out += '}';
  return out;
}

// The line must be built before the last two steps, which mark the log as consumed and empty the
// hook calls. Those steps run even with no file open, so calls don't pile up. A `TraceHash` fed
// from the same scene has to take the frame first, or it finds no hook calls.
void TraceWriter::write_frame(Scene& scene, long frame, double time) {
  if (&scene != scene_) {  // a reloaded scene has its own log
    scene_ = &scene;
    log_seen_ = 0;
  }
  if (file_ != nullptr) {
    const std::string line = frame_line(scene, frame, time, log_seen_, options_) + "\n";
    // A short write is only remembered; later frames are still attempted, and `close` reports the
    // failure.
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size()) failed_ = true;
  }
  log_seen_ = scene.log().entries().size();
  scene.clear_hook_calls();
}

// Each byte is mixed into the result of all earlier ones, so the order of calls matters as much as
// the values. The unsigned product simply wraps.
void TraceHash::bytes(const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    hash_ ^= p[i];
    hash_ *= 1099511628211ull;
  }
}

// Hashes the bit pattern, not the value, so 0 and -0 differ. For example, 1.0f is 0x3F800000 and
// goes in as 00, 00, 80, 3F.
void TraceHash::number(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  // Byte by byte from the lowest, so that the hash is the same on every byte order.
  for (int k = 0; k < 4; ++k) {
    const auto b = static_cast<unsigned char>(bits >> (8 * k));
    bytes(&b, 1);
  }
}

void TraceHash::number(std::uint64_t v) {
  for (int k = 0; k < 8; ++k) {
    const auto b = static_cast<unsigned char>(v >> (8 * k));
    bytes(&b, 1);
  }
}

void TraceHash::text(std::string_view s) {
  number(static_cast<std::uint64_t>(s.size()));  // so that "ab","c" differs from "a","bc"
  bytes(s.data(), s.size());
}

// Covers less than the JSON line: time, state machines and colliders are not hashed. Hook calls
// are read but not cleared, so something else must clear them between frames or they are hashed
// again.
void TraceHash::add_frame(Scene& scene, long frame) {
  if (&scene != scene_) {  // a reloaded scene has its own log
    scene_ = &scene;
    log_seen_ = 0;
  }
  number(static_cast<std::uint64_t>(frame));
  for (SceneObject* o : scene.objects()) {
    text(o->path());
    const Transform& t = o->transform();
    const Vec3 p = t.position(), s = t.lossy_scale();
    // The quaternion goes in directly, where the JSON line has Euler angles.
    const Quat q = t.rotation();
    for (float v : {p.x, p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z}) number(v);
  }
  std::vector<Vec3> pts;
  for (LineRenderer* l : scene.find_components<LineRenderer>()) {
    if (!l->is_active_and_enabled()) continue;
    text(l->object().path());
    l->world_positions(pts);
    // As with text lengths, the count marks where one line's points end.
    number(static_cast<std::uint64_t>(pts.size()));
    for (const Vec3& v : pts) {
      for (float c : {v.x, v.y, v.z}) number(c);
    }
  }
  for (SpriteRenderer* sprite : scene.find_components<SpriteRenderer>()) {
    if (!sprite->is_active_and_enabled()) continue;
    text(sprite->object().path());
    const Color c = sprite->color();
    for (float v : {c.r, c.g, c.b, c.a}) number(v);
  }
  const auto& entries = scene.log().entries();
  for (std::size_t i = log_seen_; i < entries.size(); ++i) {
    text(to_string(entries[i].level));
    text(entries[i].text);
    text(entries[i].context);
  }
  log_seen_ = entries.size();
  for (const Scene::HookCall& h : scene.hook_calls()) {
    text(h.target);
    text(h.component);
    text(h.operation);
  }
}

// Can be called again: the null file makes later calls, the destructor's included, return the same
// result without touching `error`.
bool TraceWriter::close(std::string& error) {
  if (file_ == nullptr) return !failed_;
  // Closing flushes buffered data, so a full disk may show up only here.
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  if (failed_) error = "writing the trace failed";
  return !failed_;
}

}  // namespace p2d
