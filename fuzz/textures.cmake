# Fuzz targets for the texture readers: the TGA decoder and the texture list parser.
# Their sources are compiled into each target with the fuzzing flags, so libFuzzer sees coverage
# of our code and the sanitizers watch it; nothing else in the build is instrumented.
set(drask_src ${CMAKE_SOURCE_DIR}/src)
set(drask_common_sources ${drask_src}/common/DataText.cpp ${drask_src}/common/DataError.cpp
    ${drask_src}/common/Cp1251.cpp ${drask_src}/common/Files.cpp)
# A sanitizer report must end the run so libFuzzer keeps the input.
set(drask_fuzz_options ${DRASK_FUZZ_FLAGS} -fno-sanitize-recover=all -fno-omit-frame-pointer)

add_executable(fuzz_tga_decode TgaDecodeFuzz.cpp ${drask_src}/textures/ImageDecoders.cpp
               ${drask_src}/textures/DecodeTga.cpp ${drask_src}/textures/DecodeBmp.cpp
               ${drask_src}/textures/DecodePng.cpp ${drask_src}/textures/DecodeGif.cpp
               ${drask_src}/textures/DecodeJpeg.cpp ${drask_src}/platform/BmpDecode.cpp ${drask_common_sources})
target_include_directories(fuzz_tga_decode PRIVATE ${drask_src})
target_compile_options(fuzz_tga_decode PRIVATE ${drask_fuzz_options})
target_link_options(fuzz_tga_decode PRIVATE ${drask_fuzz_options})
target_link_libraries(fuzz_tga_decode PRIVATE PkgConfig::SDL2 PkgConfig::PNG JPEG::JPEG GIF::GIF)

add_executable(fuzz_texture_list TextureListFuzz.cpp ${drask_src}/textures/TextureList.cpp ${drask_common_sources})
target_include_directories(fuzz_texture_list PRIVATE ${drask_src})
target_compile_options(fuzz_texture_list PRIVATE ${drask_fuzz_options})
target_link_options(fuzz_texture_list PRIVATE ${drask_fuzz_options})
