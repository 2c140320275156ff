# Tests of framework/ and framework/core/: the plain-C++ rules (data path,
# log and report, numbers, events, text metrics), the file helpers (small
# files read without blocking, files replaced atomically, folders made, a
# path's parts), images and textures drawn for real (the pictures loaded
# through the decoder, as the programs load them), bitmap text, the flat
# pass, texture levels, and the window's input as X delivers it, URI lists.
quorvane_test(frameworkUnitTests unit SOURCES unit/frameworkTests.cpp unit/uriListTests.cpp)
quorvane_test(fileHelperUnitTests unit SOURCES unit/fileHelperTests.cpp)
quorvane_test(frameworkGlTests gl PICTURES SOURCES gl/imageTests.cpp gl/textTests.cpp gl/flatPassTests.cpp)
# The reduced levels of a texture, and the blend pass drawn from them.
quorvane_test(textureLevelsGlTests gl PICTURES SOURCES gl/textureLevelsTests.cpp LIBS shading)

add_executable(inputProbe e2e/inputProbe.cpp)
target_link_libraries(inputProbe PRIVATE frameworkGlut)
quorvane_test(frameworkE2eTests e2e SOURCES e2e/inputTests.cpp)
add_dependencies(frameworkE2eTests inputProbe)
# Drag and drop and the clipboard at the framework's hooks, with an XDND
# source, a clipboard holder of our own and xclip.
quorvane_test(transferE2eTests e2e SOURCES e2e/transferTests.cpp)
add_dependencies(transferE2eTests inputProbe)
