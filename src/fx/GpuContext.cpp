#include "GpuContext.h"

#include "ShaderIncludes.h"
#include "ShaderProgram.h"
#include "ShaderSize.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <array>
#include <atomic>
#include <numeric>

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QThread>

namespace prismatica {

namespace {

// Draws one triangle that covers the whole viewport; no vertex buffer is needed.
const char* const fullScreenVertexShader = R"(#version 330 core
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

QString readResource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Qt's ARGB32 is a 32-bit word 0xAARRGGBB, so its byte order depends on the machine's.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
const char* const storedOrderSwizzle = "bgra";
const GLint storedOrderSampling[4] = {GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA};
#else
const char* const storedOrderSwizzle = "argb";
const GLint storedOrderSampling[4] = {GL_GREEN, GL_BLUE, GL_ALPHA, GL_RED};
#endif

// Compiler messages name lines as "0:12(5): " (Mesa) or "0(12) : " (others), the first number the source
// string: the effect's own lines (string 0) start at line 1 of its file, and the files it includes are the
// strings after it (ShaderIncludes.h), so they become "path:12:5: " and "path:12: ".
QString withFileLines(const QString& log, const QStringList& files) {
    static const QRegularExpression mesa(QStringLiteral("^(\\d+):(\\d+)\\((\\d+)\\):\\s*"),
                                         QRegularExpression::MultilineOption);
    static const QRegularExpression others(QStringLiteral("^(\\d+)\\((\\d+)\\)\\s*:\\s*"),
                                           QRegularExpression::MultilineOption);
    const auto file = [&](const QString& number) { return files.value(number.toInt(), files.first()); };
    QString text;
    for (const QString& line : log.trimmed().split(QLatin1Char('\n'))) {
        QRegularExpressionMatch match;
        if ((match = mesa.match(line)).hasMatch())
            text += QStringLiteral("%1:%2:%3: ")
                        .arg(file(match.captured(1)), match.captured(2), match.captured(3)) +
                    line.mid(match.capturedLength());
        else if ((match = others.match(line)).hasMatch())
            text += QStringLiteral("%1:%2: ").arg(file(match.captured(1)), match.captured(2)) +
                    line.mid(match.capturedLength());
        else
            text += line;
        text += QLatin1Char('\n');
    }
    return text.trimmed();
}

// The most characters a shader may hold once its macros are expanded. The largest shader of the catalogue and
// the gl-transitions collection, with the preamble, is estimated at about 12 000; a source whose macros
// double twenty times would hold gigabytes and keep the driver's preprocessor busy for a minute before it
// failed.
constexpr double maxExpandedShader = 1e6;

void report(const QString& message) {
    qWarning("prismatica: %s", qPrintable(message));
}

// Each thread that renders has its own context; textures and programs never cross between them.
struct ThreadContext {
    bool attempted = false;
    GpuContext* context = nullptr;
    QString whyUnavailable;
};
thread_local ThreadContext thisThread;

// Textures and framebuffers of every thread's filter objects; programs are counted from the caches.
std::atomic<int> texturesMade{0};
std::atomic<int> framebuffersMade{0};
std::atomic<int> programsBuilt{0};
std::atomic<int> anyMaxTextureSide{0};

// What all threads' contexts share about shader files: how often each changed on disk, and why its last build
// failed.
QMutex shaderFilesLock;
QHash<QString, int> fileGenerations;
QHash<QString, QString> buildProblems;

int fileGeneration(const QString& path) {
    const QMutexLocker lock(&shaderFilesLock);
    return fileGenerations.value(path);
}

void setBuildProblem(const QString& path, const QString& problem) {
    const QMutexLocker lock(&shaderFilesLock);
    if (problem.isEmpty())
        buildProblems.remove(path);
    else
        buildProblems.insert(path, problem);
}

const QString noOpenGL = QStringLiteral("no OpenGL is available on this machine");

EGLDisplay initialised(EGLDisplay display) {
    return display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr) ? display : EGL_NO_DISPLAY;
}

// Mesa's surfaceless platform needs neither a display server nor a GPU device (its software rasterizer
// draws when there is none); where it is missing, the default display serves.
EGLDisplay openDisplay() {
    EGLDisplay display = EGL_NO_DISPLAY;
    if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
        display = initialised(
            eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr));
    if (display == EGL_NO_DISPLAY)
        display = initialised(eglGetDisplay(EGL_DEFAULT_DISPLAY));
    return display;
}

// Every thread's context is made on the one display, initialised on first use and kept to the end.
EGLDisplay sharedDisplay() {
    static const EGLDisplay display = openDisplay();
    return display;
}

