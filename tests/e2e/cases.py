"""End-to-end cases: each starts its own X server and viewer, works it with
the mouse and the keyboard, and judges what the screen shows.

Run one case: cases.py --program PATH [--artifacts DIR] CASE"""

import argparse
import math
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

sys.dont_write_bytecode = True

import harness as h  # noqa: E402
from harness import check, wait_for  # noqa: E402

TWO_PI = 2 * math.pi

# Near the hyperbolic point at (0, 0): the orbit wanders through the chaotic
# layer for seconds, so it keeps adding pels, and part of it leaves the plot.
CHAOTIC = (0.01, 0.02)


def blue_count(s):
    return s.shot().count(h.BLUE)


def clip_area(plot):
    """Where orbit pels may land: the plot area, whose clip takes in the left
    and bottom frame lines but not the right and top ones."""
    return plot.left, plot.top + 1, plot.right - plot.left, plot.bottom - plot.top


def start_orbit(s, fraction=CHAOTIC, colour=h.BLUE):
    """Clicks a point of the plot and waits until its orbit is seen growing."""
    x, y = s.plot.point(*fraction)
    before = s.shot().count(colour)
    s.click(x, y)
    first = wait_for(lambda: (lambda n: n if n > before else 0)(s.shot().count(colour)), 5, "the orbit to appear")
    wait_for(lambda: s.shot().count(colour) > first, 5, "the orbit to grow")
    return x, y


def open_dialog(s, key, title):
    s.key(key)
    dialog = s.wait_window("^%s$" % title)
    place = s.geometry(dialog)
    # Keys typed before the dialog has drawn itself could go astray.
    return dialog, place, s.settled(place).crop(*place)


def close_dialog(s, dialog, *keys):
    s.key(*keys)
    s.wait_window_gone(dialog)


def default_view(s):
    plot = s.plot
    image = s.last_shot
    _, _, w, hgt = s.window
    check(plot.right - plot.left > w // 2 and plot.bottom - plot.top > hgt // 2,
          "the frame box is too small: %r" % ((plot.left, plot.top, plot.right, plot.bottom),))
    inside = image.crop(*plot.inside())
    check(inside.count(h.WHITE) == inside.width * inside.height, "the plot area is not blank at start")
    theta, j = h.label_boxes(image, plot)
    check(len(theta) == 7, "expected the theta labels 0 to 6, found %d" % len(theta))
    check(len(j) == 7, "expected the J labels 0 to 6, found %d" % len(j))
    # Labels 0..6 stand one unit apart; 2 pi units span the frame.
    width, height = plot.right - plot.left, plot.bottom - plot.top
    jx = [h.centre(b)[0] for b in j]
    ty = [h.centre(b)[1] for b in theta]
    for a, b in zip(jx, jx[1:]):
        check(abs((b - a) - width / TWO_PI) <= 2, "J labels not one unit apart: %r" % jx)
    for a, b in zip(ty, ty[1:]):
        check(abs((a - b) - height / TWO_PI) <= 2, "theta labels not one unit apart: %r" % ty)
    check(abs(jx[0] - plot.left) <= 2, "the J label 0 is not under the left edge")
    check(abs(ty[0] - plot.bottom) <= 3, "the theta label 0 is not beside the bottom edge")
    check(all(b[2] < plot.left - 1 for b in theta), "theta labels touch the frame")
    check(all(b[1] > plot.bottom + 1 for b in j), "J labels touch the frame")


