# Tests of pictures/: decoding in this process (the budget of a load, our own
# readers against ImageMagick, PBM/PGM/PPM headers), writing pictures (the
# PNG encoder, every output type), and decoding in the decoder process.
quorvane_test(pictureDecodingUnitTests unit SOURCES unit/imageBudgetTests.cpp unit/pictureReaderTests.cpp
  unit/netpbmHeaderTests.cpp)
quorvane_test(imageWritingUnitTests unit SOURCES unit/imageWritingTests.cpp LIBS pictureEncoding ZLIB::ZLIB)

# Decoding in the decoder process, against the real decoder and against a
# stand-in that lies.
add_executable(hostileDecoder unit/hostileDecoder.cpp)
target_link_libraries(hostileDecoder PRIVATE pictureProtocol PkgConfig::SECCOMP)
# The same stand-in without any seccomp filter: a decoder that did not confine itself.
add_executable(unconfinedDecoder unit/hostileDecoder.cpp)
target_compile_definitions(unconfinedDecoder PRIVATE QUORVANE_UNCONFINED=1)
target_link_libraries(unconfinedDecoder PRIVATE pictureProtocol PkgConfig::SECCOMP)
quorvane_test(decoderProcessTests unit SOURCES unit/decoderProcessTests.cpp unit/jpegHeaderTests.cpp
  unit/referenceDecodeTests.cpp unit/refusalReasonTests.cpp unit/pictureMemoryTests.cpp
  LIBS decoderSandbox pictureClient pictureEncoding ZLIB::ZLIB)
target_compile_definitions(decoderProcessTests PRIVATE HOSTILE_DECODER="$<TARGET_FILE:hostileDecoder>"
  UNCONFINED_DECODER="$<TARGET_FILE:unconfinedDecoder>")
add_dependencies(decoderProcessTests hostileDecoder unconfinedDecoder quorvane-decoder)

# Hostile pictures and a killed decoder, against the real viewer and renderer.
quorvane_test(hostilePictureE2eTests e2e SOURCES e2e/hostilePictureTests.cpp)
add_dependencies(hostilePictureE2eTests quorvane quorvane-render quorvane-decoder)

# Animations decoded frame by frame in the decoder process.
quorvane_test(animationDecodeTests unit PICTURES SOURCES unit/animationDecodeTests.cpp)

# Our own eighth-size JPEG decode against djpeg, on one thread and many.
quorvane_test(jpegEighthTests unit SOURCES unit/jpegEighthTests.cpp)
