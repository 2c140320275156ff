// shaderProgram in a real context: the log lines of every failure path, the
// capability message, objects of failed builds deleted, the uniform setters,
// texture binding, and no OpenGL call at all while unloaded. Reading the
// source files needs no context and is tested with the unit tests.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "capturedOutput.h"
#include "blendReference.h"
#include "glTestSupport.h"
#include "ofMain.h"
#include "shaderProgram.h"
#include "tempFolder.h"

namespace fs = std::filesystem;

namespace {

// The tests build small programs from source strings or from files in a temporary folder, collect
// what is printed in a CapturedOutput, and then ask OpenGL itself whether the object's public
// fields tell the truth. The helpers below serve that comparison: one clears old errors so that a
// later error check covers only the calls under test, others read context state, and testPicture
// keeps the bytes it wrote so that drawn pixels can be compared with them. Context state outlives
// a single check, so the order of queries matters wherever a helper itself selects a texture unit.
const char* const plainVertex = "#version 120\nvoid main() { gl_Position = ftransform(); }\n";
const char* const plainFragment = "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n";

// glGetError hands back one recorded error per call, so a single call could leave older ones
// behind to be blamed on the code under test.
void drainGlErrors() {
    while (glGetError() != GL_NO_ERROR) {}
}

GLint intState(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// The texture bound to the rectangle target of `unit`; leaves unit 0 selected.
GLint rectangleBindingOf(int unit) {
    // The binding query answers for the selected unit only, hence the switch. Because unit 0 is
    // selected afterwards, a test that wants to check the active unit has to read it before
    // calling this.
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    const GLint binding = intState(GL_TEXTURE_BINDING_RECTANGLE_ARB);
    glActiveTexture(GL_TEXTURE0);
    return binding;
}

// A small picture whose texels differ everywhere, written and loaded back.
struct testPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    ofImage image;
    // Returns false if either writing or loading fails. The bytes stay in `pixels` as the expected
    // values. At x 10, y 3, seed 1 the texel is red 10 * 4 + 1 = 41, green 3 * 8 + 3 = 27, blue
    // (10 ^ 3) * 5 + 1 = 46. Sums above 255 wrap; red still separates 64 columns and green 32
    // rows, so larger pictures would repeat texels.
    bool make(const std::string& path, int w, int h, int seed) {
        width = w;
        height = h;
        // Three bytes per pixel, rows packed from the top without padding, so pixel i of a
        // row-by-row readback starts at byte i * 3.
        pixels.resize(size_t(w) * h * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &pixels[(size_t(y) * w + x) * 3];
                p[0] = uint8_t(x * 4 + seed);
                p[1] = uint8_t(y * 8 + seed * 3);
                p[2] = uint8_t((x ^ y) * 5 + seed);
            }
        return writeImageFile(path, pixels, w, h, 3) && image.load(path);
    }
};

// Pretends the driver lacks the shader objects extension while it lives.
struct withoutShaderObjects {
    // The member initialiser runs before the constructor's body, so the real value is kept before
    // it is overwritten. This is GLEW's own process-wide flag, so without the restore in the
    // destructor every later build in the same run would see the extension missing.
    GLboolean saved = __GLEW_ARB_shader_objects;
    withoutShaderObjects() { __GLEW_ARB_shader_objects = GL_FALSE; }
    ~withoutShaderObjects() { __GLEW_ARB_shader_objects = saved; }
};

class ShaderProgramTest : public PictureGlTest {
protected:
    // A path without extension: load takes it as it is, and tests that need one of the files add
    // .vert or .frag.
    std::string viewerShaders() const { return std::string(QUORVANE_SOURCE_DIR) + "/data/shaders/myShader"; }
};

TEST_F(ShaderProgramTest, LoadingTheViewersShadersPrintsNothing) {
    shaderProgram shader;
    CapturedOutput log;
    shader.load(viewerShaders());
    EXPECT_TRUE(shader.loaded);
    EXPECT_NE(shader.program, 0u);
    EXPECT_EQ(log.all(), "");
}

TEST_F(ShaderProgramTest, MissingFragmentFileIsReportedFirstAndTheBaseIsDrawnPlainly) {
    const std::string dir = makeTempDir();
    ASSERT_EQ(mkdir((dir + "/data").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir + "/data/shaders").c_str(), 0700), 0);
    // Only the vertex source is put in place, which makes the fragment file the one that cannot be
    // opened.
    ASSERT_TRUE(writeFile(dir + "/data/shaders/myShader.vert", readFile(viewerShaders() + ".vert")));
    testPicture base, blend;
    ASSERT_TRUE(base.make(dir + "/base.png", 64, 32, 1));
    ASSERT_TRUE(blend.make(dir + "/blend.png", 64, 32, 90));

