// The OpenGL ES 1 context of the hardware engine, through EGL: a context on
// the default display with a small off-screen surface, current on the
// thread that made it. Making one fails (null) without a display or an
// ES 1 driver; the platform player then draws with the software engine.
#pragma once

#include <memory>

namespace shell {

class GLESContext {
 public:
  // Null when any EGL step fails; nothing is left behind then.
  static std::unique_ptr<GLESContext> create();
  ~GLESContext();
  GLESContext(const GLESContext&) = delete;
  GLESContext& operator=(const GLESContext&) = delete;

 private:
  GLESContext() = default;
  void* m_display = nullptr;
  void* m_surface = nullptr;
  void* m_context = nullptr;
};

}  // namespace shell
