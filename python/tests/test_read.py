"""Reading whole pages: text, lines, boxes, inputs, image-file errors, every
page of a multi-page TIFF, and read_many against read."""

import json
import os
import subprocess
from pathlib import Path

import pytest

import nokari
from conftest import REPOSITORY, render, run_python

np = pytest.importorskip("numpy")

HORIZONTAL = ["日本語の文字を読む", "東京都から大阪へ行きます"]
VERTICAL = ["縦書きの行を読む", "右から左へ"]


@pytest.fixture(scope="module")
def page_files(tmp_path_factory):
    """Example pages on disk with their true text."""
    folder = tmp_path_factory.mktemp("pages")
    pages = []
    for i, (lines, font) in enumerate([(HORIZONTAL, "gothic"), (["漢字と仮名", "読み取り"], "mincho"),
                                       (["文字認識"], "gothic")]):
        path = folder / f"page{i}.png"
        render(lines, font=font).save(path)
        pages.append((path, "".join(line + "\n" for line in lines)))
    return pages


@pytest.mark.parametrize("font", ["gothic", "mincho"])
def test_page_reads_to_its_true_text(engine, font):
    page = engine.read(render(HORIZONTAL, font=font))
    assert page.text == "日本語の文字を読む\n東京都から大阪へ行きます\n"
    assert [line.text for line in page.lines] == HORIZONTAL
    assert not page.vertical and 0 < page.threshold < 256


def test_lines_and_boxes_are_in_reading_order_inside_the_page(engine):
    image = render(HORIZONTAL)
    page = engine.read(image)
    assert (page.width, page.height) == image.size
    tops = [line.box.top for line in page.lines]
    assert tops == sorted(tops)
    for line in page.lines:
        lefts = [c.box.left for c in line.chars]
        assert lefts == sorted(lefts)
        for c in line.chars:
            assert line.box.left <= c.box.left < c.box.right <= line.box.right <= page.width
            assert line.box.top <= c.box.top < c.box.bottom <= line.box.bottom <= page.height
            assert c.candidates and c.choice in ("engine", "size", "bar_length", "neighbours")


def test_vertical_page_reads_columns_right_to_left(engine):
    page = engine.read(render(VERTICAL, vertical=True), vertical=True)
    assert page.text == "縦書きの行を読む\n右から左へ\n"
    assert page.vertical
    assert page.lines[0].box.left > page.lines[1].box.left


def test_ruby_is_a_line_of_its_own_left_out_of_the_text(engine):
    from PIL import Image, ImageChops

    base, ruby = render(["東京の大学"]), render(["とうきょう"], size=18)
    size = (base.width, base.height + 20)
    lower, upper = Image.new("L", size, 255), Image.new("L", size, 255)
    lower.paste(base, (0, 20))
    # The ruby's ink ends at about 16 + 18, so some 10 pixels above the line's.
    upper.paste(ruby.crop((0, 10, ruby.width, 16 + 18)), (0, 0))
    page = engine.read(ImageChops.darker(lower, upper))
    assert page.text == "東京の大学\n"
    assert [(line.text, line.ruby_of) for line in page.lines] == [("とうきょう", 1), ("東京の大学", None)]


def test_every_input_form_reads_the_same_page(engine, page_files):
    from PIL import Image

    path, truth = page_files[0]
    grey = Image.open(path)
    forms = [str(path), path, grey, np.asarray(grey), np.asarray(grey) < 128,
             nokari.Bitmap(np.packbits(np.asarray(grey) < 128, axis=1).tobytes(), grey.width)]
    assert [engine.read(f).text for f in forms] == [truth] * len(forms)


def test_blank_page_has_no_lines(engine):
    page = engine.read(np.full((50, 80), 255, np.uint8))
    assert page.lines == () and page.text == ""
    assert (page.width, page.height) == (80, 50)


def test_page_beyond_the_size_limit(engine):
    with pytest.raises(nokari.PageTooLargeError, match="image too large"):
        engine.read(np.full((2, 30001), 255, np.uint8))


