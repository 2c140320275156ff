# Drag and drop, copy and paste in the viewer as a user meets them: an XDND
# source and a clipboard holder of the tests' own, and xclip.
quorvane_test(dropAndPasteE2eTests e2e SOURCES e2e/dropAndPasteTests.cpp)
add_dependencies(dropAndPasteE2eTests quorvane quorvane-render)
