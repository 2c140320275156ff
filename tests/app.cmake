# The viewer as a user meets it: the real binary on real data in a real window.
quorvane_test(appE2eTests e2e SOURCES e2e/appTests.cpp)
add_dependencies(appE2eTests quorvane)
# The viewer's frame cache against frames drawn anew, in a real GL context.
quorvane_test(frameCacheGlTests gl PICTURES SOURCES gl/frameCacheTests.cpp LIBS app)
# The viewer at rest (no frames, the window's pixels kept) and under a drag.
quorvane_test(restingE2eTests e2e SOURCES e2e/restingTests.cpp)
add_dependencies(restingE2eTests quorvane)
# The viewer following its shader files and its pictures folder.
quorvane_test(liveFilesE2eTests e2e SOURCES e2e/liveFileTests.cpp)
add_dependencies(liveFilesE2eTests quorvane)
# The viewer's file follower on real folders, and what the main loop is
# asked for; no display.
quorvane_test(fileFollowerUnitTests unit SOURCES unit/fileFollowerTests.cpp LIBS app)
# The viewer's geometry, messages and key table, without drawing.
quorvane_test(viewerUnitTests unit SOURCES unit/viewerGeometryTests.cpp unit/droppedFilesTests.cpp LIBS app)
