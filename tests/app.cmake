# The viewer as a user meets it: the real binary on real data in a real window.
quorvane_test(appE2eTests e2e SOURCES e2e/appTests.cpp)
add_dependencies(appE2eTests quorvane)
# The viewer's frame cache against frames drawn anew, in a real GL context.
quorvane_test(frameCacheGlTests gl SOURCES gl/frameCacheTests.cpp LIBS app)
# The viewer's geometry, messages and key table, without drawing.
quorvane_test(viewerUnitTests unit SOURCES unit/viewerGeometryTests.cpp LIBS app)
