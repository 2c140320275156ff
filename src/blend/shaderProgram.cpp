// The GLSL program of the draw pass: source files, compile, link, log, and
// the uniform and texture setters.
#include "shaderProgram.h"

#include <GL/glew.h>

#include <climits>
#include <cstddef>
#include <vector>

#include "ofImage.h"
#include "ofLog.h"
#include "ofRegularFile.h"
#include "ofTexture.h"
#include "ofUtils.h"

namespace {

// Shader sources are a few kilobytes; anything larger is no shader of this
// program, and reading it whole would cost memory out of all proportion.
constexpr std::size_t largestShaderFile = 1024 * 1024;

// Gives `shader` its source as one string with its explicit length.
void setSource(GLuint shader, const std::string& text) {
    const GLchar* source = text.data();
    const GLint length = text.size() > size_t(INT_MAX) ? INT_MAX : GLint(text.size());
    glShaderSource(shader, 1, &source, &length);
}

}  // namespace

shaderProgram::~shaderProgram() { unload(); }

void shaderProgram::load(const std::string& base) {
    buildLog.clear();
    const std::string vertexName = base + ".vert";
    const std::string fragmentName = base + ".frag";
    const std::string fragmentText = readTextFile(fragmentName);
    const std::string vertexText = readTextFile(vertexName);
    build(vertexText, fragmentText);
}

std::string shaderProgram::readTextFile(const std::string& name) {
    std::string bytes;
    if (!ofReadSmallFile(ofToDataPath(name), largestShaderFile, bytes)) {
        logError("Could not open " + ofShownName(name));
        return "";
    }
    // Line by line, each line followed by a line feed, the piece after the
    // last line feed included: so a file that ends in a line feed gets one
    // more at the end.
    const std::string text = bytes + '\n';
    ofLog(OF_LOG_VERBOSE, "Loaded " + name + ", " + ofToString(int(text.size())) + " characters.");
    return text;
}


bool shaderProgram::reload(const std::string& base) {
    shaderProgram next;
    next.load(base);
    buildLog = next.buildLog;
    if (!next.loaded) return false;
    unload();
    vertexShader = next.vertexShader;
    fragmentShader = next.fragmentShader;
    program = next.program;
    loaded = true;
    next.vertexShader = next.fragmentShader = next.program = 0;
    next.loaded = false;
    return true;
}

void shaderProgram::logError(const std::string& message) {
    ofLog(OF_LOG_ERROR, message);
    buildLog += message;
    buildLog += '\n';
}

void shaderProgram::build(const std::string& vertexText, const std::string& fragmentText) {
    unload();
    // The shader entry points are OpenGL 2.0's; a driver with the extension
    // string but without them would crash on the first call.
    if (!GLEW_ARB_shader_objects || !GLEW_VERSION_2_0) {
        for (const char* line : {"Sorry, it looks like you can't run 'ARB_shader_objects'.",
                                 "Please check the capabilites of your graphics card.",
                                 "See https://opengl.gpuinfo.org/ for what common graphics cards support."}) {
            ofPrintLine(line);
            buildLog += line;
            buildLog += '\n';
        }
        return;
    }
    vertexShader = glCreateShader(GL_VERTEX_SHADER);
    fragmentShader = glCreateShader(GL_FRAGMENT_SHADER);

    setSource(vertexShader, vertexText);
    glCompileShader(vertexShader);
    const bool vertexCompiled = checkCompiled(vertexShader, "Vertex");

    setSource(fragmentShader, fragmentText);
    glCompileShader(fragmentShader);
    const bool fragmentCompiled = checkCompiled(fragmentShader, "Fragment");

    if (!vertexCompiled || !fragmentCompiled) return;

    program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);

    const bool linked = checkLinked(vertexShader, "Vertex");
    checkLinked(fragmentShader, "Fragment");
    printProgramLog();
    if (linked) loaded = true;
}

bool shaderProgram::checkCompiled(unsigned int shader, const std::string& label) {
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE) {
        ofLog(OF_LOG_VERBOSE, label + " shader compiled.");
        return true;
    }
    logError(label + " shader failed to compile.");
    printShaderLog(shader, label);
    return false;
}

bool shaderProgram::checkLinked(unsigned int shader, const std::string& label) {
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == GL_TRUE) {
        ofLog(OF_LOG_VERBOSE, label + " shader linked.");
        return true;
    }
    logError(label + " shader failed to link.");
    printShaderLog(shader, label);
    return false;
}

