# Click to first game frame and peak memory of the drask binary on a small and a big world, F5,
# and the big world's parse floor. Runs the drask binary; needs a display (Xvfb).
add_executable(bench_world_load ${CMAKE_CURRENT_LIST_DIR}/bench_world_load.cpp)
target_link_libraries(bench_world_load PRIVATE drask_map_data)
add_dependencies(bench_world_load drask drask-mkworld)
