# Installs what is missing and builds the project into build/ (Ninja,
# ccache): the first step of every script that runs the service or tests.
#   install_and_build ROOT [DIR [CMAKE_ARGS...]]
# shellcheck shell=bash
install_and_build() {
  local root=$1 dir=${2:-build}
  shift $(($# > 1 ? 2 : 1))
  # Work trees of one repository share the compiler cache: paths inside the
  # tree are hashed relative to it.
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
  "$root/scripts/install-deps.sh"
  cmake -S "$root" -B "$root/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$root/$dir" -j "$(nproc)"
}
