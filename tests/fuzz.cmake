# The settings fuzzer (fuzz/settingsFuzz.cpp), built with clang's libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer into build/fuzz/ when clang
# is present. Its sources are compiled again here, instrumented, rather than
# linked from the gcc-built libraries. To fuzz more of the program, add its
# sources to SETTINGS_FUZZ_SOURCES (and include folders to the list below).
find_program(CLANGXX clang++)
if(CLANGXX)
  set(SETTINGS_FUZZ_SOURCES
    ${PROJECT_SOURCE_DIR}/fuzz/settingsFuzz.cpp
    ${PROJECT_SOURCE_DIR}/fuzz/settingsRoundTrip.cpp
    ${PROJECT_SOURCE_DIR}/fuzz/panelApply.cpp
    ${PROJECT_SOURCE_DIR}/addons/ofxXmlSettings/src/ofxXmlSettings.cpp
    ${PROJECT_SOURCE_DIR}/addons/ofxXmlSettings/src/xmlNestingScan.cpp
    ${PROJECT_SOURCE_DIR}/addons/ofxDirList/src/ofxDirList.cpp
    ${PROJECT_SOURCE_DIR}/addons/ofxDirList/src/dirFileList.cpp
    ${PROJECT_SOURCE_DIR}/src/testApp.cpp
    ${PROJECT_SOURCE_DIR}/src/messageOverlay.cpp
    ${PROJECT_SOURCE_DIR}/src/shaderProgram.cpp
    ${PROJECT_SOURCE_DIR}/src/blendPass.cpp
    ${PROJECT_SOURCE_DIR}/src/blendControls.cpp
    ${PROJECT_SOURCE_DIR}/src/blendModeNames.cpp)
  # The application's panel and all of the framework under it (its drawing
  # and window code is linked but never runs: no window, no GL context).
  file(GLOB PANEL_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/controlpanel/*.cpp)
  file(GLOB FRAMEWORK_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/framework/*.cpp)
  list(REMOVE_ITEM FRAMEWORK_SOURCES ${PROJECT_SOURCE_DIR}/framework/ofAppHeadless.cpp)
  list(APPEND SETTINGS_FUZZ_SOURCES ${PANEL_SOURCES} ${FRAMEWORK_SOURCES})
  set(SETTINGS_FUZZ_INCLUDES
    -I${PROJECT_SOURCE_DIR}/fuzz
    -I${PROJECT_SOURCE_DIR}/tests/support
    -I${PROJECT_SOURCE_DIR}/src
    -I${PROJECT_SOURCE_DIR}/addons/ofxXmlSettings/src
    -I${PROJECT_SOURCE_DIR}/addons/ofxDirList/src
    -I${PROJECT_SOURCE_DIR}/controlpanel
    -I${PROJECT_SOURCE_DIR}/framework
    -I${FREEIMAGE_INCLUDE_DIR})
  set(SETTINGS_FUZZ_LIBS -lglut -lGLEW -lGL -lX11 -lfreeimage -ljpeg -lpng16 -lseccomp -lz -lpthread)
  file(GLOB SETTINGS_FUZZ_HEADERS CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/fuzz/*.h ${PROJECT_SOURCE_DIR}/addons/ofxXmlSettings/src/*.h
    ${PROJECT_SOURCE_DIR}/controlpanel/*.h ${PROJECT_SOURCE_DIR}/src/*.h ${PROJECT_SOURCE_DIR}/framework/*.h)
  set(SETTINGS_FUZZ_BINARY ${PROJECT_BINARY_DIR}/fuzz/settingsFuzz)
  add_custom_command(OUTPUT ${SETTINGS_FUZZ_BINARY}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/fuzz
    COMMAND ${CLANGXX} -std=c++17 -g -O1 -Wall -Wextra
      -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
      ${TINYXML_CFLAGS} ${SETTINGS_FUZZ_INCLUDES} ${SETTINGS_FUZZ_SOURCES}
      ${TINYXML_LDFLAGS} ${SETTINGS_FUZZ_LIBS} -o ${SETTINGS_FUZZ_BINARY}
    DEPENDS ${SETTINGS_FUZZ_SOURCES} ${SETTINGS_FUZZ_HEADERS}
    COMMENT "Building the settings fuzzer with clang"
    VERBATIM)
  add_custom_target(settingsFuzz ALL DEPENDS ${SETTINGS_FUZZ_BINARY})
endif()
