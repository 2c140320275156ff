# What each program links, read from the programs themselves.
quorvane_test(programLinksE2eTests e2e SOURCES e2e/programLinksTests.cpp)
add_dependencies(programLinksE2eTests quorvane quorvane-decoder)
