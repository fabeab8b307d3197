#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Replace All through the real window, with and without a screen reader listening.

  atspi_replace.py --program build/bench/src/noteloom --mode MODE [--driver DRIVER]
                   [--tabs N] [--runs N] [--find the] [--replace THE] [--perf OUT] FILE

Needs Debian's python3 with python3-pyatspi, xvfb, x11-utils, xdotool, dbus and
at-spi2-core (perf for --perf, which records the program while it replaces).

Starts its own Xvfb (--display, default :77) and its own D-Bus session, opens FILE
in the program, and then, for each of --tabs tabs (each one more start of the
program with FILE, which hands it to the running window as a new tab), sets up the
Find and Replace window (Case Sensitive off, Top of File) and presses Replace All
--runs times, each time after pressing Find (Replace All is greyed until a search
has found something). "the" -> "THE" with case ignored leaves the text the same
size and with the same hits, so every run does the same work.

MODE:
  plain   no accessibility: the program's accessibility bridge stays off
  bus     an accessibility bus runs and the program's bridge is on
          (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1), but no client listens
  listen  as bus, plus a client in a process of its own listening to
          object:text-changed, object:text-caret-moved and object:state-changed
          and, as a screen reader does, reading the line at each caret move and
          the name and role of each object whose state changed
DRIVER (how the buttons are pressed and the boxes filled):
  xdotool keys typed into the boxes and mouse clicks on the buttons (any mode)
  atspi   the boxes through EditableText, the buttons through their "Press"
          action (bus and listen); Qt presses a button 100 ms after the action

Timing: from the moment the Replace All click (or action) is sent until the
program is idle again. The program's CPU time is the sum of all its threads'
/proc/PID/task/*/schedstat run times (nanoseconds), sampled every 10 ms; a
sample interval in which it ran more than 2 ms is busy; the run ends at the end
of the last busy interval once 600 ms have passed without one. Reported per
run: wall seconds to that end, and the program's CPU seconds in between (all
threads; main_thread_cpu_s is the window's thread alone, read once idle); with a
listener also its events received and the time from the press to its last one.
Output: one JSON object per run on stdout, then medians per tab.
"""
import argparse
import glob
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

INNER = 'NOTELOOM_ATSPI_INNER'
EVENTS = ['object:text-changed', 'object:text-caret-moved', 'object:state-changed']


# ------------------------------------------------------------------ measuring

def cpu_ns(pid, main_only=False):
    total = 0
    paths = ([f'/proc/{pid}/task/{pid}/schedstat'] if main_only
             else glob.glob(f'/proc/{pid}/task/*/schedstat'))
    for path in paths:
        try:
            with open(path) as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total


def rss_mib(pid):
    with open(f'/proc/{pid}/status') as f:
        for line in f:
            if line.startswith('VmRSS:'):
                return int(line.split()[1]) / 1024.0
    return -1.0


def wait_idle(pid, t0, c0=None, quiet=0.6, busy_ns=2_000_000, timeout=600.0):
    """Samples pid's CPU every 10 ms from t0 (when its CPU time was c0) until it
    has been quiet for `quiet` seconds; returns (wall seconds from t0 to the end
    of the last busy interval, CPU seconds used from t0 to then)."""
    if c0 is None:
        c0 = cpu_ns(pid)
    last_t, last_c = t0, c0
    end_t, end_c = t0, c0
    while True:
        time.sleep(0.01)
        now = time.monotonic()
        c = cpu_ns(pid)
        if c - last_c > busy_ns * (now - last_t) / 0.01:
            end_t, end_c = now, c
        last_t, last_c = now, c
        if now - end_t >= quiet or now - t0 > timeout:
            return end_t - t0, (end_c - c0) / 1e9


# ------------------------------------------------------------------ the listener

