# Export from the viewer as a user meets it: the key, the file, the printed
# command lines run from a shell, the names, a folder that cannot be written.
quorvane_test(exportE2eTests e2e SOURCES e2e/exportTests.cpp)
add_dependencies(exportE2eTests quorvane quorvane-render)
# The export's words without a window: numbers, shell quoting, free names.
quorvane_test(exportCommandUnitTests unit SOURCES unit/exportCommandTests.cpp LIBS app)
