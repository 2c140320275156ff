# The Debian package: made by cpack from this build, its files, its
# dependencies, its menu entry and lintian's verdict.
quorvane_test(packageE2eTests e2e SOURCES e2e/packageTests.cpp)
add_dependencies(packageE2eTests quorvane quorvane-render quorvane-decoder packagingFiles)
target_compile_definitions(packageE2eTests PRIVATE QUORVANE_VERSION="${PROJECT_VERSION}")
# The manual pages against the programs' --help.
quorvane_test(manualPageUnitTests unit SOURCES unit/manualPageTests.cpp)
add_dependencies(manualPageUnitTests quorvane quorvane-render packagingFiles)
target_compile_definitions(manualPageUnitTests PRIVATE QUORVANE_BINARY_DIR="${PROJECT_BINARY_DIR}")
