// Every shader variant of every quality level compiles and links, in an OpenGL ES 3.0 context
// (what phones run) and a desktop GL 3.3 core one, both made offscreen with EGL (no X needed).
// Software GL is forced so the result does not depend on the machine's GPU.
#include "tests/platform/render/GlTestContext.h"

#include "platform/render/QualitySettings.h"
#include "platform/render/gl/GlRenderBackend.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace lap {
namespace {

// Builds a surfaceless context in the constructor and leaves it current on the calling thread. A
// failed step writes its reason to `why` and returns with `context_` unset, so callers test ok()
// before any GL call.
class EglContext {
public:
    // api: EGL_OPENGL_ES_API (3.0) or EGL_OPENGL_API (3.3 core).
    EglContext(EGLenum api, std::string& why) {
        // Set before the first EGL call, because the driver is chosen while EGL loads; the final 1
        // overwrites a value already in the environment.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        // Asking with no display returns the client extensions, or null where EGL does not support
        // that query, hence the null test before the string is built.
        const char* ext = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (ext == nullptr || std::string(ext).find("EGL_MESA_platform_surfaceless") == std::string::npos) {
            why = "no surfaceless EGL platform";
            return;
        }
        display_ = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) {
            why = "EGL display could not be initialised";
            // Reset so that the destructor does not terminate a display that never initialised.
            display_ = EGL_NO_DISPLAY;
            return;
        }
        // The bound API decides what kind of context eglCreateContext makes, so this has to come
        // first. On failure `display_` stays set and the destructor terminates it.
        if (!eglBindAPI(api)) {
            why = "EGL cannot bind the API";
            return;
        }
        const EGLint esAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
        const EGLint glAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                    EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
        context_ = eglCreateContext(display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, api == EGL_OPENGL_ES_API ? esAttribs : glAttribs);
        if (context_ == EGL_NO_CONTEXT || !eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
            why = "no EGL context of that kind";
            context_ = EGL_NO_CONTEXT;
            return;
        }
        testing::PinDriverModules();
    }
    ~EglContext() {
        if (display_ != EGL_NO_DISPLAY) {
            // The context is released first, since EGL puts off destroying one that is still
            // current.
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
            eglTerminate(display_);
        }
    }
    bool ok() const { return context_ != EGL_NO_CONTEXT; }

private:
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
};

TEST(ShaderCompile, EveryVariantBuildsUnderGles30) {
    std::string why;
    EglContext ctx(EGL_OPENGL_ES_API, why);
    // A machine without a suitable EGL skips the test with the reason instead of failing it.
    if (!ctx.ok()) GTEST_SKIP() << why;
    ASSERT_FALSE(epoxy_is_desktop_gl());
    // epoxy reports the version as ten times major plus minor, so 30 means 3.0.
    ASSERT_GE(epoxy_gl_version(), 30);
    std::string log;
    // The flag matches the context made above: true here, false in the desktop test.
    EXPECT_TRUE(CompileAllShaderVariants(true, &log)) << log;
}

TEST(ShaderCompile, EveryVariantBuildsUnderGl33Core) {
    std::string why;
    EglContext ctx(EGL_OPENGL_API, why);
    if (!ctx.ok()) GTEST_SKIP() << why;
    ASSERT_TRUE(epoxy_is_desktop_gl());
    std::string log;
    EXPECT_TRUE(CompileAllShaderVariants(false, &log)) << log;
}

}  // namespace
}  // namespace lap