// A configuration that renders with OpenGL. Nothing is drawn to a surface of its own, but a context needs a
// configuration, and every platform, the surfaceless one too, has some for off-screen (pbuffer) surfaces.
EGLConfig anyOpenGLConfig(EGLDisplay display) {
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                             EGL_NONE};
    EGLConfig config = nullptr;
    EGLint found = 0;
    return eglChooseConfig(display, wanted, &config, 1, &found) && found == 1 ? config : nullptr;
}

bool makeCurrentWithoutSurface(EGLDisplay display, EGLContext context) {
    return eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
}

// What the machine offers when it cannot make the context we ask for: a context of an older version, or none.
QString openGLOnOffer(EGLDisplay display, EGLConfig config) {
    const EGLContext probe = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (probe == EGL_NO_CONTEXT)
        return noOpenGL;
    QString offer = noOpenGL;
    if (makeCurrentWithoutSurface(display, probe)) {
        const int version = epoxy_gl_version();
        offer = QStringLiteral("this machine offers OpenGL %1.%2, and the filters need OpenGL 3.3")
                    .arg(version / 10)
                    .arg(version % 10);
        makeCurrentWithoutSurface(display, EGL_NO_CONTEXT);
    }
    eglDestroyContext(display, probe);
    return offer;
}

} // namespace

GpuContext* GpuContext::instance() {
    ThreadContext& mine = thisThread;
    if (mine.attempted)
        return mine.context;
    mine.attempted = true;

    auto context = std::unique_ptr<GpuContext>(new GpuContext);
    if (!context->create(mine.whyUnavailable)) {
        report(QStringLiteral("no GPU filters: %1").arg(mine.whyUnavailable));
        return nullptr;
    }
    mine.context = context.release();
    // The application thread's context goes with the application object, before the filter library's statics
    // and the driver's own are torn down.
    if (const QCoreApplication* application = QCoreApplication::instance();
        application && QThread::currentThread() == application->thread())
        qAddPostRoutine(&GpuContext::releaseForThisThread);
    return mine.context;
}

int GpuContext::maxTextureSideOfAny() {
    return anyMaxTextureSide;
}

GpuContext* GpuContext::existing() {
    return thisThread.context;
}

void GpuContext::releaseForThisThread() {
    delete std::exchange(thisThread.context, nullptr);
    eglReleaseThread(); // the thread's own EGL state
}

unsigned GpuContext::makeTexture() {
    unsigned id = 0;
    glGenTextures(1, &id);
    ++texturesMade;
    return id;
}

void GpuContext::deleteTexture(unsigned& id) {
    if (!id)
        return;
    glDeleteTextures(1, &id);
    --texturesMade;
    id = 0;
}

unsigned GpuContext::makeFramebuffer() {
    unsigned id = 0;
    glGenFramebuffers(1, &id);
    ++framebuffersMade;
    return id;
}

void GpuContext::deleteFramebuffer(unsigned& id) {
    if (!id)
        return;
    glDeleteFramebuffers(1, &id);
    --framebuffersMade;
    id = 0;
}

GpuObjectCounts GpuContext::liveObjects() {
    return {texturesMade, framebuffersMade, programsBuilt};
}

void GpuContext::dropProgram(ShaderProgram* program) {
    programsBuilt -= program != nullptr;
    delete program;
}

QString GpuContext::unavailableReason() {
    return thisThread.whyUnavailable;
}

