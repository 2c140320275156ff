# The panel's controls as a user meets them: the real binary, real clicks.
quorvane_test(panelE2eTests e2e SOURCES e2e/panelElementTests.cpp)
add_dependencies(panelE2eTests quorvane)
