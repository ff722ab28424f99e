# Fuzz target for the object-file reader. Its sources are compiled in with the fuzzing flags, so
# libFuzzer sees the coverage of our code and the sanitizers watch it.
set(drask_src ${CMAKE_SOURCE_DIR}/src)
set(drask_scene_fuzz_sources ${drask_src}/objects/ObjectFile.cpp ${drask_src}/common/DataText.cpp
    ${drask_src}/common/DataError.cpp ${drask_src}/common/Cp1251.cpp ${drask_src}/common/Files.cpp)
set(drask_scene_fuzz_includes ${drask_src})
# A sanitizer report must end the run so libFuzzer keeps the input.
set(drask_scene_fuzz_options ${DRASK_FUZZ_FLAGS} -fno-sanitize-recover=all -fno-omit-frame-pointer)

add_executable(fuzz_object_file ObjectFileFuzz.cpp ${drask_scene_fuzz_sources})
target_include_directories(fuzz_object_file PRIVATE ${drask_scene_fuzz_includes})
target_compile_options(fuzz_object_file PRIVATE ${drask_scene_fuzz_options})
target_link_options(fuzz_object_file PRIVATE ${drask_scene_fuzz_options})