bool GpuContext::create(QString& whyNot) {
    display_ = sharedDisplay();
    const EGLConfig config =
        display_ != EGL_NO_DISPLAY && eglBindAPI(EGL_OPENGL_API) ? anyOpenGLConfig(display_) : nullptr;
    if (!config) {
        whyNot = noOpenGL;
        return false;
    }
    const EGLint required[] = {EGL_CONTEXT_MAJOR_VERSION,
                               3,
                               EGL_CONTEXT_MINOR_VERSION,
                               3,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_NONE};
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, required);
    if (context_ == EGL_NO_CONTEXT) {
        whyNot = openGLOnOffer(display_, config);
        return false;
    }
    if (!epoxy_has_egl_extension(display_, "EGL_KHR_surfaceless_context") || !makeCurrent()) {
        whyNot = QStringLiteral("the OpenGL context cannot draw without a window on this machine");
        return false;
    }
    glGenVertexArrays(1, &vertexArray_);
    glBindVertexArray(vertexArray_);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSide_);
    anyMaxTextureSide = maxTextureSide_;
    glGenSamplers(1, &edgeSampler_);
    glSamplerParameteri(edgeSampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(edgeSampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(edgeSampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(edgeSampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

GpuContext::~GpuContext() {
    if (context_ == EGL_NO_CONTEXT)
        return;
    if (makeCurrent()) {
        for (const BuiltProgram& built : std::as_const(programs_))
            dropProgram(built.program);
        glDeleteSamplers(1, &edgeSampler_);
        glDeleteVertexArrays(1, &vertexArray_);
    }
    makeCurrentWithoutSurface(display_, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
}

bool GpuContext::makeCurrent() {
    return eglGetCurrentContext() == context_ || makeCurrentWithoutSurface(display_, context_);
}

ShaderProgram* GpuContext::program(const QString& fragmentPath, const QByteArray& defines) {
    const std::pair key(fragmentPath, defines);
    const int generation = fileGeneration(fragmentPath);
    auto cached = programs_.find(key);
    if (cached != programs_.end()) {
        if (cached->fileGeneration == generation)
            return cached->program;
        dropProgram(cached->program);
        programs_.erase(cached);
    }
    ShaderProgram* built = build(fragmentPath, defines).release();
    programs_.insert(key, {built, generation});
    programsBuilt += built != nullptr;
    return built;
}

// Each context rebuilds a program whose file has changed when it is next asked for it, on its own thread.
void GpuContext::forgetPrograms(const QString& fragmentPath) {
    const QMutexLocker lock(&shaderFilesLock);
    ++fileGenerations[fragmentPath];
    buildProblems.remove(fragmentPath);
}

QString GpuContext::buildProblem(const QString& fragmentPath) {
    const QMutexLocker lock(&shaderFilesLock);
    return buildProblems.value(fragmentPath);
}

void GpuContext::noteBuildProblem(const QString& fragmentPath, const QString& problem) {
    setBuildProblem(fragmentPath, problem);
}

std::unique_ptr<ShaderProgram> GpuContext::build(const QString& fragmentPath, const QByteArray& defines) {
    const QString text = readResource(fragmentPath);
    if (text.isEmpty()) {
        setBuildProblem(fragmentPath, fragmentPath + QStringLiteral(": cannot be read"));
        report(QStringLiteral("shader %1 not found").arg(fragmentPath));
        return nullptr;
    }
    const ExpandedShader effect = expandIncludes(fragmentPath, text);
    if (!effect.problem.isEmpty()) {
        const QString problem =
            QStringLiteral("%1:%2: %3").arg(fragmentPath).arg(effect.problemLine).arg(effect.problem);
        setBuildProblem(fragmentPath, problem);
        report(problem);
        return nullptr;
    }
    // "#line 1" makes compiler messages point at lines of the effect's own file.
    const QString source =
        QStringLiteral("#version 330 core\n#define STORED_ORDER %1\n#define MAX_PASS_OUTPUTS %2\n")
            .arg(QLatin1String(storedOrderSwizzle))
            .arg(maxPassOutputs) +
        QString::fromUtf8(defines) + readResource(QStringLiteral(":/shaders/common.glsl")) +
        QStringLiteral("\n#line 1 0\n") + effect.text;
    if (expandedSizeEstimate(source, maxExpandedShader) > maxExpandedShader) {
        const QString problem =
            QStringLiteral("%1: its macros would make it longer than %2 characters; it was "
                           "not compiled")
                .arg(fragmentPath)
                .arg(maxExpandedShader, 0, 'f', 0);
        setBuildProblem(fragmentPath, problem);
        report(problem);
        return nullptr;
    }
    QString log;
    std::unique_ptr<ShaderProgram> program =
        ShaderProgram::build(fullScreenVertexShader, source.toUtf8(), log);
    if (!program) {
        const QString messages = withFileLines(log, effect.files);
        setBuildProblem(fragmentPath, messages);
        report(QStringLiteral("shader %1 failed:\n%2").arg(fragmentPath, messages));
        return nullptr;
    }
    setBuildProblem(fragmentPath, {});
    program->bind();
    program->setUniform("Input", 0);
    program->setUniform("Original", 1);
    program->setUniform("Target", 2);
    program->setUniform("InputEdgeRepeated", 3);
    std::array<GLint, maxPassOutputs> inputsUnits{};
    std::iota(inputsUnits.begin(), inputsUnits.end(), GLint(firstInputsUnit));
    program->setUniformArray("Inputs", inputsUnits.data(), maxPassOutputs);
    return program;
}

void GpuContext::sampleStoredOrder() {
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, storedOrderSampling);
}

QString GpuContext::rendererName() {
    makeCurrent();
    return QString::fromLatin1(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}

bool GpuContext::takeError() {
    bool any = false;
    while (glGetError() != 0)
        any = true;
    return any;
}

} // namespace prismatica
