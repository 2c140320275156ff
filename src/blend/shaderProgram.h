// One GLSL program made of a vertex and a fragment shader, read from two text
// files below the data folder, compiled, linked and reported through the log.
// It offers what the draw pass needs: make the program current, set uniforms
// by name and bind an image's texture to a unit for a sampler uniform.
//
// While the program is not loaded (no shader support, a missing file, a failed
// compile or link) the draw-pass operations make no OpenGL call, so the same
// draw pass falls back to the fixed pipeline and shows the image unblended.
#pragma once
#include <string>

class ofImage;
class ofTexture;

class shaderProgram {
public:
    shaderProgram() = default;
    /// Deletes the program and its shaders (unload).
    ~shaderProgram();
    shaderProgram(const shaderProgram&) = delete;
    shaderProgram& operator=(const shaderProgram&) = delete;

    /// Builds the program from base + ".vert" and base + ".frag" (data path
    /// rule applied to each); the fragment file is read first.
    void load(const std::string& base);
    /// Builds a new program from the two files as load does. When it links
    /// it replaces this one (true); otherwise this one stays exactly as it
    /// was, loaded or not (false), so a broken edit of a shader being worked
    /// on keeps the picture drawn with the last good one.
    bool reload(const std::string& base);
    /// The error lines the last load or reload logged ("Could not open ...",
    /// a failed compile or link and the driver's logs) or the capability
    /// message it printed, each with its line feed; "" after a clean one.
    std::string buildLog;

    /// The whole text of `name` (data path rule applied), each line followed
    /// by a line feed; a file ending in a line feed so gets one extra at the
    /// end. Logs "Could not open <name>" and returns "" when the file cannot be
    /// opened or read, is no regular file (a folder, a pipe, a device: opened
    /// without blocking, so nothing stalls) or is over a megabyte.
    std::string readTextFile(const std::string& name);

    /// Unloads, then creates, compiles and links the program from the two
    /// source texts; loaded only when both compiles and the link succeed.
    /// Without ARB_shader_objects it prints the capability message and stays
    /// unloaded.
    void build(const std::string& vertexText, const std::string& fragmentText);

    /// Deletes the program and the shader objects that exist; unloaded after.
    void unload();

    /// Makes the program current (only while loaded).
    void activate();
    /// Makes no program current (only while loaded).
    void deactivate();

    /// Uniform setters: each looks the location of `name` up at every call
    /// and does nothing while unloaded. A name the program does not use is
    /// set to nowhere, silently.
    void setInt(const std::string& name, int v1);
    void setInt(const std::string& name, int v1, int v2);
    void setInt(const std::string& name, int v1, int v2, int v3);
    void setInt(const std::string& name, int v1, int v2, int v3, int v4);
    void setFloat(const std::string& name, float v1);
    void setFloat(const std::string& name, float v1, float v2);
    void setFloat(const std::string& name, float v1, float v2, float v3);
    void setFloat(const std::string& name, float v1, float v2, float v3, float v4);

    /// Sets an array uniform from `count` vectors of `components` (1 to 4)
    /// values each, read from `values`. Nothing is set for another component
    /// number, a count below 1 or a null pointer. The blend shaders use no
    /// array; these are kept as part of the program's interface, beside the
    /// single-value setters.
    void setIntArray(const std::string& name, int count, const int* values, int components = 1);
    void setFloatArray(const std::string& name, int count, const float* values, int components = 1);

    /// Binds `image`'s texture to texture unit `unit`, sets the sampler
    /// uniform `name` to `unit` and selects unit 0 again. The image is asked
    /// for its texture even while unloaded (so its warning is logged), but
    /// nothing more happens then.
    void bindTexture(const std::string& name, ofImage& image, int unit);
    /// The same for a texture of its own (asked for nothing first).
    void bindTexture(const std::string& name, const ofTexture& texture, int unit);

    // The OpenGL object names (0 when none exists) and the loaded state;
    // readable for the application and the tests, changed only by build and
    // unload.
    unsigned int vertexShader = 0;
    unsigned int fragmentShader = 0;
    unsigned int program = 0;
    bool loaded = false;

private:
    /// Logs `message` at error level and keeps it in buildLog.
    void logError(const std::string& message);
    /// Reads the compile status; logs "<label> shader compiled." (verbose) or
    /// "<label> shader failed to compile." (error) and the shader's log.
    bool checkCompiled(unsigned int shader, const std::string& label);
    /// Reads the program's link status; logs "<label> shader linked."
    /// (verbose) or "<label> shader failed to link." (error) and the log of
    /// `shader`.
    bool checkLinked(unsigned int shader, const std::string& label);
    /// Logs "<label> shader reports:" and the shader's info log when it has
    /// more than its terminating zero.
    void printShaderLog(unsigned int shader, const std::string& label);
    /// Logs "Shader program reports:" and the program's info log likewise.
    void printProgramLog();
    /// The uniform's location in `program`, looked up afresh.
    int uniformLocation(const std::string& name) const;
};
