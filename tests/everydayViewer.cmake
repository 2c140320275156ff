# The viewer for everyday use as a user meets it: large pictures, zoom and
# pan, the keys, the wheel, messages in the window, the panel kept in reach.
quorvane_test(everydayViewerE2eTests e2e SOURCES e2e/everydayViewerTests.cpp)
add_dependencies(everydayViewerE2eTests quorvane)
# Animated pictures playing, paused and stepped, against the renderer's frames.
quorvane_test(animationViewerE2eTests e2e SOURCES e2e/animationViewerTests.cpp)
add_dependencies(animationViewerE2eTests quorvane quorvane-render quorvane-decoder)

# The viewer as a picture viewer: the file opened is the one shown, browsing
# its folder, files named one by one, the window the picture's, the wheel.
quorvane_test(pictureViewerE2eTests e2e SOURCES e2e/pictureViewerTests.cpp)
add_dependencies(pictureViewerE2eTests quorvane)
