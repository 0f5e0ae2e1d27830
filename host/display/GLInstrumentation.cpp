// The tracked GL calls of the hardware engine. See GLInstrumentation.h.
#include "host/display/GLInstrumentation.h"

#include <algorithm>
#include <cmath>

#include "host/shell/GLESFunctions.h"

namespace host {

namespace {

constexpr int32_t kUntouchedAge = 4;
constexpr float kAgingBrightening = 1.59f;  // about the fourth root of 4: three steps undo the quartering

bool trackerRectEmpty(const player::SRECT& r) { return r.xmin >= r.xmax || r.ymin >= r.ymax; }

player::SRECT trackerUnion(const player::SRECT& a, const player::SRECT& b) {
  if (trackerRectEmpty(a)) return b;
  if (trackerRectEmpty(b)) return a;
  return {std::min(a.xmin, b.xmin), std::max(a.xmax, b.xmax), std::min(a.ymin, b.ymin),
          std::max(a.ymax, b.ymax)};
}

}  // namespace

GLInstrumentation::~GLInstrumentation() {
  if (m_framebuffer) m_gl.glDeleteFramebuffersOES(1, &m_framebuffer);
}

// The tracker's framebuffer, its table of tints and its ramps, made by
// the first tracked call.
void GLInstrumentation::start() {
  if (m_started) return;
  m_started = true;
  m_records.reserve(128);
  m_gl.glGenFramebuffersOES(1, &m_framebuffer);
  m_table = std::make_unique<uint8_t[]>(256 * 256);
  for (int32_t a = 0; a < 256; ++a)
    for (int32_t v = 0; v < 256; ++v) {
      const int32_t quartered = a == 0 || v == 0 ? 1 : ((255 * v / a) >> 2) | 1;
      m_table[size_t(a * 256 + v)] = uint8_t(std::min(quartered, 255));
    }
  // Age 0 gives the value back with its mark cleared; ages 1 to 3
  // brighten it a step and carry the next younger age in the lowest bits
  // (blue's the low bit of the age, green's the high one; the ramps serve
  // every channel, so each channel's bit is set by its own ramp below).
  for (int32_t v = 0; v < 256; ++v) {
    m_ramps[0][v] = uint8_t(v & ~1);
    for (int32_t age = 1; age < 4; ++age)
      m_ramps[age][v] = uint8_t(std::min(255, int32_t(std::lround(float(v) * kAgingBrightening))));
  }
}

GLInstrumentation::TextureRecord* GLInstrumentation::find(GLuint texture) {
  auto found = std::find_if(m_records.begin(), m_records.end(),
                            [&](const TextureRecord& r) { return r.texture == texture; });
  return found == m_records.end() ? nullptr : &*found;
}

const GLInstrumentation::TextureRecord* GLInstrumentation::record(GLuint texture) const {
  return const_cast<GLInstrumentation*>(this)->find(texture);
}

GLuint GLInstrumentation::boundTexture() const {
  GLint name = 0;
  m_gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
  return GLuint(name);
}

GLuint GLInstrumentation::boundFramebuffer() const {
  GLint name = 0;
  m_gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &name);
  return GLuint(name);
}

void GLInstrumentation::genTextures(GLsizei count, GLuint* names) {
  if (m_tracking) std::fill(names, names + count, 0u);
  m_gl.glGenTextures(count, names);
}

void GLInstrumentation::texImage2D(GLint internalFormat, GLsizei width, GLsizei height, GLenum format,
                                   const void* pixels) {
  m_gl.glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
  if (!m_tracking) return;
  start();
  const GLuint texture = boundTexture();
  m_records.erase(std::remove_if(m_records.begin(), m_records.end(),
                                 [&](const TextureRecord& r) { return r.texture == texture; }),
                  m_records.end());
  // Growing by half whenever the table is full.
  if (m_records.size() == m_records.capacity()) m_records.reserve(m_records.capacity() * 3 / 2);
  TextureRecord made;
  made.texture = texture;
  made.width = width;
  made.height = height;
  made.format = format;
  m_records.push_back(made);
}

