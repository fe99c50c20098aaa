"""Builds the nokari package with the native libraries and dictionaries of a
Nokari build tree inside it (nokari/_lib, nokari/data), so the installed
package needs neither the build tree nor any environment variable.

The build tree is NOKARI_BUILD_DIR, else ../build beside this folder; build
the page reader first (cmake --build build --target nokari_page).
"""

import os
import re
import shutil
from pathlib import Path

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent

# Library file, its place in the build tree.
LIBRARIES = [
    ("libnokari_page.so", Path("tools/pagereader")),
    ("libnokari_pdf.so", Path("tools/pagereader")),
    ("libnokari.so", Path("src")),
    ("libventola.so", Path("src/platform")),
]
DATA_FILES = ["jpcode.uni", "jptree.dat", "jpprint.dat", "jpserht.dat", "jpprint2.dat", "MANIFEST.json",
              "nokari-lm.bin", "LANGUAGE-MODEL.json"]


def release_version() -> str:
    """The release version, from the NOKARI_VERSION_* lines of nokari.h."""
    header = (ROOT / "include" / "nokari.h").read_text(encoding="utf-8")
    parts = [re.search(rf"^#define NOKARI_VERSION_{part} (\d+)$", header, re.M) for part in ("MAJOR", "MINOR", "PATCH")]
    if not all(parts):
        raise SystemExit("nokari: include/nokari.h holds no NOKARI_VERSION_MAJOR/MINOR/PATCH")
    return ".".join(match.group(1) for match in parts)


def build_tree() -> Path:
    return Path(os.environ.get("NOKARI_BUILD_DIR") or ROOT / "build")


class BuildWithNativeLibraries(build_py):
    """build_py that also copies the native libraries and the dictionaries."""

    def run(self):
        super().run()
        build = build_tree()
        missing = [str(build / where / name) for name, where in LIBRARIES if not (build / where / name).is_file()]
        if missing:
            raise SystemExit(
                "nokari: the native libraries are not built: missing " + ", ".join(missing) +
                ". Build them (cmake -S . -B build && cmake --build build --target nokari_page) or set "
                "NOKARI_BUILD_DIR to the build folder.")
        target = Path(self.build_lib) / "nokari"
        (target / "_lib").mkdir(parents=True, exist_ok=True)
        for name, where in LIBRARIES:
            shutil.copyfile(build / where / name, target / "_lib" / name)
        data = ROOT / "data"
        (target / "data").mkdir(parents=True, exist_ok=True)
        for name in DATA_FILES:
            if (data / name).is_file():
                shutil.copyfile(data / name, target / "data" / name)


class NativeDistribution(Distribution):
    # The package carries shared libraries: a platform wheel, not a pure one.
    def has_ext_modules(self):
        return True


setup(version=release_version(), cmdclass={"build_py": BuildWithNativeLibraries}, distclass=NativeDistribution)
