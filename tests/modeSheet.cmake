# The sheet of every blend mode in the viewer as a user meets it: the key,
# the cells against the renderer's gallery, choosing by click, following the
# sliders, pictures and shaders, the export of the sheet.
quorvane_test(modeSheetE2eTests e2e SOURCES e2e/modeSheetTests.cpp)
add_dependencies(modeSheetE2eTests quorvane quorvane-render)
