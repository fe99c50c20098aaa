"""Pages of running text set in one face, horizontally or vertically, with
their true text.

Pillow lays the text out with libraqm (HarfBuzz): vertical columns get the
face's vertical forms (`vert`: ー, brackets, 、。 in their corner, small kana
high and right). Lines break anywhere between Japanese characters, never
inside a Latin word, and a line never starts with a closing mark (it hangs
at the end of the previous line) nor ends with an opening one. In vertical
text, Latin letters and digits are set upright in their full-width forms,
as simple vertical print sets them (the scores fold widths anyway).
"""
import random

from PIL import Image, ImageDraw, ImageFont

FACES = {
    "VL Gothic": "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf",
    "Hanazono Mincho": "/usr/share/fonts/truetype/hanazono/HanaMinA.ttf",
}
LINE_EMS = 30  # characters of a horizontal line, ems
COLUMN_EMS = 24  # characters of a vertical column, ems
LINE_PITCH = 1.6  # line distance, ems (horizontal)
COLUMN_PITCH = 1.8  # column distance, ems (vertical)
MARGIN = 2.0  # ems
PAGE_CHARS = 300  # characters of a page, whitespace not counted
MAX_ASCII_SHARE_VERTICAL = 0.2  # sentences with more Latin stay out of vertical pages

NO_LINE_START = set("、。，．・：；？！）」』】〕〉》ーぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ々")
NO_LINE_END = set("（「『【〔〈《")


def covered(font_paths):
    """The characters every face can draw."""
    from fontTools.ttLib import TTFont
    sets = []
    for path in font_paths:
        with TTFont(path, fontNumber=0, lazy=True) as font:
            sets.append(set(map(chr, font.getBestCmap())))
    return set.intersection(*sets)


def upright(text):
    """Latin letters and digits in full width, spaces out: vertical print."""
    return "".join(chr(ord(c) + 0xFEE0) if "!" <= c <= "~" else c for c in text if c != " ")


def page_texts(sentences, count, seed, vertical):
    """`count` texts of about PAGE_CHARS characters each, from `sentences`
    shuffled by `seed`; each a list of paragraphs of two to four sentences."""
    pool = [s for s in sentences if not vertical or
            sum(c.isascii() and not c.isspace() for c in s) <= MAX_ASCII_SHARE_VERTICAL * len(s)]
    rng = random.Random(seed)
    rng.shuffle(pool)
    pages, at = [], 0
    for _ in range(count):
        paragraphs, chars = [], 0
        while chars < PAGE_CHARS and at < len(pool):
            size = rng.randint(2, 4)
            paragraph = pool[at:at + size]
            at += size
            text = ""
            for s in paragraph:
                if text and text[-1].isascii() and s[0].isascii():
                    text += " "
                text += s
            if vertical:
                text = upright(text)
            paragraphs.append(text)
            chars += sum(not c.isspace() for c in text)
        pages.append(paragraphs)
    return pages


def _latin(c):
    return c.isascii() and not c.isspace()


def break_lines(paragraph, fits):
    """The lines of a paragraph; `fits(text)` tells whether a line fits."""
    lines, start = [], 0
    while start < len(paragraph):
        end = start + 1
        while end < len(paragraph) and fits(paragraph[start:end + 1]):
            end += 1
        if end < len(paragraph):
            cut = end
            while cut > start + 1 and _latin(paragraph[cut - 1]) and _latin(paragraph[cut]):
                cut -= 1
            if cut > start + 1:
                end = cut
            hang = 0
            while end < len(paragraph) and paragraph[end] in NO_LINE_START and hang < 2:
                end, hang = end + 1, hang + 1
            while end - start > 1 and paragraph[end - 1] in NO_LINE_END:
                end -= 1
        line = paragraph[start:end].strip()
        if line:
            lines.append(line)
        start = end
        while start < len(paragraph) and paragraph[start] == " ":
            start += 1
    return lines


def set_page(paragraphs, face, size, vertical):
    """The page image (8-bit grey, black on white) and its true text, one
    line of the text per printed line (per column, right to left)."""
    font = ImageFont.truetype(FACES[face], size, layout_engine=ImageFont.Layout.RAQM)
    direction = "ttb" if vertical else "ltr"
    limit = (COLUMN_EMS if vertical else LINE_EMS) * size
    lines = []
    for paragraph in paragraphs:
        lines += break_lines(paragraph, lambda text: font.getlength(text, direction=direction) <= limit)
    margin = round(MARGIN * size)
    if vertical:
        pitch = round(COLUMN_PITCH * size)
        width, height = 2 * margin + pitch * (len(lines) - 1) + size, 2 * margin + limit + size
    else:
        pitch = round(LINE_PITCH * size)
        width, height = 2 * margin + limit + size, 2 * margin + pitch * (len(lines) - 1) + size
    image = Image.new("L", (width, height), 255)
    draw = ImageDraw.Draw(image)
    for i, line in enumerate(lines):
        if vertical:
            draw.text((width - margin - size - i * pitch, margin), line, font=font, fill=0, direction="ttb")
        else:
            draw.text((margin, margin + i * pitch), line, font=font, fill=0, anchor="la")
    return image, "\n".join(lines)


