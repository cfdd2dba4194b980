"""Drives the built viewer under Xvfb as a person would: xdotool for the mouse
and the keys, ImageMagick's import for screenshots, and pel checks on them."""

import ctypes
import ctypes.util
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time

SKIP = 77
SCREEN_SIZE = (1024, 768)

# How many times slower than the plain build the program runs: a sanitizer
# build sets it, and every time-out is stretched by it.
TIME_FACTOR = float(os.environ.get("DEZORIR_E2E_TIME_FACTOR") or 1)


def stretched(seconds):
    return seconds * TIME_FACTOR

WHITE = (255, 255, 255)
BLUE = (0, 0, 255)
RED = (255, 0, 0)


class Skip(Exception):
    """The machine lacks something the tests need; not a failure."""


class Failure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(probe, timeout, what, interval=0.05):
    """Polls probe until it returns something true and returns that."""
    timeout = stretched(timeout)
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def require_tools():
    missing = [t for t in ("Xvfb", "xdotool", "import") if shutil.which(t) is None]
    if missing:
        raise Skip("missing tools: " + ", ".join(missing))


def _die_with_parent():
    # A driver killed by a time-out must not leave its server or program behind.
    libc = ctypes.CDLL(ctypes.util.find_library("c") or "libc.so.6", use_errno=True)
    PR_SET_PDEATHSIG = 1
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


# Masks of one byte per pel (1 or 0), built a channel at a time so that a
# whole screen is classified without a Python loop over its pels.
def _table(test):
    return bytes(1 if test(v) else 0 for v in range(256))


_DARK = _table(lambda v: v < 128)


class Image:
    """An RGB picture, 8 bits a channel, rows top to bottom."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    @staticmethod
    def from_ppm(blob):
        fields = []
        pos = 0
        while len(fields) < 4:
            while blob[pos:pos + 1].isspace():
                pos += 1
            if blob[pos:pos + 1] == b"#":
                pos = blob.index(b"\n", pos)
                continue
            end = pos
            while not blob[end:end + 1].isspace():
                end += 1
            fields.append(blob[pos:end])
            pos = end
        magic, width, height, maxval = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
        if magic != b"P6" or maxval != 255:
            raise Failure("unexpected screenshot format %r maxval %d" % (magic, maxval))
        pos += 1
        data = blob[pos:pos + width * height * 3]
        if len(data) != width * height * 3:
            raise Failure("short screenshot")
        return Image(width, height, data)

    def pel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def crop(self, x, y, w, h):
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + w), min(self.height, y + h)
        if x1 <= x0 or y1 <= y0:
            return Image(0, 0, b"")
        rows = [self.data[(r * self.width + x0) * 3:(r * self.width + x1) * 3] for r in range(y0, y1)]
        return Image(x1 - x0, y1 - y0, b"".join(rows))

    def __eq__(self, other):
        return (self.width, self.height, self.data) == (other.width, other.height, other.data)

    def _mask(self, tables):
        n = self.width * self.height
        if n == 0:
            return b""
        acc = -1
        for channel, table in enumerate(tables):
            acc &= int.from_bytes(self.data[channel::3].translate(table), "big")
        return acc.to_bytes(n, "big")

    def colour_mask(self, rgb):
        return self._mask([_table(lambda v, c=c: v == c) for c in rgb])

    def dark_mask(self):
        return self._mask([_DARK, _DARK, _DARK])

    def count(self, rgb):
        return self.colour_mask(rgb).count(1)

    def find(self, rgb):
        """Bounding box (x, y, w, h) of the pels of one colour, or None."""
        mask = self.colour_mask(rgb)
        rows = [y for y in range(self.height) if 1 in mask[y * self.width:(y + 1) * self.width]]
        if not rows:
            return None
        xs = [x for y in rows for x in range(self.width) if mask[y * self.width + x]]
        return min(xs), rows[0], max(xs) - min(xs) + 1, rows[-1] - rows[0] + 1

    def save(self, path):
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.width, self.height))
            f.write(self.data)


def _longest_run(mask_row):
    return max(len(run) for run in mask_row.split(b"\x00"))


class Plot:
    """Where the parts of the main window are, in screen pels."""

    def __init__(self, window, client_top, left, top, right, bottom, client_bottom=None):
        self.window = window  # (x, y, w, h)
        self.client_top = client_top
        # The first screen row below the client: the status line's top.
        self.client_bottom = client_bottom if client_bottom is not None else window[1] + window[3]
        self.left, self.top, self.right, self.bottom = left, top, right, bottom

    def inside(self):
        """The plot area inside the frame lines, with the inward ticks left out."""
        margin = 12
        return (self.left + margin, self.top + 2, self.right - self.left - margin - 1,
                self.bottom - self.top - margin - 1)

    def interior(self):
        """Everything between the frame lines."""
        return self.left + 1, self.top + 1, self.right - self.left - 1, self.bottom - self.top - 1

    def client(self):
        x, y, w, h = self.window
        return x, self.client_top, w, self.client_bottom - self.client_top

    def status_line(self):
        """The status line below the client, to the bottom of the window."""
        x, y, w, h = self.window
        return x, self.client_bottom, w, y + h - self.client_bottom

    def point(self, fj, ftheta):
        """The screen pel at a fraction of the plot's width (J) and height (theta)."""
        x = self.left + 1 + round(fj * (self.right - self.left - 2))
        y = self.bottom - 1 - round(ftheta * (self.bottom - self.top - 2))
        return x, y


