# The frame's cost with sound against without, on the demo world: runs the drask binary; needs a
# display (Xvfb).
add_executable(bench_sound ${CMAKE_CURRENT_LIST_DIR}/bench_sound.cpp)
add_dependencies(bench_sound drask drask-mkworld)
