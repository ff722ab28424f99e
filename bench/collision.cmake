# One frame of viewer collision against generated worlds, through the grid and by plain scan.
add_executable(bench_collision ${CMAKE_CURRENT_LIST_DIR}/bench_collision.cpp)
target_link_libraries(bench_collision PRIVATE drask_geometry benchmark::benchmark)
# The program replaces operator new/delete to count allocations; GCC then flags its own inlined
# static initialisers as mismatched, which they are not.
target_compile_options(bench_collision PRIVATE -Wno-mismatched-new-delete)
# Bullet, where installed, is the peer the index is measured against; nothing else links it.
find_package(PkgConfig QUIET)
pkg_check_modules(BULLET QUIET IMPORTED_TARGET bullet)
if(BULLET_FOUND)
  target_link_libraries(bench_collision PRIVATE PkgConfig::BULLET)
  target_compile_definitions(bench_collision PRIVATE DRASK_BENCH_BULLET)
  # Bullet's headers are not ours: their warnings are not either.
  target_compile_options(bench_collision PRIVATE -Wno-unused-parameter -Wno-unused-variable)
endif()
