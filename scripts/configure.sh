# Sourced by the run scripts. trelmo_configure DIR [CMAKE ARGS...] configures the build tree DIR
# from the checkout. A new tree uses Ninja where it is installed (it starts faster on an
# up-to-date build than make); a tree that exists keeps the generator it was made with.
trelmo_configure() {
  local dir=$1
  shift
  local generator=()
  if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
    generator=(-G Ninja)
  fi
  cmake -S . -B "$dir" "${generator[@]}" "$@"
}
