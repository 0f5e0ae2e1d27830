// The OpenGL ES 1 context through EGL (see the header). libEGL is opened
// at run time, not linked: a host without it starts all the same and
// draws with the software engine.
#include "host/shell/GLESContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>

#include <cstdio>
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
  X(eglGetError)               \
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

// The default display (an X server's where there is one), initialised;
// none when it does not start.
void* GLESContext::defaultDisplay() {
  const EglLibrary& egl = *m_egl;
  EGLDisplay display = egl.eglGetDisplay(EGL_DEFAULT_DISPLAY);
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || !egl.eglInitialize(display, &major, &minor)) return EGL_NO_DISPLAY;
  return display;
}

// Mesa's surfaceless display, initialised; none without it.
void* GLESContext::surfacelessDisplay() {
  const EglLibrary& egl = *m_egl;
  const char* clientExtensions = egl.eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!glesHasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) return EGL_NO_DISPLAY;
  auto platformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(egl.eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!platformDisplay) return EGL_NO_DISPLAY;
  EGLDisplay display = platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || !egl.eglInitialize(display, &major, &minor)) return EGL_NO_DISPLAY;
  return display;
}

// A pbuffer surface and a current ES 1 context on the display; false with
// the reason, nothing of it left behind.
bool GLESContext::startOn(void* display, std::string* reason) {
  const EglLibrary& egl = *m_egl;
  // The reason names EGL's error code.
  auto refuse = [&](const char* why) {
    char text[128];
    std::snprintf(text, sizeof text, "%s, EGL error 0x%x", why, unsigned(egl.eglGetError()));
    dropContext();
    if (reason) *reason = text;
    return false;
  };
  m_display = display;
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
    return refuse("no EGL configuration for OpenGL ES 1");
  const EGLint surfaceSize[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
  m_surface = egl.eglCreatePbufferSurface(display, config, surfaceSize);
  if (m_surface == EGL_NO_SURFACE) return refuse("no EGL pbuffer surface");
  const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
  m_context = egl.eglCreateContext(display, config, EGL_NO_CONTEXT, version);
  if (m_context == EGL_NO_CONTEXT) return refuse("no OpenGL ES 1 context");
  if (!makeCurrent()) return refuse("the OpenGL ES 1 context cannot be made current");
  return true;
}

void GLESContext::dropContext() {
  if (!m_display) return;
  const EglLibrary& egl = *m_egl;
  egl.eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (m_context) egl.eglDestroyContext(m_display, m_context);
  if (m_surface) egl.eglDestroySurface(m_display, m_surface);
  m_context = m_surface = m_display = nullptr;
  // The display stays initialised: another context of the process may be
  // on it, and EGL terminates a display for all of them at once.
}

GLESContext::GLESContext() : m_egl(std::make_unique<EglLibrary>()) {}

// The default display first; where it has no display, or cannot give an
// ES 1 pbuffer context (an X server without direct rendering), the
// surfaceless one.
std::unique_ptr<GLESContext> GLESContext::create(std::string* reason) {
  std::unique_ptr<GLESContext> made(new GLESContext);
  if (!made->m_egl->open()) return glesRefusal(reason, "libEGL.so.1 cannot be opened");
  const EglLibrary& egl = *made->m_egl;
  std::string why = "no EGL display starts";
  bool started = false;
  for (void* display : {made->defaultDisplay(), made->surfacelessDisplay()})
    if (display != EGL_NO_DISPLAY && (started = made->startOn(display, &why))) break;
  if (!started) return glesRefusal(reason, why.c_str());
  auto resolve = [&egl](const char* name) { return reinterpret_cast<void*>(egl.eglGetProcAddress(name)); };
  if (!made->m_gl.load(resolve)) return glesRefusal(reason, "an OpenGL ES 1.1 entry point is missing");
  const char* versionText = reinterpret_cast<const char*>(made->m_gl.glGetString(GL_VERSION));
  if (!versionText || !std::strstr(versionText, "ES-CM 1.1"))
    return glesRefusal(reason, "the context is not OpenGL ES 1.1");
  const char* extensions = reinterpret_cast<const char*>(made->m_gl.glGetString(GL_EXTENSIONS));
  if (!glesHasExtension(extensions, "GL_OES_framebuffer_object"))
    return glesRefusal(reason, "the context has no framebuffer objects");
  made->m_bgra = glesHasExtension(extensions, "GL_EXT_texture_format_BGRA8888");
  made->m_readBGRA = glesHasExtension(extensions, "GL_EXT_read_format_bgra");
  const char* renderer = reinterpret_cast<const char*>(made->m_gl.glGetString(GL_RENDERER));
  made->m_renderer = renderer ? renderer : "";
  return made;
}

GLESContext::~GLESContext() { dropContext(); }

bool GLESContext::makeCurrent() {
  if (!m_context) return false;
  const EglLibrary& egl = *m_egl;
  if (egl.eglGetCurrentContext() == m_context) return true;
  return egl.eglMakeCurrent(m_display, m_surface, m_surface, m_context) == EGL_TRUE;
}

// The BGRA texture where it is asked for and the driver takes it (a
// texture of a side not a power of two may be refused), else the
// renderbuffer.
bool GLESContext::attachWindowStorage(int32_t width, int32_t height, uint32_t renderbuffer, bool bgraTexture,
                                      uint32_t* texture) {
  auto attached = [&] {
    return m_gl.glGetError() == GL_NO_ERROR &&
           m_gl.glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
  };
  *texture = 0;
  if (bgraTexture) {
    m_gl.glGenTextures(1, texture);
    m_gl.glBindTexture(GL_TEXTURE_2D, *texture);
    m_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    m_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const bool refused = m_bgraWindowTextureRefused;
    m_gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, refused ? 0 : width, refused ? 0 : height, 0,
                      GL_BGRA_EXT, GL_UNSIGNED_BYTE, nullptr);
    m_gl.glBindTexture(GL_TEXTURE_2D, 0);
    m_gl.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, *texture, 0);
    if (attached()) return true;
    m_gl.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, 0, 0);
    m_gl.glDeleteTextures(1, texture);
    *texture = 0;
    while (m_gl.glGetError() != GL_NO_ERROR) {
    }
  }
  m_gl.glBindRenderbufferOES(GL_RENDERBUFFER_OES, renderbuffer);
  m_gl.glRenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_RGBA8_OES, width, height);
  m_gl.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES,
                                    renderbuffer);
  return attached();
}

}  // namespace shell
