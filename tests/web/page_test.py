"""The web page in a real headless Chromium, against the native viewer in
Xvfb: the same event script gives the same trace, byte for byte, and the
same pixels within a pixel; the page places its window, loads pictures of
one's own into the slots, and shows its start-up lines in the trace pane and
the console.

    page_test.py BUILD_WEB NATIVE_VIEWER PICTURES XVFB_SCRIPT [unittest args]
"""

import os
import shutil
import sys
import tempfile
import unittest

import browser
import native
import pixels

WEB_DIR = NATIVE_BINARY = PICTURES = XVFB_SCRIPT = None
PICTURE_NAMES = ["bronto.grs", "rex.grs", "dragon.grs", "usa.grs"]

# The letter A of the format's description: two comment lines, the extent
# 0 10 10 0, an open three-point strip and a bar.
LETTER_A = "Example picture\ndrawn by hand\n*\n0 10 10 0\n2\n3\n1 1   5 9   9 1\n2\n2 5\n8 5\n"


def event(text):
    return f'We got a "{text}" event'


def without_entries(trace):
    return [line for line in trace if not line.startswith('We got a "entry(')]


def drag_path(x1, y1, x2, y2, steps=8):
    points = []
    for i in range(1, steps + 1):
        point = (x1 + (x2 - x1) * i // steps, y1 + (y2 - y1) * i // steps)
        if not points or points[-1] != point:
            points.append(point)
    return points


# The script of pointer steps, in window pixels from the top-left corner:
# hover over the second thumbnail, press there and drag over the large
# picture, a screenshot with the button held, the release, a click that
# selects the third picture, and the pointer out of the window.
SCRIPT = ([("move", 60, 187), ("press", 60, 187)]
          + [("move", x, y) for x, y in drag_path(60, 187, 297, 237)]
          + [("shot",), ("release", 297, 237), ("move", 60, 300), ("press", 60, 300),
             ("release", 60, 300), ("leave",)])


def run_native(steps, folder, shot_path=None):
    """The native viewer's trace of the script, past its start-up, and its
    start-up lines; a screenshot at the script's shot step."""
    viewer = native.NativeViewer(NATIVE_BINARY, folder, XVFB_SCRIPT)
    try:
        start = viewer.seen
        held = False
        for step in steps:
            kind = step[0]
            if kind == "move":
                viewer.move(step[1], step[2])
                viewer.await_line(event(f"{'motion' if held else 'passiveMotion'}({step[1]}, {step[2]})"))
            elif kind == "press":
                viewer.press()
                held = True
                viewer.await_line(event(f"mouse(0, 0, {step[1]}, {step[2]})"))
            elif kind == "release":
                viewer.release()
                held = False
                viewer.await_line(event(f"mouse(0, 1, {step[1]}, {step[2]})"))
            elif kind == "leave":
                viewer.leave()
                viewer.await_line(event("entry(0)"))
            elif kind == "shot" and shot_path:
                viewer.screenshot(shot_path)
        return viewer.trace[start:viewer.seen], viewer.trace[:start]
    finally:
        viewer.close()


class Page:
    """The page loaded in a fresh headless Chromium."""

    def __init__(self):
        self.server = browser.Server(WEB_DIR)
        try:
            self.browser = browser.Browser()
            self.browser.call("Emulation.setDeviceMetricsOverride", width=1200, height=760,
                              deviceScaleFactor=1, mobile=False)
            self.browser.call("Network.enable")
            self.browser.navigate(self.server.url("vantrel.html"))
            self.browser.wait_for("typeof Module != 'undefined' && Module.firstFrameAt !== undefined", 30)
            rect = self.browser.evaluate(
                "(r => [r.left, r.top, r.width, r.height])(Module.canvas.getBoundingClientRect())")
            self.canvas = tuple(rect)
        except BaseException:
            self.close()
            raise

    def trace(self):
        return self.browser.evaluate("document.getElementById('trace').textContent").split("\n")[:-1]

    def await_line(self, line, after, timeout=20):
        """Waits until the trace pane holds line past its first after lines."""
        expression = (f"document.getElementById('trace').textContent.split('\\n').slice({after})"
                      f".includes({line!r})")
        self.browser.wait_for(expression, timeout)
        return after + self.trace()[after:].index(line) + 1

    def run(self, steps, shot_path=None):
        """The trace of the script past the start-up lines, through
        Input.dispatchMouseEvent at the canvas's place on the page."""
        left, top = self.canvas[0], self.canvas[1]
        seen = start = len(self.trace())
        held = False
        for step in steps:
            kind = step[0]
            if kind in ("move", "press", "release"):
                x, y = step[1], step[2]
                page_x, page_y = left + x, top + y
            if kind == "move":
                self.browser.mouse("mouseMoved", page_x, page_y, button="left" if held else "none",
                                   buttons=1 if held else 0)
                seen = self.await_line(event(f"{'motion' if held else 'passiveMotion'}({x}, {y})"), seen)
            elif kind == "press":
                self.browser.mouse("mousePressed", page_x, page_y, button="left", buttons=1, clicks=1)
                held = True
                seen = self.await_line(event(f"mouse(0, 0, {x}, {y})"), seen)
            elif kind == "release":
                self.browser.mouse("mouseReleased", page_x, page_y, button="left", buttons=0, clicks=1)
                held = False
                seen = self.await_line(event(f"mouse(0, 1, {x}, {y})"), seen)
            elif kind == "leave":
                self.browser.mouse("mouseMoved", left / 2, top / 2)
                seen = self.await_line(event("entry(0)"), seen)
            elif kind == "shot" and shot_path:
                self.browser.screenshot(shot_path, self.canvas)
        return self.trace()[start:seen]

    def close(self):
        if getattr(self, "browser", None):
            self.browser.close()
        self.server.close()


class PageTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="vantrel-page-test-")
        self.page = Page()

    def tearDown(self):
        self.page.close()
        shutil.rmtree(self.scratch, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.scratch, name)

    def test_start_up_lines_in_the_pane_and_the_console(self):
        expected = [event("reshape(500, 500)"), "mouseWorldX = 0, mouseWorldY = 0", event("display()")]
        self.assertEqual(self.page.trace(), expected)
        self.assertEqual([line for line in self.page.browser.console if not line.startswith("WARNING: ")],
                         expected)
        # The native viewer starts with the same lines. Its entry lines come
        # from where Xvfb starts the pointer, which a page has no such place
        # for, and the X server may ask it for another redraw or two while
        # the window is mapped.
        _, native_start = run_native([], PICTURES)
        native_start = without_entries(native_start)
        redraws = (len(native_start) - 1) // 2
        self.assertGreaterEqual(redraws, 1)
        self.assertEqual(native_start, expected[:1] + expected[1:] * redraws)

    def test_page_fetches_its_own_files_only(self):
        # From the load through a click and a drag: nothing but the page's
        # own files (and the favicon a browser asks its server for).
        self.page.run([("move", 60, 187), ("press", 60, 187), ("move", 200, 200), ("release", 200, 200)])
        requests = [e["params"]["request"]["url"] for e in self.page.browser.events
                    if e["method"] == "Network.requestWillBeSent"]
        own = {self.page.server.url(name) for name in
               ("vantrel.html", "vantrel.js", "vantrel.wasm", "vantrel.data", "favicon.ico")}
        self.assertTrue(requests)
        self.assertEqual([url for url in requests if url not in own], [])

    def test_window_is_placed_at_its_position_and_size(self):
        self.assertEqual(self.page.canvas, (200, 200, 500, 500))
        self.assertEqual(self.page.browser.evaluate("[Module.canvas.width, Module.canvas.height]"), [500, 500])

    def test_narrow_pages_reflow_around_the_window(self):
        # At a laptop's width and a small one, nothing is cut off at the
        # right: the text wraps, and the trace goes beside the canvas or
        # under it, never over it; the window stays where it is.
        b = self.page.browser
        boxes = ("(id => (r => [r.left, r.top, r.right, r.bottom])"
                 "(document.getElementById(id).getBoundingClientRect()))")
        try:
            for width, height in ((1024, 768), (800, 600), (1200, 760)):
                with self.subTest(width=width, height=height):
                    b.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                           deviceScaleFactor=1, mobile=False)
                    self.assertLessEqual(b.evaluate("document.documentElement.scrollWidth"), width)
                    about, trace, canvas = (b.evaluate(f"{boxes}({name!r})") for name in ("about", "trace", "canvas"))
                    self.assertEqual(canvas, [200, 200, 700, 700])
                    for box in (about, trace):
                        self.assertLessEqual(box[2], width)
                    self.assertLessEqual(about[3], canvas[1])
                    self.assertTrue(trace[0] >= canvas[2] or trace[1] >= canvas[3], trace)
                    self.assertGreaterEqual(trace[2] - trace[0], 440)
        finally:
            b.call("Emulation.setDeviceMetricsOverride", width=1200, height=760, deviceScaleFactor=1, mobile=False)

    def test_pointer_script_traces_as_the_native_viewer(self):
        web = self.page.run(SCRIPT)
        desktop, _ = run_native(SCRIPT, PICTURES)
        # Freeglut under Xvfb reports each crossing of the window's border
        # twice, the page once; all other lines are the same.
        self.assertEqual(without_entries(web), without_entries(desktop))
        self.assertEqual([line for line in web if line not in without_entries(web)],
                         [event("entry(1)"), event("entry(0)")])
        # The drag reports the pointer where it is: each motion line names
        # the position just moved to, and the pick line before it maps it.
        for x, y in drag_path(60, 187, 297, 237):
            self.assertIn(event(f"motion({x}, {y})"), web)
        self.assertEqual(web[0], event("entry(1)"))
        self.assertEqual(web[-1], event("entry(0)"))

    def test_screenshot_with_picked_polylines_matches_the_native_window(self):
        self.page.run(SCRIPT, self.path("web.png"))
        run_native(SCRIPT, PICTURES, self.path("native.png"))
        web = pixels.load(self.path("web.png"))
        desktop = pixels.load(self.path("native.png"))
        self.assertEqual((web.width, web.height), (500, 500))
        self.assertEqual((desktop.width, desktop.height), (500, 500))
        # The hovered thumbnail and the picked polylines are red in both.
        for image in (web, desktop):
            self.assertGreater(pixels.count(image, "red", (0, 125, 125, 250)), 500)
            self.assertGreater(pixels.count(image, "red", (125, 0, 500, 500)), 500)
            self.assertEqual(pixels.count(image, "red", (0, 0, 125, 125)), 0)
        for kind in ("red", "dark", "grey"):
            self.assertEqual(pixels.misses(web, desktop, kind), [], f"{kind} pixels of the page off the native's")
            self.assertEqual(pixels.misses(desktop, web, kind), [], f"{kind} pixels of the native off the page's")

    def test_file_chooser_shows_a_picture_in_its_slot(self):
        letter = self.path("letter.grs")
        with open(letter, "w") as f:
            f.write(LETTER_A)
        shown = len(self.page.trace())
        b = self.page.browser
        b.evaluate("document.getElementById('slot').value = '3'")
        document = b.call("DOM.getDocument")
        chooser = b.call("DOM.querySelector", nodeId=document["root"]["nodeId"], selector="#file")
        b.call("DOM.setFileInputFiles", files=[letter], nodeId=chooser["nodeId"])
        self.page.await_line(event("display()"), shown)
        self.assertEqual(b.evaluate("FS.readFile('/usa.grs', {encoding: 'utf8'})"), LETTER_A)
        self.assertIn("usa.grs", b.evaluate("document.getElementById('status').textContent"))
        # The slot shows what the native viewer shows for the same file.
        self.page.browser.screenshot(self.path("web.png"), self.page.canvas)
        folder = self.path("pictures")
        os.mkdir(folder)
        for name in PICTURE_NAMES[:3]:
            shutil.copy(os.path.join(PICTURES, name), folder)
        shutil.copy(letter, os.path.join(folder, "usa.grs"))
        run_native([("shot",)], folder, self.path("native.png"))
        web = pixels.load(self.path("web.png"))
        desktop = pixels.load(self.path("native.png"))
        slot = (0, 375, 125, 500)
        self.assertGreater(pixels.count(web, "dark", slot), 100)
        for kind in ("dark", "grey"):
            self.assertEqual(pixels.misses(web, desktop, kind, slot), [])
            self.assertEqual(pixels.misses(desktop, web, kind, slot), [])

    def test_polyline_longer_than_the_gl_emulation_takes_at_once(self):
        # One polyline of 300,000 points, more than Emscripten's immediate
        # mode holds in one strip: a zigzag between x = 1 and x = 9 climbing
        # from y = 1 to y = 9, whose segments fill that square. It is drawn
        # whole, in the first thumbnail and the main view, as the native
        # viewer draws it: a piece left out would leave a band empty.
        count = 300000
        lines = ["one long zigzag", "*", "0 10 10 0", "1", str(count)]
        for i in range(count):
            lines.append(f"{1 + 8 * (i % 2)} {1 + 8 * i / count:.6f}")
        zigzag = self.path("zigzag.grs")
        with open(zigzag, "w") as f:
            f.write("\n".join(lines) + "\n")
        shown = len(self.page.trace())
        b = self.page.browser
        document = b.call("DOM.getDocument")
        chooser = b.call("DOM.querySelector", nodeId=document["root"]["nodeId"], selector="#file")
        b.call("DOM.setFileInputFiles", files=[zigzag], nodeId=chooser["nodeId"])
        self.page.await_line(event("display()"), shown, timeout=90)
        self.assertEqual([e for e in b.events if e["method"] == "Runtime.exceptionThrown"], [])
        b.screenshot(self.path("web.png"), self.page.canvas)
        folder = self.path("pictures")
        os.mkdir(folder)
        for name in PICTURE_NAMES[1:]:
            shutil.copy(os.path.join(PICTURES, name), folder)
        shutil.copy(zigzag, os.path.join(folder, PICTURE_NAMES[0]))
        run_native([("shot",)], folder, self.path("native.png"))
        web = pixels.load(self.path("web.png"))
        desktop = pixels.load(self.path("native.png"))
        self.assertGreater(pixels.count(web, "dark", (125, 0, 500, 500)), 100000)
        for box in ((0, 0, 125, 125), (125, 0, 500, 500)):
            self.assertEqual(pixels.misses(web, desktop, "dark", box), [])
            self.assertEqual(pixels.misses(desktop, web, "dark", box), [])

    def test_file_dropped_onto_a_thumbnail_goes_into_its_slot(self):
        # A drop at window (60, 200) lands on the second thumbnail; one on
        # the large picture is refused and changes nothing.
        shown = len(self.page.trace())
        drop = """((x, y, name) => {
            const data = new DataTransfer();
            data.items.add(new File([%r], name));
            const r = Module.canvas.getBoundingClientRect();
            Module.canvas.dispatchEvent(new DragEvent('drop', {dataTransfer: data, bubbles: true,
                cancelable: true, clientX: r.left + x, clientY: r.top + y}));
        })""" % LETTER_A
        b = self.page.browser
        b.evaluate(f"{drop}(300, 200, 'elsewhere.grs')")
        self.assertIn("thumbnails", b.evaluate("document.getElementById('status').textContent"))
        b.evaluate(f"{drop}(60, 200, 'mine.grs')")
        self.page.await_line(event("display()"), shown)
        self.assertEqual(b.evaluate("FS.readFile('/rex.grs', {encoding: 'utf8'})"), LETTER_A)
        self.assertNotEqual(b.evaluate("FS.readFile('/bronto.grs', {encoding: 'utf8'})"), LETTER_A)


if __name__ == "__main__":
    WEB_DIR, NATIVE_BINARY, PICTURES, XVFB_SCRIPT = sys.argv[1:5]
    unittest.main(argv=[sys.argv[0], *sys.argv[5:]], verbosity=2)
