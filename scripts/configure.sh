# Sourced by the run scripts. jobs is the number of cores the builds and tests use.
# trelmo_configure DIR [CMAKE ARGS...] configures the build tree DIR from the checkout. A new
# tree uses Ninja where it is installed (it starts faster on an up-to-date build than make); a
# tree that exists keeps the generator it was made with.
jobs=$(nproc 2>/dev/null || echo 2)

trelmo_configure() {
  local dir=$1
  shift
  local generator=()
  if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
    generator=(-G Ninja)
  fi
  cmake -S . -B "$dir" "${generator[@]}" "$@"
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
