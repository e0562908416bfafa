#pragma once
// Move-only owners of GL names (each deletes its name in its destructor) and the state cache the
// backend draws through. Internal to platform_render_gl; game code never sees GL.
// Needs a current context for construction, use and destruction.
#include <epoxy/gl.h>

#include <string>
#include <utility>

namespace lap::gl {

template <void (*Delete)(GLuint)>
class Name {
public:
    Name() = default;
    explicit Name(GLuint n) : n_(n) {}
    ~Name() { reset(); }
    Name(Name&& o) noexcept : n_(std::exchange(o.n_, 0)) {}
    Name& operator=(Name&& o) noexcept {
        if (this != &o) {
            reset();
            n_ = std::exchange(o.n_, 0);
        }
        return *this;
    }
    Name(const Name&) = delete;
    Name& operator=(const Name&) = delete;
    GLuint get() const { return n_; }
    explicit operator bool() const { return n_ != 0; }
    void reset() {
        if (n_ != 0) Delete(n_);
        n_ = 0;
    }

private:
    GLuint n_ = 0;
};

void DeleteBuffer(GLuint n);
void DeleteVertexArray(GLuint n);
void DeleteTexture(GLuint n);
void DeleteFramebuffer(GLuint n);
void DeleteRenderbuffer(GLuint n);
void DeleteProgram(GLuint n);

using Buffer = Name<DeleteBuffer>;
using VertexArray = Name<DeleteVertexArray>;
using Texture = Name<DeleteTexture>;
using Framebuffer = Name<DeleteFramebuffer>;
using Renderbuffer = Name<DeleteRenderbuffer>;
using Program = Name<DeleteProgram>;

Buffer MakeBuffer();
VertexArray MakeVertexArray();
Texture MakeTexture();
Framebuffer MakeFramebuffer();
Renderbuffer MakeRenderbuffer();

// Compiles and links a program from full sources (version line included). Empty Program and
// the log in `log` on failure.
Program LinkProgram(const std::string& vs, const std::string& fs, std::string* log);

enum class Blend { Off, Premultiplied, Additive };

// Mirrors the pieces of GL state the backend changes, so setters that change nothing are
// skipped and the loop never calls glGet*. invalidate() forgets everything (after foreign GL).
class StateCache {
public:
    void invalidate();
    void useProgram(GLuint p);
    void bindVertexArray(GLuint v);
    void bindTexture(int unit, GLenum target, GLuint t);
    void blend(Blend b);
    void depthTest(bool on);
    void depthWrite(bool on);
    void depthFunc(GLenum f);
    void colorWrite(bool on);
    void cull(bool on);
    void scissor(bool on);
    void polygonOffset(bool on, float factor = 0.0f, float units = 0.0f);
    void bindFramebuffer(GLuint fb);
    void viewport(int x, int y, int w, int h);

private:
    static constexpr GLuint kUnknown = 0xFFFFFFFFu;
    GLuint program_ = kUnknown, vao_ = kUnknown, fb_ = kUnknown;
    GLuint tex_[8] = {kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown};
    int activeUnit_ = -1;
    int blend_ = -1, depthTest_ = -1, depthWrite_ = -1, colorWrite_ = -1, cull_ = -1, scissor_ = -1, offset_ = -1;
    GLenum depthFunc_ = 0;
    float offFactor_ = 0.0f, offUnits_ = 0.0f;
    int vp_[4] = {-1, -1, -1, -1};
};

}  // namespace lap::gl
