# Configures and builds the project into build/ (Ninja, ccache).
# shellcheck shell=bash
build_project() {
  local root=$1
  cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$root/build" -j "$(nproc)"
}
