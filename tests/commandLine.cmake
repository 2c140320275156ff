# The viewer's command line: a pictures folder, help, version, wrong uses.
quorvane_test(commandLineE2eTests e2e SOURCES e2e/commandLineTests.cpp)
add_dependencies(commandLineE2eTests quorvane)
target_compile_definitions(commandLineE2eTests PRIVATE QUORVANE_VERSION="${PROJECT_VERSION}")
