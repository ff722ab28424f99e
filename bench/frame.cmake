# The engine's frame against a plain OpenGL floor program of our own on the same world and path.
# Runs the drask binary; needs a display (Xvfb).
add_executable(bench_frame ${CMAKE_CURRENT_LIST_DIR}/bench_frame.cpp)
target_link_libraries(bench_frame PRIVATE drask_map drask_render drask_platform drask_bench_context)
add_dependencies(bench_frame drask drask-mkworld)
