// The OpenGL ES 1 context of the hardware engine, through EGL (libEGL opened
// at run time, so a host without it still runs): a context of client
// version 1 with a small pbuffer surface on the default display, or, where
// that display cannot start or give one (no X server, or one without
// direct rendering), on Mesa's surfaceless platform; its GL entry points resolved through eglGetProcAddress
// into a table it owns. Making one fails (null, with the reason) without a display, an ES 1.1 driver or
// framebuffer objects; the platform player then draws with the software engine.
//
// Invariant: every GL call of the hardware engine follows a makeCurrent of
// the context whose table it uses, on the thread that made it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/shell/GLESFunctions.h"

namespace shell {

class GLESContext {
 public:
  // Null when any EGL step fails or the context lacks OpenGL ES 1.1 with
  // framebuffer objects; reason (may be none) then says which step.
  static std::unique_ptr<GLESContext> create(std::string* reason = nullptr);
  virtual ~GLESContext();
  GLESContext(const GLESContext&) = delete;
  GLESContext& operator=(const GLESContext&) = delete;

  // Makes the context current on this thread; false when EGL refuses.
  virtual bool makeCurrent();
  const GLESFunctions& gl() const { return m_gl; }
  // Textures may be defined and uploaded as BGRA (the BGRA8888 extension).
  bool hasBGRA() const { return m_bgra; }
  // Pixels may be read back as BGRA (the read-format extension).
  bool hasReadBGRA() const { return m_readBGRA; }
  // The renderer's name (llvmpipe, softpipe or a device's).
  const std::string& renderer() const { return m_renderer; }

  // Gives the bound window framebuffer the colour storage of the window of
  // that size, attached; false on a GL error or an incomplete framebuffer.
  // Headless the storage is a colour buffer of its own, which the display
  // context reads back every frame: asked for bgraTexture (the context
  // draws into BGRA textures and reads BGRA), a BGRA texture, made here and
  // answered in *texture for the window to delete, which the driver keeps
  // in the frame's byte order, so the read-back copies rows where from RGBA
  // storage it converts each pixel; else, or where the driver refuses that
  // texture (*texture 0), the renderbuffer, given RGBA storage.
  virtual bool attachWindowStorage(int32_t width, int32_t height, uint32_t renderbuffer, bool bgraTexture,
                                   uint32_t* texture);
  // Has the window's BGRA texture come out as a driver that refuses it
  // gives it (defined without storage, so the framebuffer it is attached
  // to is incomplete), which takes the window to the renderbuffer; for
  // the tests of that road on drivers that accept the texture.
  void setBgraWindowTextureRefused(bool refused) { m_bgraWindowTextureRefused = refused; }
  // Shows the window's renderbuffer (headless: the frame is read back by
  // the display context, nothing is shown).
  virtual void presentRenderbuffer() {}

 protected:
  GLESContext();

 private:
  struct EglLibrary;
  void* defaultDisplay();
  void* surfacelessDisplay();
  bool startOn(void* display, std::string* reason);
  void dropContext();

  std::unique_ptr<EglLibrary> m_egl;
  void* m_display = nullptr;
  void* m_surface = nullptr;
  void* m_context = nullptr;
  GLESFunctions m_gl;
  bool m_bgra = false;
  bool m_readBGRA = false;
  bool m_bgraWindowTextureRefused = false;
  std::string m_renderer;
};

}  // namespace shell