def listener_main(out_path, react):
    """A client that listens as a screen reader does. Its counts go to out_path
    (as JSON, rewritten at most every 50 ms while events arrive)."""
    import pyatspi
    from gi.repository import GLib

    state = {'events': {e: 0 for e in EVENTS}, 'last_event': 0.0, 'queries': 0,
             'inserted_chars': 0, 'errors': 0}
    dirty = [True]

    def on_event(event):
        now = time.monotonic()
        kind = next((e for e in EVENTS if event.type.startswith(e)), event.type)
        state['events'][kind] = state['events'].get(kind, 0) + 1
        state['last_event'] = now
        dirty[0] = True
        if not react:
            return
        try:
            if kind == 'object:text-changed':
                data = event.any_data
                state['inserted_chars'] += len(data) if isinstance(data, str) else 0
            elif kind == 'object:text-caret-moved':
                text = event.source.queryText()
                text.getTextAtOffset(event.detail1, pyatspi.TEXT_BOUNDARY_LINE_START)
                state['queries'] += 1
            elif kind == 'object:state-changed':
                event.source.name
                event.source.getRole()
                state['queries'] += 1
        except Exception:  # the object may be gone by now
            state['errors'] += 1

    def flush():
        if dirty[0]:
            dirty[0] = False
            tmp = out_path + '.tmp'
            with open(tmp, 'w') as f:
                json.dump(state, f)
            os.replace(tmp, out_path)
        return True

    for e in EVENTS:
        pyatspi.Registry.registerEventListener(on_event, e)
    GLib.timeout_add(50, flush)
    flush()
    print('ready', flush=True)
    signal.signal(signal.SIGTERM, lambda *_: (flush(), pyatspi.Registry.stop()))
    pyatspi.Registry.start()


def read_listener(path):
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


# ------------------------------------------------------------------ driving

