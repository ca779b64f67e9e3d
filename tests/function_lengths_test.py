#!/usr/bin/env python3
"""scripts/function-lengths on a sample whose functions' lengths were
counted by hand: braces in strings, characters, comments, raw strings and
directives; a class's methods, a constructor's braced initialisers, a
template, an operator, lambdas inside a function and at a namespace's level;
then --over and --allow (an entry that names nothing over the bound said),
and a folder that does not exist.

  function_lengths_test.py CHECKER SOURCE_DIR
"""

import os
import subprocess
import sys
import tempfile

checker, source = sys.argv[1], sys.argv[2]
sample = os.path.join(source, 'tests', 'fixtures', 'function_lengths', 'sample.cpp')

# (name, first line, length), longest first, then by line.
EXPECTED = [
    ('seven', 47, 7),
    ('operator==', 63, 7),
    ('Holder::six', 22, 6),
    ('Holder::Holder', 29, 4),
    ('four', 55, 4),
    ('three', 14, 3),
    ('half', 40, 3),
]

failures = []


def run(*arguments):
    done = subprocess.run([sys.executable, checker, *arguments], capture_output=True, text=True)
    return done.returncode, done.stdout.splitlines(), done.stderr


def listed(lines):
    rows = []
    for line in lines:
        fields = line.split()
        where = fields[1].rsplit(':', 1)
        rows.append((fields[2], int(where[1]), int(fields[0]), fields[3] if len(fields) > 3 else ''))
    return rows


status, lines, errors = run(sample, os.path.join(source, 'no-such-folder'))
got = [row[:3] for row in listed(lines)]
if status != 0 or got != EXPECTED:
    failures.append(f'listing: status {status}, got {got}, expected {EXPECTED}; {errors}')

with tempfile.TemporaryDirectory() as scratch:
    allow = os.path.join(scratch, 'allowed.txt')
    cases = [
        # allow-list lines, expected status, expected (name, mark) over 5 lines
        ([], 1, [('seven', '(too'), ('operator==', '(too'), ('Holder::six', '(too')]),
        (['# a comment', '', 'function_lengths/sample.cpp:seven  a reason'], 1,
         [('seven', '(allowed)'), ('operator==', '(too'), ('Holder::six', '(too')]),
        (['sample.cpp:seven  a', 'tests/fixtures/function_lengths/sample.cpp:operator==  b',
          'sample.cpp:Holder::six  c'], 0,
         [('seven', '(allowed)'), ('operator==', '(allowed)'), ('Holder::six', '(allowed)')]),
        # Another file's function of the same name is not allowed.
        (['other.cpp:seven  a', 'sample.cpp:operator==  b', 'sample.cpp:Holder::six  c'], 1,
         [('seven', '(too'), ('operator==', '(allowed)'), ('Holder::six', '(allowed)')]),
    ]
    for allowed, want_status, want_rows in cases:
        with open(allow, 'w', encoding='utf-8') as f:
            f.write('\n'.join(allowed) + '\n')
        status, lines, errors = run('--over', '5', '--allow', allow, sample)
        got = [(row[0], row[3]) for row in listed(lines)]
        if status != want_status or got != want_rows:
            failures.append(f'--over 5 with {allowed}: status {status} (expected {want_status}), '
                            f'got {got}, expected {want_rows}')
        # An entry that names no function over the bound is said.
        unused = [line.split()[0] for line in allowed if line.startswith('other.cpp')]
        said = [line.rsplit(' ', 1)[1] for line in errors.splitlines() if line.startswith('allowed but')]
        if said != unused:
            failures.append(f'--over 5 with {allowed}: unused entries said {said}, expected {unused}')
    with open(allow, 'w', encoding='utf-8') as f:
        f.write('sample.cpp:seven\n')
    status, lines, errors = run('--over', '5', '--allow', allow, sample)
    if status == 0 or 'path:function  reason' not in errors:
        failures.append(f'an allow-list line without a reason: status {status}, {errors!r}')

for failure in failures:
    print('FAIL', failure)
print(f'function_lengths: {len(failures)} failure(s)')
sys.exit(1 if failures else 0)
