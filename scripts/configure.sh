# Sourced by the run scripts. jobs is the number of cores the builds and tests use.
# trelmo_configure DIR [CMAKE ARGS...] configures the build tree DIR from the checkout. A new
# tree uses Ninja where it is installed (it starts faster on an up-to-date build than make); a
# tree that exists keeps the generator it was made with. A tree configured before with the same
# arguments is not configured again: that took about 0.6 s at every start of an up-to-date
# program, and the build itself runs CMake again where a CMake file or a globbed folder changed.
jobs=$(nproc 2>/dev/null || echo 2)

trelmo_configure() {
  local dir=$1
  shift
  local generator=()
  if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
    generator=(-G Ninja)
  fi
  local stamp=$dir/trelmo-configure-arguments
  local arguments
  arguments=$(printf '%s\n' "$PWD" "$@")
  if [ -f "$dir/CMakeCache.txt" ] && { [ -f "$dir/build.ninja" ] || [ -f "$dir/Makefile" ]; } \
    && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$arguments" ]; then
    return 0
  fi
  rm -f "$stamp"
  cmake -S . -B "$dir" "${generator[@]}" "$@" || return
  printf '%s\n' "$arguments" >"$stamp"
}

# trelmo_cmake_build DIR [CMAKE --build ARGS...] builds the tree DIR with $jobs jobs. glibc's
# allocator gets transparent huge pages and keeps what is freed: the compilers, moc and the
# linker allocate and free large blocks all the time, and on a virtual machine every small page
# fault is dear (without these, moc took about seven times as long, half of it in the kernel).
trelmo_cmake_build() {
  local dir=$1
  shift
  local tunables=glibc.malloc.hugetlb=1:glibc.malloc.top_pad=67108864:glibc.malloc.trim_threshold=1073741824
  GLIBC_TUNABLES=${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}$tunables \
    cmake --build "$dir" --parallel "$jobs" "$@"
}
