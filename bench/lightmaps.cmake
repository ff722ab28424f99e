# The frame and the load with baked light against full-bright, on a lit game folder: runs the
# drask binary; needs a display (Xvfb).
add_executable(bench_lightmaps ${CMAKE_CURRENT_LIST_DIR}/bench_lightmaps.cpp)
target_link_libraries(bench_lightmaps PRIVATE drask_map_data drask_image_decoders)
add_dependencies(bench_lightmaps drask drask-mkworld drask-light)
