"""The native viewer as the web page's tests compare with it: the real
program in a private Xvfb (tools/xvfb.sh), its pointer moved through the X
server with xdotool, its trace read from a pipe and its window read back
with xwd. Needs xvfb, xdotool, x11-apps and ImageMagick's convert."""

import os
import subprocess
import tempfile
import threading
import time


class NativeViewer:
    """The viewer started in folder, in an Xvfb of its own; trace holds its
    lines as they come."""

    def __init__(self, binary, folder, xvfb_script, timeout=20):
        self.timeout = timeout
        self.trace = []
        self.changed = threading.Condition()
        self.seen = 0
        self.viewer = None
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(["bash", xvfb_script, str(write_end)], pass_fds=(write_end,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        try:
            with os.fdopen(read_end) as numbers:
                number = numbers.readline().strip()
            if not number.isdigit():
                raise RuntimeError("Xvfb gave no display number")
            self.env = dict(os.environ, DISPLAY=f":{number}", LIBGL_ALWAYS_SOFTWARE="1")
            self.env.pop("XAUTHORITY", None)
            self.viewer = subprocess.Popen([os.path.realpath(binary)], cwd=folder, env=self.env,
                                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            threading.Thread(target=self._read, daemon=True).start()
            # The first redraw done, the pointer is parked outside the window
            # (Xvfb starts it mid-screen, over the window), so that every later
            # move is one the viewer reports.
            self.await_line('We got a "display()" event')
            self.window = self._xdotool("search", "--sync", "--name", "^Vantrel$").split()[0]
            self._xdotool("mousemove", "0", "0")
            self.await_line('We got a "entry(0)" event')
            self._settle()
        except BaseException:
            self.close()
            raise

    def _settle(self, quiet=0.3, most=3.0):
        """Waits until the trace has been still for quiet seconds (the X
        server may ask for a late redraw of the new window), and takes what
        came as seen."""
        deadline = time.monotonic() + most
        with self.changed:
            while time.monotonic() < deadline:
                count = len(self.trace)
                self.changed.wait(quiet)
                if len(self.trace) == count:
                    break
            self.seen = len(self.trace)

    def _read(self):
        for raw in self.viewer.stdout:
            with self.changed:
                self.trace.append(raw.decode("utf-8", "replace").rstrip("\n"))
                self.changed.notify_all()
        with self.changed:
            self.changed.notify_all()

    def _xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, check=True, capture_output=True,
                              text=True, timeout=self.timeout).stdout

    def await_line(self, line):
        """Waits until the trace, past the lines already awaited, holds line."""
        deadline = time.monotonic() + self.timeout
        with self.changed:
            while True:
                if line in self.trace[self.seen:]:
                    self.seen += self.trace[self.seen:].index(line) + 1
                    return
                if self.viewer.poll() is not None and not self.changed.wait(0.1):
                    raise RuntimeError(f"the viewer ended before {line!r}")
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError(f"no {line!r} within {self.timeout} s; last: {self.trace[-3:]}")
                self.changed.wait(left)

    def move(self, x, y):
        """The pointer to window pixel (x, y)."""
        self._xdotool("mousemove", "--window", self.window, str(x), str(y))

    def leave(self):
        """The pointer to the screen's corner, outside the window."""
        self._xdotool("mousemove", "0", "0")

    def press(self):
        self._xdotool("mousedown", "1")

    def release(self):
        self._xdotool("mouseup", "1")

    def screenshot(self, path):
        """The window's pixels as a PNG."""
        # The viewer prints an event's line once its drawing is swapped, but
        # the drawing can still sit in its connection's buffer then: the
        # window is read until two readings a tenth of a second apart agree.
        def read():
            return subprocess.run(["xwd", "-silent", "-id", self.window], env=self.env, check=True,
                                  stdout=subprocess.PIPE, timeout=self.timeout).stdout
        dump = read()
        for _ in range(50):
            time.sleep(0.1)
            again = read()
            if again == dump:
                break
            dump = again
        with tempfile.NamedTemporaryFile(suffix=".xwd") as file:
            file.write(dump)
            file.flush()
            subprocess.run(["convert", f"xwd:{file.name}", f"png:{path}"], check=True, timeout=self.timeout)

    def close(self):
        for process in (self.viewer, self.xvfb):
            if process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if self.viewer:
            self.viewer.stdout.close()
