#!/usr/bin/env python3
"""Measures the web page beside the native viewer: the page's size (plain
and gzipped), the time from the page's navigation to its first frame (the
first "display()" line) in headless Chromium, and the time per pointer event
of a burst of moves over the main view: in the native viewer under Xvfb sent
all at once through one xdotool call and timed until the last is answered,
as tools/measure_memory.sh does; in the page dispatched one after another
to the canvas and timed until GL has drawn the last.
Medians of --runs runs. Needs what the web workflow's tests need; run it with
Debian's python3 (python3-websocket):

    /usr/bin/python3 tools/measure_web.py [--web build/web] [--native build/dev/app/vantrel]
"""

import argparse
import gzip
import json
import os
import statistics
import subprocess
import sys
import time

repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(repo, "tests", "web"))
import browser  # noqa: E402
import native  # noqa: E402


def event(text):
    return f'We got a "{text}" event'


def burst(moves):
    """The window pixels of the burst: each a new pixel of the main view."""
    return [(130 + i % 360, 250 + i // 360 % 200) for i in range(1, moves + 1)]


def page_run(server, moves):
    b = browser.Browser()
    try:
        b.navigate(server.url("vantrel.html"))
        first = b.wait_for("typeof Module != 'undefined' && Module.firstFrameAt", 15)
        left, top = b.evaluate("(r => [r.left, r.top])(Module.canvas.getBoundingClientRect())")
        b.mouse("mouseMoved", left + 300, top + 250)
        b.wait_for("document.getElementById('trace').textContent.includes('passiveMotion(300, 250)')")
        # Chromium hands the page at most one real move per frame (the
        # latest), so a burst sent over the protocol is mostly dropped. The
        # moves are dispatched in the page instead, one after another, each
        # answered in full, and the time ends when GL has drawn the last
        # (a one-pixel readPixels waits for it).
        points = burst(moves)
        per_move = b.evaluate("""((points) => {
            const canvas = Module.canvas, r = canvas.getBoundingClientRect();
            const gl = Module.ctx, pixel = new Uint8Array(4);
            const start = performance.now();
            for (const [x, y] of points)
                canvas.dispatchEvent(new MouseEvent('mousemove', {bubbles: true, clientX: r.left + x,
                                                                  clientY: r.top + y}));
            gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
            return (performance.now() - start) / points.length;
        })(%s)""" % json.dumps(points))
        last = event(f"passiveMotion({points[-1][0]}, {points[-1][1]})")
        answered = b.evaluate("document.getElementById('trace').textContent.split('passiveMotion(').length - 2")
        if answered != moves or not b.evaluate(f"document.getElementById('trace').textContent.includes({last!r})"):
            raise RuntimeError(f"{answered} of {moves} moves answered")
        return first, per_move
    finally:
        b.close()


def native_run(binary, moves):
    viewer = native.NativeViewer(binary, os.path.join(repo, "pictures"), os.path.join(repo, "tools", "xvfb.sh"))
    try:
        viewer.move(300, 250)
        viewer.await_line(event("passiveMotion(300, 250)"))
        points = burst(moves)
        command = ["xdotool"]
        for x, y in points:
            command += ["mousemove", "--window", viewer.window, str(x), str(y)]
        start = time.perf_counter()
        subprocess.run(command, env=viewer.env, check=True)
        viewer.await_line(event(f"passiveMotion({points[-1][0]}, {points[-1][1]})"))
        return (time.perf_counter() - start) / moves * 1000
    finally:
        viewer.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--web", default=os.path.join(repo, "build", "web"))
    parser.add_argument("--native", default=os.path.join(repo, "build", "dev", "app", "vantrel"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--moves", type=int, default=20)
    args = parser.parse_args()

    plain = packed = 0
    for name in ("vantrel.html", "vantrel.js", "vantrel.wasm", "vantrel.data"):
        with open(os.path.join(args.web, name), "rb") as f:
            data = f.read()
        plain += len(data)
        packed += len(gzip.compress(data, 9))
    print(f"page: {plain / 1000:.0f} KB, {packed / 1000:.0f} KB gzipped")

    server = browser.Server(args.web)
    try:
        runs = [page_run(server, args.moves) for _ in range(args.runs)]
    finally:
        server.close()
    firsts = [r[0] for r in runs]
    page_moves = [r[1] for r in runs]
    native_moves = [native_run(args.native, args.moves) for _ in range(args.runs)]
    print(f"first frame after navigation: {statistics.median(firsts):.0f} ms "
          f"(runs: {', '.join(f'{t:.0f}' for t in firsts)})")
    print(f"per move, page in headless Chromium: {statistics.median(page_moves):.1f} ms "
          f"(runs: {', '.join(f'{t:.1f}' for t in page_moves)})")
    print(f"per move, native viewer in Xvfb: {statistics.median(native_moves):.1f} ms "
          f"(runs: {', '.join(f'{t:.1f}' for t in native_moves)})")


if __name__ == "__main__":
    main()
