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
    ${PROJECT_SOURCE_DIR}/addons/ofxDirList/src/ofxDirList.cpp
    ${PROJECT_SOURCE_DIR}/addons/ofxDirList/src/dirFileList.cpp
    ${PROJECT_SOURCE_DIR}/framework/ofLog.cpp
    ${PROJECT_SOURCE_DIR}/framework/ofUtils.cpp
    ${PROJECT_SOURCE_DIR}/framework/ofTime.cpp
    ${PROJECT_SOURCE_DIR}/framework/ofGraphics.cpp
    ${PROJECT_SOURCE_DIR}/framework/ofBitmapFont.cpp
    ${PROJECT_SOURCE_DIR}/framework/ofWindowState.cpp)
  file(GLOB PANEL_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/controlpanel/*.cpp)
  list(APPEND SETTINGS_FUZZ_SOURCES ${PANEL_SOURCES})
  set(SETTINGS_FUZZ_INCLUDES
    -I${PROJECT_SOURCE_DIR}/fuzz
    -I${PROJECT_SOURCE_DIR}/addons/ofxXmlSettings/src
    -I${PROJECT_SOURCE_DIR}/addons/ofxDirList/src
    -I${PROJECT_SOURCE_DIR}/controlpanel
    -I${PROJECT_SOURCE_DIR}/framework)
  # The panel's drawing code is linked but never runs: no GL context.
  set(SETTINGS_FUZZ_LIBS -lGLEW -lGL)
  file(GLOB SETTINGS_FUZZ_HEADERS CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/fuzz/*.h ${PROJECT_SOURCE_DIR}/addons/ofxXmlSettings/src/*.h
    ${PROJECT_SOURCE_DIR}/controlpanel/*.h)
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
