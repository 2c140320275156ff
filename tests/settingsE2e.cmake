# The whole program as a user meets it: controls driving the picture, the
# settings file saved and restored, bad settings files; the real binary.
quorvane_test(settingsE2eTests e2e SOURCES e2e/settingsTests.cpp)
add_dependencies(settingsE2eTests quorvane)
