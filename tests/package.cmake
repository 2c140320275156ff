# The Debian package: made by cpack from this build, its files, its
# dependencies, its menu entry and lintian's verdict.
quorvane_test(packageE2eTests e2e SOURCES e2e/packageTests.cpp)
add_dependencies(packageE2eTests quorvane quorvane-render quorvane-decoder packagingFiles)
target_compile_definitions(packageE2eTests PRIVATE QUORVANE_VERSION="${PROJECT_VERSION}")
