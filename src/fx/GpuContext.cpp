#include "GpuContext.h"

#include "ShaderIncludes.h"
#include "ShaderSize.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <numeric>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMutex>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>
#include <QRegularExpression>
#include <QThread>

namespace prismatica {

#ifndef GL_TEXTURE_SWIZZLE_RGBA
#define GL_TEXTURE_SWIZZLE_RGBA 0x8E46
#endif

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
    std::unique_ptr<QOffscreenSurface> adoptedSurface;
};
thread_local ThreadContext thisThread;

// Textures and framebuffers of every thread's filter objects; programs are counted from the caches.
std::atomic<int> texturesMade{0};
std::atomic<int> framebuffersMade{0};
std::atomic<int> programsBuilt{0};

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

// What the display offers when it cannot make the context we ask for: a context of any version, or none.
QString OpenGLOnOffer() {
    QOpenGLContext probe;
    if (!probe.create())
        return QStringLiteral("no OpenGL is available on this display");
    const auto [major, minor] = probe.format().version();
    return QStringLiteral("this display offers %1 %2.%3, and the filters need OpenGL 3.3")
        .arg(probe.isOpenGLES() ? QStringLiteral("OpenGL ES") : QStringLiteral("OpenGL"))
        .arg(major)
        .arg(minor);
}

QSurfaceFormat requiredFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    return format;
}

} // namespace

GpuContext* GpuContext::instance() {
    ThreadContext& mine = thisThread;
    if (mine.attempted)
        return mine.context;
    mine.attempted = true;

    auto context = std::unique_ptr<GpuContext>(new GpuContext);
    if (!context->create(std::move(mine.adoptedSurface), mine.whyUnavailable)) {
        report(QStringLiteral("no GPU filters: %1").arg(mine.whyUnavailable));
        return nullptr;
    }
    mine.context = context.release();
    // Post routines run while the application object is being destroyed but its platform still exists.
    if (QThread::currentThread() == qApp->thread())
        qAddPostRoutine(&GpuContext::releaseForThisThread);
    return mine.context;
}

GpuContext* GpuContext::existing() {
    return thisThread.context;
}

std::unique_ptr<QOffscreenSurface> GpuContext::makeSurface() {
    auto surface = std::make_unique<QOffscreenSurface>();
    surface->setFormat(requiredFormat());
    surface->create();
    return surface;
}

void GpuContext::adoptSurface(std::unique_ptr<QOffscreenSurface> surface) {
    thisThread.adoptedSurface = std::move(surface);
}

void GpuContext::releaseForThisThread() {
    delete std::exchange(thisThread.context, nullptr);
}

unsigned GpuContext::makeTexture() {
    unsigned id = 0;
    gl().glGenTextures(1, &id);
    ++texturesMade;
    return id;
}

void GpuContext::deleteTexture(unsigned& id) {
    if (!id)
        return;
    gl().glDeleteTextures(1, &id);
    --texturesMade;
    id = 0;
}

unsigned GpuContext::makeFramebuffer() {
    unsigned id = 0;
    gl().glGenFramebuffers(1, &id);
    ++framebuffersMade;
    return id;
}

void GpuContext::deleteFramebuffer(unsigned& id) {
    if (!id)
        return;
    gl().glDeleteFramebuffers(1, &id);
    --framebuffersMade;
    id = 0;
}

GpuObjectCounts GpuContext::liveObjects() {
    return {texturesMade, framebuffersMade, programsBuilt};
}

void GpuContext::dropProgram(QOpenGLShaderProgram* program) {
    programsBuilt -= program != nullptr;
    delete program;
}

QString GpuContext::unavailableReason() {
    return thisThread.whyUnavailable;
}

