"""The two readers, each run once per page as a process of its own on one
thread: `nokari read` (its dictionaries from NOKARI_DATA_DIR) and Tesseract
(jpn with psm 6 for horizontal pages, jpn_vert with psm 5 for vertical ones,
OMP_THREAD_LIMIT=1). Each run answers the text and the CPU seconds of the
process (loading included). nokari is told each page's direction
(`--vertical`, `--direction horizontal`), or with NOKARI_DIRECTION "auto"
finds it itself (`--direction auto`); Tesseract is always told. A page
that mixes both directions cannot be told one: nokari reads it with
`--direction auto` in either mode, Tesseract with its own page layout
analysis with orientation and script detection (psm 1, of psm 1 and 3 the better on
such pages) and both its Japanese models (jpn+jpn_vert)."""
import functools
import os
import subprocess

TOOLS = ["nokari", "tesseract"]
# "given", or "auto": nokari tells horizontal from vertical pages itself.
NOKARI_DIRECTION = "given"


@functools.lru_cache(maxsize=None)
def knows_direction(nokari):
    """Whether this nokari takes --direction: one that does not reads every
    page horizontally unless told --vertical (an earlier build measured as
    the "before" of a comparison)."""
    try:
        shown = subprocess.run([nokari, "--help"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    except OSError:
        return False
    return b"--direction" in shown


def command(tool, image, vertical, nokari, mixed=False):
    if tool == "nokari":
        if NOKARI_DIRECTION == "auto" or mixed:
            return [nokari, "read", image, "--direction", "auto"]
        if vertical:
            return [nokari, "read", image, "--vertical"]
        return [nokari, "read", image] + (["--direction", "horizontal"] if knows_direction(nokari) else [])
    if mixed:
        return ["tesseract", image, "-", "-l", "jpn+jpn_vert", "--psm", "1"]
    language, psm = ("jpn_vert", "5") if vertical else ("jpn", "6")
    return ["tesseract", image, "-", "-l", language, "--psm", psm]


def read(tool, image, vertical, nokari, data_dir, mixed=False):
    """(text, cpu_seconds, exit_status) of one reading."""
    env = dict(os.environ, OMP_THREAD_LIMIT="1", NOKARI_DATA_DIR=data_dir, LC_ALL="C.UTF-8")
    process = subprocess.Popen(command(tool, image, vertical, nokari, mixed), stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, env=env)
    out = process.stdout.read()
    process.stdout.close()
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    return out.decode("utf-8", errors="replace"), usage.ru_utime + usage.ru_stime, process.returncode


def versions(nokari):
    def first_line(cmd):
        try:
            done = subprocess.run(cmd, capture_output=True, text=True)
            return (done.stdout or done.stderr).strip().splitlines()[0]
        except (OSError, IndexError):
            return "unknown"
    return {"nokari": first_line([nokari, "--version"]), "tesseract": first_line(["tesseract", "--version"])}


# What the pages and the peer's readings depend on besides this code.
PACKAGES = ["tesseract-ocr", "tesseract-ocr-jpn", "tesseract-ocr-jpn-vert", "tesseract-ocr-osd", "poppler-utils", "python3-pil",
            "libraqm0", "libharfbuzz0b", "libfreetype6", "python3-numpy", "python3-scipy", "fonts-vlgothic",
            "fonts-hanazono", "maint-guide-ja", "debian-edu-doc-ja"]


def package_versions():
    done = subprocess.run(["dpkg-query", "-W", "-f=${Package}\t${Version}\n"] + PACKAGES, capture_output=True,
                          text=True)
    return dict(line.split("\t", 1) for line in done.stdout.splitlines() if "\t" in line)