void GLInstrumentation::deleteTextures(GLsizei count, const GLuint* names) {
  m_gl.glDeleteTextures(count, names);
  if (!m_tracking) return;
  m_records.erase(std::remove_if(m_records.begin(), m_records.end(),
                                 [&](const TextureRecord& r) {
                                   return std::find(names, names + count, r.texture) != names + count;
                                 }),
                  m_records.end());
}

uint32_t GLInstrumentation::tintedUpload(uint32_t pixel) const {
  if (pixel < 0x20000000u) return 0;
  const uint8_t* row = m_table.get() + size_t(pixel >> 24) * 256;
  const uint32_t tinted =
      uint32_t(row[(pixel >> 16) & 0xFF]) << 16 | uint32_t(row[(pixel >> 8) & 0xFF]) << 8 | row[pixel & 0xFF];
  return tinted - 0x400000u;
}

void GLInstrumentation::touch(TextureRecord& record, const player::SRECT& area) {
  record.touched = record.age >= kUntouchedAge ? area : trackerUnion(record.touched, area);
  record.age = 0;
}

// Tracked, the words are tinted in a copy: the caller's pixels (a
// software surface's among them) stay as they are.
void GLInstrumentation::texSubImage2D(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                                      const void* pixels) {
  if (!m_tracking) {
    m_gl.glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, format, GL_UNSIGNED_BYTE, pixels);
    return;
  }
  start();
  const size_t count = size_t(width) * size_t(height);
  std::vector<uint32_t> tinted(count);
  const auto* words = static_cast<const uint32_t*>(pixels);
  // An RGBA upload holds red in its low byte: the word is read as ARGB.
  const bool rgba = format == GL_RGBA;
  auto swap = [](uint32_t w) { return (w & 0xFF00FF00u) | (w >> 16 & 0xFFu) | (w & 0xFFu) << 16; };
  for (size_t i = 0; i < count; ++i) {
    const uint32_t word = tintedUpload(rgba ? swap(words[i]) : words[i]);
    tinted[i] = rgba ? swap(word) : word;
  }
  m_gl.glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, format, GL_UNSIGNED_BYTE, tinted.data());
  if (TextureRecord* r = find(boundTexture())) touch(*r, {x, x + width, y, y + height});
}

void GLInstrumentation::framebufferTexture2D(GLuint texture) {
  m_gl.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, texture, 0);
  if (!m_tracking) return;
  start();
  const GLuint framebuffer = boundFramebuffer();
  if (texture == 0) {
    for (TextureRecord& r : m_records)
      if (r.framebuffer == framebuffer) r.framebuffer = 0;
    return;
  }
  if (TextureRecord* r = find(texture)) r->framebuffer = framebuffer;
}

// A tracked texture drawn into a framebuffer with a tracked colour
// texture marks all of that texture touched.
void GLInstrumentation::afterDraw() {
  GLint unit = GL_TEXTURE0;
  m_gl.glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
  m_gl.glActiveTexture(GL_TEXTURE0);
  const bool texturing = m_gl.glIsEnabled(GL_TEXTURE_2D);
  const GLuint drawn = boundTexture();
  m_gl.glActiveTexture(GLenum(unit));
  const GLuint framebuffer = boundFramebuffer();
  if (!texturing || !framebuffer || framebuffer == m_framebuffer) return;
  const TextureRecord* source = find(drawn);
  if (!source || source->age > kUntouchedAge) return;
  for (TextureRecord& target : m_records)
    if (target.framebuffer == framebuffer) touch(target, {0, target.width, 0, target.height});
}

void GLInstrumentation::drawArrays(GLenum mode, GLint first, GLsizei count) {
  m_gl.glDrawArrays(mode, first, count);
  if (m_tracking) afterDraw();
}

void GLInstrumentation::drawElements(GLenum mode, GLsizei count, const GLubyte* indices) {
  m_gl.glDrawElements(mode, count, GL_UNSIGNED_BYTE, indices);
  if (m_tracking) afterDraw();
}

