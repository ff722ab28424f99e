# One frame of viewer collision against generated worlds, through the grid and by plain scan.
add_executable(bench_collision ${CMAKE_CURRENT_LIST_DIR}/bench_collision.cpp)
target_link_libraries(bench_collision PRIVATE drask_geometry benchmark::benchmark)
# The program replaces operator new/delete to count allocations; GCC then flags its own inlined
# static initialisers as mismatched, which they are not.
target_compile_options(bench_collision PRIVATE -Wno-mismatched-new-delete)
