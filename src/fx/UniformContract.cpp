/*
 * Compares what a filter declares with what its linked shaders and hooks used on a run, and words
 * each mismatch as a line of text. The active uniforms of a program, queried from GL, go into a
 * PassUniformUse. The check walks the passes one by one, then looks across all of them for
 * parameters that have no effect and hook reads that have no declaration. Nothing is kept between
 * calls but a constant table of preamble names.
 */
#include "UniformContract.h"

#include "ParameterKind.h"
#include "ShaderProgram.h"

#include <epoxy/gl.h>

namespace prismatica {

namespace {

// The GLSL name of a GL type, for the types parameters are uploaded as.
QString glslTypeName(GLenum type) {
    for (const ParameterKind& kind : allKinds())
        if (kind.glType == type)
            return kind.glslType;
    // A type that no parameter kind lists still gets a readable message, with its GL constant in
    // hex.
    return QStringLiteral("GL type 0x%1").arg(type, 0, 16);
}

// "a float", "an int".
QString withArticle(const QString& typeName) {
    return (typeName.startsWith(QLatin1Char('i')) ? QStringLiteral("an ") : QStringLiteral("a ")) + typeName;
}

// Matches case and all, so "radius" does not find "Radius". The pointer points into `declared` and
// holds only while that list is unchanged; null means no such parameter.
const ParameterDeclaration* declaredExactly(const QList<ParameterDeclaration>& declared,
                                            const QByteArray& name) {
    for (const ParameterDeclaration& v : declared)
        if (v.Name.toUtf8() == name)
            return &v;
    return nullptr;
}

void checkPass(const QList<ParameterDeclaration>& declared, const PassUniformUse& pass,
               QStringList& breaches) {
    for (auto it = pass.active.cbegin(); it != pass.active.cend(); ++it) {
        const QByteArray& name = it.key();
        const ParameterDeclaration* param = declaredExactly(declared, name);
        // The order of the branches matters: Target is also a preamble name, so without this first
        // test an undeclared Target would pass as set by the renderer. A declared parameter is
        // then checked by type, even if it shares a preamble name: a float read as an int is a
        // breach.
        if (name == "Target" && !param)
            breaches << QStringLiteral("%1 samples Target, but the filter declares no Target picture")
                            .arg(pass.shader);
        else if (param && kindOf(param->ValueType).glType != it.value())
            breaches << QStringLiteral("%1 reads %2 as %3, but its declaration uploads %4")
                            .arg(pass.shader, QString::fromUtf8(name), withArticle(glslTypeName(it.value())),
                                 withArticle(glslType(param->ValueType)));
        else if (!param && !isPreambleUniform(QString::fromLatin1(name)) && !pass.setByHook.contains(name))
            breaches << QStringLiteral("%1 reads uniform %2, which nothing declares or sets")
                            .arg(pass.shader, QString::fromUtf8(name));
    }
    // The linker may drop a uniform that the shader declares but never uses, so setting such a one
    // is reported here too.
    for (const QByteArray& name : pass.setByHook)
        if (!pass.active.contains(name))
            breaches << QStringLiteral("the hook of %1 sets %2, which the shader does not read")
                            .arg(pass.shader, QString::fromUtf8(name));
}

bool reachesAUniform(const QList<PassUniformUse>& passes, const QByteArray& name) {
    for (const PassUniformUse& pass : passes)
        if (pass.active.contains(name))
            return true;
    return false;
}

} // namespace

QString glslType(FilterValueType type) {
    return kindOf(type).glslType;
}

bool isPreambleUniform(QStringView name) {
    // A uniform added to the preamble must be added here as well, or each pass that reads it is
    // reported as a breach.
    static const QStringList names{"Input",      "InputEdgeRepeated", "Inputs",       "Original",
                                   "Target",     "InputSize",         "OriginalSize", "TargetSize",
                                   "OutputSize", "PixelScale"};
    return names.contains(name);
}

QHash<QByteArray, unsigned> activeUniforms(const ShaderProgram& program) {
    GLint count = 0, longest = 0;
    glGetProgramiv(program.id(), GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(program.id(), GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    QHash<QByteArray, unsigned> uniforms;
    // GL's longest length counts the closing null. At least one byte is kept for a program without
    // uniforms, where GL reports 0.
    QByteArray name(std::max(longest, 1), '\0');
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program.id(), GLuint(i), GLsizei(name.size()), &length, &size, &type, name.data());
        QByteArray uniform = name.left(length);
        // GL lists an array by its first element: "Weights[0]" is stored as "Weights".
        if (uniform.endsWith("[0]"))
            uniform.chop(3);
        uniforms.insert(uniform, type);
    }
    return uniforms;
}

QStringList uniformContractViolations(const QList<ParameterDeclaration>& declared,
                                      const QList<PassUniformUse>& passes,
                                      const QSet<QString>& namesReadByHooks) {
    QStringList breaches;
    for (const PassUniformUse& pass : passes)
        checkPass(declared, pass, breaches);
    QStringList shaders;
    for (const PassUniformUse& pass : passes)
        shaders << pass.shader;
    // One use in one pass is enough. An angle that a hook turns into a direction vector needs no
    // uniform of its own, as long as its name is in namesReadByHooks.
    for (const ParameterDeclaration& v : declared)
        if (!reachesAUniform(passes, v.Name.toUtf8()) && !namesReadByHooks.contains(v.Name))
            breaches << QStringLiteral("parameter %1 reaches no uniform and no hook of %2")
                            .arg(v.Name, shaders.join(QStringLiteral(", ")));
    for (const QString& name : namesReadByHooks)
        if (!declaredExactly(declared, name.toUtf8()))
            breaches << QStringLiteral("a hook of %1 reads %2, which the filter does not declare")
                            .arg(shaders.join(QStringLiteral(", ")), name);
    return breaches;
}

void reportUniformContractBreaches(const QList<ParameterDeclaration>& declared,
                                   const QList<PassUniformUse>& passes,
                                   const QSet<QString>& namesReadByHooks) {
    for (const QString& breach : uniformContractViolations(declared, passes, namesReadByHooks))
        qWarning("prismatica: filter contract broken: %s", qPrintable(breach));
}

} // namespace prismatica
