# The command-line renderer as a user meets it: the real binary without a
# display, its PNGs against the real viewer's window, its failures and files.
quorvane_test(renderToolE2eTests e2e SOURCES e2e/renderToolTests.cpp)
add_dependencies(renderToolE2eTests quorvane quorvane-render)
# Its output types and its batches: every type against the PNG, the
# shader's alpha, failures, summary and progress.
quorvane_test(renderBatchE2eTests e2e SOURCES e2e/renderBatchTests.cpp)
add_dependencies(renderBatchE2eTests quorvane-render)
# Output names and printable names of a batch, without OpenGL.
quorvane_test(renderNamingUnitTests unit SOURCES unit/renderNamingTests.cpp LIBS rendering)
# Its bands and tiles against one whole draw, in process on the headless
# context.
quorvane_test(tiledRenderGlTests gl SOURCES gl/tiledRenderTests.cpp LIBS rendering)
# Animated inputs: single frames, the blended animation as WebP, batches.
quorvane_test(animationRenderE2eTests e2e SOURCES e2e/animationRenderTests.cpp)
add_dependencies(animationRenderE2eTests quorvane-render quorvane-decoder)
