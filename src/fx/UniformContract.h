#pragma once

#include "FilterTypes.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace prismatica {

class ShaderProgram;

// The GLSL type a parameter of the kind is uploaded as ("float", "vec2", ...).
QString glslType(FilterValueType type);

// Whether a uniform belongs to the shared preamble (common.glsl), which the renderer sets on every pass: the
// pictures, their sizes, the output's size and the pixel scale.
bool isPreambleUniform(QStringView name);

// What one pass of a run used: the uniforms its linked program reads and those its hook set.
struct PassUniformUse {
    QString shader;
    QHash<QByteArray, unsigned> active; // name (an array without its "[0]") -> GL type
    QSet<QByteArray> setByHook;
};

// The uniforms that a linked program reads, by name, with their GL types. Needs the program's context
// current.
QHash<QByteArray, unsigned> activeUniforms(const ShaderProgram& program);

// The contract between a filter's declaration and its shaders, checked on a run: every uniform a pass reads
// is set by the renderer, is a declared parameter of the matching kind or is set by the pass's hook; every
// uniform a hook sets is read; every declared parameter reaches a uniform or a hook; hooks read only
// declared parameters. One line per breach; empty when the contract holds.
QStringList uniformContractViolations(const QList<ParameterDeclaration>& declared,
                                      const QList<PassUniformUse>& passes,
                                      const QSet<QString>& namesReadByHooks);

// Says every breach of the contract on the warning channel ("prismatica: filter contract broken: ...").
void reportUniformContractBreaches(const QList<ParameterDeclaration>& declared,
                                   const QList<PassUniformUse>& passes,
                                   const QSet<QString>& namesReadByHooks);

} // namespace prismatica
