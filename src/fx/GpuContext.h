#pragma once

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QString>

#include <memory>

namespace prismatica {

class ShaderProgram;

// The most pictures of the same size one pass of a filter writes at once, and the most a pass reads: the
// texture units the shaders' Inputs array is bound to.
inline constexpr int maxPassOutputs = 8;

// GL objects alive now in all threads' contexts, for finding leaks: the textures and framebuffers of filter
// objects, and the compiled programs (which live as long as their context).
struct GpuObjectCounts {
    int textures = 0;
    int framebuffers = 0;
    int programs = 0;
    bool operator==(const GpuObjectCounts&) const = default;
};

// The OpenGL 3.3 core context that filters render in, made through EGL without a window or a display server:
// one for each thread that renders (the application thread's lives as long as the application object, a
// render thread's until it calls releaseForThisThread()). It has no surface of its own; every pass draws
// into a framebuffer object. A filter object renders only on the thread whose context made its textures.
class GpuContext {
public:
    // The calling thread's context, made on first use, or null when none can be made (the reason is printed
    // once).
    static GpuContext* instance();
    // The calling thread's context if it has been made and still exists; never makes one.
    static GpuContext* existing();
    // Why instance() found no usable context, in words for the user ("no OpenGL is available on this
    // machine"); empty while none has been asked for or when there is one.
    static QString unavailableReason();
    // Frees the calling thread's context and everything built in it; for a render thread that ends.
    static void releaseForThisThread();

    // Samplers: Input 0, Original 1, Target 2, InputEdgeRepeated 3, then Inputs[0], Inputs[1], ... (the
    // pictures a pass with several outputs wrote) from this unit on.
    static constexpr unsigned firstInputsUnit = 4;

    // Textures and framebuffers go through these, which keep count of them.
    unsigned makeTexture();
    void deleteTexture(unsigned& id); // and sets it to 0; nothing for 0
    unsigned makeFramebuffer();
    void deleteFramebuffer(unsigned& id);
    static GpuObjectCounts liveObjects();

    // Makes the context current on the calling thread; false if that fails.
    bool makeCurrent();

    // The program for a fragment shader resource with compile-time `defines` before it, compiled once with
    // the shared preamble; null if it does not compile or link (the log is printed once).
    ShaderProgram* program(const QString& fragmentPath, const QByteArray& defines = {});
    // Drops the programs built from a shader file in every thread's context, so that the next program() call
    // reads the file again: for files that changed on disk.
    static void forgetPrograms(const QString& fragmentPath);
    // Why the last build of a shader failed, in whichever thread's context it was built: the compiler's
    // messages with their lines in the shader's file ("path:line:column: error: ..."); empty when it built or
    // has not been built.
    static QString buildProblem(const QString& fragmentPath);
    // Takes the outcome of a build in another process (a render process) as this process's own: what
    // buildProblem() answers for the file from now on; an empty problem says it built.
    static void noteBuildProblem(const QString& fragmentPath, const QString& problem);

    // Every texture holds its pixels in the byte order of Qt's premultiplied ARGB32, so that pictures upload
    // and read back as plain copies (GL_RGBA, GL_UNSIGNED_BYTE; 16-bit ones as GL_BGRA, GL_UNSIGNED_SHORT):
    // shaders write that order, and this makes the bound texture give RGBA back when sampled.
    void sampleStoredOrder();

    // A sampler object that repeats the edge pixels beyond a texture and filters bilinearly.
    unsigned edgeRepeatingSampler() const { return edgeSampler_; }

    // The GL_RENDERER string, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
    QString rendererName();
    // GL_MAX_TEXTURE_SIZE: the longest side a texture may have.
    int maxTextureSide() const { return maxTextureSide_; }
    // The same for threads that have no context of their own, such as those reading pictures beside the
    // one that renders: every context in the process runs on one driver. 0 until a context is made.
    static int maxTextureSideOfAny();

    // Drains the GL error queue; true if there was an error since the last call.
    bool takeError();

    ~GpuContext();
    GpuContext(const GpuContext&) = delete;
    GpuContext& operator=(const GpuContext&) = delete;

private:
    GpuContext() = default;
    bool create(QString& whyNot);
    static void dropProgram(ShaderProgram* program);
    std::unique_ptr<ShaderProgram> build(const QString& fragmentPath, const QByteArray& defines);

    void* display_ = nullptr; // EGLDisplay, shared by every thread's context
    void* context_ = nullptr; // EGLContext
    unsigned vertexArray_ = 0;
    int maxTextureSide_ = 0;
    unsigned edgeSampler_ = 0;
    struct BuiltProgram {
        ShaderProgram* program = nullptr; // null: the shader failed
        int fileGeneration = 0;           // of the file when it was built; see forgetPrograms()
    };
    // By path and defines.
    QHash<QPair<QString, QByteArray>, BuiltProgram> programs_;
};

} // namespace prismatica