float GLInstrumentation::trackedChannel(float value) {
  const int32_t byte = std::clamp(int32_t(std::lround(value * 255.0f)), 0, 255);
  return float(byte & ~1) / 255.0f;
}

void GLInstrumentation::clearColor(float red, float green, float blue, float alpha) {
  if (!m_tracking) {
    m_gl.glClearColor(red, green, blue, alpha);
    return;
  }
  m_gl.glClearColor(trackedChannel(red), trackedChannel(green), trackedChannel(blue), trackedAlpha(alpha));
}

void GLInstrumentation::color(float red, float green, float blue, float alpha) {
  if (!m_tracking || (red == 1 && green == 1 && blue == 1 && alpha == 1)) {
    m_gl.glColor4f(red, green, blue, alpha);
    return;
  }
  m_gl.glColor4f(trackedChannel(red), trackedChannel(green), trackedChannel(blue), trackedAlpha(alpha));
}

// One step older: the touched pixels read back through the tracker's
// framebuffer, each marked one (alpha at least 0x20) taken through the
// ramp of the age its blue and green bits carry, and written back.
void GLInstrumentation::age(TextureRecord& record) {
  if (record.age >= kUntouchedAge) return;
  const player::SRECT& r = record.touched;
  ++record.age;
  if (trackerRectEmpty(r) || !m_framebuffer) return;
  GLint framebuffer = 0, texture = 0;
  m_gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &framebuffer);
  m_gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  m_gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, m_framebuffer);
  m_gl.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, record.texture,
                                 0);
  const int32_t w = r.xmax - r.xmin, h = r.ymax - r.ymin;
  std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
  m_gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
  m_gl.glReadPixels(r.xmin, r.ymin, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  for (size_t i = 0; i < rgba.size(); i += 4) {
    if (rgba[i + 3] < 0x20) continue;
    const int32_t carried = (rgba[i + 2] & 1) | (rgba[i + 1] & 1) << 1;
    const int32_t next = carried ? carried - 1 : 0;
    for (int32_t c = 0; c < 3; ++c) rgba[i + c] = m_ramps[carried][rgba[i + c]];
    if (carried) {
      rgba[i + 2] = uint8_t((rgba[i + 2] & ~1) | (next & 1));
      rgba[i + 1] = uint8_t((rgba[i + 1] & ~1) | (next >> 1 & 1));
    }
  }
  m_gl.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, 0, 0);
  m_gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, GLuint(framebuffer));
  m_gl.glBindTexture(GL_TEXTURE_2D, record.texture);
  // Written back in the texture's own form.
  if (record.format == GL_BGRA_EXT)
    for (size_t i = 0; i < rgba.size(); i += 4) std::swap(rgba[i], rgba[i + 2]);
  m_gl.glTexSubImage2D(GL_TEXTURE_2D, 0, r.xmin, r.ymin, w, h, record.format, GL_UNSIGNED_BYTE, rgba.data());
  while (m_gl.glGetError() != GL_NO_ERROR) {
  }
  m_gl.glBindTexture(GL_TEXTURE_2D, GLuint(texture));
}

// The steps of a presentation: twice the textures (and the window) a
// second, at most once round, the fraction carried to the next; the
// cursor starts half-way round and the window's step ages nothing.
void GLInstrumentation::present(double wallSeconds) {
  if (!m_tracking || !m_started) return;
  const double seconds = m_lastPresent < 0 ? 0 : wallSeconds - m_lastPresent;
  m_lastPresent = wallSeconds;
  const size_t slots = m_records.size() + 1;
  const double wanted = std::min(m_carry + 2.0 * double(slots) * std::max(seconds, 0.0), double(slots));
  const size_t steps = size_t(wanted);
  m_carry = wanted - double(steps);
  if (m_cursor == 0) m_cursor = slots / 2;
  for (size_t step = 0; step < steps; ++step) {
    m_cursor = (m_cursor + 1) % slots;
    if (m_cursor < m_records.size()) age(m_records[m_cursor]);
  }
}

}  // namespace host
