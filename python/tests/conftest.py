"""Shared fixtures: rendered characters and pages (IPA fonts), the engine,
and a runner for code that needs a fresh process."""

import os
import subprocess
import sys
from pathlib import Path

import pytest

import nokari

FONTS = {
    "gothic": ["/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", "/usr/share/fonts/truetype/ipafont-gothic/ipag.ttf"],
    "mincho": ["/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf", "/usr/share/fonts/truetype/ipafont-mincho/ipam.ttf"],
}

REPOSITORY = Path(__file__).resolve().parents[2]


def pytest_report_header(config):
    return f"nokari package under test: {Path(nokari.__file__).parent}"


def font_path(name):
    for path in FONTS[name]:
        if os.path.isfile(path):
            return path
    pytest.skip(f"font {name} not installed (fonts-ipafont-{name})")


def render(lines, font="gothic", size=40, vertical=False, mode="L"):
    """Draws full-width text one character a cell, black on white: lines top
    to bottom, or with vertical=True columns right to left."""
    Image = pytest.importorskip("PIL.Image")
    ImageDraw = pytest.importorskip("PIL.ImageDraw")
    ImageFont = pytest.importorskip("PIL.ImageFont")
    face = ImageFont.truetype(font_path(font), size)
    margin, pitch, gap = 16, size + 4, size // 2
    longest = max(len(line) for line in lines)
    across = 2 * margin + len(lines) * (size + gap)
    along = 2 * margin + longest * pitch
    width, height = (across, along) if vertical else (along, across)
    image = Image.new("L", (width, height), 255)
    draw = ImageDraw.Draw(image)
    for l, line in enumerate(lines):
        for i, ch in enumerate(line):
            if vertical:
                xy = (width - margin - (l + 1) * (size + gap) + gap, margin + i * pitch)
            else:
                xy = (margin + i * pitch, margin + l * (size + gap))
            draw.text(xy, ch, font=face, fill=0)
    return image.convert(mode) if mode != "L" else image


@pytest.fixture
def engine():
    with nokari.Engine() as e:
        yield e


def run_python(code, env_changes=None, cwd=None):
    """Runs `code` in a fresh interpreter that imports the same nokari
    package; answers the finished process (stdout and stderr as text)."""
    env = dict(os.environ)
    package_parent = str(Path(nokari.__file__).resolve().parents[1])
    env["PYTHONPATH"] = os.pathsep.join([package_parent] + ([env["PYTHONPATH"]] if env.get("PYTHONPATH") else []))
    for key, value in (env_changes or {}).items():
        if value is None:
            env.pop(key, None)
        else:
            env[key] = value
    return subprocess.run([sys.executable, "-c", code], env=env, cwd=cwd, capture_output=True, text=True,
                          timeout=120)
