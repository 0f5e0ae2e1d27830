// The OpenGL ES 1.1 entry points the hardware engine calls, with those of
// the framebuffer-object extension, as one table of function pointers that
// the context that resolved them owns: nothing links the GL library, so a
// host without it still runs (with the software engine).
//
// Invariant: a table that load accepted has every entry set; one that it
// refused is never used to draw.
#pragma once

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <functional>

namespace shell {

// Every entry point, once: the table's members and its loader come from
// these lists. The core ones have the prototypes of GLES/gl.h; the
// extension's have the pointer types of GLES/glext.h (its prototypes are
// declared only where a file asks for them first).
#define PLUMO_GLES_CORE_FUNCTIONS(X) \
  X(glActiveTexture)                 \
  X(glBindTexture)                   \
  X(glBlendFunc)                     \
  X(glClear)                         \
  X(glClearColor)                    \
  X(glClientActiveTexture)           \
  X(glColor4f)                       \
  X(glCopyTexSubImage2D)             \
  X(glDeleteTextures)                \
  X(glDisable)                       \
  X(glDisableClientState)            \
  X(glDrawArrays)                    \
  X(glDrawElements)                  \
  X(glEnable)                        \
  X(glEnableClientState)             \
  X(glFinish)                        \
  X(glGenTextures)                   \
  X(glGetError)                      \
  X(glGetIntegerv)                   \
  X(glGetString)                     \
  X(glGetTexParameteriv)             \
  X(glIsEnabled)                     \
  X(glIsTexture)                     \
  X(glLoadIdentity)                  \
  X(glLoadMatrixf)                   \
  X(glMatrixMode)                    \
  X(glPixelStorei)                   \
  X(glPopMatrix)                     \
  X(glPushMatrix)                    \
  X(glReadPixels)                    \
  X(glScissor)                       \
  X(glTexCoordPointer)               \
  X(glTexEnvfv)                      \
  X(glTexEnvi)                       \
  X(glTexImage2D)                    \
  X(glTexParameteri)                 \
  X(glTexSubImage2D)                 \
  X(glVertexPointer)                 \
  X(glViewport)

#define PLUMO_GLES_OES_FUNCTIONS(X)                                    \
  X(glBindFramebufferOES, PFNGLBINDFRAMEBUFFEROESPROC)                 \
  X(glBindRenderbufferOES, PFNGLBINDRENDERBUFFEROESPROC)               \
  X(glCheckFramebufferStatusOES, PFNGLCHECKFRAMEBUFFERSTATUSOESPROC)   \
  X(glDeleteFramebuffersOES, PFNGLDELETEFRAMEBUFFERSOESPROC)           \
  X(glDeleteRenderbuffersOES, PFNGLDELETERENDERBUFFERSOESPROC)         \
  X(glFramebufferRenderbufferOES, PFNGLFRAMEBUFFERRENDERBUFFEROESPROC) \
  X(glFramebufferTexture2DOES, PFNGLFRAMEBUFFERTEXTURE2DOESPROC)       \
  X(glGenFramebuffersOES, PFNGLGENFRAMEBUFFERSOESPROC)                 \
  X(glGenRenderbuffersOES, PFNGLGENRENDERBUFFERSOESPROC)               \
  X(glIsFramebufferOES, PFNGLISFRAMEBUFFEROESPROC)                     \
  X(glIsRenderbufferOES, PFNGLISRENDERBUFFEROESPROC)                   \
  X(glRenderbufferStorageOES, PFNGLRENDERBUFFERSTORAGEOESPROC)

struct GLESFunctions {
#define PLUMO_GLES_CORE_MEMBER(name) decltype(&::name) name = nullptr;
#define PLUMO_GLES_OES_MEMBER(name, type) type name = nullptr;
  PLUMO_GLES_CORE_FUNCTIONS(PLUMO_GLES_CORE_MEMBER)
  PLUMO_GLES_OES_FUNCTIONS(PLUMO_GLES_OES_MEMBER)
#undef PLUMO_GLES_CORE_MEMBER
#undef PLUMO_GLES_OES_MEMBER

  // Resolves every entry through resolve (eglGetProcAddress); false when
  // one is missing.
  bool load(const std::function<void*(const char* name)>& resolve);
};

}  // namespace shell
