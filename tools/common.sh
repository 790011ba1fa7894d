# Shared by the tools/ scripts: re-run inside the build root when not already there, and the
# build and install steps that several of them need. Source it; do not run it.

lenqua_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Re-executes the calling script inside the build root unless it already runs there.
lenqua_enter_root() {
  if [ "${LENQUA_IN_ROOT:-}" != 1 ]; then
    exec "$lenqua_repo/tools/inroot" "tools/$(basename "$0")" "$@"
  fi
  cd "$lenqua_repo"
}

# LENQUA_BUILD names another build tree (default build), and LENQUA_VENV another environment in
# it, so that two jobs running at once in one checkout do not step on each other.
lenqua_build=${LENQUA_BUILD:-build}
lenqua_venv=$lenqua_build/${LENQUA_VENV:-venv}
lenqua_python=$lenqua_venv/bin/python

# Builds the package and installs it into a virtual environment that sees the root's packages.
lenqua_install() {
  if [ ! -x "$lenqua_python" ]; then
    python3 -m venv --system-site-packages "$lenqua_venv"
  fi
  "$lenqua_python" -m pip install --quiet --no-build-isolation --no-deps --no-index \
    --config-settings=build-dir="$lenqua_venv-build" .
}

# CMake configure and build of the C++ targets in $lenqua_build/NAME with the given options.
lenqua_cmake() {
  local dir=$lenqua_build/$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir"
}