def xdo(*args):
    return subprocess.run(['xdotool', *args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          text=True).stdout.strip()


def find_window(name, timeout=30.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        ids = xdo('search', '--onlyvisible', '--name', f'^{name}$').split()
        if ids:
            return ids[-1]
        time.sleep(0.05)
    raise RuntimeError(f'no window named {name!r}')


# Button centres in the Find and Replace window (its layout is fixed).
BUTTONS = {'Find': (333, 20), 'Replace All': (333, 116)}


class XdotoolDriver:
    def __init__(self, main_window, settle):
        self.main = main_window
        self.settle = settle
        self.form = None

    def open_form(self, find, replace):
        xdo('windowfocus', '--sync', self.main)
        xdo('key', 'ctrl+f')
        self.form = find_window('Find and Replace')
        xdo('windowfocus', '--sync', self.form)
        # Keys go where the program has put its focus: let it settle first.
        self.settle()
        # The caret starts in Text To Find; Tab goes on to Replace With.
        xdo('key', '--clearmodifiers', 'ctrl+a')
        xdo('type', '--delay', '5', find)
        xdo('key', 'Tab', 'ctrl+a')
        xdo('type', '--delay', '5', replace)
        self.settle()

    def press(self, name):
        x, y = BUTTONS[name]
        xdo('mousemove', '--window', self.form, str(x), str(y), 'click', '1')


class AtspiDriver:
    def __init__(self, app_name):
        import pyatspi
        self.pyatspi = pyatspi
        self.app_name = app_name
        self.form = None

    def app(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            child = desktop.getChildAtIndex(i)
            if child is not None and child.name.lower() == self.app_name:
                return child
        raise RuntimeError('the program is not on the accessibility bus')

    def find(self, root, role, name=None):
        def match(node):
            return (node is not None and node.getRole() == role
                    and (name is None or node.name.lower().startswith(name.lower())))
        return self.pyatspi.findDescendant(root, match)

    def open_form(self, find, replace):
        P = self.pyatspi
        app = self.app()
        main = next(app.getChildAtIndex(i) for i in range(app.childCount)
                    if app.getChildAtIndex(i).getRole() == P.ROLE_FRAME
                    and app.getChildAtIndex(i).name != 'Find and Replace')
        main_id = xdo('search', '--onlyvisible', '--name', '^' + main.name + '$').split()[-1]
        xdo('windowfocus', '--sync', main_id)
        xdo('key', 'ctrl+f')
        find_window('Find and Replace')
        self.form = None
        end = time.monotonic() + 10
        while self.form is None and time.monotonic() < end:
            app = self.app()
            for i in range(app.childCount):
                child = app.getChildAtIndex(i)
                if child is not None and child.name == 'Find and Replace':
                    self.form = child
            time.sleep(0.05)
        boxes = [self.find(self.form, P.ROLE_TEXT, 'Text To Find'),
                 self.find(self.form, P.ROLE_TEXT, 'Replace With')]
        for box, text in zip(boxes, (find, replace)):
            box.queryEditableText().setTextContents(text)
        self.buttons = {n: self.find(self.form, P.ROLE_PUSH_BUTTON, n) for n in BUTTONS}
        for n, b in self.buttons.items():
            if b is None or b.name != n:
                raise RuntimeError(f'no button {n!r}')

    def press(self, name):
        action = self.buttons[name].queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        action.doAction(names.index('Press') if 'Press' in names else 0)


def editor_state():
    """The active editor's length and the caret panel's text, read over the bus
    (a check that Replace All did run on the whole document)."""
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    app = next(desktop.getChildAtIndex(i) for i in range(desktop.childCount)
               if desktop.getChildAtIndex(i).name.lower() == 'noteloom')
    editors = pyatspi.findAllDescendants(
        app, lambda n: n is not None and n.getRole() == pyatspi.ROLE_TEXT
        and n.getState().contains(pyatspi.STATE_MULTI_LINE) and n.getState().contains(pyatspi.STATE_SHOWING))
    bar = pyatspi.findDescendant(app, lambda n: n is not None and n.getRole() == pyatspi.ROLE_STATUS_BAR)
    panels = [bar.getChildAtIndex(i).name for i in range(bar.childCount)]
    text = editors[0].queryText() if editors else None
    return {'characters': text.characterCount if text else -1,
            'caret_panel': next((p for p in panels if ', ' in p), ''),
            'sample': text.getText(0, 60) if text else ''}


# ------------------------------------------------------------------ the session

def start_bus(env, work):
    log = open(os.path.join(work, 'atspi.log'), 'w')
    proc = subprocess.Popen(['/usr/libexec/at-spi-bus-launcher', '--launch-immediately'],
                            env=env, stdout=log, stderr=log)
    end = time.monotonic() + 10
    while time.monotonic() < end:
        r = subprocess.run(['dbus-send', '--session', '--dest=org.a11y.Bus', '--print-reply=literal',
                            '/org/a11y/bus', 'org.a11y.Bus.GetAddress'],
                           env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        if r.returncode == 0 and r.stdout.strip():
            return proc
        time.sleep(0.1)
    raise RuntimeError('the accessibility bus did not start')


def inner_main(a):
    work = tempfile.mkdtemp(prefix='atspi_replace.')
    env = dict(os.environ)
    for var, sub in (('XDG_CONFIG_HOME', 'config'), ('XDG_DATA_HOME', 'data'),
                     ('XDG_RUNTIME_DIR', 'runtime'), ('XDG_CACHE_HOME', 'cache'),
                     ('XDG_STATE_HOME', 'state')):
        os.makedirs(os.path.join(work, sub), mode=0o700)
        env[var] = os.path.join(work, sub)
    env.pop('QT_QPA_PLATFORM', None)
    env.pop('QT_LINUX_ACCESSIBILITY_ALWAYS_ON', None)
    helpers = []
    if a.mode != 'plain':
        helpers.append(start_bus(env, work))
        env['QT_LINUX_ACCESSIBILITY_ALWAYS_ON'] = '1'
    # The driver's own client looks for the accessibility bus where the program does.
    os.environ['XDG_RUNTIME_DIR'] = env['XDG_RUNTIME_DIR']
    listener_out = os.path.join(work, 'listener.json')
    listener = None
    if a.mode == 'listen':
        listener = subprocess.Popen([sys.executable, os.path.abspath(__file__), '--listener',
                                     listener_out] + ([] if a.react else ['--no-react']),
                                    env=env, stdout=subprocess.PIPE, text=True)
        if listener.stdout.readline().strip() != 'ready':
            raise RuntimeError('the listener did not start')

    program = os.path.abspath(a.program)
    files = [os.path.abspath(f) for f in a.file]
    log = open(os.path.join(work, 'program.log'), 'w')
    t = time.monotonic()
    proc = subprocess.Popen([program, files[0]], env=env, stdout=log, stderr=log)
    results = []
    failed = True
    try:
        main_window = find_window('Noteloom v[0-9.]*', timeout=60)
        wait_idle(proc.pid, t)
        for tab in range(a.tabs):
            if tab > 0:
                t = time.monotonic()
                subprocess.run([program, files[tab % len(files)]], env=env, stdout=log, stderr=log,
                               timeout=120)
                wait_idle(proc.pid, t)
            t_tab = time.monotonic()
            def settle():
                wait_idle(proc.pid, time.monotonic(), quiet=0.3)
            driver = (XdotoolDriver(main_window, settle) if a.driver == 'xdotool'
                      else AtspiDriver('noteloom'))
            driver.open_form(a.find, a.replace)
            perf = None
            if a.perf:
                perf = subprocess.Popen(['perf', 'record', '--call-graph', 'dwarf,16384', '-F', '999', '-q', '-p', str(proc.pid), '-o',
                                         a.perf], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                time.sleep(1)
            for run in range(a.runs):
                driver.press('Find')
                wait_idle(proc.pid, time.monotonic(), quiet=0.3)
                before = read_listener(listener_out) if listener else None
                c0 = cpu_ns(proc.pid)
                m0 = cpu_ns(proc.pid, main_only=True)
                t0 = time.monotonic()
                driver.press('Replace All')
                wall, cpu = wait_idle(proc.pid, t0, c0)
                main_cpu = (cpu_ns(proc.pid, main_only=True) - m0) / 1e9
                r = {'mode': a.mode, 'driver': a.driver, 'tab': tab + 1, 'run': run + 1,
                     'wall_s': round(wall, 3), 'cpu_s': round(cpu, 3),
                     'main_thread_cpu_s': round(main_cpu, 3),
                     'rss_mib': round(rss_mib(proc.pid), 1)}
                if listener:
                    time.sleep(0.1)
                    after = read_listener(listener_out)
                    r['events'] = {k.split(':')[1]: after['events'][k] - before['events'][k]
                                   for k in EVENTS}
                    r['last_event_s'] = round(max(0.0, after['last_event'] - t0), 3)
                    r['listener_queries'] = after['queries'] - before['queries']
                    r['listener_errors'] = after['errors'] - before['errors']
                results.append(r)
                print(json.dumps(r), flush=True)
            if perf:
                perf.send_signal(signal.SIGINT)
                perf.wait(60)
            done = {'tab': tab + 1, 'tab_total_s': round(time.monotonic() - t_tab, 2)}
            if a.mode != 'plain':
                done.update(editor_state())
            print(json.dumps(done), flush=True)
        failed = False
    finally:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
        if listener:
            listener.terminate()
            listener.wait(10)
        for h in helpers:
            h.terminate()
            h.wait(10)
        log.close()
        if failed:
            with open(os.path.join(work, 'program.log')) as f:
                sys.stderr.write(''.join(f.readlines()[-20:]))
        shutil.rmtree(work, ignore_errors=True)

    print(f'# {a.mode}, driver {a.driver}: medians per tab (wall s / program CPU s)')
    for tab in range(1, a.tabs + 1):
        rows = [r for r in results if r['tab'] == tab]
        if rows:
            print(f'tab {tab}: {statistics.median(r["wall_s"] for r in rows):.3f} / '
                  f'{statistics.median(r["cpu_s"] for r in rows):.3f}'
                  + (f'  events {rows[-1]["events"]}' if listener else ''))
    return 0


def outer_main(a):
    """Xvfb and a D-Bus session of our own, then the run inside them."""
    xvfb = None
    env = dict(os.environ, DISPLAY=a.display)
    if subprocess.run(['xdpyinfo'], env=env, stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL).returncode != 0:
        xvfb = subprocess.Popen(['Xvfb', a.display, '-screen', '0', '1280x1024x24', '-nolisten',
                                 'tcp'], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if subprocess.run(['xdpyinfo'], env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0:
                break
            time.sleep(0.05)
    env[INNER] = '1'
    try:
        return subprocess.run(['dbus-run-session', '--', sys.executable, os.path.abspath(__file__)]
                              + sys.argv[1:], env=env).returncode
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait(10)


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == '--listener':
        return listener_main(sys.argv[2], '--no-react' not in sys.argv)
    p = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    p.add_argument('--program', required=True)
    p.add_argument('--mode', choices=['plain', 'bus', 'listen'], default='listen')
    p.add_argument('--driver', choices=['xdotool', 'atspi'], default='xdotool')
    p.add_argument('--tabs', type=int, default=1)
    p.add_argument('--runs', type=int, default=5)
    p.add_argument('--find', default='the')
    p.add_argument('--replace', default='THE')
    p.add_argument('--no-react', dest='react', action='store_false',
                   help='the listener only counts events, it asks nothing back')
    p.add_argument('--display', default=':77')
    p.add_argument('--perf', metavar='FILE',
                   help='record the program with perf record -g while it replaces (all runs)')
    p.add_argument('file', nargs='+', help='the file(s) opened, one per tab, round robin')
    a = p.parse_args()
    if a.driver == 'atspi' and a.mode == 'plain':
        p.error('--driver atspi needs --mode bus or listen')
    return inner_main(a) if os.environ.get(INNER) else outer_main(a)


if __name__ == '__main__':
    sys.exit(main())