bool GpuContext::create(std::unique_ptr<QOffscreenSurface> surface, QString& whyNot) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        whyNot = QStringLiteral("there is no GUI application object");
        return false;
    }
    const bool onGuiThread = QThread::currentThread() == qApp->thread();
    if (!onGuiThread && !surface) {
        whyNot = QStringLiteral("a render thread needs a surface made on the GUI thread");
        return false;
    }
    context_ = std::make_unique<QOpenGLContext>();
    context_->setFormat(requiredFormat());
    const bool made = context_->create();
    const auto [major, minor] = context_->format().version();
    if (!made || context_->isOpenGLES() || major * 10 + minor < 33) {
        whyNot = OpenGLOnOffer();
        return false;
    }
    surface_ = surface ? std::move(surface) : makeSurface();
    if (!surface_->isValid() || !context_->makeCurrent(surface_.get())) {
        whyNot = QStringLiteral("the OpenGL context cannot draw off screen on this display");
        return false;
    }
    gl().glGenVertexArrays(1, &vertexArray_);
    gl().glBindVertexArray(vertexArray_);
    gl().glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSide_);
    gl().glGenSamplers(1, &edgeSampler_);
    gl().glSamplerParameteri(edgeSampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl().glSamplerParameteri(edgeSampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl().glSamplerParameteri(edgeSampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl().glSamplerParameteri(edgeSampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

GpuContext::~GpuContext() {
    if (context_ && surface_ && context_->makeCurrent(surface_.get())) {
        for (const BuiltProgram& built : std::as_const(programs_))
            dropProgram(built.program);
        gl().glDeleteSamplers(1, &edgeSampler_);
        gl().glDeleteVertexArrays(1, &vertexArray_);
        context_->doneCurrent();
    }
}

bool GpuContext::makeCurrent() {
    return context_->makeCurrent(surface_.get());
}

QOpenGLExtraFunctions& GpuContext::gl() {
    return *context_->extraFunctions();
}

QOpenGLShaderProgram* GpuContext::program(const QString& fragmentPath, const QByteArray& defines) {
    const std::pair key(fragmentPath, defines);
    const int generation = fileGeneration(fragmentPath);
    auto cached = programs_.find(key);
    if (cached != programs_.end()) {
        if (cached->fileGeneration == generation)
            return cached->program;
        dropProgram(cached->program);
        programs_.erase(cached);
    }
    QOpenGLShaderProgram* built = build(fragmentPath, defines).release();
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

std::unique_ptr<QOpenGLShaderProgram> GpuContext::build(const QString& fragmentPath,
                                                        const QByteArray& defines) {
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
    auto program = std::make_unique<QOpenGLShaderProgram>();
    const bool ok = program->addShaderFromSourceCode(QOpenGLShader::Vertex, fullScreenVertexShader) &&
                    program->addShaderFromSourceCode(QOpenGLShader::Fragment, source) && program->link();
    if (!ok) {
        const QString messages = withFileLines(program->log(), effect.files);
        setBuildProblem(fragmentPath, messages);
        report(QStringLiteral("shader %1 failed:\n%2").arg(fragmentPath, messages));
        return nullptr;
    }
    setBuildProblem(fragmentPath, {});
    program->bind();
    program->setUniformValue("Input", 0);
    program->setUniformValue("Original", 1);
    program->setUniformValue("Target", 2);
    program->setUniformValue("InputEdgeRepeated", 3);
    std::array<GLint, maxPassOutputs> inputsUnits{};
    std::iota(inputsUnits.begin(), inputsUnits.end(), GLint(firstInputsUnit));
    program->setUniformValueArray("Inputs", inputsUnits.data(), maxPassOutputs);
    return program;
}

void GpuContext::sampleStoredOrder() {
    gl().glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, storedOrderSampling);
}

QString GpuContext::rendererName() {
    makeCurrent();
    return QString::fromLatin1(reinterpret_cast<const char*>(gl().glGetString(GL_RENDERER)));
}

bool GpuContext::takeError() {
    bool any = false;
    while (gl().glGetError() != 0)
        any = true;
    return any;
}

} // namespace prismatica