def locate_plot(image, window):
    """Finds the black frame box of the plot inside the window."""
    wx, wy, ww, wh = window
    shot = image.crop(wx, wy, ww, wh)
    # The client area begins below the menu bar, where the left margin turns white.
    client_top = next((y for y in range(shot.height) if shot.pel(0, y) == WHITE), None)
    check(client_top is not None, "no white client area in the window")
    # It ends above the status line, where the left margin stops being white.
    client_bottom = next((y for y in range(client_top, shot.height) if shot.pel(0, y) != WHITE), shot.height)
    mask = shot.dark_mask()
    w = shot.width
    long_rows = [y for y in range(client_top, client_bottom)
                 if _longest_run(mask[y * w:(y + 1) * w]) >= w // 2]
    columns = [bytes(mask[x::w][client_top:client_bottom]) for x in range(w)]
    long_cols = [x for x in range(w) if _longest_run(columns[x]) >= (client_bottom - client_top) // 2]
    check(len(long_rows) >= 2 and len(long_cols) >= 2, "no frame box found in the window")
    return Plot(window, wy + client_top, wx + long_cols[0], wy + long_rows[0], wx + long_cols[-1],
                wy + long_rows[-1], wy + client_bottom)


def label_boxes(image, plot):
    """The tick labels as boxes (x0, y0, x1, y1), split into those left of the
    frame (theta) and those below it (J). Glyphs closer than a few pels on one
    line are one label."""
    cx, cy, cw, ch = plot.client()
    shot = image.crop(cx, cy, cw, ch)
    mask = bytearray(shot.dark_mask())
    w, h = shot.width, shot.height
    left, top, right, bottom = plot.left - cx, plot.top - cy, plot.right - cx, plot.bottom - cy
    for y in range(max(0, top), min(h, bottom + 1)):
        mask[y * w + max(0, left):y * w + min(w, right + 1)] = bytes(min(w, right + 1) - max(0, left))
    glyphs = []
    start = mask.find(1)
    while start >= 0:
        mask[start] = 0
        stack = [start]
        x0 = x1 = start % w
        y0 = y1 = start // w
        while stack:
            i = stack.pop()
            x, y = i % w, i // w
            x0, x1, y0, y1 = min(x0, x), max(x1, x), min(y0, y), max(y1, y)
            for dy in (-1, 0, 1):
                for dx in (-1, 0, 1):
                    nx, ny = x + dx, y + dy
                    if 0 <= nx < w and 0 <= ny < h and mask[ny * w + nx]:
                        mask[ny * w + nx] = 0
                        stack.append(ny * w + nx)
        glyphs.append([x0, y0, x1, y1])
        start = mask.find(1, start)
    merged = True
    while merged:
        merged = False
        for a in range(len(glyphs)):
            for b in range(a + 1, len(glyphs)):
                g, k = glyphs[a], glyphs[b]
                same_line = g[1] <= k[3] and k[1] <= g[3]
                near = g[0] - 6 <= k[2] and k[0] - 6 <= g[2]
                if same_line and near:
                    glyphs[a] = [min(g[0], k[0]), min(g[1], k[1]), max(g[2], k[2]), max(g[3], k[3])]
                    del glyphs[b]
                    merged = True
                    break
            if merged:
                break
    boxes = [(x0 + cx, y0 + cy, x1 + cx, y1 + cy) for x0, y0, x1, y1 in glyphs]
    theta = sorted((b for b in boxes if b[2] < plot.left), key=lambda b: -b[3])
    j = sorted(b for b in boxes if b[2] >= plot.left and b[1] > plot.bottom)
    return theta, j


def label_pictures(image, plot):
    """The theta and the J labels, each as its box with the pels inside it, so
    that two views can be compared label by label."""
    def pictures(boxes):
        return [(b, image.crop(b[0], b[1], b[2] - b[0] + 1, b[3] - b[1] + 1).data) for b in boxes]
    theta, j = label_boxes(image, plot)
    return pictures(theta), pictures(j)


def centre(box):
    return (box[0] + box[2]) / 2, (box[1] + box[3]) / 2


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


class Session:
    """One Xvfb with one running viewer; ends both on exit, whatever happened."""

    def __init__(self, program, artifacts, name):
        self.program = program
        self.artifacts = os.path.join(artifacts, name) if artifacts else None
        self.xvfb = None
        self.app = None
        self.tmp = tempfile.mkdtemp(prefix="dezorir-e2e-")
        self.last_shot = None

    def __enter__(self):
        try:
            self._start_xvfb()
            self._start_program()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, kind, value, tb):
        if kind is not None and self.artifacts:
            # What the screen and the program last showed, for a person to look at.
            os.makedirs(self.artifacts, exist_ok=True)
            if self.last_shot is not None:
                self.last_shot.save(os.path.join(self.artifacts, "last.ppm"))
            log = os.path.join(self.tmp, "program.log")
            if os.path.exists(log):
                shutil.copy(log, self.artifacts)
        self.close()
        return False

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % SCREEN_SIZE, "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.tmp, "xvfb.log"), "wb"),
            preexec_fn=_die_with_parent)
        os.close(write_end)
        text = b""
        deadline = time.monotonic() + stretched(15)
        while not text.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                os.close(read_end)
                raise Failure("Xvfb did not report its display")
            chunk = os.read(read_end, 64)
            if not chunk:
                os.close(read_end)
                raise Skip("Xvfb could not start here")
            text += chunk
        os.close(read_end)
        self.display = ":" + text.decode().strip()
        # The file dialogs keep their folder in the user's settings: these
        # runs keep theirs in the case's own folder.
        self.env = dict(os.environ, DISPLAY=self.display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=self.tmp,
                        XDG_CONFIG_HOME=os.path.join(self.tmp, "config"))
        self.env.pop("WAYLAND_DISPLAY", None)

    def _start_program(self):
        self.app_log = open(os.path.join(self.tmp, "program.log"), "wb")
        self.app = subprocess.Popen([self.program], cwd=self.tmp, env=self.env, stdout=self.app_log,
                                    stderr=subprocess.STDOUT, preexec_fn=_die_with_parent)
        self.main = self.wait_window("^PM Zorva$")
        self.window = self.geometry(self.main)
        # The first paint follows the first size; wait for the frame box.
        self.plot = wait_for(self._try_locate, 15, "the plot to be drawn")

    def _try_locate(self):
        try:
            return locate_plot(self.shot(), self.window)
        except Failure:
            return None

    def close(self):
        for proc in (self.app, self.xvfb):
            if proc is not None and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(3)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        if self.app is not None:
            self.app_log.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    # X clients.
    def run(self, *args, timeout=10):
        timeout = stretched(timeout)
        try:
            result = subprocess.run(list(args), env=self.env, capture_output=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("%s did not finish within %d s" % (" ".join(args), timeout))
        if result.returncode != 0:
            raise Failure("%s failed: %s" % (" ".join(args), result.stderr.decode(errors="replace").strip()))
        return result.stdout

    def xdotool(self, *args):
        return self.run("xdotool", *[str(a) for a in args])

    def key(self, *keys):
        self.xdotool("key", "--delay", "40", *keys)

    def type_text(self, text):
        self.xdotool("type", "--delay", "40", text)

    def pointer(self):
        out = self.xdotool("getmouselocation", "--shell").decode()
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"])

    def move_to(self, x, y):
        # Not "mousemove --sync": it waits for ever when the pointer is there already.
        self.xdotool("mousemove", x, y)
        wait_for(lambda: self.pointer() == (x, y), 5, "the pointer to reach %d, %d" % (x, y))

    def click(self, x, y, button=1):
        self.move_to(x, y)
        self.xdotool("click", button)

    def drag(self, start, end, button):
        self.move_to(*start)
        self.xdotool("mousedown", button)
        # A few steps on the way, so that the program sees real moves.
        for f in (0.25, 0.5, 0.75, 1.0):
            self.move_to(round(start[0] + f * (end[0] - start[0])), round(start[1] + f * (end[1] - start[1])))
        self.xdotool("mouseup", button)

    def program_windows(self):
        """The program's visible top-level windows, popups included."""
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "dezorir"], env=self.env,
                                capture_output=True, timeout=stretched(10))
        return [int(w) for w in result.stdout.split()]

    def open_menu(self, index):
        """Clicks the index-th title of the menu bar and waits for its popup;
        gives the popup's place (x, y, w, h)."""
        x, y, w, _ = self.window
        band = self.shot().crop(x, y, w, self.plot.client_top - y)
        mask = band.dark_mask()
        columns = [any(mask[r * band.width + c] for r in range(band.height)) for c in range(band.width)]
        titles, start, gap = [], None, 0
        for c, dark in enumerate(columns + [False] * 9):
            if dark:
                start = c if start is None else start
                gap = 0
            elif start is not None:
                gap += 1
                if gap > 8:
                    titles.append((start + c - gap) // 2)
                    start, gap = None, 0
        check(len(titles) > index, "menu bar titles not found")
        before = set(self.program_windows())
        title = (x + titles[index], y + band.height // 2)
        self.click(*title)
        popup = wait_for(lambda: [w for w in self.program_windows() if w not in before], 10, "the menu popup")[0]
        place = self.geometry(popup)
        self.settled(place)
        return (popup, title), place

    def close_menu(self, menu):
        # A second click on the title, not Esc: after Esc the menu bar keeps
        # the keyboard and would take the next key too.
        popup, title = menu
        self.click(*title)
        self.wait_window_gone(popup)

    def windows(self, pattern):
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", pattern], env=self.env,
                                capture_output=True, timeout=stretched(10))
        return [int(w) for w in result.stdout.split()]

    def wait_window(self, pattern, exclude=(), timeout=15):
        def probe():
            self.check_alive()
            found = [w for w in self.windows(pattern) if w not in exclude]
            return found[0] if found else None
        return wait_for(probe, timeout, "a window named %r" % pattern)

    def wait_window_gone(self, window, timeout=10):
        wait_for(lambda: window not in self.program_windows(), timeout, "window %d to close" % window)

    def geometry(self, window):
        out = self.xdotool("getwindowgeometry", "--shell", window).decode()
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def request_close(self, window):
        """Sends WM_DELETE_WINDOW, as a window manager's close button would."""
        name = ctypes.util.find_library("X11") or "libX11.so.6"
        try:
            xlib = ctypes.CDLL(name)
        except OSError:
            raise Skip("libX11 is not available for the close request")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XInternAtom.restype = ctypes.c_ulong
        xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                    ctypes.POINTER(_ClientMessage)]
        xlib.XFlush.argtypes = [ctypes.c_void_p]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        dpy = xlib.XOpenDisplay(self.display.encode())
        check(dpy, "cannot open display %s" % self.display)
        try:
            event = _ClientMessage()
            event.type = 33  # ClientMessage
            event.window = window
            event.message_type = xlib.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
            event.format = 32
            event.data[0] = xlib.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
            event.data[1] = 0  # CurrentTime
            xlib.XSendEvent(dpy, window, 0, 0, ctypes.byref(event))
            xlib.XFlush(dpy)
        finally:
            xlib.XCloseDisplay(dpy)

    # The program.
    def check_alive(self):
        if self.app.poll() is not None:
            raise Failure("the program ended with code %d" % self.app.returncode)

    def output(self):
        """What the program has written so far, stdout and stderr together."""
        self.app_log.flush()
        with open(os.path.join(self.tmp, "program.log"), "rb") as log:
            return log.read()

    def wait_exit(self, timeout=10):
        timeout = stretched(timeout)
        try:
            return self.app.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end within %d s" % timeout)

    # Screenshots.
    def shot(self):
        blob = self.run("import", "-window", "root", "-depth", "8", "ppm:-")
        self.last_shot = Image.from_ppm(blob)
        return self.last_shot

    def settled(self, region, timeout=10, quiet=0.3):
        """A screenshot of a region that has not changed for `quiet` seconds."""
        # The quiet spell stays as it is: a blinking text cursor would never
        # leave a longer one.
        timeout = stretched(timeout)
        previous = self.shot().crop(*region)
        since = time.monotonic()
        deadline = since + timeout
        while True:
            time.sleep(0.05)
            current = self.shot().crop(*region)
            now = time.monotonic()
            if current != previous:
                previous, since = current, now
            elif now - since >= quiet:
                return self.last_shot
            if now > deadline:
                raise Failure("the screen kept changing for %.1f s" % timeout)