def orbit(s):
    plot = s.plot
    # A click in the margin lies outside the ranges and starts nothing.
    s.click(plot.left - 8, (plot.top + plot.bottom) // 2)
    check(s.settled(plot.interior(), quiet=0.5).count(h.BLUE) == 0, "a click in the margin drew pels")

    x, y = start_orbit(s)
    image = s.shot()
    check(image.crop(x - 2, y - 2, 5, 5).count(h.BLUE) > 0, "the orbit does not start at the clicked point")
    # The orbit crosses J = 0; what lies beyond must stay clipped off.
    total = image.count(h.BLUE)
    inside = image.crop(*clip_area(plot)).count(h.BLUE)
    check(total == inside, "%d orbit pels outside the plot area" % (total - inside))


def stop(s):
    menu, fresh = s.open_menu(0)
    stopped_menu = s.shot().crop(*fresh)
    s.close_menu(menu)

    start_orbit(s)
    menu, place = s.open_menu(0)
    check(place == fresh, "the Control menu moved")
    check(s.shot().crop(*place) != stopped_menu, "Stop is not enabled while an orbit runs")
    s.close_menu(menu)
    start = s.shot().count(h.BLUE)
    wait_for(lambda: s.shot().count(h.BLUE) > start, 5, "the orbit to go on after the menu")

    s.key("Escape")
    region = clip_area(s.plot)
    settled = s.settled(region, timeout=5).crop(*region)
    time.sleep(0.5)
    check(s.shot().crop(*region) == settled, "the plot still changes after Esc")
    menu, _ = s.open_menu(0)
    check(s.shot().crop(*fresh) == stopped_menu, "Stop is still enabled after Esc")
    s.close_menu(menu)


def clear(s):
    fresh = s.last_shot.crop(*s.plot.client())
    start_orbit(s)
    s.key("alt+c")
    wait_for(lambda: blue_count(s) == 0, 5, "the plot to be cleared")
    # Clearing stops the orbit too: nothing comes back.
    check(s.settled(s.plot.client(), quiet=0.5).crop(*s.plot.client()) == fresh,
          "after Clear Screen the window differs from the fresh view")


def zoom(s):
    plot = s.plot
    fresh = s.last_shot.crop(*plot.client())
    fresh_labels = h.label_pictures(s.last_shot, plot)
    a, b = plot.point(0.2, 0.7), plot.point(0.5, 0.3)
    s.drag(a, b, 3)
    image = s.settled(plot.client())
    # The rubber band: black outline on the white plot, corner to corner.
    area = plot.inside()
    box = image.crop(*area).find((0, 0, 0))
    check(box is not None, "no zoom rectangle is shown")
    bx, by = area[0] + box[0], area[1] + box[1]
    check(abs(bx - a[0]) <= 2 and abs(by - a[1]) <= 2 and abs(bx + box[2] - 1 - b[0]) <= 2
          and abs(by + box[3] - 1 - b[1]) <= 2, "the zoom rectangle is not where the drag went: %r" % (box,))

    s.key("shift+less")
    wait_for(lambda: h.label_pictures(s.shot(), plot) != fresh_labels, 5, "the labels to change")
    zoomed = s.settled(plot.client())
    plot = h.locate_plot(zoomed, s.window)
    theta, j = h.label_pictures(zoomed, plot)
    check(theta != fresh_labels[0] and j != fresh_labels[1], "Zoom In left an axis as it was")
    inside = zoomed.crop(*plot.inside())
    check(inside.count(h.WHITE) == inside.width * inside.height, "the zoomed plot is not blank")

    s.key("shift+greater")
    wait_for(lambda: s.shot().crop(*s.plot.client()) == fresh, 5, "Zoom Out to restore the fresh view")

    # The same rectangle dragged the other way round gives the same view.
    s.drag(b, a, 3)
    s.settled(s.plot.client())
    s.key("shift+less")
    wait_for(lambda: s.shot().crop(*s.plot.client()) == zoomed.crop(*s.plot.client()), 5,
             "the reversed drag to zoom to the same view")


def kfactor(s):
    fresh = s.last_shot.crop(*s.plot.client())
    start_orbit(s)
    dialog, place, at_start = open_dialog(s, "k", "PM Zorva: K factor")
    # The slider has the focus: one step right shows K = 0.86 and moves the arm.
    s.key("Right")
    wait_for(lambda: s.shot().crop(*place) != at_start, 5, "the slider to move")
    stepped = s.settled(place).crop(*place)
    # Tab leads from the slider to OK.
    close_dialog(s, dialog, "Tab", "Return")
    wait_for(lambda: blue_count(s) == 0, 5, "Set K to clear the plot")
    check(s.settled(s.plot.client(), quiet=0.5).crop(*s.plot.client()) == fresh,
          "after Set K the window differs from the fresh view")

    # Opened again, the dialog shows exactly what it showed after the step:
    # the text of K = 0.86 and the arm one step right.
    dialog, again_place, again = open_dialog(s, "k", "PM Zorva: K factor")
    check(again_place == place, "the K dialog moved")
    check(again == stepped, "the K dialog does not show the stored K = 0.86")

    # A step followed by Cancel stores nothing.
    s.key("Right")
    wait_for(lambda: s.shot().crop(*place) != stepped, 5, "the slider to move")
    close_dialog(s, dialog, "Escape")
    dialog, _, after_cancel = open_dialog(s, "k", "PM Zorva: K factor")
    check(after_cancel == stepped, "Cancel changed K")
    close_dialog(s, dialog, "Escape")


def colour(s):
    start_orbit(s)
    s.key("Escape")
    blue = s.settled(s.plot.client()).count(h.BLUE)

    dialog, place, picture = open_dialog(s, "c", "PM Zorva: color")
    swatch = picture.find(h.RED)
    check(swatch is not None, "no red swatch in the colour dialog")
    s.click(place[0] + swatch[0] + swatch[2] // 2, place[1] + swatch[1] + swatch[3] // 2)
    wait_for(lambda: s.shot().crop(*place) != picture, 5, "the red swatch to be checked")
    # From the checked swatch Tab leads to OK.
    close_dialog(s, dialog, "Tab", "Return")
    check(s.settled(s.plot.client()).count(h.BLUE) == blue, "choosing a colour changed the plot")

    x, y = start_orbit(s, fraction=(0.99, 0.02), colour=h.RED)
    image = s.shot()
    check(image.crop(x - 2, y - 2, 5, 5).count(h.RED) > 0, "the red orbit does not start at the click")
    now = image.count(h.BLUE)
    check(0 < now <= blue, "blue pels changed: %d before, %d now" % (blue, now))


def ranges(s):
    fresh_theta, _ = h.label_pictures(s.last_shot, s.plot)
    dialog, _, _ = open_dialog(s, "r", "PM Zorva: ranges")
    # The J minimum has the focus; the J maximum is the next field.
    s.key("End", *["BackSpace"] * 20)
    s.type_text("1")
    s.key("Tab", "End", *["BackSpace"] * 20)
    s.type_text("2")
    # Past the two theta fields to OK.
    close_dialog(s, dialog, "Tab", "Tab", "Tab", "Return")

    def relabelled():
        image = s.shot()
        plot = h.locate_plot(image, s.window)
        theta, j = h.label_boxes(image, plot)
        return (image, plot, j) if len(j) == 10 else None
    image, plot, j = wait_for(relabelled, 5, "the ten J labels 1, 1.1, ..., 1.9")
    theta, _ = h.label_pictures(image, plot)
    check(theta == fresh_theta, "the theta labels changed with the J range")
    # One unit of J now spans the whole frame: labels a tenth of it apart,
    # the first under the left edge.
    jx = [h.centre(b)[0] for b in j]
    width = plot.right - plot.left
    for a, b in zip(jx, jx[1:]):
        check(abs((b - a) - width / 10) <= 2, "J labels not a tenth apart: %r" % jx)
    check(abs(jx[0] - plot.left) <= 2, "the J label 1 is not under the left edge")


def help_window(s):
    before = s.shot()
    s.key("F1")
    window = s.wait_window("^PM Zorva Help$")
    place = s.geometry(window)
    picture = s.settled(place).crop(*place)
    check(picture != before.crop(*place), "the help window shows nothing new")
    # Panel text: a good number of dark pels on a light page.
    dark = picture.dark_mask().count(1)
    check(dark > 2000, "the help window holds almost no text (%d dark pels)" % dark)
    s.check_alive()


def answer_box(s, *keys):
    box = s.wait_window("^PM Zorva$", exclude=[s.main])
    s.settled(s.geometry(box))
    s.key(*keys)
    return box


def exit_yes(s):
    start_orbit(s)
    s.key("Escape")
    client = s.plot.client()
    before = s.settled(client).crop(*client)
    s.key("alt+x")
    # No is the default button: Enter keeps the program and its picture.
    box = answer_box(s, "Return")
    s.wait_window_gone(box)
    s.check_alive()
    check(s.settled(client).crop(*client) == before, "the window differs after answering No")
    s.key("alt+x")
    answer_box(s, "y")
    code = s.wait_exit()
    check(code == 0, "exit code %d" % code)


def close_no(s):
    start_orbit(s)
    s.key("Escape")
    client = s.plot.client()
    before = s.settled(client).crop(*client)
    s.request_close(s.main)
    box = answer_box(s, "Return")
    s.wait_window_gone(box)
    s.check_alive()
    check(s.main in s.windows("^PM Zorva$"), "the main window is gone")
    check(s.settled(client).crop(*client) == before, "the window differs after answering No")
    # The same question again; Tab moves from No to Yes.
    s.request_close(s.main)
    answer_box(s, "Tab", "space")
    code = s.wait_exit()
    check(code == 0, "exit code %d" % code)


def find_zoom_box(s, plot):
    """The outline of the zoom rectangle as (x, y, w, h) on the screen, or None."""
    area = plot.inside()
    box = s.settled(plot.client()).crop(*area).find((0, 0, 0))
    return None if box is None else (area[0] + box[0], area[1] + box[1], box[2], box[3])


def drag_dialog(s):
    """A dialog or the exit question opened while button 3 drags the zoom
    rectangle, and the button released while it is open: the drag ends there,
    and the viewer goes on working."""
    plot = s.plot
    a, b, elsewhere = plot.point(0.2, 0.7), plot.point(0.5, 0.3), plot.point(0.8, 0.2)
    for key, title in (("c", "^PM Zorva: color$"), ("alt+x", "^PM Zorva$")):
        s.move_to(*a)
        s.xdotool("mousedown", 3)
        for f in (0.5, 1.0):
            s.move_to(round(a[0] + f * (b[0] - a[0])), round(a[1] + f * (b[1] - a[1])))
        box = find_zoom_box(s, plot)
        check(box is not None, "no zoom rectangle while dragging")
        s.key(key)
        window = s.wait_window(title, exclude=[s.main])
        s.settled(s.geometry(window))
        s.xdotool("mouseup", 3)
        # Escape closes the colour dialog; Return answers the question No.
        s.key("Escape" if key == "c" else "Return")
        s.wait_window_gone(window)
        s.check_alive()
        # The bare pointer no longer moves the rectangle.
        s.move_to(*elsewhere)
        check(find_zoom_box(s, plot) == box, "the rectangle follows the pointer after %s" % key)
        # Button 1 is no longer refused: an orbit starts.
        start_orbit(s)
        s.key("Escape")
        s.key("alt+c")
        wait_for(lambda: blue_count(s) == 0, 5, "the plot to be cleared")


def axes_whole(s):
    """Orbit pels that covered the left frame line and the theta ticks leave
    no trace on them once the orbit is stopped."""
    client = s.plot.client()
    fresh = s.last_shot.crop(*client)
    axes = fresh.dark_mask()
    # Around the island of (0, pi) the orbit crosses J = 0 again and again.
    s.click(*s.plot.point(0.3 / TWO_PI, 0.5))
    wait_for(lambda: blue_count(s) > 100, 5, "the orbit to appear")
    time.sleep(0.5)
    s.key("Escape")
    after = s.settled(client).crop(*client)
    damaged = sum(1 for i, dark in enumerate(axes) if dark and after.data[3 * i:3 * i + 3] != fresh.data[3 * i:3 * i + 3])
    check(damaged == 0, "%d pels of the axes differ after the orbit stopped" % damaged)


def deep_zoom(s):
    """Ten tenfold zooms into the middle of the view, then the ranges dialog
    opened and confirmed without typing: the view, and so its labels, stay
    exactly as they were."""
    for level in range(10):
        # Longer labels widen the margins, so the frame is found anew.
        plot = h.locate_plot(s.settled(s.plot.client()), s.window)
        before = h.label_pictures(s.last_shot, plot)
        centre = plot.point(0.5, 0.5)
        half_w, half_h = (plot.right - plot.left) // 20, (plot.bottom - plot.top) // 20
        s.drag((centre[0] - half_w, centre[1] - half_h), (centre[0] + half_w, centre[1] + half_h), 3)
        s.settled(plot.client())
        s.key("shift+less")
        wait_for(lambda: h.label_pictures(s.shot(), h.locate_plot(s.shot(), s.window)) != before, 5,
                 "the labels of zoom %d" % (level + 1))
    plot = h.locate_plot(s.settled(s.plot.client()), s.window)
    deep = s.last_shot.crop(*plot.client())
    dialog, _, _ = open_dialog(s, "r", "PM Zorva: ranges")
    # From the J minimum past the other three fields to OK.
    close_dialog(s, dialog, "Tab", "Tab", "Tab", "Tab", "Return")
    time.sleep(0.5)
    after = s.settled(plot.client()).crop(*plot.client())
    check(after == deep, "the view changed after the ranges dialog's OK")


CASES = {
    "default_view": default_view,
    "orbit": orbit,
    "stop": stop,
    "clear": clear,
    "zoom": zoom,
    "kfactor": kfactor,
    "colour": colour,
    "ranges": ranges,
    "help": help_window,
    "exit_yes": exit_yes,
    "close_no": close_no,
    "drag_dialog": drag_dialog,
    "axes_whole": axes_whole,
    "deep_zoom": deep_zoom,
}


# ranges_enter: Enter answers the message box of a field's check, and the box
# stays closed.
def ranges_enter(s):
    dialog, place, _ = open_dialog(s, "r", "PM Zorva: ranges")
    # The pointer rests on the dialog, as a person's would: with no window
    # manager the keyboard goes where it points once the box has closed.
    s.move_to(place[0] + place[2] // 2, place[1] + place[3] // 2)
    s.key("End", *["BackSpace"] * 20)
    s.type_text("7")
    # Twice: the second Enter comes to a dialog that the first box has left.
    for attempt in ("first", "second"):
        s.key("Return")
        box = s.wait_window("^PM Zorva$", exclude=[s.main])
        s.settled(s.geometry(box))
        # Enter held a moment, as a person presses it: the box closes at the
        # press, and the release comes after it.
        s.xdotool("keydown", "Return")
        s.wait_window_gone(box)
        time.sleep(0.2)
        s.xdotool("keyup", "Return")
        time.sleep(1.0)
        s.check_alive()
        again = [w for w in s.windows("^PM Zorva$") if w != s.main]
        check(not again, "the message box came back after the %s Enter" % attempt)
        check(dialog in s.windows("^PM Zorva: ranges$"), "the ranges dialog closed")
    close_dialog(s, dialog, "Escape")


CASES["ranges_enter"] = ranges_enter


def destroyed(s):
    """The window destroyed under the program while an orbit runs, as
    `xdotool windowclose` does: the program ends at once with code 0. Neither
    that nor the refusal beep before it, with no sound server to play it,
    puts anything on stderr."""
    plot = s.plot
    s.click(plot.left - 8, (plot.top + plot.bottom) // 2)
    start_orbit(s)
    check(s.output() == b"", "the program wrote: %r" % s.output())
    s.xdotool("windowclose", s.main)
    code = s.wait_exit(timeout=5)
    check(code == 0, "exit code %d" % code)
    check(s.output() == b"", "the program wrote: %r" % s.output())


CASES["destroyed"] = destroyed


def choose_file(s, title, path):
    """Types a path into the file dialog with that title and chooses it."""
    files = s.wait_window(title, exclude=[s.main])
    s.settled(s.geometry(files))
    s.key("ctrl+a")
    s.type_text(path)
    s.key("Return")
    s.wait_window_gone(files)


def picture(s):
    """Ctrl+S keeps the picture as shown in a PNG whose pels are those of the
    client area on the screen; Ctrl+O of that file after Clear Screen brings
    the picture back."""
    start_orbit(s)
    s.key("Escape")
    client = s.plot.client()
    before = s.settled(client).crop(*client)
    path = os.path.join(s.tmp, "kept.png")
    s.key("ctrl+s")
    size_dialog = s.wait_window("^PM Zorva: save picture$", exclude=[s.main])
    s.settled(s.geometry(size_dialog))
    # "As shown" has the focus; Enter presses OK.
    s.key("Return")
    s.wait_window_gone(size_dialog)
    choose_file(s, "^PM Zorva: save picture as$", path)
    wait_for(lambda: os.path.exists(path), 10, "the picture file")
    saved = h.Image.from_ppm(s.run("convert", path, "-depth", "8", "ppm:-"))
    check(saved == before, "the saved picture differs from the client area on the screen")

    s.key("alt+c")
    wait_for(lambda: blue_count(s) == 0, 5, "the plot to be cleared")
    s.key("ctrl+o")
    choose_file(s, "^PM Zorva: open picture$", path)
    wait_for(lambda: s.shot().crop(*client) == before, 10, "the opened picture to equal the saved one")


CASES["picture"] = picture


# K with every digit once, so that the status line shows each of them.
TEMPLATE_K = "0.123456789"
# The gap between words of the status line, in pels: wider than any gap
# between the glyphs of a number.
WORD_GAP = 4


def status_words(s, x0=0, x1=None):
    """The words of the status line between two screen x, in the last shot."""
    found = [g for g in h.glyphs(s.last_shot, s.plot.status_line())
             if g.x0 >= x0 and (x1 is None or g.x1 <= x1)]
    return h.words(found, WORD_GAP)


def status(s):
    """The status line: the pointer's (J, theta) agrees with the axis labels
    under it, and the count of a running orbit grows, then stays at a stop."""
    plot = s.plot
    # Over the margin the pointer part is blank.
    s.move_to(plot.left - 8, plot.bottom + 8)
    # Set K Exactly shows every digit in the K part, read as the templates
    # the rest of the line is read with.
    s.open_menu(1)
    s.key("x")
    dialog = s.wait_window("^PM Zorva: K exactly$")
    s.settled(s.geometry(dialog))
    s.key("End", *["BackSpace"] * 20)
    s.type_text(TEMPLATE_K)
    s.key("Return", "Tab", "Return")
    s.wait_window_gone(dialog)

    def k_shown():
        s.settled(plot.status_line(), quiet=0.3)
        found = status_words(s)
        return found if len(found) >= 2 and len(found[1]) == len(TEMPLATE_K) else None
    found = wait_for(k_shown, 5, "the status line to show K = %s" % TEMPLATE_K)
    check(len(found) == 6, "expected 'K 0.123456789 blue Picture: 0 iterates' with the pointer part blank, "
          "found %d words" % len(found))
    templates = dict(zip(TEMPLATE_K, found[1]))
    settings_x, run_x = found[0][0].x0, found[3][0].x0
    check(h.read_number(found[4], templates) == "0", "the picture's count is not 0 at start")

    # The pointer on the tick of a J label and of a theta label reads their values.
    image = s.settled(plot.client())
    theta_boxes, j_boxes = h.label_boxes(image, plot)
    check(len(theta_boxes) == 7 and len(j_boxes) == 7, "expected the labels 0 to 6 on both axes")
    jx = sorted(round(h.centre(b)[0]) for b in j_boxes)
    ty = sorted((round(h.centre(b)[1]) for b in theta_boxes), reverse=True)
    pel = TWO_PI / (plot.right - plot.left)
    for j, theta in ((2, 3), (5, 1), (0, 6)):
        x, y = max(jx[j], plot.left + 1), min(ty[theta], plot.bottom - 1)
        x, y = min(x, plot.right - 1), max(y, plot.top + 1)
        s.move_to(x, y)

        def readout():
            s.shot()
            found = status_words(s, 0, settings_x)
            return found if len(found) == 4 else None
        found = wait_for(readout, 5, "the pointer's readout at label (%d, %d)" % (j, theta))
        j_text, theta_text = h.read_number(found[1], templates), h.read_number(found[3], templates)
        check("?" not in j_text + theta_text, "unreadable readout %r, %r" % (j_text, theta_text))
        check(len(j_text.split(".")[1]) == 3 and len(theta_text.split(".")[1]) == 3,
              "the full view needs three decimals, shown %r, %r" % (j_text, theta_text))
        check(abs(float(j_text) - j) <= 3 * pel and abs(float(theta_text) - theta) <= 3 * pel,
              "at the labels J = %d, theta = %d the status line reads (%s, %s)" % (j, theta, j_text, theta_text))
    s.move_to(plot.left - 8, (plot.top + plot.bottom) // 2)
    wait_for(lambda: (s.shot(), not status_words(s, 0, settings_x))[1], 5, "the readout to go blank in the margin")

    # A running orbit: "Orbit from (J, theta): N iterates, V in view, R M/s", N
    # growing, and once it has drawn enough, ", rotation number X" after it.
    # With this small K its pels soon cover a closed curve, but it runs on.
    s.click(*plot.point(*CHAOTIC))

    def running_count():
        s.shot()
        found = status_words(s, run_x)
        if len(found) not in (11, 14):
            return None
        # A short line drops the start before the rotation number: then the
        # count is the second word, otherwise the fifth. Only a count reads
        # as digits there; "from" reads as none.
        strict = h.read_number(found[1], templates)
        count = found[1] if sum(c.isdigit() for c in strict) >= 2 else found[4]
        # The commas that group the digits read as whatever they are nearest.
        digits = "".join(c for c in h.read_number(count, templates, worst=float("inf")) if c.isdigit())
        return int(digits) if digits else None
    first = wait_for(running_count, 5, "the run's count")
    wait_for(lambda: (running_count() or 0) > first, 5, "the run's count to grow past %d" % first)
    s.key("Escape")

    def stopped_count():
        s.settled(plot.status_line(), quiet=0.5)
        found = status_words(s, run_x)
        if len(found) not in (3, 8):
            return None
        return int("".join(c for c in h.read_number(found[1], templates, worst=float("inf")) if c.isdigit()))
    final = wait_for(stopped_count, 5, "the picture's count after the stop")
    check(final > first, "the picture holds %d iterates, fewer than the %d seen running" % (final, first))
    time.sleep(0.5)
    check(stopped_count() == final, "the count still changes after the stop")


CASES["status"] = status


# Cases that run the program on the command line, with no X server.
PLAIN_CASES = {}


def render(program, tmp):
    """dezorir --render with no display in the environment writes a picture
    that a second run, with --from, draws again pel for pel."""
    missing = [t for t in ("compare", "convert") if shutil.which(t) is None]
    if missing:
        raise h.Skip("missing tools: " + ", ".join(missing))
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env["XDG_RUNTIME_DIR"] = tmp

    def run(*args):
        try:
            result = subprocess.run([program] + list(args), env=env, capture_output=True, timeout=h.stretched(60))
        except subprocess.TimeoutExpired:
            raise h.Failure("dezorir %s did not finish" % " ".join(args))
        check(result.returncode == 0 and not result.stderr,
              "dezorir %s exited with %d: %s" % (" ".join(args), result.returncode, result.stderr.decode(errors="replace")))
        return result

    first, again = os.path.join(tmp, "first.png"), os.path.join(tmp, "again.png")
    run("--render", first, "--size", "800x600", "--k", "0.971635", "--orbit", "3.1,0.6,200000",
        "--portrait", "8x6", "--iterates", "5000", "--palette")
    run("--render", again, "--from", first)
    # AE: the number of pels that differ, on stderr.
    compared = subprocess.run(["compare", "-metric", "AE", first, again, "null:"], capture_output=True)
    check(compared.stderr.strip() == b"0", "--from differs from the render in %s pels" % compared.stderr.decode().strip())
    converted = subprocess.run(["convert", first, "-depth", "8", "ppm:-"], capture_output=True, check=True)
    image = h.Image.from_ppm(converted.stdout)
    check((image.width, image.height) == (800, 600), "the picture is %dx%d" % (image.width, image.height))
    for name, colour in (("blue", h.BLUE), ("red", h.RED)):
        check(image.count(colour) > 1000, "the portrait shows little %s" % name)


PLAIN_CASES["render"] = render


def portrait(s):
    """P draws a whole phase portrait: a small grid typed into its dialog and
    Enter start it, Stop greys once it is done, and the plot holds orbit pels
    all over the view. A long portrait runs on until Esc stops it."""
    menu, fresh = s.open_menu(0)
    stopped_menu = s.shot().crop(*fresh)
    s.close_menu(menu)

    def stop_greyed():
        menu, place = s.open_menu(0)
        greyed = s.shot().crop(*place) == stopped_menu
        s.close_menu(menu)
        return greyed

    def ask_portrait(columns, rows, iterates):
        s.key("p")
        dialog = s.wait_window("^PM Zorva: portrait$", exclude=[s.main])
        s.settled(s.geometry(dialog))
        # The focus starts in the columns field; Tab goes on to rows, iterates.
        for i, value in enumerate((columns, rows, iterates)):
            if i:
                s.key("Tab")
            s.key("End", *["BackSpace"] * 12)
            s.type_text(str(value))
        s.key("Return")
        s.wait_window_gone(dialog)

    region = clip_area(s.plot)
    ask_portrait(8, 6, 20000)
    wait_for(stop_greyed, 10, "Stop to grey at the portrait's end")
    image = s.settled(region).crop(*region)
    check(image.count(h.BLUE) > 5000, "the portrait drew only %d pels" % image.count(h.BLUE))
    w, hgt = image.width, image.height
    for qx in (0, 1):
        for qy in (0, 1):
            quarter = image.crop(qx * w // 2, qy * hgt // 2, w // 2, hgt // 2)
            check(quarter.count(h.BLUE) > 500, "a quarter of the view has %d portrait pels" % quarter.count(h.BLUE))

    s.key("alt+c")
    wait_for(lambda: blue_count(s) == 0, 5, "the plot to be cleared")
    ask_portrait(8, 6, 1000000000)
    wait_for(lambda: s.shot().crop(*region).count(h.BLUE) > 5000, 10, "the long portrait to draw")
    time.sleep(1)
    check(not stop_greyed(), "Stop is not enabled while a long portrait runs")
    s.key("Escape")
    wait_for(stop_greyed, 5, "Stop to grey after Esc")
    settled = s.settled(region, timeout=5).crop(*region)
    time.sleep(0.5)
    check(s.shot().crop(*region) == settled, "the plot still changes after Esc")


CASES["portrait"] = portrait


def menu_keys(s):
    """Esc in an open menu leaves the keys with the menu bar, whose title
    shows it highlighted; a second Esc gives them back, and Shift+< zooms into
    the rectangle dragged before."""
    plot = s.plot
    fresh_labels = h.label_pictures(s.last_shot, plot)
    s.drag(plot.point(0.2, 0.7), plot.point(0.5, 0.3), 3)
    s.settled(plot.client())
    x, y, w, _ = s.window
    bar = (x, y, w, plot.client_top - y)
    plain = s.shot().crop(*bar)
    (popup, _), _ = s.open_menu(2)
    s.key("Escape")
    s.wait_window_gone(popup)
    check(s.settled(bar).crop(*bar) != plain, "the menu bar looks the same while it has the keys")
    s.key("Escape")
    wait_for(lambda: s.shot().crop(*bar) == plain, 5, "the menu bar to look as before the menu")
    s.key("shift+less")
    wait_for(lambda: h.label_pictures(s.shot(), h.locate_plot(s.shot(), s.window)) != fresh_labels, 5,
             "Shift+< to zoom in after the second Esc")


CASES["menu_keys"] = menu_keys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--artifacts")
    parser.add_argument("case", choices=sorted(list(CASES) + list(PLAIN_CASES)))
    args = parser.parse_args()
    # A time-out's SIGTERM still ends the server and the program.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        if args.case in PLAIN_CASES:
            tmp = tempfile.mkdtemp(prefix="dezorir-e2e-")
            try:
                PLAIN_CASES[args.case](args.program, tmp)
            finally:
                shutil.rmtree(tmp, ignore_errors=True)
            print("PASS: %s" % args.case)
            return 0
        h.require_tools()
        with h.Session(args.program, args.artifacts, args.case) as s:
            CASES[args.case](s)
    except h.Skip as reason:
        print("SKIP:", reason)
        return h.SKIP
    except h.Failure as failure:
        traceback.print_exc()
        print("FAIL:", failure)
        return 1
    print("PASS: %s" % args.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