# Pages that mix both directions, each block set as above.
MIXED_LAYOUTS = ["titled-columns", "sidebar", "note-beside"]
MIXED_GAP = 2.0  # ems between blocks of different direction


def _lines_of(paragraphs, font, direction, limit, count):
    lines = []
    for paragraph in paragraphs:
        lines += break_lines(paragraph, lambda text: font.getlength(text, direction=direction) <= limit)
        if len(lines) >= count:
            break
    return lines[:count]


def set_mixed_page(vertical_paragraphs, horizontal_paragraphs, face, size, layout):
    """A page of blocks in both directions and its true text, block by
    block in reading order (columns right to left, lines top to bottom):
      titled-columns  a horizontal title line across the top, vertical
                      columns under it, a horizontal caption of two lines
                      at the foot (read title, columns, caption);
      sidebar         horizontal lines with a vertical sidebar of three
                      columns to their right (lines, then the sidebar);
      note-beside     vertical columns with a horizontal note of shorter
                      lines to their left (columns, then the note).
    Blocks stand MIXED_GAP ems apart, ink to ink (closing marks hung at a
    line's end included)."""
    font = ImageFont.truetype(FACES[face], size, layout_engine=ImageFont.Layout.RAQM)
    margin, gap = round(MARGIN * size), round(MIXED_GAP * size)
    column_pitch, line_pitch = round(COLUMN_PITCH * size), round(LINE_PITCH * size)

    def columns_size(lines):
        """Width and height of a block of columns."""
        return column_pitch * (len(lines) - 1) + size, max(round(font.getlength(l, direction="ttb")) for l in lines)

    def lines_size(lines):
        return max(round(font.getlength(l, direction="ltr")) for l in lines), line_pitch * (len(lines) - 1) + size

    if layout == "titled-columns":
        columns = _lines_of(vertical_paragraphs, font, "ttb", 16 * size, 8)
        body_w, body_h = columns_size(columns)
        title = _lines_of(horizontal_paragraphs, font, "ltr", body_w - size, 1)
        caption = _lines_of(horizontal_paragraphs[1:] or horizontal_paragraphs, font, "ltr", body_w - size, 2)
        title_h, caption_h = lines_size(title)[1], lines_size(caption)[1]
        blocks = [(margin, margin, False, title), (margin, margin + title_h + gap, True, columns),
                  (margin, margin + title_h + gap + body_h + gap, False, caption)]
        width = 2 * margin + max(body_w, lines_size(title)[0], lines_size(caption)[0])
        height = 2 * margin + title_h + body_h + caption_h + 2 * gap
    elif layout == "sidebar":
        lines = _lines_of(horizontal_paragraphs, font, "ltr", 20 * size, 10)
        body_w, body_h = lines_size(lines)
        side = _lines_of(vertical_paragraphs, font, "ttb", body_h - size, 3)
        side_w, side_h = columns_size(side)
        blocks = [(margin, margin, False, lines), (margin + body_w + gap, margin, True, side)]
        width, height = 2 * margin + body_w + gap + side_w, 2 * margin + max(body_h, side_h)
    else:
        columns = _lines_of(vertical_paragraphs, font, "ttb", 16 * size, 8)
        body_w, body_h = columns_size(columns)
        note = _lines_of(horizontal_paragraphs, font, "ltr", 8 * size, 6)
        note_w, note_h = lines_size(note)
        blocks = [(margin + note_w + gap, margin, True, columns), (margin, margin, False, note)]
        width, height = 2 * margin + note_w + gap + body_w, 2 * margin + max(body_h, note_h)
    image = Image.new("L", (width, height), 255)
    draw = ImageDraw.Draw(image)
    truth = []
    for x, y, vertical, lines in blocks:
        block_w = columns_size(lines)[0] if vertical else 0
        for i, line in enumerate(lines):
            if vertical:
                draw.text((x + block_w - size - i * column_pitch, y), line, font=font, fill=0, direction="ttb")
            else:
                draw.text((x, y + i * line_pitch), line, font=font, fill=0, anchor="la")
        truth += lines
    return image, "\n".join(truth)