class Glyph:
    """A run of columns of a text line with dark pels, and its grey picture."""

    def __init__(self, x0, x1, picture):
        self.x0, self.x1, self.picture = x0, x1, picture
        self.features, self.ink = self._features()

    def _features(self):
        # Text is placed at fractions of a pel, so the same glyph comes out
        # with different greys at different places. Per row, the ink, its
        # balance about the glyph's centre and its spread do not change with a
        # shift sideways, and they tell digits apart.
        w = self.x1 - self.x0
        rows = len(self.picture) // w
        ink = [255 - v for v in self.picture]
        total = sum(ink) or 1
        centre = sum(ink[r * w + c] * c for r in range(rows) for c in range(w)) / total
        features = []
        for r in range(rows):
            row = ink[r * w:(r + 1) * w]
            features += [sum(row), sum(v * (c - centre) for c, v in enumerate(row)),
                         sum(v * (c - centre) ** 2 for c, v in enumerate(row)) / 3]
        return features, total

    def distance(self, other):
        """How unlike another glyph of the same line it looks: 0 for alike."""
        return sum(abs(a - b) for a, b in zip(self.features, other.features)) / (self.ink + other.ink)


def glyphs(image, region):
    """The glyphs of a line of dark text on a light ground, left to right, in
    screen x. Glyphs that touch come out as one."""
    x, y, w, hgt = region
    line = image.crop(x, y, w, hgt)
    mask = line.dark_mask()
    dark = [any(mask[r * line.width + c] for r in range(line.height)) for c in range(line.width)]
    grey = [sum(line.data[i:i + 3]) // 3 for i in range(0, len(line.data), 3)]
    found, start = [], None
    for c, d in enumerate(dark + [False]):
        if d and start is None:
            start = c
        elif not d and start is not None:
            picture = [grey[r * line.width + cc] for r in range(line.height) for cc in range(start, c)]
            found.append(Glyph(x + start, x + c, picture))
            start = None
    return found


def words(found, space):
    """Glyphs grouped into words where the gap reaches `space` pels."""
    result = []
    for g in found:
        if result and g.x0 - result[-1][-1].x1 < space:
            result[-1].append(g)
        else:
            result.append([g])
    return result


def read_number(word, templates, worst=0.6):
    """The text of a word of digits, points and commas, each glyph read as the
    template it looks most like; a glyph like none of them reads as '?'."""
    text = ""
    for g in word:
        best = min(templates, key=lambda t: g.distance(templates[t])) if templates else None
        text += best if best is not None and g.distance(templates[best]) <= worst else "?"
    return text
