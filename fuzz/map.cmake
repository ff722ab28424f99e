# Fuzz targets for the object list and map readers, the map with the placement check. Their
# sources are compiled in with the fuzzing flags, so libFuzzer sees the coverage of our code and
# the sanitizers watch it.
set(drask_src ${CMAKE_SOURCE_DIR}/src)
set(drask_map_fuzz_sources ${drask_src}/map/SceneFiles.cpp ${drask_src}/objects/ObjectFile.cpp
    ${drask_src}/common/DataText.cpp ${drask_src}/common/DataError.cpp ${drask_src}/common/Cp1251.cpp
    ${drask_src}/common/Files.cpp)
# A sanitizer report must end the run so libFuzzer keeps the input.
set(drask_map_fuzz_options ${DRASK_FUZZ_FLAGS} -fno-sanitize-recover=all -fno-omit-frame-pointer)

foreach(part object_list:ObjectListFuzz.cpp map:MapFuzz.cpp)
  string(REPLACE ":" ";" part ${part})
  list(GET part 0 name)
  list(GET part 1 entry)
  add_executable(fuzz_${name} ${entry} ${drask_map_fuzz_sources})
  target_include_directories(fuzz_${name} PRIVATE ${drask_src})
  target_compile_options(fuzz_${name} PRIVATE ${drask_map_fuzz_options})
  target_link_options(fuzz_${name} PRIVATE ${drask_map_fuzz_options})
endforeach()
