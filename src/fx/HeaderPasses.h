#pragma once

#include "FilterClass.h"
#include "HeaderExpression.h"

#include <memory>
#include <optional>

namespace prismatica {

// What a filter file's header says about its passes (FilterHeader.h), and the render passes that make of it.

// A name the header gives a value computed from the parameters: a define or a computed uniform.
struct NamedExpression {
    QString name;
    HeaderExpression expression;
};

// A `pass` block: the function that draws it, its size, format, the pictures it reads, how far it reads
// and its defines.
struct PassBlock {
    QString name;
    int line = 0;
    std::vector<HeaderExpression> size = {}; // none: the output's size
    PassOutput format = PassOutput::Colour;
    QList<int> reads = {};
    // How far from the pixel it draws the pass reads its input, which shares its pixel grid; none: anywhere.
    std::optional<HeaderExpression> reach = {};
    QList<NamedExpression> defines = {};
    QStringList settings = {}; // the keys given, each once
};

// What the header says about sizes and computed values, shared by the passes' hooks.
struct HeaderPlan {
    std::vector<HeaderExpression> size; // the output's; none: the Input's size
    QList<NamedExpression> defines;     // for every pass
    QList<NamedExpression> uniforms;    // in order: each may use the ones before
};

// The pass that draws a block of the header, or the whole file when `block` is null: its output size, defines
// and computed uniforms evaluated from the plan at each run.
RenderPass headerPass(const QString& shaderPath, const std::shared_ptr<const HeaderPlan>& plan,
                      const PassBlock* block);

} // namespace prismatica
