#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes the big text files the editor benchmarks open.

  gen_bigfile.py lines  OUT [--size BYTES]   prose-like lines of 40-120 characters
                                             (about 70 on average) with some blank
                                             lines: 100 MB is about 1.4 million lines
  gen_bigfile.py single OUT [--size BYTES]   the same words on one single line, no
                                             line break at all

The output is the same for the same arguments (fixed seed), so figures taken on
different days compare.  Sizes are decimal bytes; the default is 100 MB for
'lines' and 10 MB for 'single'.
"""
import argparse
import random
import sys

WORDS = """the of and to in is that it was for on are as with his they at be this from
have or by one had not but what all were when we there can an your which their said if
do will each about how up out them then she many some so these would other into has more
her two like him see time could no make than first been its who now people my made over
did down only way find use may water long little very after words called just where most
know get through back much before go good new write our used me man too any day same right
look think also around another came come work three word must because does part even place
well such here take why things help put years different away again off went old number great
tell men say small every found still between name should home big give air line set own under
read last never us left end along while might next sound below saw something thought both few
those always looked show large often together asked house world going want school important
until form food keep children feet land side without boy once animals life enough took
sometimes four head above kind began almost live page got earth need far hand high year mother
light country father let night picture being study second soon story since white ever paper
hard near sentence better best across during today however sure knew it's try told young sun
thing whole hear example heard several change answer room sea against top turned learn point
city play toward five himself usually money seen didn't car morning I'm body upon family later
turn move face door cut done group true leave color red friends easy river garden weather
notebook window mountain harbour letter journey quiet evening bright narrow ancient careful
question musical distance wooden silver yellow between village lantern""".split()

# A few punctuation marks so that lines look like sentences.
ENDINGS = ['.', '.', '.', ',', ';', '?', '!', ':']


def words(rng):
    choice = rng.choice
    while True:
        word = choice(WORDS)
        if rng.random() < 0.08:
            word += choice(ENDINGS)
        if rng.random() < 0.05:
            word = word.capitalize()
        yield word


def gen_lines(out, size, rng):
    source = words(rng)
    written = 0
    buf = []
    buffered = 0
    while written + buffered < size:
        if rng.random() < 0.05:
            line = ''
        else:
            target = int(rng.triangular(40, 120, 50))
            parts = []
            length = -1
            while length < target - 3:
                w = next(source)
                parts.append(w)
                length += len(w) + 1
            line = ' '.join(parts)[:120]
        buf.append(line)
        buffered += len(line) + 1
        if buffered > 1 << 20:
            chunk = ('\n'.join(buf) + '\n').encode()
            out.write(chunk)
            written += len(chunk)
            buf, buffered = [], 0
    if buf:
        chunk = ('\n'.join(buf) + '\n').encode()
        out.write(chunk)
        written += len(chunk)
    return written


def gen_single(out, size, rng):
    source = words(rng)
    written = 0
    first = True
    while written < size:
        parts = [next(source) for _ in range(20000)]
        chunk = ((' ' if not first else '') + ' '.join(parts)).encode()
        first = False
        chunk = chunk[:size - written]
        out.write(chunk)
        written += len(chunk)
    return written


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('kind', choices=['lines', 'single'])
    parser.add_argument('out')
    parser.add_argument('--size', type=int)
    parser.add_argument('--seed', type=int, default=20240229)
    args = parser.parse_args()
    size = args.size or (100_000_000 if args.kind == 'lines' else 10_000_000)
    rng = random.Random(args.seed)
    with open(args.out, 'wb') as out:
        n = (gen_lines if args.kind == 'lines' else gen_single)(out, size, rng)
    print(f'{args.out}: {n} bytes', file=sys.stderr)


if __name__ == '__main__':
    main()