    shaderProgram shader;
    CapturedOutput log;
    {
        WorkingDirectory inside(dir);
        ASSERT_TRUE(inside.entered());
        shader.load("shaders/myShader");
    }
    ASSERT_FALSE(log.lines.empty());
    // The message names the path as it was passed, without the data folder in front. Only the
    // first line is fixed here; others may follow it.
    EXPECT_EQ(log.lines[0], "OF_ERROR: Could not open shaders/myShader.frag\n");
    EXPECT_FALSE(shader.loaded);

    beginTestFrame();
    blendParams differenceMode;
    // Difference mode makes blending easy to tell from plain drawing. At the first pixel the base
    // is (1, 3, 1) and the blend picture (90, 14, 90), its green being 270 wrapped to 14, so a
    // blended result would be (89, 11, 89) and not the base's own colour.
    differenceMode.blendMode = 7;
    drawBlendPass(shader, base.image, blend.image, differenceMode, 650, 10);
    const std::vector<Rgba> got = readPixels(650, 10, base.width, base.height);
    int wrong = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        const Rgba want{base.pixels[i * 3], base.pixels[i * 3 + 1], base.pixels[i * 3 + 2], 255};
        // The increment is reached only on a mismatch, so `wrong` counts them all while just the
        // first three are printed.
        if (got[i] == want || ++wrong > 3) continue;
        ADD_FAILURE() << "pixel " << i % base.width << ", " << i / base.width << ": " << got[i] << " is not the base's "
                      << want;
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(ShaderProgramTest, CompileFailureNamesTheShaderAndGivesItsLog) {
    struct Case {
        const char* label;
        const char* vertex;
        const char* fragment;
    };
    // One shader of each pair is broken and the other is good, so the label in the messages has to
    // follow the failing one.
    const Case cases[] = {
        {"Vertex", "#version 120\nvoid main() { gl_Position = notDeclared; }\n", plainFragment},
        {"Fragment", plainVertex, "#version 120\nvoid main() { gl_FragColor = vec4(1.0) }\n"},
    };
    for (const Case& c : cases) {
        shaderProgram shader;
        CapturedOutput log;
        shader.build(c.vertex, c.fragment);
        const std::string label = c.label;
        // Two captured entries exactly: the failure and the compiler's log, which counts as one
        // entry however many lines it has. The good shader of the pair must add nothing.
        ASSERT_EQ(log.lines.size(), 2u) << label << ":\n" << log.all();
        EXPECT_EQ(log.lines[0], "OF_ERROR: " + label + " shader failed to compile.\n");
        const std::string reports = "OF_ERROR: " + label + " shader reports:\n";
        EXPECT_EQ(log.lines[1].compare(0, reports.size(), reports), 0) << log.lines[1];
        // The extra 1 allows for a lone line end after the heading, which would not count as a
        // log.
        EXPECT_GT(log.lines[1].size(), reports.size() + 1) << label << ": the compiler's log is missing";
        EXPECT_FALSE(shader.loaded) << label;
        EXPECT_EQ(shader.program, 0u) << label << ": nothing is linked after a failed compile";
    }
}

// A shader being edited: a reload that builds replaces the program, one that
// fails (a broken edit, a file gone) leaves the last good one in use and
// says why in buildLog.
TEST_F(ShaderProgramTest, AReloadReplacesTheProgramOnlyWhenTheNewOneLinks) {
    TempFolder folder;
    const std::string base = folder.path("myShader");
    ASSERT_TRUE(writeFile(base + ".vert", plainVertex));
    ASSERT_TRUE(writeFile(base + ".frag", plainFragment));
    shaderProgram shader;
    CapturedOutput log;
    shader.load(base);
    ASSERT_TRUE(shader.loaded) << log.all();
    // The name of the good program, which has to survive each failed reload below. The same shader
    // object goes through all the cases, so the later ones also show that an earlier failure did
    // no lasting harm.
    const unsigned int first = shader.program;

    enum class replaced { byText, byNothing, byPipe };
    struct Case {
        const char* what;
        replaced by;
        const char* fragment;
        const char* reported;
    };
    const Case failures[] = {
        {"a broken edit", replaced::byText, "#version 120\nvoid main() { gl_FragColor = vec4(1.0) }\n",
         "Fragment shader failed to compile."},
        {"the file gone", replaced::byNothing, nullptr, "Could not open "},
        // Read as at start: without blocking, so a pipe cannot stall the viewer.
        {"a pipe in its place", replaced::byPipe, nullptr, "Could not open "},
    };
    for (const Case& c : failures) {
        // Clears what the previous round left, since mkfifo fails on an existing path. Removing a
        // file that is already gone is no error, and for byNothing this removal is the whole case.
        fs::remove(base + ".frag");
        if (c.by == replaced::byText) {
            ASSERT_TRUE(writeFile(base + ".frag", c.fragment));
        }
        if (c.by == replaced::byPipe) {
            // Nobody opens this pipe for writing, so a blocking open for reading would wait for
            // ever and hang the test instead of failing it.
            ASSERT_EQ(mkfifo((base + ".frag").c_str(), 0600), 0);
        }
        EXPECT_FALSE(shader.reload(base)) << c.what;
        EXPECT_TRUE(shader.loaded) << c.what;
        EXPECT_EQ(shader.program, first) << c.what;
        // The field alone could still hold the name of a deleted program, so OpenGL is asked
        // whether the object exists.
        EXPECT_TRUE(glIsProgram(first)) << c.what;
        EXPECT_NE(shader.buildLog.find(c.reported), std::string::npos) << c.what << ": " << shader.buildLog;
    }

    // The last case left a pipe here. Without removing it, the write below would go to the pipe
    // and not to a regular file.
    fs::remove(base + ".frag");
    ASSERT_TRUE(writeFile(base + ".frag", "#version 120\nvoid main() { gl_FragColor = vec4(0.5); }\n"));
    EXPECT_TRUE(shader.reload(base));
    EXPECT_TRUE(shader.loaded);
    // The names can be relied on to differ only if the new program is created while the old one
    // still exists; after an earlier deletion the driver could hand out the same name again.
    EXPECT_NE(shader.program, first);
    EXPECT_FALSE(glIsProgram(first)) << "the replaced program is deleted";
    EXPECT_EQ(shader.buildLog, "");
}

TEST_F(ShaderProgramTest, LinkFailureReportsBothShadersThenTheProgramLog) {
    shaderProgram shader;
    CapturedOutput log;
    // Compiles, but a program without main does not link.
    shader.build(plainVertex, "#version 120\nvoid helper() { gl_FragColor = vec4(1.0); }\n");
    EXPECT_FALSE(shader.loaded);
    // At least three, not exactly three: the vertex message comes first and the program's log
    // last, and further lines may stand between them.
    ASSERT_GE(log.lines.size(), 3u) << log.all();
    EXPECT_EQ(log.lines.front(), "OF_ERROR: Vertex shader failed to link.\n");
    const std::string programReports = "OF_ERROR: Shader program reports:\n";
    EXPECT_EQ(log.lines.back().compare(0, programReports.size(), programReports), 0) << log.lines.back();
    EXPECT_GT(log.lines.back().size(), programReports.size() + 1);
    int fragmentLine = -1;
    // Looks strictly between the first and last entries; with three lines only i = 1 is tried.
    // Writing i + 1 on the left avoids subtracting from an unsigned size.
    for (size_t i = 1; i + 1 < log.lines.size(); ++i)
        if (log.lines[i] == "OF_ERROR: Fragment shader failed to link.\n") fragmentLine = int(i);
    EXPECT_GT(fragmentLine, 0) << log.all();
}

TEST_F(ShaderProgramTest, WithoutShaderObjectsItPrintsTheCapabilityMessageAndMakesNothing) {
    shaderProgram shader;
    CapturedOutput log;
    {
        // The flag is down only while build runs and is back before the checks and before `shader`
        // is destroyed.
        withoutShaderObjects pretend;
        shader.build(plainVertex, plainFragment);
    }
    EXPECT_EQ(log.all(),
              "Sorry, it looks like you can't run 'ARB_shader_objects'.\n"
              "Please check the capabilites of your graphics card.\n"
              "See https://opengl.gpuinfo.org/ for what common graphics cards support.\n");
    EXPECT_FALSE(shader.loaded);
    EXPECT_EQ(shader.vertexShader, 0u);
    EXPECT_EQ(shader.fragmentShader, 0u);
    EXPECT_EQ(shader.program, 0u);
}

TEST_F(ShaderProgramTest, ObjectsOfFailedBuildsAreDeleted) {
    struct Case {
        const char* name;
        const char* vertex;
        const char* fragment;
    };
    const Case cases[] = {
        {"compile failure", "#version 120\nvoid main() { gl_Position = x; }\n", plainFragment},
        {"link failure", plainVertex, "#version 120\nvoid helper() {}\n"},
        {"success", plainVertex, plainFragment},
    };
    for (const Case& c : cases) {
        shaderProgram shader;
        CapturedOutput quiet;
        shader.build(c.vertex, c.fragment);
        // Copied before unload, which sets the fields to 0 and would leave no names to ask OpenGL
        // about.
        const GLuint vertex = shader.vertexShader, fragment = shader.fragmentShader, program = shader.program;
        // Holds for the compile failure too: the failed shader object keeps its name until unload.
        ASSERT_NE(vertex, 0u) << c.name;
        shader.unload();
        // A shader still attached to a living program is only marked for deletion and glIsShader
        // keeps answering true, so these checks also fail if the program is left behind.
        EXPECT_FALSE(glIsShader(vertex)) << c.name;
        EXPECT_FALSE(glIsShader(fragment)) << c.name;
        // After a failed compile no program was made, so there is no name to check.
        if (program != 0) {
            EXPECT_FALSE(glIsProgram(program)) << c.name;
        }
        EXPECT_EQ(shader.vertexShader + shader.fragmentShader + shader.program, 0u) << c.name;
        EXPECT_FALSE(shader.loaded) << c.name;
    }
}

// ---------------------------------------------------------------------------
// The draw-pass operations.

TEST_F(ShaderProgramTest, SettersReachEveryUniformKind) {
    shaderProgram shader;
    // The linker may drop a uniform that does not affect the output, and its location would then
    // be -1. So main adds up something from each one, and from the arrays the second element,
    // which keeps both elements in use.
    shader.build(plainVertex,
                 "#version 120\n"
                 "uniform int i1; uniform ivec2 i2; uniform ivec3 i3; uniform ivec4 i4;\n"
                 "uniform float f1; uniform vec2 f2; uniform vec3 f3; uniform vec4 f4;\n"
                 "uniform int ia1[2]; uniform ivec2 ia2[2]; uniform ivec3 ia3[2]; uniform ivec4 ia4[2];\n"
                 "uniform float fa1[2]; uniform vec2 fa2[2]; uniform vec3 fa3[2]; uniform vec4 fa4[2];\n"
                 "void main() {\n"
                 "  float s = float(i1 + i2.y + i3.z + i4.w + ia1[1] + ia2[1].y + ia3[1].z + ia4[1].w);\n"
                 "  s += f1 + f2.y + f3.z + f4.w + fa1[1] + fa2[1].y + fa3[1].z + fa4[1].w;\n"
                 "  gl_FragColor = vec4(s);\n"
                 "}\n");
    ASSERT_TRUE(shader.loaded);
    // The glUniform calls write to the current program, so the setters need it activated first.
    shader.activate();
    drainGlErrors();
    shader.setInt("i1", 11);
    shader.setInt("i2", 21, 22);
    shader.setInt("i3", 31, 32, 33);
    shader.setInt("i4", 41, 42, 43, 44);
    shader.setFloat("f1", 1.5f);
    shader.setFloat("f2", 2.5f, 2.75f);
    shader.setFloat("f3", 3.5f, 3.75f, 3.875f);
    shader.setFloat("f4", 4.5f, 4.75f, 4.875f, 4.9375f);
    int ints[8];
    float floats[8];
    // For n = 3 the ints are 300 to 305: element 0 gets 300, 301, 302 and element 1 gets 303, 304,
    // 305. The floats run from 3 to 3 + 5 / 16 = 3.3125; sixteenths are exact in binary, so the
    // checks can compare for equality.
    for (int n = 1; n <= 4; ++n) {
        for (int i = 0; i < 2 * n; ++i) {
            ints[i] = 100 * n + i;
            floats[i] = float(n) + i / 16.0f;
        }
        // The 2 counts array elements, not numbers; n is the components in each, so 2 * n values
        // are read.
        shader.setIntArray("ia" + std::to_string(n), 2, ints, n);
        shader.setFloatArray("fa" + std::to_string(n), 2, floats, n);
    }
    shader.setInt("notDeclared", 5);  // set to nowhere, silently
    shader.setFloatArray("fa4", 2, floats, 5);  // no such vector size: nothing happens
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    const GLuint p = shader.program;
    // OpenGL writes only as many components as the uniform has, so the zeros left in the rest let
    // whole vectors be compared, as in {21, 22, 0, 0}.
    auto ints4 = [p](const std::string& name) {
        GLint v[4] = {0, 0, 0, 0};
        glGetUniformiv(p, glGetUniformLocation(p, name.c_str()), v);
        return std::vector<GLint>(v, v + 4);
    };
    auto floats4 = [p](const std::string& name) {
        GLfloat v[4] = {0, 0, 0, 0};
        glGetUniformfv(p, glGetUniformLocation(p, name.c_str()), v);
        return std::vector<GLfloat>(v, v + 4);
    };
    EXPECT_EQ(ints4("i1")[0], 11);
    EXPECT_EQ(ints4("i2"), (std::vector<GLint>{21, 22, 0, 0}));
    EXPECT_EQ(ints4("i3"), (std::vector<GLint>{31, 32, 33, 0}));
    EXPECT_EQ(ints4("i4"), (std::vector<GLint>{41, 42, 43, 44}));
    EXPECT_EQ(floats4("f1")[0], 1.5f);
    EXPECT_EQ(floats4("f2"), (std::vector<GLfloat>{2.5f, 2.75f, 0, 0}));
    EXPECT_EQ(floats4("f3"), (std::vector<GLfloat>{3.5f, 3.75f, 3.875f, 0}));
    EXPECT_EQ(floats4("f4"), (std::vector<GLfloat>{4.5f, 4.75f, 4.875f, 4.9375f}));
    for (int n = 1; n <= 4; ++n) {
        const std::string ia = "ia" + std::to_string(n), fa = "fa" + std::to_string(n);
        for (int element = 0; element < 2; ++element) {
            const std::string index = "[" + std::to_string(element) + "]";
            const std::vector<GLint> gotInts = ints4(ia + index);
            const std::vector<GLfloat> gotFloats = floats4(fa + index);
            for (int i = 0; i < n; ++i) {
                // The same numbering as when filling: for n = 3, element 1, component 2 it is 300
                // + 3 + 2 = 305. A wrong stride between elements would show up here.
                EXPECT_EQ(gotInts[size_t(i)], 100 * n + element * n + i) << ia << index << " component " << i;
                EXPECT_EQ(gotFloats[size_t(i)], float(n) + (element * n + i) / 16.0f) << fa << index << " component " << i;
            }
        }
    }
    shader.deactivate();
}

TEST_F(ShaderProgramTest, BindTextureBindsOnItsUnitAndSelectsUnitZeroAgain) {
    const std::string dir = makeTempDir();
    testPicture picture;
    ASSERT_TRUE(picture.make(dir + "/picture.png", 16, 16, 7));
    shaderProgram shader;
    shader.load(viewerShaders());
    ASSERT_TRUE(shader.loaded);
    shader.activate();
    drainGlErrors();
    {
        CapturedOutput log;
        shader.bindTexture("texBlend", picture.image, 1);
        EXPECT_EQ(log.all(), "");
    }
    // Read before rectangleBindingOf, which selects unit 0 itself and would hide a wrong unit.
    EXPECT_EQ(intState(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(GLuint(rectangleBindingOf(1)), picture.image.getTextureReference().getTextureData().textureID);
    // Whether a texture target is enabled is kept per unit, so unit 1 has to be selected for the
    // question.
    glActiveTexture(GL_TEXTURE1);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_RECTANGLE_ARB)) << "the target is left enabled on unit 1";
    glActiveTexture(GL_TEXTURE0);
    GLint sampler = -1;
    glGetUniformiv(shader.program, glGetUniformLocation(shader.program, "texBlend"), &sampler);
    // A sampler uniform holds the unit's number, not the texture's name.
    EXPECT_EQ(sampler, 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // An image that never loaded: both framework messages, texture 0 bound
    // (the sampler reads black), and no OpenGL error.
    ofImage empty;
    {
        CapturedOutput log;
        shader.bindTexture("texBlend", empty, 1);
        EXPECT_EQ(log.all(),
                  "OF_WARNING: ofImage - getTextureReference - texture is not allocated\n"
                  "OF_ERROR: getTextureData() - texture has not been allocated\n");
    }
    // The picture was bound on this unit just before, so 0 shows that it was replaced and not
    // merely left alone.
    EXPECT_EQ(rectangleBindingOf(1), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    shader.deactivate();
}

TEST_F(ShaderProgramTest, UnloadedOperationsMakeNoOpenGlCall) {
    const std::string dir = makeTempDir();
    testPicture picture;
    ASSERT_TRUE(picture.make(dir + "/picture.png", 16, 16, 3));
    // Another program is current, with a uniform set, and unit 3 selected:
    // any call of the unloaded object would change one of them or raise an
    // error (its program name is 0).
    shaderProgram current;
    // The output depends on `probe`, which keeps the uniform active so that its value can be read
    // back.
    current.build(plainVertex, "#version 120\nuniform int probe;\nvoid main() { gl_FragColor = vec4(float(probe)); }\n");
    ASSERT_TRUE(current.loaded);

    struct Case {
        const char* name;
        const char* vertex;  // null: never built
        const char* fragment;
    };
    const Case cases[] = {
        {"never built", nullptr, nullptr},
        {"after a failed compile", plainVertex, "#version 120\nvoid main() { nonsense }\n"},
        {"after a failed link", plainVertex, "#version 120\nvoid helper() {}\n"},
    };
    for (const Case& c : cases) {
        shaderProgram unloaded;
        if (c.vertex) {
            CapturedOutput quiet;
            unloaded.build(c.vertex, c.fragment);
        }
        ASSERT_FALSE(unloaded.loaded) << c.name;
        // Set up afresh for each case, because the checks at the end of a round select unit 0
        // again.
        current.activate();
        current.setInt("probe", 7);
        glActiveTexture(GL_TEXTURE1);
        // Unit 1 starts empty, so a picture bound there by the unloaded object would be seen.
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
        glActiveTexture(GL_TEXTURE3);
        drainGlErrors();

        const int ints[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        const float floats[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        CapturedOutput log;
        unloaded.activate();
        unloaded.setInt("probe", 1);
        unloaded.setInt("probe", 1, 2);
        unloaded.setInt("probe", 1, 2, 3);
        unloaded.setInt("probe", 1, 2, 3, 4);
        unloaded.setFloat("probe", 1);
        unloaded.setFloat("probe", 1, 2);
        unloaded.setFloat("probe", 1, 2, 3);
        unloaded.setFloat("probe", 1, 2, 3, 4);
        // Two elements of four components use exactly the eight values in each array.
        unloaded.setIntArray("probe", 2, ints, 4);
        unloaded.setFloatArray("probe", 2, floats, 4);
        unloaded.bindTexture("texBlend", picture.image, 1);
        unloaded.deactivate();

        EXPECT_EQ(GLuint(intState(GL_CURRENT_PROGRAM)), current.program) << c.name;
        // Has to come before the next check, whose helper selects unit 0.
        EXPECT_EQ(intState(GL_ACTIVE_TEXTURE), GL_TEXTURE3) << c.name;
        EXPECT_EQ(rectangleBindingOf(1), 0) << c.name;
        GLint probe = 0;
        glGetUniformiv(current.program, glGetUniformLocation(current.program, "probe"), &probe);
        EXPECT_EQ(probe, 7) << c.name;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.name;
        EXPECT_EQ(log.all(), "") << c.name;

        // The texture is still asked for, so a missing one is still reported.
        ofImage empty;
        CapturedOutput emptyLog;
        unloaded.bindTexture("texBlend", empty, 1);
        // Only the first of the two messages a loaded program gives: the image is asked for its
        // texture reference, but the texture data is not asked for.
        EXPECT_EQ(emptyLog.all(), "OF_WARNING: ofImage - getTextureReference - texture is not allocated\n") << c.name;
    }
    current.deactivate();
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace
