#!/usr/bin/env python3
"""Finds the tray item in a screenshot and measures how legible its digits are.

    tray_measure.py BEFORE.png AFTER.png CROP.png [PIXMAPS [scaled|label]]

BEFORE is the screen before the program started, AFTER the screen with its item. The item is the largest
group of columns that changed (a clock may change too, elsewhere). Prints one line of `key=value` pairs:
the item's box on the screen, the panel's colour behind it, the height in pixels of the drawn digits, how
many of their pixels reach 4.5 : 1 against the panel, and the contrast of the digits' own ink. The ink is
read from PIXMAPS, the item's `IconPixmap` as `gdbus` prints it, where given: the picture the program
handed the host, whose outline (a dark ring around light digits) is told apart from the digits there,
since on the screen the host's scaling blurs the two. Without it, the strongest tenth of the drawn
pixels. CROP receives a close-up of the item. "scaled": the host draws the picture smaller than any of the
pixmaps, so its ink is not looked for on the screen (the widest run of changed columns is the item);
"label": the host shows the label's text to the right of the picture, a little further off than a gap.
"""
import re
import subprocess
import sys
from collections import Counter


def load(path):
    ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True, capture_output=True,
                         timeout=30).stdout
    # P6 header: magic, width, height, maximum, each separated by white space.
    fields, at = [], 0
    while len(fields) < 4:
        while ppm[at:at + 1].isspace():
            at += 1
        start = at
        while not ppm[at:at + 1].isspace():
            at += 1
        fields.append(ppm[start:at])
    width, height = int(fields[1]), int(fields[2])
    data = ppm[at + 1:]
    return width, height, data


def channel(value):
    value /= 255
    return value / 12.92 if value <= 0.04045 else ((value + 0.055) / 1.055) ** 2.4


def luminance(rgb):
    r, g, b = rgb
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def aspect_of_pixmaps(text):
    sizes = [(int(w), int(h)) for w, h in re.findall(r"\((\d+), (\d+), \[", text)]
    return max(sizes, key=lambda size: size[1])[0] / max(sizes, key=lambda size: size[1])[1] if sizes else None


def ink_of_pixmaps(text):
    # gdbus prints each pixmap as (width, height, [byte 0x.., ...]): ARGB, big-endian.
    opaque = Counter()
    for match in re.finditer(r"\((\d+), (\d+), \[([^\]]*)\]\)", text):
        values = [int(v, 16) for v in re.findall(r"0x([0-9a-f]{2})", match.group(3))]
        for i in range(0, len(values) - 3, 4):
            if values[i] >= 250:
                opaque[tuple(values[i + 1:i + 4])] += 1
    if not opaque:
        return None, 0
    light = Counter({c: n for c, n in opaque.items() if luminance(c) > 0.18})
    dark = Counter({c: n for c, n in opaque.items() if luminance(c) <= 0.18})
    minor = min(sum(light.values()), sum(dark.values()))
    outlined = minor >= 0.15 * sum(opaque.values())
    # An outline is a dark ring around light digits.
    ink = light if outlined else opaque
    return ink.most_common(1)[0][0], int(outlined)


def main():
    width, height, before = load(sys.argv[1])
    w2, h2, after = load(sys.argv[2])
    if (width, height) != (w2, h2):
        sys.exit("screenshots differ in size")

    def pixel(data, x, y):
        i = (y * width + x) * 3
        return (data[i], data[i + 1], data[i + 2])

    changed_columns = {}
    for y in range(height):
        row = y * width * 3
        if before[row:row + width * 3] == after[row:row + width * 3]:
            continue
        for x in range(width):
            i = row + x * 3
            if before[i:i + 3] != after[i:i + 3]:
                top, bottom = changed_columns.get(x, (y, y))
                changed_columns[x] = (min(top, y), max(bottom, y))
    if not changed_columns:
        print("found=0")
        return
    # Runs of changed columns with gaps of at most 8 pixels (a host's label stands a few pixels from the
    # picture, and its words a space apart).
    runs, run = [], []
    for x in sorted(changed_columns):
        if run and x - run[-1] > 8:
            runs.append(run)
            run = []
        run.append(x)
    runs.append(run)
    # The item's own ink, where its picture is given: the run holding most pixels of that colour is the
    # item (a panel may draw something of its own late, such as Plasma's keyboard layout); else the widest.
    ink_colour = None
    if len(sys.argv) > 4 and sys.argv[5:6] != ["scaled"]:
        with open(sys.argv[4]) as pixmaps:
            ink_colour, _ = ink_of_pixmaps(pixmaps.read())

    def inked(run):
        if ink_colour is None:
            return 0
        # Changed pixels only: the ink may be near the panel's own colour (light digits on a light panel).
        return sum(1 for x in run for y in range(changed_columns[x][0], changed_columns[x][1] + 1)
                   if pixel(after, x, y) != pixel(before, x, y)
                   and sum(abs(a - b) for a, b in zip(pixel(after, x, y), ink_colour)) <= 24)

    item = max(runs, key=lambda run: (inked(run), len(run)))
    if ink_colour is not None and inked(item) == 0:
        print("found=0")  # what changed is not the item, or not yet
        return
    following = runs.index(item) + 1
    if sys.argv[5:6] == ["label"] and following < len(runs) and runs[following][0] - item[-1] <= 16:
        item = item + runs[following]
    left, right = item[0], item[-1]
    top = min(changed_columns[x][0] for x in item)
    bottom = max(changed_columns[x][1] for x in item)

    # The panel's colour behind the item: the commonest colour of the box and a small margin, with the
    # item (a host may give the item a box of its own colour, as waybar does).
    counts = Counter()
    for y in range(max(0, top - 2), min(height, bottom + 3)):
        for x in range(max(0, left - 2), min(width, right + 3)):
            counts[pixel(after, x, y)] += 1
    background = counts.most_common(1)[0][0]
    background_luminance = luminance(background)

    # The digits stand to the right of the thermometer, which is about half as wide as it is high; where
    # the host draws the label beside the picture (the run is much wider than the picture), the label's
    # text is what is read, in the host's own colour.
    box_height = bottom - top + 1
    digits_left = left + box_height * 3 // 5 if right - left + 1 > box_height * 3 // 2 else left
    label_shown = 0
    if len(sys.argv) > 4:
        with open(sys.argv[4]) as pixmaps:
            aspect = aspect_of_pixmaps(pixmaps.read())
        if aspect and right - left + 1 > aspect * box_height * 1.4 + 4:
            label_shown = 1
            digits_left = left + int(aspect * box_height)
    lighter, darker = [], []
    for y in range(top, bottom + 1):
        for x in range(digits_left, right + 1):
            p = pixel(after, x, y)
            if p == background:
                continue
            (lighter if luminance(p) > background_luminance else darker).append((x, y, p))
    ink = lighter + darker
    contrasts = sorted((contrast(p, background) for _, _, p in ink), reverse=True)
    # Without the picture itself: the contrast that the strongest tenth of the drawn pixels reach (the
    # rest is the anti-aliased edge of each stroke).
    digits_contrast, outlined = (contrasts[len(contrasts) // 10] if contrasts else 1.0), -1
    screen_contrast = picture_contrast = digits_contrast
    # The picture's own ink against the panel; where the host shows the label beside it, the digits
    # measured above are the label's, drawn by the host.
    if len(sys.argv) > 4:
        with open(sys.argv[4]) as pixmaps:
            colour, outlined = ink_of_pixmaps(pixmaps.read())
        if colour is not None:
            picture_contrast = contrast(colour, background)
            if not label_shown:
                digits_contrast = picture_contrast
    strong = [(x, y) for x, y, p in ink if contrast(p, background) >= 1.5]
    rows = sorted({y for _, y in strong})
    digit_height = rows[-1] - rows[0] + 1 if rows else 0
    legible = sum(1 for _, _, p in ink if contrast(p, background) >= 4.5)

    # The bar that holds the item, as it was before the item came: the rows through the item's middle,
    # beside it, up and down to where the colour jumps (the bar's edge). A drop-down must not cover it.
    def bar_rows(column):
        middle = (top + bottom) // 2
        step_limit = 24
        up = middle
        while up > 0 and sum(abs(a - b) for a, b in zip(pixel(before, column, up - 1), pixel(before, column, up))) <= step_limit:
            up -= 1
        down = middle
        while down < height - 1 and sum(abs(a - b) for a, b in zip(pixel(before, column, down + 1), pixel(before, column, down))) <= step_limit:
            down += 1
        return up, down
    spans = [bar_rows(c) for c in (left - 3, right + 3) if 0 <= c < width]
    bar_top = min(min(u for u, _ in spans), top) if spans else top
    bar_bottom = max(max(d for _, d in spans), bottom) if spans else bottom

    print(f"found=1 x={left} y={top} w={right - left + 1} h={box_height} bar_top={bar_top} bar_bottom={bar_bottom} "
          f"background=#{background[0]:02x}{background[1]:02x}{background[2]:02x} "
          f"outlined={int(outlined)} contrast={digits_contrast:.1f} digit_height={digit_height} "
          f"legible={legible} label_shown={label_shown} screen_contrast={screen_contrast:.1f} "
          f"picture_contrast={picture_contrast:.1f}")
    if len(sys.argv) > 3 and sys.argv[3]:
        subprocess.run(["convert", sys.argv[2], "-crop",
                        f"{right - left + 17}x{box_height + 9}+{max(0, left - 8)}+{max(0, top - 4)}",
                        "+repage", "-scale", "400%", sys.argv[3]], check=True, timeout=30)


if __name__ == "__main__":
    main()