@pytest.mark.parametrize("content, error", [
    (None, nokari.ImageCannotOpenError),
    (b"this is no image at all", nokari.ImageUnsupportedError),
    ("cut png", nokari.ImageMalformedError),
], ids=["missing file", "not an image", "truncated PNG"])
def test_unreadable_image_files(engine, tmp_path, page_files, content, error):
    path = tmp_path / "bad.png"
    if content == "cut png":
        data = page_files[0][0].read_bytes()
        path.write_bytes(data[: len(data) // 2])
    elif content is not None:
        path.write_bytes(content)
    with pytest.raises(error) as raised:
        engine.read(path)
    assert str(path) in str(raised.value)
    assert raised.value.status_name in str(raised.value)


@pytest.fixture(scope="module")
def three_page_tiff(tmp_path_factory):
    """A TIFF of three pages (8-bit grey, 8-bit grey, 1-bit) and their texts."""
    texts = [HORIZONTAL, ["漢字と仮名"], ["文字認識"]]
    images = [render(texts[0]), render(texts[1], font="mincho"), render(texts[2], mode="1")]
    path = tmp_path_factory.mktemp("tiff") / "three.tif"
    images[0].save(path, save_all=True, append_images=images[1:])
    return path, images, ["".join(line + "\n" for line in lines) for lines in texts]


def test_read_pages_reads_every_page_in_order(engine, three_page_tiff, page_files):
    path, images, truths = three_page_tiff
    pages = engine.read_pages(path)
    assert [p.text for p in pages] == truths
    assert [(p.width, p.height) for p in pages] == [i.size for i in images]
    assert engine.read(path) == pages[0]
    # One page: a PNG file, an image in memory.
    assert engine.read_pages(page_files[0][0]) == [engine.read(page_files[0][0])]
    assert engine.read_pages(images[1]) == [engine.read(images[1])]


def test_read_pages_raises_for_a_damaged_last_page(engine, three_page_tiff, tmp_path):
    path, _, truths = three_page_tiff
    cut = tmp_path / "cut.tif"
    cut.write_bytes(path.read_bytes()[:-100])
    with pytest.raises(nokari.ImageMalformedError, match="page 3 of 3") as raised:
        engine.read_pages(cut)
    assert str(cut) in str(raised.value)
    assert engine.read(cut).text == truths[0]


def test_read_many_matches_read_in_input_order(page_files):
    paths = [p for p, _ in page_files] * 2
    with nokari.Engine() as engine:
        expected = [engine.read(p) for p in paths]
    pages = nokari.read_many(paths, workers=3)
    assert pages == expected
    assert [p.text for p in pages] == [t for _, t in page_files] * 2


def test_read_many_with_a_live_engine_and_vertical_text(tmp_path):
    path = tmp_path / "vertical.png"
    render(VERTICAL, vertical=True).save(path)
    # The workers are forked while this engine is loaded; each frees its
    # inherited copy and loads its own, and this one keeps working.
    with nokari.Engine(9) as engine:
        pages = engine.read_many([path, path], workers=2, vertical=True)
        assert [p.text for p in pages] == [engine.read(path, vertical=True).text] * 2
        assert pages[0].text == "縦書きの行を読む\n右から左へ\n"


def test_read_many_raises_the_workers_error(page_files, tmp_path):
    missing = tmp_path / "absent.png"
    with pytest.raises(nokari.ImageCannotOpenError) as raised:
        nokari.read_many([page_files[0][0], missing], workers=2)
    assert str(missing) in str(raised.value) and raised.value.status == 40


def test_read_many_of_nothing():
    assert nokari.read_many([]) == []


EXAMPLES = sorted((REPOSITORY / "examples").glob("*.png"))


@pytest.mark.parametrize("image", EXAMPLES, ids=[p.stem for p in EXAMPLES])
def test_example_pages_read_to_their_true_text(engine, image):
    truth = image.with_suffix(".txt").read_text(encoding="utf-8")
    page = engine.read(image, vertical="vertical" in image.stem)
    expected = truth if truth.endswith("\n") else truth + "\n"
    assert page.text == expected


def test_documented_example_works():
    """The first Python snippet of docs/python.md, run from the repository root."""
    doc = (REPOSITORY / "docs" / "python.md").read_text(encoding="utf-8")
    snippet = doc.split("```python\n", 1)[1].split("```", 1)[0]
    done = run_python(snippet, cwd=str(REPOSITORY))
    assert done.returncode == 0, done.stderr
    assert done.stdout == (REPOSITORY / "examples" / "horizontal-page.txt").read_text(encoding="utf-8") + "\n"


def _command_line_tool():
    build = Path(os.environ.get("NOKARI_BUILD_DIR") or REPOSITORY / "build")
    tool = build / "bin" / "nokari"
    if not tool.is_file():
        pytest.skip("the nokari command is not built")
    return tool


@pytest.mark.parametrize("image", EXAMPLES, ids=[p.stem for p in EXAMPLES])
def test_pages_agree_with_the_command_line(engine, image):
    """Every field of every character, against `nokari read --json` (the same
    page reader through its own host)."""
    vertical = "vertical" in image.stem
    command = [str(_command_line_tool()), "read", str(image), "--json"] + (["--vertical"] if vertical else [])
    done = subprocess.run(command, capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    expected = json.loads(done.stdout)["pages"][0]
    page = engine.read(image, vertical=vertical)
    assert (page.width, page.height, page.threshold, page.text) == (
        expected["width"], expected["height"], expected["threshold"], expected["text"])
    got_lines = [[(list(c.box), c.char, c.choice, [(k.char, k.score) for k in c.candidates],
                   int(c.fourth_gap_flag), int(c.second_gap_flag)) for c in line.chars] for line in page.lines]
    want_lines = [[(c["box"], c["text"], c["choice"], [(k["text"], k["score"]) for k in c["candidates"]],
                    c["fourthGapFlag"], c["secondGapFlag"]) for c in line["chars"]] for line in expected["lines"]]
    assert got_lines == want_lines
    assert [list(line.box) for line in page.lines] == [line["box"] for line in expected["lines"]]
    assert [line.block for line in page.lines] == [line["block"] for line in expected["lines"]]
    # A line names its direction in JSON only where it differs from its page's.
    assert [line.vertical for line in page.lines] == [line.get("vertical", expected["vertical"])
                                                     for line in expected["lines"]]


@pytest.mark.parametrize("vertical", [False, True], ids=["horizontal set", "vertical set"])
def test_recognize_agrees_with_the_command_line(engine, vertical):
    """Each character box of an example line, recognised alone, against
    `nokari char --box ... --json`; the vertical set changes the answers of
    wide and tall shapes such as the long bar."""
    image = REPOSITORY / "examples" / "horizontal-line.png"
    if not image.is_file():
        pytest.skip("examples/horizontal-line.png is missing")
    tool = str(_command_line_tool())
    boxes = [c.box for line in engine.read(image).lines for c in line.chars]
    assert boxes
    for box in boxes:
        command = [tool, "char", str(image), "--box", ",".join(map(str, box)), "--json"]
        done = subprocess.run(command + (["--vertical"] if vertical else []), capture_output=True, text=True,
                              timeout=60)
        assert done.returncode == 0, done.stderr
        expected = json.loads(done.stdout)
        got = engine.recognize(image, box=box, vertical=vertical)
        assert ([(k.char, k.score) for k in got.candidates], int(got.fourth_gap_flag), int(got.second_gap_flag)) \
            == ([(k["text"], k["score"]) for k in expected["candidates"]], expected["fourthGapFlag"],
                expected["secondGapFlag"]), box


def test_threads_decode_malformed_netpbm_files_at_once(tmp_path):
    # libnetpbm reports a decoding error through one process-wide jump
    # buffer: unserialised, one thread's error jumps into another thread's
    # stack and the process aborts. Each thread must get its own error.
    path = tmp_path / "short.pbm"
    path.write_bytes(b"P4\n100 100\n" + b"\xff" * 10)
    code = ("import threading, nokari\n"
            f"path = {str(path)!r}\n"
            "errors = []\n"
            "def work(engine):\n"
            "    for _ in range(3000):\n"
            "        try:\n"
            "            engine.read(path)\n"
            "        except nokari.ImageMalformedError as e:\n"
            "            errors.append(e.status)\n"
            "with nokari.Engine() as engine:\n"
            "    threads = [threading.Thread(target=work, args=(engine,)) for _ in range(4)]\n"
            "    for t in threads: t.start()\n"
            "    for t in threads: t.join()\n"
            "print(len(errors), set(errors))\n")
    done = run_python(code)
    assert done.returncode == 0, done.stderr[-2000:]
    assert done.stdout == "12000 {41}\n"


def test_read_pages_of_a_tiff_beyond_the_page_limit_warns(engine, tmp_path):
    # 10001 blank pages of 2 x 1 pixels, little-endian, 1-bit min-is-white.
    import struct
    count, out = 10001, bytearray(b"II*\0\x08\0\0\0")
    for page in range(count):
        pixels = len(out) + 2 + 8 * 12 + 4
        out += struct.pack("<H", 8)
        for tag, value in ((256, 2), (257, 1), (258, 1), (259, 1), (262, 0), (273, pixels), (278, 1), (279, 1)):
            out += struct.pack("<HHII", tag, 4 if tag in (273, 279) else 3, 1, value)
        out += struct.pack("<I", pixels + 1 if page + 1 < count else 0) + b"\0"
    path = tmp_path / "many.tif"
    path.write_bytes(bytes(out))
    with pytest.warns(RuntimeWarning, match="only the first 10000 pages were read"):
        pages = engine.read_pages(path)
    assert len(pages) == 10000 and all(p.text == "" for p in pages)


@pytest.mark.parametrize("line, in_context, alone", [
    ("ハイブリッド八つ", "ハイブリッド八つ", "ハイブリッドハつ"),
])
def test_context_chooses_lookalikes_and_can_be_turned_off(engine, line, in_context, alone):
    image = render([line])
    page = engine.read(image)
    assert page.text == in_context + "\n"
    assert engine.read(image, context=False).text == alone + "\n"


def test_a_users_words_are_added_for_the_read(engine, tmp_path):
    image = render(["ロ口ナの本"])
    words = tmp_path / "words.txt"
    words.write_text("# product names\nロ口ナ\n", encoding="utf-8")
    assert engine.read(image).text != "ロ口ナの本\n"
    assert engine.read(image, words=words).text == "ロ口ナの本\n"
    with pytest.raises(nokari.ImageCannotOpenError, match="none.txt"):
        engine.read(image, words=tmp_path / "none.txt")
    with pytest.raises(nokari.BadArgumentError):
        engine.read(image, context=False, words=words)


def test_read_many_takes_the_options_of_read(engine, tmp_path):
    image = tmp_path / "word.png"
    render(["ロ口ナの本"]).save(image)
    words = tmp_path / "words.txt"
    words.write_text("ロ口ナ\n", encoding="utf-8")
    for options in ({"words": words}, {"context": False}, {"direction": "auto", "turn": False}):
        expected = engine.read(image, **options).text
        assert [p.text for p in nokari.read_many([image, image], workers=2, **options)] == [expected] * 2
    assert nokari.read_many([image], workers=1, words=words)[0].text == "ロ口ナの本\n"
    with pytest.raises(nokari.BadArgumentError):
        nokari.read_many([image], context=False, words=words)
    with pytest.raises(nokari.ImageCannotOpenError, match="none.txt"):
        nokari.read_many([image], workers=1, words=tmp_path / "none.txt")


def test_missing_language_model_warns_and_reads_each_box_alone(tmp_path):
    data = tmp_path / "data"
    data.mkdir()
    for name in ["jpcode.uni", "jptree.dat", "jpprint.dat", "jpserht.dat"]:
        (data / name).write_bytes((REPOSITORY / "data" / name).read_bytes())
    with nokari.Engine(data_dir=data) as engine:
        with pytest.warns(RuntimeWarning, match="cannot open language model"):
            page = engine.read(render(["ハイブリッド八つ"]))
    assert page.text == "ハイブリッドハつ\n"
