#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""kill -9 trials of the recovery store.

Each trial starts the program (tests' recovery_trial helper: the main window as
main() builds it) in fresh user folders, lets it type into 10 tabs, kills it
with SIGKILL after a random 2-8 s, starts it again, answers Yes, and compares
every restored tab with what had been typed: it must be exactly what was typed
up to some moment, and that moment is at most a few seconds before the kill.

    recovery_trials.py HELPER [TRIALS] [--seed N]

HELPER is build/test/tests/recovery_trial (or a release build of it).
"""
import os
import random
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse


def trial_char(k):
    return chr(ord('a') + (k // 10) % 26)


def expected(total, doc):
    return ''.join(trial_char(k) for k in range(doc, total, 10))


def run_trial(helper, rng):
    with tempfile.TemporaryDirectory(prefix='noteloom-trial-') as root:
        env = dict(os.environ)
        env.setdefault('QT_QPA_PLATFORM', 'offscreen')
        env['ASAN_OPTIONS'] = 'detect_leaks=0'
        for var, sub in (('XDG_CONFIG_HOME', 'config'), ('XDG_RUNTIME_DIR', 'runtime'),
                         ('XDG_DATA_HOME', 'data'), ('XDG_STATE_HOME', 'state')):
            path = os.path.join(root, sub)
            os.makedirs(path, mode=0o700)
            env[var] = path
        env['HOME'] = root
        log = os.path.join(root, 'typed.log')
        typing = subprocess.Popen([helper, 'trial', log], env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(rng.uniform(2.0, 8.0))
        typing.send_signal(signal.SIGKILL)
        typing.wait()
        samples = []
        with open(log) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 2:
                    samples.append((int(parts[0]), int(parts[1])))
        if not samples:
            return None
        kill_ms, _ = samples[-1]
        restore = subprocess.run([helper, 'restore', 'yes'], env=env, capture_output=True,
                                 timeout=120)
        tabs = []
        for line in restore.stdout.decode().splitlines():
            if line.startswith('TAB '):
                fields = line[4:].split(' ')
                tabs.append(urllib.parse.unquote(fields[4]) if len(fields) > 4 else '')
        restored = tabs[1:]
        # What had been typed by the kill: at least the last logged count.
        total_at_kill = samples[-1][1] + 200
        ok = len(restored) == 10 or (samples[-1][1] < 10)
        lags = []
        for doc, text in enumerate(restored):
            full = expected(total_at_kill, doc)
            if not full.startswith(text):
                ok = False
                continue
            # The first logged moment by which the restored text had been typed.
            need = 10 * len(text) + doc - 9 if text else 0
            when = next((ms for ms, typed in samples if typed >= need), kill_ms)
            lags.append((kill_ms - when) / 1000.0)
        leftover = os.listdir(os.path.join(root, 'state', 'noteloom', 'recovery'))
        leftover = [n for n in leftover if n.endswith('.snapshot')]
        return {'ok': ok and not leftover, 'docs': len(restored), 'lag': max(lags or [0]),
                'typed': samples[-1][1], 'leftover': len(leftover)}


def main():
    args = [a for a in sys.argv[1:] if not a.startswith('--')]
    seed = 1
    if '--seed' in sys.argv:
        seed = int(sys.argv[sys.argv.index('--seed') + 1])
        args = [a for a in args if a != str(seed)]
    helper = args[0]
    trials = int(args[1]) if len(args) > 1 else 200
    rng = random.Random(seed)
    results = []
    for i in range(trials):
        r = run_trial(helper, rng)
        if r is None:
            print(f'trial {i + 1}: no typing logged', flush=True)
            results.append({'ok': False, 'lag': 0, 'docs': 0, 'typed': 0, 'leftover': 0})
            continue
        results.append(r)
        print(f"trial {i + 1}: {'ok' if r['ok'] else 'FAILED'} docs={r['docs']} "
              f"typed={r['typed']} worst lag={r['lag']:.2f} s", flush=True)
    good = [r for r in results if r['ok']]
    lags = [r['lag'] for r in good]
    print(f'{len(good)}/{len(results)} trials restored exactly a prefix of what was typed')
    if lags:
        print(f'worst lag per trial: median {statistics.median(lags):.2f} s, '
              f'max {max(lags):.2f} s')
    return 0 if len(good) == len(results) else 1


if __name__ == '__main__':
    sys.exit(main())
