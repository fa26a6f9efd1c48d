#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>

namespace prismatica {

// A linked OpenGL program of a vertex and a fragment shader, in the context that was current when it was
// built; destroyed in that context, which must then be current again.
class ShaderProgram {
public:
    // The linked program, or null with the compiler's or linker's messages in `log`.
    static std::unique_ptr<ShaderProgram> build(const QByteArray& vertexSource,
                                                const QByteArray& fragmentSource, QString& log);
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    unsigned id() const { return id_; }
    void bind();

    // -1 when the program has no active uniform of that name; asked of the driver once per name.
    int uniformLocation(const char* name);

    // Uploads to the bound program; a name it does not read is passed over, as OpenGL passes over location
    // -1.
    void setUniform(const char* name, float value);
    void setUniform(const char* name, int value);
    void setUniform(const char* name, float x, float y);
    void setUniform(const char* name, int x, int y);
    void setUniform(const char* name, float x, float y, float z);
    void setUniform(const char* name, float x, float y, float z, float w);
    void setUniformArray(const char* name, const float* values, int count);
    void setUniformArray(const char* name, const int* values, int count);

private:
    explicit ShaderProgram(unsigned id) : id_(id) {}

    unsigned id_;
    QHash<QByteArray, int> locations_;
};

} // namespace prismatica
