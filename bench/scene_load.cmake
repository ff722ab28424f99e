# A whole scene load (object list, object files with their display lists, map, world assembly)
# against reading the same bytes and converting their numbers alone. Needs a display (Xvfb).
add_executable(bench_scene_load ${CMAKE_CURRENT_LIST_DIR}/bench_scene_load.cpp)
target_link_libraries(bench_scene_load PRIVATE drask_map drask_bench_context benchmark::benchmark)
