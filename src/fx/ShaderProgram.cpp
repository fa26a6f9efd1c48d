/*
 * Compiles a vertex and a fragment shader, links them into a program and sets its uniforms. A
 * failure at any step frees the objects made so far and hands back the driver's messages. All of
 * it needs a current OpenGL context, and bind has to come before the setters, because glUniform
 * calls act on the program in use. Locations are looked up once per name and then remembered.
 */
#include "ShaderProgram.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

namespace prismatica {

namespace {

// The messages of a shader (glGetShaderiv, glGetShaderInfoLog) or a program (glGetProgram...).
QString infoLog(GLuint object, PFNGLGETSHADERIVPROC getLength, PFNGLGETSHADERINFOLOGPROC getLog) {
    GLint length = 0;
    getLength(object, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the closing zero and is 0 when there are no messages; at least
    // one byte keeps the buffer valid.
    QByteArray text(std::max(length, 1), '\0');
    GLsizei written = 0;
    getLog(object, GLsizei(text.size()), &written, text.data());
    // The written count leaves out the closing zero, so the text is cut there.
    return QString::fromUtf8(text.left(written));
}

// The shader object, or 0 with the compiler's messages in `log`.
GLuint compile(GLenum stage, const QByteArray& source, QString& log) {
    const GLuint shader = glCreateShader(stage);
    const GLchar* text = source.constData();
    // With the length given, the source need not end in a zero byte.
    const GLint length = GLint(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled)
        return shader;
    // The messages belong to the shader object and have to be fetched before it is deleted.
    log = infoLog(shader, glGetShaderiv, glGetShaderInfoLog);
    glDeleteShader(shader);
    return 0;
}

} // namespace

std::unique_ptr<ShaderProgram> ShaderProgram::build(const QByteArray& vertexSource,
                                                    const QByteArray& fragmentSource, QString& log) {
    const GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource, log);
    if (!vertex)
        return nullptr;
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentSource, log);
    if (!fragment) {
        // The vertex shader did compile and would leak here.
        glDeleteShader(vertex);
        return nullptr;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // The program keeps what it linked; the shader objects are no longer needed.
    glDetachShader(program, vertex);
    glDetachShader(program, fragment);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        log = infoLog(program, glGetProgramiv, glGetProgramInfoLog);
        glDeleteProgram(program);
        return nullptr;
    }
    return std::unique_ptr<ShaderProgram>(new ShaderProgram(program));
}

ShaderProgram::~ShaderProgram() {
    // Needs the context the program was made in, or one sharing with it, to be current.
    glDeleteProgram(id_);
}

void ShaderProgram::bind() {
    glUseProgram(id_);
}

int ShaderProgram::uniformLocation(const char* name) {
    // Wraps the caller's characters without copying them, so looking up a known name allocates
    // nothing. This key must not outlive the call.
    const QByteArray key = QByteArray::fromRawData(name, qsizetype(std::strlen(name)));
    if (const auto known = locations_.constFind(key); known != locations_.cend())
        return *known;
    // Gives -1 for a name that is no active uniform. That is remembered as well, and glUniform
    // calls silently ignore it.
    const int location = glGetUniformLocation(id_, name);
    // Stores a deep copy of the name, since the table outlives the caller's string.
    locations_.insert(QByteArray(name), location);
    return location;
}

void ShaderProgram::setUniform(const char* name, float value) {
    glUniform1f(uniformLocation(name), value);
}

// The argument's type picks the overload, and OpenGL rejects a mismatch: a float uniform needs
// 1.0f, not 1, while a sampler takes its texture unit as an int.
void ShaderProgram::setUniform(const char* name, int value) {
    glUniform1i(uniformLocation(name), value);
}

void ShaderProgram::setUniform(const char* name, float x, float y) {
    glUniform2f(uniformLocation(name), x, y);
}

void ShaderProgram::setUniform(const char* name, int x, int y) {
    glUniform2i(uniformLocation(name), x, y);
}

void ShaderProgram::setUniform(const char* name, float x, float y, float z) {
    glUniform3f(uniformLocation(name), x, y, z);
}

void ShaderProgram::setUniform(const char* name, float x, float y, float z, float w) {
    glUniform4f(uniformLocation(name), x, y, z, w);
}

// Here count is the number of array elements, not bytes.
void ShaderProgram::setUniformArray(const char* name, const float* values, int count) {
    glUniform1fv(uniformLocation(name), count, values);
}

void ShaderProgram::setUniformArray(const char* name, const int* values, int count) {
    glUniform1iv(uniformLocation(name), count, values);
}

} // namespace prismatica
