# Tests of the shader program and the blend shaders in data/shaders/.
quorvane_test(shaderGlTests gl PICTURES
  SOURCES gl/shaderProgramTests.cpp gl/blendModeTests.cpp gl/blendReference.cpp
  LIBS app)
# Reading the shader files, which needs no context.
quorvane_test(shaderUnitTests unit SOURCES unit/shaderFileTests.cpp LIBS app)
# The table of blend controls, the gallery's grid and the sheet's layout, which
# need no context.
quorvane_test(blendControlsUnitTests unit SOURCES unit/blendControlsTests.cpp LIBS blendControls)