# Document pages: paragraphs and bulleted lists as typeset documentation
# has them. An item opens with a bullet • at the list's indent, its text
# a gap after it; a second line either hangs under the text or returns to
# the bullet's indent. Some items carry an en dash between numbers or
# words, some a Latin word in ASCII straight quotes.
BULLET = "\u2022"
EN_DASH = "\u2013"
LIST_INDENTS = [0.0, 1.0, 2.0]  # the bullet's indent, ems
BULLET_GAPS = [0.5, 1.0]  # bullet to the item's text, ems
LARGE_BULLET = 1.4  # a large bullet's size, ems, on some pages
QUOTES = ['"', "'"]


def _item_mark(rng, words):
    """What an item may carry: an en dash between numbers or words, or a
    Latin word in straight quotes, or nothing."""
    kind = rng.randrange(4)
    if kind == 0:
        a = rng.randint(1, 30)
        return f"{a}{EN_DASH}{a + rng.randint(1, 20)}"
    if kind == 1 and len(words) >= 2:
        return f"{rng.choice(words)} {EN_DASH} {rng.choice(words)}"
    if kind == 2 and words:
        q = rng.choice(QUOTES)
        return f"{q}{rng.choice(words)}{q}"
    return ""


def _ink_middle(font, char):
    """The middle of a character's ink, pixels below its baseline."""
    size = 4 * font.size
    image = Image.new("L", (size, size), 0)
    ImageDraw.Draw(image).text((font.size, 2 * font.size), char, font=font, fill=255, anchor="ls")
    _, top, _, bottom = image.getbbox()
    return (top + bottom) / 2 - 2 * font.size


def set_document_page(paragraphs, items, words, face, size, seed):
    """A document page (8-bit grey) and its truth: paragraphs and lists in
    turn, each list of three to five items of one or two lines. The truth
    has a bullet opening each item's first line."""
    rng = random.Random(seed)
    font = ImageFont.truetype(FACES[face], size, layout_engine=ImageFont.Layout.RAQM)
    large = rng.random() < 0.5
    bullet_font = ImageFont.truetype(FACES[face], round(LARGE_BULLET * size), layout_engine=ImageFont.Layout.RAQM) \
        if large else font
    limit = LINE_EMS * size
    placed = []  # (x, text, bullet?)
    items = list(items)
    for paragraph in paragraphs:
        placed += [(0, line, False) for line in break_lines(paragraph, lambda t: font.getlength(t) <= limit)]
        indent = round(rng.choice(LIST_INDENTS) * size)
        text_x = indent + round(font.getlength(BULLET)) + round(rng.choice(BULLET_GAPS) * size)
        hanging = rng.random() < 0.5
        for _ in range(rng.randint(3, 5)):
            if not items:
                break
            mark = _item_mark(rng, words)
            text = items.pop(0)
            if mark:  # before the text or inside it
                at = 0 if rng.random() < 0.5 else len(text) // 2
                text = text[:at] + mark + " " * (at == 0) + text[at:]
            second_x = text_x if hanging else indent
            lines = break_lines(text, lambda t: font.getlength(t) <= limit - text_x)[:rng.randint(1, 2)]
            placed.append((text_x, lines[0], True, indent))
            if len(lines) > 1:
                rest = break_lines(text[text.index(lines[0]) + len(lines[0]):].strip(),
                                   lambda t: font.getlength(t) <= limit - second_x)
                if rest:
                    placed.append((second_x, rest[0], False))
    margin, pitch = round(MARGIN * size), round(LINE_PITCH * size)
    width, height = 2 * margin + limit + size, 2 * margin + pitch * (len(placed) - 1) + size
    image = Image.new("L", (width, height), 255)
    draw = ImageDraw.Draw(image)
    truth = []
    for i, (x, line, bullet, *at) in enumerate(placed):
        y = margin + i * pitch
        if bullet:
            # On the text's baseline, where the face puts it; a large one
            # centred where the face's own bullet is.
            baseline = y + font.getmetrics()[0]
            if large:
                baseline += round(_ink_middle(font, BULLET) - _ink_middle(bullet_font, BULLET))
            draw.text((margin + at[0], baseline), BULLET, font=bullet_font, fill=0, anchor="ls")
        draw.text((margin + x, y), line, font=font, fill=0, anchor="la")
        truth.append((BULLET if bullet else "") + line)
    return image, "\n".join(truth)
