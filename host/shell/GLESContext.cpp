// The OpenGL ES 1 context through EGL (see the header).
#include "host/shell/GLESContext.h"

#include <EGL/egl.h>

namespace shell {

std::unique_ptr<GLESContext> GLESContext::create() {
  EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (display == EGL_NO_DISPLAY) return nullptr;
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display, &major, &minor)) return nullptr;
  std::unique_ptr<GLESContext> made(new GLESContext);
  made->m_display = display;
  const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                               EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  if (!eglBindAPI(EGL_OPENGL_ES_API) || !eglChooseConfig(display, attributes, &config, 1, &configs) ||
      configs < 1)
    return nullptr;
  const EGLint surfaceSize[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
  EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceSize);
  if (surface == EGL_NO_SURFACE) return nullptr;
  made->m_surface = surface;
  const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, version);
  if (context == EGL_NO_CONTEXT) return nullptr;
  made->m_context = context;
  if (!eglMakeCurrent(display, surface, surface, context)) return nullptr;
  return made;
}

GLESContext::~GLESContext() {
  if (!m_display) return;
  eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (m_context) eglDestroyContext(m_display, m_context);
  if (m_surface) eglDestroySurface(m_display, m_surface);
  eglTerminate(m_display);
}

}  // namespace shell
