# Sourced by the scripts: maps ZEB_VARIANT to its build folder and CMake options.
variant=${ZEB_VARIANT:-release}
case "$variant" in
    release) build_dir=build;      cmake_opts=() ;;
    asan)    build_dir=build-asan; cmake_opts=(-DSANITIZE=ON) ;;
    tsan)    build_dir=build-tsan; cmake_opts=(-DTSAN=ON) ;;
    fuzz)    build_dir=build-fuzz; cmake_opts=(-DFUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
    *) echo "unknown ZEB_VARIANT '$variant' (release, asan, tsan, fuzz)" >&2; exit 2 ;;
esac
build_dir="$root/$build_dir"
