# Edit mode's move on the 1M-triangle generated world, to the next frame drawn. Needs a display
# (Xvfb).
add_executable(bench_edit ${CMAKE_CURRENT_LIST_DIR}/bench_edit.cpp)
target_link_libraries(bench_edit PRIVATE drask_editor drask_map drask_mkworld drask_bench_context
                                         benchmark::benchmark OpenGL::GL PkgConfig::GLU)
