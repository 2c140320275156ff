# Tests of the start-up message overlay (src/messageOverlay).
quorvane_test(overlayGlTests gl SOURCES gl/messageOverlayTests.cpp LIBS app)
