#!/usr/bin/env bash
# Python stage: builds the page reader, the engine and the nokari command,
# installs the nokari package from them with pip (offline, no build
# isolation) into a scratch folder, and runs the package's pytest suite
# against that installed copy.
# Without pip the suite runs against the source package and the build tree.
set -euo pipefail
root="${NOKARI_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
build="${NOKARI_BUILD_DIR:-$root/build}"
# Debian's interpreter, where the Debian packages of .ci/packages.d/python.txt live.
python="${NOKARI_PYTHON:-/usr/bin/python3}"
[ -x "$python" ] || python="$(command -v python3 || true)"
if [ -z "$python" ] || ! "$python" -c 'import pytest' >/dev/null 2>&1; then
  echo "python: skipped (python3 with pytest is not installed)"
  exit 0
fi

# The command line is built too: the tests compare the two hosts of the page reader.
cmake --build "$build" --target nokari_page nokari_cli

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export NOKARI_BUILD_DIR="$build"
unset NOKARI_LIBRARY NOKARI_DATA_DIR
if "$python" -m pip --version >/dev/null 2>&1; then
  PIP_DISABLE_PIP_VERSION_CHECK=1 "$python" -m pip install --quiet --no-index --no-build-isolation --no-deps \
    --no-cache-dir --root-user-action=ignore --target "$scratch/site" "$root/python"
  package_path="$scratch/site"
else
  echo "python: pip is not installed; testing the source package against the build tree"
  package_path="$root/python"
fi

# From the scratch folder, so the current directory cannot shadow the copy under test.
cd "$scratch"
status=0
PYTHONPATH="$package_path" "$python" -m pytest -p no:cacheprovider -q "$root/python/tests" || status=$?
# 5 is "no tests collected": a broken collection, never a pass.
exit "$status"
