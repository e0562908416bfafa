/*
 * Makes and deletes OpenGL objects, builds programs from shader source, and skips state changes
 * that GL already has. The Make functions and LinkProgram wrap a fresh GL name in its owning type,
 * while the Delete functions take a raw name. Each StateCache setter compares the request with the
 * last value it recorded, calls GL only on a difference, then records the new value. That works
 * only while GL state changes through the cache, or invalidate follows a direct call.
 */
#include "platform/render/gl/GlObjects.h"

#include <vector>

namespace lap::gl {

void DeleteBuffer(GLuint n) { glDeleteBuffers(1, &n); }
void DeleteVertexArray(GLuint n) { glDeleteVertexArrays(1, &n); }
void DeleteTexture(GLuint n) { glDeleteTextures(1, &n); }
void DeleteFramebuffer(GLuint n) { glDeleteFramebuffers(1, &n); }
void DeleteRenderbuffer(GLuint n) { glDeleteRenderbuffers(1, &n); }
void DeleteProgram(GLuint n) { glDeleteProgram(n); }

// glGenBuffers only reserves a name; the buffer object itself comes into being when the name is
// first bound.
Buffer MakeBuffer() {
    GLuint n = 0;
    glGenBuffers(1, &n);
    return Buffer(n);
}
VertexArray MakeVertexArray() {
    GLuint n = 0;
    glGenVertexArrays(1, &n);
    return VertexArray(n);
}
Texture MakeTexture() {
    GLuint n = 0;
    glGenTextures(1, &n);
    return Texture(n);
}
Framebuffer MakeFramebuffer() {
    GLuint n = 0;
    glGenFramebuffers(1, &n);
    return Framebuffer(n);
}
Renderbuffer MakeRenderbuffer() {
    GLuint n = 0;
    glGenRenderbuffers(1, &n);
    return Renderbuffer(n);
}

namespace {
// Returns 0 on failure with the shader already deleted, so only a non-zero result is the caller's
// to delete.
GLuint compile(GLenum type, const std::string& src, std::string* log) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // At least one zeroed byte, so the text below is a valid empty string even when the driver
        // reports a length of 0.
        std::vector<char> buf(static_cast<size_t>(len > 1 ? len : 1));
        glGetShaderInfoLog(s, len, nullptr, buf.data());
        if (log) {
            // Number the source lines so the message can be read against them.
            std::string numbered;
            int line = 1;
            size_t start = 0;
            while (start < src.size()) {
                size_t end = src.find('\n', start);
                // A last line without a newline ends at the source's end, and start then passes it
                // and stops the loop: "a\nb" becomes "1: a" and "2: b".
                if (end == std::string::npos) end = src.size();
                numbered += std::to_string(line++) + ": " + src.substr(start, end - start) + "\n";
                start = end + 1;
            }
            *log = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + buf.data() + "\n" + numbered;
        }
        glDeleteShader(s);
        return 0;
    }
    return s;
}
}  // namespace

Program LinkProgram(const std::string& vs, const std::string& fs, std::string* log) {
    GLuint v = compile(GL_VERTEX_SHADER, vs, log);
    if (v == 0) return {};
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, log);
    if (f == 0) {
        glDeleteShader(v);
        return {};
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    // Attribute locations take effect at link time, so these must come before glLinkProgram. Fixed
    // slots let one vertex array layout serve different programs.
    glBindAttribLocation(p, 0, "aPosition");
    glBindAttribLocation(p, 1, "aNormal");
    glBindAttribLocation(p, 2, "aUv");
    glBindAttribLocation(p, 3, "aColor");
    glLinkProgram(p);
    // Both are still attached, so GL only marks them here and frees them along with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> buf(static_cast<size_t>(len > 1 ? len : 1));
        glGetProgramInfoLog(p, len, nullptr, buf.data());
        if (log) *log = std::string("link: ") + buf.data();
        glDeleteProgram(p);
        return {};
    }
    return Program(p);
}

void StateCache::invalidate() { *this = StateCache{}; }

void StateCache::useProgram(GLuint p) {
    if (program_ == p) return;
    glUseProgram(p);
    program_ = p;
}

void StateCache::bindVertexArray(GLuint v) {
    if (vao_ == v) return;
    glBindVertexArray(v);
    vao_ = v;
}

void StateCache::bindTexture(int unit, GLenum target, GLuint t) {
    if (unit < 0 || unit >= 8) return;
    // A hit returns before glActiveTexture, so callers can't count on `unit` being the active one
    // afterwards.
    if (tex_[unit] == t) return;
    if (activeUnit_ != unit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        activeUnit_ = unit;
    }
    glBindTexture(target, t);
    tex_[unit] = t;
}

void StateCache::blend(Blend b) {
    const int v = static_cast<int>(b);
    if (blend_ == v) return;
    if (b == Blend::Off) {
        glDisable(GL_BLEND);
    } else {
        // Going from one blending mode to another changes only the function, as blending is
        // already enabled.
        if (blend_ <= 0) glEnable(GL_BLEND);
        // Source colour is already multiplied by its alpha: 0.5 grey at alpha 0.5 over white gives
        // 0.5 + 1 * 0.5 = 1.
        if (b == Blend::Premultiplied) glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        else glBlendFunc(GL_ONE, GL_ONE);
    }
    blend_ = v;
}

void StateCache::depthTest(bool on) {
    if (depthTest_ == static_cast<int>(on)) return;
    on ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    depthTest_ = on;
}

// The depth mask also governs glClear, so writes must be on for a depth clear to have effect.
void StateCache::depthWrite(bool on) {
    if (depthWrite_ == static_cast<int>(on)) return;
    glDepthMask(on ? GL_TRUE : GL_FALSE);
    depthWrite_ = on;
}

void StateCache::depthFunc(GLenum f) {
    if (depthFunc_ == f) return;
    glDepthFunc(f);
    depthFunc_ = f;
}

void StateCache::colorWrite(bool on) {
    if (colorWrite_ == static_cast<int>(on)) return;
    const GLboolean m = on ? GL_TRUE : GL_FALSE;
    glColorMask(m, m, m, m);
    colorWrite_ = on;
}

void StateCache::cull(bool on) {
    if (cull_ == static_cast<int>(on)) return;
    on ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
    cull_ = on;
}

// The scissor box also limits clears and blits, not just draws.
void StateCache::scissor(bool on) {
    if (scissor_ == static_cast<int>(on)) return;
    on ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
    scissor_ = on;
}

void StateCache::polygonOffset(bool on, float factor, float units) {
    // Factor and units count only while the offset is on: off to off is skipped whatever the
    // numbers, but on with new numbers reaches GL.
    if (offset_ == static_cast<int>(on) && (!on || (factor == offFactor_ && units == offUnits_))) return;
    if (on) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(factor, units);
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    offset_ = on;
    offFactor_ = factor;
    offUnits_ = units;
}

// GL_FRAMEBUFFER sets both the read and draw bindings, and one cached name stands for both. Code
// that binds them separately, as blurPasses does for its blit, must invalidate afterwards.
void StateCache::bindFramebuffer(GLuint fb) {
    if (fb_ == fb) return;
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    fb_ = fb;
}

void StateCache::viewport(int x, int y, int w, int h) {
    if (vp_[0] == x && vp_[1] == y && vp_[2] == w && vp_[3] == h) return;
    glViewport(x, y, w, h);
    vp_[0] = x;
    vp_[1] = y;
    vp_[2] = w;
    vp_[3] = h;
}

}  // namespace lap::gl
