// The OpenGL ES 1 context through EGL (see the header).
#include "host/shell/GLESContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>
#include <string_view>

namespace shell {

namespace {

// The default display when it starts, else Mesa's surfaceless one; none
// when neither does.
EGLDisplay startDisplay() {
  EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  EGLint major = 0, minor = 0;
  if (display != EGL_NO_DISPLAY && eglInitialize(display, &major, &minor)) return display;
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!clientExtensions || !std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless"))
    return EGL_NO_DISPLAY;
  auto platformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!platformDisplay) return EGL_NO_DISPLAY;
  display = platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) return EGL_NO_DISPLAY;
  return display;
}

void* resolveEntry(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

// Whether the space-separated list holds the name whole.
bool hasExtension(const char* list, std::string_view name) {
  if (!list) return false;
  for (std::string_view rest(list); !rest.empty();) {
    const size_t end = rest.find(' ');
    if (rest.substr(0, end) == name) return true;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return false;
}

bool fail(std::string* reason, const char* why) {
  if (reason) *reason = why;
  return false;
}

}  // namespace

std::unique_ptr<GLESContext> GLESContext::create(std::string* reason) {
  EGLDisplay display = startDisplay();
  if (display == EGL_NO_DISPLAY) return fail(reason, "no EGL display starts"), nullptr;
  std::unique_ptr<GLESContext> made(new GLESContext);
  made->m_display = display;
  const EGLint attributes[] = {EGL_RENDERABLE_TYPE,
                               EGL_OPENGL_ES_BIT,
                               EGL_SURFACE_TYPE,
                               EGL_PBUFFER_BIT,
                               EGL_RED_SIZE,
                               8,
                               EGL_GREEN_SIZE,
                               8,
                               EGL_BLUE_SIZE,
                               8,
                               EGL_ALPHA_SIZE,
                               8,
                               EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  if (!eglBindAPI(EGL_OPENGL_ES_API) || !eglChooseConfig(display, attributes, &config, 1, &configs) ||
      configs < 1)
    return fail(reason, "no EGL configuration for OpenGL ES 1"), nullptr;
  const EGLint surfaceSize[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
  EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceSize);
  if (surface == EGL_NO_SURFACE) return fail(reason, "no EGL pbuffer surface"), nullptr;
  made->m_surface = surface;
  const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, version);
  if (context == EGL_NO_CONTEXT) return fail(reason, "no OpenGL ES 1 context"), nullptr;
  made->m_context = context;
  if (!made->makeCurrent()) return fail(reason, "the OpenGL ES 1 context cannot be made current"), nullptr;
  if (!made->m_gl.load(resolveEntry)) return fail(reason, "an OpenGL ES 1.1 entry point is missing"), nullptr;
  const char* versionText = reinterpret_cast<const char*>(made->m_gl.glGetString(GL_VERSION));
  if (!versionText || !std::strstr(versionText, "ES-CM 1.1"))
    return fail(reason, "the context is not OpenGL ES 1.1"), nullptr;
  const char* extensions = reinterpret_cast<const char*>(made->m_gl.glGetString(GL_EXTENSIONS));
  if (!hasExtension(extensions, "GL_OES_framebuffer_object"))
    return fail(reason, "the context has no framebuffer objects"), nullptr;
  made->m_bgra = hasExtension(extensions, "GL_EXT_texture_format_BGRA8888");
  const char* renderer = reinterpret_cast<const char*>(made->m_gl.glGetString(GL_RENDERER));
  made->m_renderer = renderer ? renderer : "";
  return made;
}

GLESContext::~GLESContext() {
  if (!m_display) return;
  eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (m_context) eglDestroyContext(m_display, m_context);
  if (m_surface) eglDestroySurface(m_display, m_surface);
  // The display stays initialised: another context of the process may be
  // on it, and EGL terminates a display for all of them at once.
}

bool GLESContext::makeCurrent() {
  if (!m_context) return false;
  if (eglGetCurrentContext() == m_context) return true;
  return eglMakeCurrent(m_display, m_surface, m_surface, m_context) == EGL_TRUE;
}

bool GLESContext::attachWindowStorage(int32_t width, int32_t height) {
  m_gl.glRenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_RGBA8_OES, width, height);
  return m_gl.glGetError() == GL_NO_ERROR;
}

}  // namespace shell
