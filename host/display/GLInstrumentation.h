// The GL calls of the hardware engine that texture-upload tracking watches
// (texture generation, definition, update and deletion, attaching a texture
// to a framebuffer, drawing, clear and vertex colours), made plainly when
// tracking is off. With "ZVTextureUploadTracking" on they keep a record of
// every texture (its size, the framebuffer it is attached to, the area last
// touched and its age) and tint what changed: uploaded pixels turn red,
// a texture drawn into is marked whole, and every presentation ages the
// tinted areas a step, through colour ramps, back to their own colours.
// It is a debugging display: what it draws is not the movie's pixels.
//
// Invariants: with tracking off no call is changed and nothing is kept; a
// caller's pixels are never written (a tinted upload goes through a copy).
#pragma once

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "render/geometry/Geometry.h"

namespace shell {
struct GLESFunctions;
}

namespace host {

class GLInstrumentation {
 public:
  // A texture the tracker knows: age 4 when defined, 0 when touched, one
  // step older at each aging step up to 4.
  struct TextureRecord {
    GLuint texture = 0;
    GLuint framebuffer = 0;  // the framebuffer it is the colour of (0: none)
    int32_t width = 0, height = 0;
    GLenum format = GL_RGBA;  // the form of its pixels (GL_BGRA_EXT or GL_RGBA)
    player::SRECT touched{0, 0, 0, 0};
    int32_t age = 4;
  };

  GLInstrumentation(const shell::GLESFunctions& gl, bool tracking) : m_gl(gl), m_tracking(tracking) {}
  ~GLInstrumentation();
  GLInstrumentation(const GLInstrumentation&) = delete;
  GLInstrumentation& operator=(const GLInstrumentation&) = delete;

  bool tracking() const { return m_tracking; }

  void genTextures(GLsizei count, GLuint* names);
  void texImage2D(GLint internalFormat, GLsizei width, GLsizei height, GLenum format, const void* pixels);
  void deleteTextures(GLsizei count, const GLuint* names);
  // 32-bit pixels rows of width words; tracked, they are tinted first.
  void texSubImage2D(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, const void* pixels);
  void framebufferTexture2D(GLuint texture);
  void drawArrays(GLenum mode, GLint first, GLsizei count);
  void drawElements(GLenum mode, GLsizei count, const GLubyte* indices);
  void clearColor(float red, float green, float blue, float alpha);
  void color(float red, float green, float blue, float alpha);
  // An aging pass over the textures for the time since the last one
  // (wallSeconds: the wall clock in seconds).
  void present(double wallSeconds);

  // The record of a texture (none when it is not tracked).
  const TextureRecord* record(GLuint texture) const;
  // The tinted word of an uploaded premultiplied 0xAARRGGBB pixel.
  uint32_t tintedUpload(uint32_t pixel) const;
  // A colour channel as tracked clear and vertex colours pass it.
  static float trackedChannel(float value);
  static float trackedAlpha(float alpha) { return alpha > 0.125f ? 1.0f : 0.0f; }

 private:
  void start();
  TextureRecord* find(GLuint texture);
  GLuint boundTexture() const;
  GLuint boundFramebuffer() const;
  void touch(TextureRecord& record, const player::SRECT& area);
  void afterDraw();
  void age(TextureRecord& record);

  const shell::GLESFunctions& m_gl;
  bool m_tracking;
  bool m_started = false;
  std::vector<TextureRecord> m_records;
  GLuint m_framebuffer = 0;  // the tracker's own, for reading textures back
  // T[a][v]: a premultiplied channel v of alpha a, unpremultiplied and
  // quartered, its lowest bit set (the mark of a fresh upload).
  std::unique_ptr<uint8_t[]> m_table;
  // Per age 0 to 3, a ramp of each channel value.
  uint8_t m_ramps[4][256]{};
  double m_lastPresent = -1;  // the wall clock of the last presentation (-1: none yet)
  double m_carry = 0;
  size_t m_cursor = 0;
};

}  // namespace host
