#!/usr/bin/python3
"""Key press to changed pixels on screen, in the running app.

Run by scripts/keypress-latency inside a virtual display where the app already shows a
screenshot. Finds the app's window by its process id, maximises it, clicks a slider of the
control panel so it has keyboard focus, then presses the arrow keys and times each press until
pixels of the preview change. The screen is read in a few small patches: a whole-screen grab
takes long enough under a virtual display to measure itself.

Prints one line per measurement: the median, the quartiles and the count, in milliseconds.
"""
import argparse
import statistics
import sys
import time

from Xlib import X, display, protocol
from Xlib.ext import xtest

ACCENT = (0, 122, 255)


def find_window(d, pid, timeout=10.0):
    pid_atom = d.intern_atom("_NET_WM_PID")
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        stack = [d.screen().root]
        while stack:
            w = stack.pop()
            try:
                prop = w.get_full_property(pid_atom, X.AnyPropertyType)
                attrs = w.get_attributes()
            except Exception:
                continue
            if prop and prop.value and prop.value[0] == pid and attrs.map_state == X.IsViewable:
                return w
            try:
                stack.extend(w.query_tree().children)
            except Exception:
                pass
        time.sleep(0.1)
    sys.exit("keypress-latency: no window of process %d" % pid)


def maximise(d, w):
    root = d.screen().root
    state = d.intern_atom("_NET_WM_STATE")
    vert = d.intern_atom("_NET_WM_STATE_MAXIMIZED_VERT")
    horz = d.intern_atom("_NET_WM_STATE_MAXIMIZED_HORZ")
    event = protocol.event.ClientMessage(window=w, client_type=state, data=(32, [1, vert, horz, 1, 0]))
    root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    d.sync()


def geometry(d, w):
    """The window's client area in root coordinates."""
    g = w.get_geometry()
    t = w.translate_coords(d.screen().root, 0, 0)
    return -t.x, -t.y, g.width, g.height


def read(d, x, y, width, height):
    return d.screen().root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF).data


def pixels(d, x, y, width, height):
    data = read(d, x, y, width, height)
    rows = []
    stride = len(data) // height
    for j in range(height):
        row = []
        for i in range(width):
            b, g, r = data[j * stride + 4 * i], data[j * stride + 4 * i + 1], data[j * stride + 4 * i + 2]
            row.append((r, g, b))
        rows.append(row)
    return rows


def near(c, target, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(c, target))


