# Tests of the start-up message overlay (src/viewer/messageOverlay): how it reads
# readme.txt (no window) and how it draws (a real GL context).
quorvane_test(overlayUnitTests unit SOURCES unit/messageOverlayReadingTests.cpp LIBS app)
quorvane_test(overlayGlTests gl SOURCES gl/messageOverlayTests.cpp LIBS app)
