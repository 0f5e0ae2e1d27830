// The OpenGL ES 1 context through EGL (see the header). libEGL is opened
// at run time, not linked: a host without it starts all the same and
// draws with the software engine.
#include "host/shell/GLESContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>

#include <cstring>
#include <string_view>

namespace shell {

// The EGL calls the context makes, from the library it opened.
#define PLUMO_EGL_FUNCTIONS(X) \
  X(eglBindAPI)                \
  X(eglChooseConfig)           \
  X(eglCreateContext)          \
  X(eglCreatePbufferSurface)   \
  X(eglDestroyContext)         \
  X(eglDestroySurface)         \
  X(eglGetCurrentContext)      \
  X(eglGetDisplay)             \
  X(eglGetProcAddress)         \
  X(eglInitialize)             \
  X(eglMakeCurrent)            \
  X(eglQueryString)

struct GLESContext::EglLibrary {
#define PLUMO_EGL_MEMBER(name) decltype(&::name) name = nullptr;
  PLUMO_EGL_FUNCTIONS(PLUMO_EGL_MEMBER)
#undef PLUMO_EGL_MEMBER

  // Opens libEGL and resolves every call; false when either fails. The
  // library stays loaded for the process: its drivers register hooks of
  // their own, which unloading would leave dangling.
  bool open() {
    void* library = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    bool complete = true;
#define PLUMO_EGL_RESOLVE(name)                                      \
  name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
  complete = complete && name != nullptr;
    PLUMO_EGL_FUNCTIONS(PLUMO_EGL_RESOLVE)
#undef PLUMO_EGL_RESOLVE
    return complete;
  }
};

namespace {

// Whether the space-separated list holds the name whole.
bool glesHasExtension(const char* list, std::string_view name) {
  if (!list) return false;
  for (std::string_view rest(list); !rest.empty();) {
    const size_t end = rest.find(' ');
    if (rest.substr(0, end) == name) return true;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return false;
}

std::unique_ptr<GLESContext> glesRefusal(std::string* reason, const char* why) {
  if (reason) *reason = why;
  return nullptr;
}

}  // namespace

// The default display when it starts, else Mesa's surfaceless one; none
// when neither does.
void* GLESContext::startDisplay() {
  const EglLibrary& egl = *m_egl;
  EGLDisplay display = egl.eglGetDisplay(EGL_DEFAULT_DISPLAY);
  EGLint major = 0, minor = 0;
  if (display != EGL_NO_DISPLAY && egl.eglInitialize(display, &major, &minor)) return display;
  const char* clientExtensions = egl.eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!glesHasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) return EGL_NO_DISPLAY;
  auto platformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(egl.eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!platformDisplay) return EGL_NO_DISPLAY;
  display = platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || !egl.eglInitialize(display, &major, &minor)) return EGL_NO_DISPLAY;
  return display;
}

GLESContext::GLESContext() : m_egl(std::make_unique<EglLibrary>()) {}

std::unique_ptr<GLESContext> GLESContext::create(std::string* reason) {
  std::unique_ptr<GLESContext> made(new GLESContext);
  if (!made->m_egl->open()) return glesRefusal(reason, "libEGL.so.1 cannot be opened");
  const EglLibrary& egl = *made->m_egl;
  EGLDisplay display = made->startDisplay();
  if (display == EGL_NO_DISPLAY) return glesRefusal(reason, "no EGL display starts");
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
  if (!egl.eglBindAPI(EGL_OPENGL_ES_API) || !egl.eglChooseConfig(display, attributes, &config, 1, &configs) ||
      configs < 1)
    return glesRefusal(reason, "no EGL configuration for OpenGL ES 1");
  const EGLint surfaceSize[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
  EGLSurface surface = egl.eglCreatePbufferSurface(display, config, surfaceSize);
  if (surface == EGL_NO_SURFACE) return glesRefusal(reason, "no EGL pbuffer surface");
  made->m_surface = surface;
  const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
  EGLContext context = egl.eglCreateContext(display, config, EGL_NO_CONTEXT, version);
  if (context == EGL_NO_CONTEXT) return glesRefusal(reason, "no OpenGL ES 1 context");
  made->m_context = context;
  if (!made->makeCurrent()) return glesRefusal(reason, "the OpenGL ES 1 context cannot be made current");
  auto resolve = [&egl](const char* name) { return reinterpret_cast<void*>(egl.eglGetProcAddress(name)); };
  if (!made->m_gl.load(resolve)) return glesRefusal(reason, "an OpenGL ES 1.1 entry point is missing");
  const char* versionText = reinterpret_cast<const char*>(made->m_gl.glGetString(GL_VERSION));
  if (!versionText || !std::strstr(versionText, "ES-CM 1.1"))
    return glesRefusal(reason, "the context is not OpenGL ES 1.1");
  const char* extensions = reinterpret_cast<const char*>(made->m_gl.glGetString(GL_EXTENSIONS));
  if (!glesHasExtension(extensions, "GL_OES_framebuffer_object"))
    return glesRefusal(reason, "the context has no framebuffer objects");
  made->m_bgra = glesHasExtension(extensions, "GL_EXT_texture_format_BGRA8888");
  const char* renderer = reinterpret_cast<const char*>(made->m_gl.glGetString(GL_RENDERER));
  made->m_renderer = renderer ? renderer : "";
  return made;
}

GLESContext::~GLESContext() {
  if (!m_display) return;
  const EglLibrary& egl = *m_egl;
  egl.eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (m_context) egl.eglDestroyContext(m_display, m_context);
  if (m_surface) egl.eglDestroySurface(m_display, m_surface);
  // The display stays initialised: another context of the process may be
  // on it, and EGL terminates a display for all of them at once.
}

bool GLESContext::makeCurrent() {
  if (!m_context) return false;
  const EglLibrary& egl = *m_egl;
  if (egl.eglGetCurrentContext() == m_context) return true;
  return egl.eglMakeCurrent(m_display, m_surface, m_surface, m_context) == EGL_TRUE;
}

bool GLESContext::attachWindowStorage(int32_t width, int32_t height) {
  m_gl.glRenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_RGBA8_OES, width, height);
  return m_gl.glGetError() == GL_NO_ERROR;
}

}  // namespace shell