void shaderProgram::printShaderLog(unsigned int shader, const std::string& label) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) return;
    std::vector<GLchar> buffer(size_t(length), 0);
    GLsizei written = 0;
    glGetShaderInfoLog(shader, length, &written, buffer.data());
    logError(label + " shader reports:\n" + std::string(buffer.data(), size_t(written)));
}

void shaderProgram::printProgramLog() {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) return;
    std::vector<GLchar> buffer(size_t(length), 0);
    GLsizei written = 0;
    glGetProgramInfoLog(program, length, &written, buffer.data());
    logError("Shader program reports:\n" + std::string(buffer.data(), size_t(written)));
}

void shaderProgram::unload() {
    // A failed build leaves shader (and program) objects behind without
    // being loaded; they are deleted here as well, or every failed build
    // would leak them.
    GLuint* shaders[] = {&vertexShader, &fragmentShader};
    for (GLuint* shader : shaders) {
        if (*shader == 0) continue;
        if (program != 0) glDetachShader(program, *shader);
        glDeleteShader(*shader);
        *shader = 0;
    }
    if (program != 0) {
        glDeleteProgram(program);
        program = 0;
    }
    loaded = false;
}

void shaderProgram::activate() {
    if (loaded) glUseProgram(program);
}

void shaderProgram::deactivate() {
    if (loaded) glUseProgram(0);
}

int shaderProgram::uniformLocation(const std::string& name) const {
    return glGetUniformLocation(program, name.c_str());
}

void shaderProgram::setInt(const std::string& name, int v1) {
    if (loaded) glUniform1i(uniformLocation(name), v1);
}

void shaderProgram::setInt(const std::string& name, int v1, int v2) {
    if (loaded) glUniform2i(uniformLocation(name), v1, v2);
}

void shaderProgram::setInt(const std::string& name, int v1, int v2, int v3) {
    if (loaded) glUniform3i(uniformLocation(name), v1, v2, v3);
}

void shaderProgram::setInt(const std::string& name, int v1, int v2, int v3, int v4) {
    if (loaded) glUniform4i(uniformLocation(name), v1, v2, v3, v4);
}

void shaderProgram::setFloat(const std::string& name, float v1) {
    if (loaded) glUniform1f(uniformLocation(name), v1);
}

void shaderProgram::setFloat(const std::string& name, float v1, float v2) {
    if (loaded) glUniform2f(uniformLocation(name), v1, v2);
}

void shaderProgram::setFloat(const std::string& name, float v1, float v2, float v3) {
    if (loaded) glUniform3f(uniformLocation(name), v1, v2, v3);
}

void shaderProgram::setFloat(const std::string& name, float v1, float v2, float v3, float v4) {
    if (loaded) glUniform4f(uniformLocation(name), v1, v2, v3, v4);
}

void shaderProgram::setIntArray(const std::string& name, int count, const int* values, int components) {
    if (!loaded || count < 1 || values == nullptr) return;
    switch (components) {
        case 1: glUniform1iv(uniformLocation(name), count, values); break;
        case 2: glUniform2iv(uniformLocation(name), count, values); break;
        case 3: glUniform3iv(uniformLocation(name), count, values); break;
        case 4: glUniform4iv(uniformLocation(name), count, values); break;
        default: break;
    }
}

void shaderProgram::setFloatArray(const std::string& name, int count, const float* values, int components) {
    if (!loaded || count < 1 || values == nullptr) return;
    switch (components) {
        case 1: glUniform1fv(uniformLocation(name), count, values); break;
        case 2: glUniform2fv(uniformLocation(name), count, values); break;
        case 3: glUniform3fv(uniformLocation(name), count, values); break;
        case 4: glUniform4fv(uniformLocation(name), count, values); break;
        default: break;
    }
}

void shaderProgram::bindTexture(const std::string& name, ofImage& image, int unit) {
    bindTexture(name, image.getTextureReference(), unit);
}

void shaderProgram::bindTexture(const std::string& name, const ofTexture& texture, int unit) {
    if (!loaded) return;
    const ofTextureData& data = texture.getTextureData();
    // A texture never allocated has no target of its own; the kind every
    // texture of the framework has stands in, so texture 0 is bound (the
    // sampler then reads black) instead of raising GL errors on target 0.
    GLenum target = data.textureTarget;
    if (target == 0) target = ofTexture::usingRectangleTextures() ? GL_TEXTURE_RECTANGLE_ARB : GL_TEXTURE_2D;
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glEnable(target);
    glBindTexture(target, data.textureID);
    glDisable(target);
    setInt(name, unit);
    glActiveTexture(GL_TEXTURE0);
}
