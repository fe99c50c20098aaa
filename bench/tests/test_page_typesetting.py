"""Line breaking of the drawn pages, and the scans' seeds."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pagebench"))
try:
    import numpy
    from PIL import Image

    import degrade
    import typeset
except ImportError:  # Pillow, NumPy, SciPy (.ci/packages.d/pagebench.txt)
    typeset = None


@unittest.skipIf(typeset is None, "Pillow, NumPy or SciPy is not installed")
class LineBreaking(unittest.TestCase):
    def test_break_lines(self):
        # Lines of at most `width` characters; the cases say where they break.
        for paragraph, width, want in [
            ("あいうえおかきくけこ", 4, ["あいうえ", "おかきく", "けこ"]),
            ("あいう。えおか", 3, ["あいう。", "えおか"]),  # 。 hangs
            ("あいうッ」えお", 3, ["あいうッ」", "えお"]),  # two hang at most
            ("あい「うえお", 3, ["あい", "「うえ", "お"]),  # 「 never ends a line
            ("の dpkg を使う", 4, ["の", "dpkg", "を使う"]),  # a word stays whole
            ("あ /usr/share を", 6, ["あ", "/usr/s", "hare を"]),  # unless longer than a line
        ]:
            got = typeset.break_lines(paragraph, lambda text: len(text) <= width)
            self.assertEqual(got, want, paragraph)

    def test_upright(self):
        self.assertEqual(typeset.upright("CPU の 2 倍"), "ＣＰＵの２倍")

    def test_scans_repeat_from_their_seed(self):
        page = Image.new("L", (96, 48), 255)
        page.paste(0, (10, 10, 60, 30))
        for kind in degrade.KINDS:
            first = numpy.asarray(degrade.degrade(page, kind, 7, 24))
            again = numpy.asarray(degrade.degrade(page, kind, 7, 24))
            self.assertTrue((first == again).all(), kind)
        self.assertFalse((numpy.asarray(degrade.degrade(page, "dust", 7, 24)) ==
                          numpy.asarray(degrade.degrade(page, "dust", 8, 24))).all())


@unittest.skipIf(typeset is None or not os.path.exists(typeset.FACES["VL Gothic"] if typeset else ""),
                 "Pillow or VL Gothic is not installed")
class MixedPages(unittest.TestCase):
    def test_blocks_stand_apart_and_the_truth_reads_them_in_order(self):
        columns = [typeset.upright("春の朝は早く起きて、山の上まで歩いた。とても気持ちがよかった。" * 4)]
        lines = ["今日は天気がよいので、友達と公園へ行きました。" * 10, "東京駅でコーヒーを買った。" * 3]
        size = 24
        for layout, across, blocks in [("titled-columns", False, [1, 8, 2]), ("sidebar", True, [10, 3]),
                                       ("note-beside", True, [8, 6])]:
            image, truth = typeset.set_mixed_page(columns, lines, "VL Gothic", size, layout)
            self.assertEqual(len(truth.split("\n")), sum(blocks), layout)
            # The widest blank runs between ink, across the page (columns)
            # or down it (rows): one fewer than the blocks, each 2 em or more.
            ink = numpy.asarray(image) < 128
            used = numpy.flatnonzero(ink.any(axis=0 if across else 1))
            gaps = sorted(numpy.diff(used) - 1, reverse=True)[:len(blocks) - 1]
            for gap in gaps:
                self.assertGreaterEqual(gap, typeset.MIXED_GAP * size, layout)
        first = truth.split("\n")[0]
        self.assertTrue(columns[0].startswith(first), "note-beside reads the columns first")


if __name__ == "__main__":
    unittest.main()
