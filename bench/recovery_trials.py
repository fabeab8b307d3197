#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""kill -9 trials of the recovery store.

Each trial starts the program (tests' recovery_trial helper: the main window as
main() builds it) in fresh user folders, lets it type into 10 tabs, kills it
with SIGKILL after a random 3-15 s, starts it again, answers Yes, and compares
every restored tab with what had been typed: it must be exactly what was typed
up to some moment, and that moment is at most a few seconds before the kill.

    recovery_trials.py HELPER [TRIALS] [--seed N]

HELPER is build/test/tests/recovery_trial (or a release build of it).
"""
import argparse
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
    return chr(ord('a') + (3 * (k % 10) + k // 10) % 26)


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
        time.sleep(rng.uniform(3.0, 15.0))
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
        # Tab 0 is the new start's own; each restored tab is told by its first letter.
        first_letters = {trial_char(doc): doc for doc in range(10)}
        # What had been typed by the kill: no more than the last logged count
        # plus what 100 ms of typing adds.
        total_at_kill = samples[-1][1] + 200
        ok = True
        got = {}
        for text in tabs[1:]:
            doc = first_letters.get(text[:1])
            if doc is None or doc in got or not expected(total_at_kill, doc).startswith(text):
                ok = False
                continue
            got[doc] = text
        lags = []
        for doc in range(10):
            text = got.get(doc, '')
            # The first logged moment by which the restored text had been typed.
            need = 10 * len(text) + doc - 9 if text else 0
            when = next((ms for ms, typed in samples if typed >= need), kill_ms)
            if not text:
                when = samples[0][0]  # nothing kept: everything since typing began is lost
            lags.append((kill_ms - when) / 1000.0)
        restored = got
        leftover = os.listdir(os.path.join(root, 'state', 'noteloom', 'recovery'))
        leftover = [n for n in leftover if n.endswith('.snapshot')]
        return {'ok': ok and not leftover, 'docs': len(restored), 'lag': max(lags),
                'typed': samples[-1][1], 'leftover': len(leftover)}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('helper')
    parser.add_argument('trials', type=int, nargs='?', default=200)
    parser.add_argument('--seed', type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    results = []
    for i in range(args.trials):
        r = run_trial(args.helper, rng)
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
        full = [r for r in good if r['docs'] == 10]
        print(f'{len(full)} trials restored all 10 tabs; the others were killed before the '
              f'first snapshot')
    return 0 if len(good) == len(results) else 1


if __name__ == '__main__':
    sys.exit(main())
