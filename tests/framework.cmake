# Tests of framework/.
quorvane_test(frameworkUnitTests unit SOURCES unit/frameworkTests.cpp unit/imageBudgetTests.cpp)
# Picture writing: the PNG encoder, every output type, the atomic replacement.
quorvane_test(imageWritingUnitTests unit SOURCES unit/imageWritingTests.cpp LIBS ZLIB::ZLIB)
quorvane_test(frameworkGlTests gl SOURCES gl/imageTests.cpp gl/textTests.cpp)

add_executable(inputProbe e2e/inputProbe.cpp)
target_link_libraries(inputProbe PRIVATE frameworkGlut)
quorvane_test(frameworkE2eTests e2e SOURCES e2e/inputTests.cpp)
add_dependencies(frameworkE2eTests inputProbe)