def find_slider_tracks(d, gx, gy, gw, gh):
    """Filled parts of the panel's slider tracks: thin horizontal accent-coloured runs in the
    panel (a button or a switch is a much taller block of the same colour)."""
    panel_w = min(gw // 3, 1200)
    img = pixels(d, gx, gy, panel_w, gh)
    runs = []
    for y in range(gh):
        xs = [x for x in range(panel_w) if near(img[y][x], ACCENT)]
        # One solid run, longer than any icon or switch knob.
        if len(xs) >= 40 and len(xs) >= 0.9 * (xs[-1] - xs[0] + 1):
            runs.append((y, xs[0], xs[-1]))
    groups = []
    for y, x0, x1 in runs:
        if groups and y - groups[-1][-1][0] <= 1:
            groups[-1].append((y, x0, x1))
        else:
            groups.append([(y, x0, x1)])
    def accent_between(y, x0, x1):
        return 0 <= y < gh and any(near(img[y][x], ACCENT) for x in range(x0, x1 + 1))

    tracks = []
    for g in groups:
        # A track is a few device pixels tall, even at scale 2, with nothing of its colour just
        # above or below; a switch that is on gives short runs too, above and below its knob,
        # but those lie against the rest of the switch.
        y0, y1 = g[0][0], g[-1][0]
        x0, x1 = g[0][1], g[0][2]
        if len(g) <= 8 and not accent_between(y0 - 3, x0, x1) and not accent_between(y1 + 3, x0, x1):
            tracks.append((gx + (x0 + x1) // 2, gy + g[len(g) // 2][0]))
    return tracks


def click(d, x, y):
    xtest.fake_input(d, X.MotionNotify, x=x, y=y)
    xtest.fake_input(d, X.ButtonPress, 1)
    xtest.fake_input(d, X.ButtonRelease, 1)
    d.sync()


def press(d, keycode):
    xtest.fake_input(d, X.KeyPress, keycode)
    xtest.fake_input(d, X.KeyRelease, keycode)
    d.sync()


def snapshot(d, patches):
    return [read(d, *p) for p in patches]


def find_switches(d, gx, gy, gw, gh):
    """Centres of the panel's switches that are on: accent blobs about twice as wide as tall (a
    button is much wider, the picker's chevron box about square, a slider track a thin line)."""
    panel_w = min(gw // 3, 1200)
    img = pixels(d, gx, gy, panel_w, gh)
    blobs = []  # [x0, y0, x1, y1]
    open_blobs = []
    for y in range(gh):
        runs, x = [], 0
        while x < panel_w:
            if near(img[y][x], ACCENT):
                start = x
                while x < panel_w and near(img[y][x], ACCENT):
                    x += 1
                runs.append((start, x - 1))
            x += 1
        still = []
        for b in open_blobs:
            touching = [r for r in runs if r[0] <= b[2] + 2 and r[1] >= b[0] - 2]
            if touching:
                b[0] = min([b[0]] + [r[0] for r in touching])
                b[2] = max([b[2]] + [r[1] for r in touching])
                b[3] = y
                still.append(b)
                runs = [r for r in runs if r not in touching]
            else:
                blobs.append(b)
        open_blobs = still + [[r[0], y, r[1], y] for r in runs]
    blobs += open_blobs
    switches = []
    for x0, y0, x1, y1 in blobs:
        w, h = x1 - x0 + 1, y1 - y0 + 1
        if h >= 14 and 1.4 <= w / h <= 2.5:
            switches.append((gx + (x0 + x1) // 2, gy + (y0 + y1) // 2))
    return switches


def move(d, x, y):
    xtest.fake_input(d, X.MotionNotify, x=x, y=y)
    d.sync()


def drag_and_flip(d, gx, gy, gw, gh, tracks, patches, label):
    """Drags each slider's knob as a hand would (a move every 1/60 s, left and back) and flips each
    switch that is on twice; reports how often a move was answered within its 1/60 s, and how long
    after the last move the picture stops changing (a backlog of stale frames shows here)."""
    panel_w = min(gw // 3, 1200)
    frame_s = 1 / 60
    names = ["padding", "corners", "shadow", "tilt"]
    for i, (tx, ty) in enumerate(tracks):
        row = pixels(d, gx, ty, panel_w, 1)[0]
        filled = [x for x in range(panel_w) if near(row[x], ACCENT)]
        knob = gx + filled[-1] + 4
        move(d, knob, ty)
        time.sleep(0.2)
        xtest.fake_input(d, X.ButtonPress, 1)
        d.sync()
        time.sleep(0.1)
        before, answered, x = snapshot(d, patches), 0, knob
        step = max(4, gw // 400)
        for n in range(40):
            x += -step if n < 20 else step
            t0 = time.perf_counter()
            move(d, x, ty)
            while time.perf_counter() - t0 < frame_s:
                now = snapshot(d, patches)
                if now != before:
                    answered, before = answered + 1, now
                    break
            rest = frame_s - (time.perf_counter() - t0)
            if rest > 0:
                time.sleep(rest)
        t_last = changed = quiet = time.perf_counter()
        while time.perf_counter() - quiet < 0.3:
            now = snapshot(d, patches)
            if now != before:
                changed = quiet = time.perf_counter()
                before = now
        xtest.fake_input(d, X.ButtonRelease, 1)
        d.sync()
        time.sleep(0.3)
        print("%s drag %s: %d of 40 moves answered within 1/60 s, picture settled %.1f ms after the last move"
              % (label, names[i] if i < len(names) else i, answered, (changed - t_last) * 1000))
    for sx, sy in find_switches(d, gx, gy, gw, gh):
        times = []
        for _ in range(2):
            before = snapshot(d, patches)
            t0 = time.perf_counter()
            click(d, sx, sy)
            while time.perf_counter() - t0 < 1.0:
                if snapshot(d, patches) != before:
                    times.append((time.perf_counter() - t0) * 1000)
                    break
            time.sleep(0.3)
        print("%s switch at %d,%d: picture changed %s ms after the click"
              % (label, sx - gx, sy - gy, " and ".join("%.1f" % t for t in times) or "never"))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--pid", type=int, required=True)
    ap.add_argument("--slider", type=int, default=0, help="which slider of the panel, from the top")
    ap.add_argument("--presses", type=int, default=40)
    ap.add_argument("--bursts", type=int, default=8)
    ap.add_argument("--label", default="")
    ap.add_argument("--verbose", action="store_true")
    ap.add_argument("--drag", action="store_true", help="drag every slider and flip every switch instead of pressing keys")
    args = ap.parse_args()

    d = display.Display()
    w = find_window(d, args.pid)
    screen = d.screen()
    # A window can give up its maximised state while it settles (its own placement may run once
    # its frame is known), so maximise until the window covers most of the screen, or give up.
    for attempt in range(4):
        maximise(d, w)
        last, stable_since = None, time.monotonic()
        while time.monotonic() - stable_since < 1.0:  # until the window manager and the app settle
            g = geometry(d, w)
            if g != last:
                last, stable_since = g, time.monotonic()
            time.sleep(0.05)
        if last[2] >= 0.9 * screen.width_in_pixels and last[3] >= 0.8 * screen.height_in_pixels:
            break
    else:
        sys.exit("keypress-latency: the window does not stay maximised (%dx%d)" % last[2:])
    gx, gy, gw, gh = last

    tracks = find_slider_tracks(d, gx, gy, gw, gh)
    if args.drag:
        # Whole lines across the preview, so that a change anywhere on the canvas shows.
        left, width = gx + gw // 3, gw - gw // 3
        lines = [(left, gy + int(gh * fy), width, 1) for fy in (0.2, 0.3, 0.42, 0.5, 0.58, 0.7, 0.8)]
        lines += [(left + int(width * fx), gy + int(gh * 0.1), 1, int(gh * 0.8)) for fx in (0.1, 0.2, 0.3, 0.5, 0.7, 0.8, 0.9)]
        drag_and_flip(d, gx, gy, gw, gh, tracks, lines, args.label)
        return
    if len(tracks) <= args.slider:
        sys.exit("keypress-latency: found %d slider tracks, not slider %d" % (len(tracks), args.slider))
    click(d, *tracks[args.slider])
    time.sleep(0.5)
    if args.verbose:
        print("window", (gx, gy, gw, gh), "slider tracks", tracks, file=sys.stderr)

    # Small patches across the middle of the preview (the right part of the window), where the
    # screenshot lies and any slider's change shows.
    left = gx + gw // 3
    patches = []
    for fx in (0.35, 0.5, 0.65):
        for fy in (0.4, 0.55):
            patches.append((left + int((gw - gw // 3) * fx), gy + int(gh * fy), 48, 2))

    right = d.keysym_to_keycode(0xFF53)
    left_key = d.keysym_to_keycode(0xFF51)
    keys = [right, left_key]

    def wait_change(before, since, timeout=1.0):
        while True:
            now = snapshot(d, patches)
            t = time.perf_counter()
            if now != before:
                return (t - since) * 1000, now
            if t - since > timeout:
                return None, now

    latencies = []
    before = snapshot(d, patches)
    for i in range(args.presses):
        # Two steps one way, two back: the value stays near where it started.
        key = keys[(i // 2) % 2]
        t0 = time.perf_counter()
        press(d, key)
        ms, before = wait_change(before, t0)
        if ms is not None:
            latencies.append(ms)
        time.sleep(0.12)
        before = snapshot(d, patches)

    # A burst of presses, as a held key gives: the time from the last press until the picture
    # stops changing.
    settles = []
    for i in range(args.bursts):
        key = keys[i % 2]
        before = snapshot(d, patches)
        for _ in range(5):
            press(d, key)
            time.sleep(0.004)
        t_last = time.perf_counter()
        changed_at = None
        quiet_since = time.perf_counter()
        while time.perf_counter() - quiet_since < 0.25:
            now = snapshot(d, patches)
            if now != before:
                changed_at = time.perf_counter()
                quiet_since = changed_at
                before = now
        if changed_at is not None:
            settles.append(max(0.0, (changed_at - t_last) * 1000))
        time.sleep(0.1)

    def report(name, values):
        if not values:
            print("%s %s: no change seen" % (args.label, name))
            return
        q = statistics.quantiles(values, n=4) if len(values) >= 4 else [min(values), statistics.median(values), max(values)]
        print("%s %s: median %.1f ms (quartiles %.1f–%.1f, n=%d)" % (args.label, name, statistics.median(values), q[0], q[2], len(values)))

    report("key press to pixels", latencies)
    report("burst settles after last press", settles)


if __name__ == "__main__":
    main()
