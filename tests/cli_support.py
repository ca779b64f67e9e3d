"""What the command-line test scripts share: the failed checks said as they
come and counted in a closing line, a run of a real executable and
whether it is built with AddressSanitizer, a temporary folder to work in,
liaison's own figures for a budget, the float32 the tools store, and an
8-bit palette PNG read back by hand.

The scripts run as `python3 tests/X.py ARGS`, so this folder is first on
sys.path and `import cli_support` finds this file."""
import os
import shutil
import struct
import subprocess
import tempfile
import zlib


class Checks:
    """A script's failed checks: each printed when it fails, all counted by
    verdict(), whose value is the script's exit status."""

    def __init__(self, name):
        self.name = name
        self.failures = []

    def __call__(self, condition, message):
        if not condition:
            self.fail(message)

    def fail(self, message):
        self.failures.append(message)
        print(message)

    def verdict(self, counted=None):
        """The closing line, `counted` (what was tried) before the count of
        failures, and the exit status."""
        said = f"{counted}, " if counted else ""
        print(f"{self.name}: {said}{len(self.failures)} failed")
        return 1 if self.failures else 0


def run(args, timeout=120, **kwargs):
    """A program's run with its outputs kept; the timeout stops a hang."""
    return subprocess.run(args, capture_output=True, timeout=timeout, **kwargs)


def sanitized(program):
    """Whether the program is built with AddressSanitizer, whose shadow
    memory no limit or measure of the program's own memory allows for."""
    with open(program, "rb") as f:
        return b"__asan_init" in f.read()


class Folder:
    """A temporary folder for a script's files, removed with all it holds
    when the `with` block ends."""

    def __enter__(self):
        self.name = tempfile.mkdtemp()
        return self

    def __exit__(self, *_):
        shutil.rmtree(self.name)

    def path(self, name):
        return os.path.join(self.name, name)

    def write(self, name, content):
        """The file `name` made of `content` (text, or bytes as they are);
        its path."""
        with open(self.path(name), "wb" if isinstance(content, bytes) else "w") as f:
            f.write(content)
        return self.path(name)


LIAISON_LABELS = ("Affaiblissement horizontal = ", "Affaiblissement vertical = ",
                  "Distance entre antenne et mobile = ", "Affaiblissement en espace libre = ",
                  "Puissance recue au niveau du mobile : ")


def liaison_figures(liaison, folder, antenna, mobile):
    """The four intermediate figures and the power as liaison prints them
    for those answers, run in `folder` (where the pattern file is)."""
    answers = " ".join(antenna) + " " + " ".join(mobile) + " 0\n"
    out = run([liaison], input=answers.encode(), cwd=folder).stdout.decode()
    figures = []
    for label in LIAISON_LABELS:
        text = out[out.index(label) + len(label):].split("\n")[0]
        figures.append("indefini" if text.startswith("indefini") else text.split(" ")[0])
    return figures


def named_figures(stdout):
    """The "name value" lines of a summary as a dict."""
    return dict(line.split(" ", 1) for line in stdout.decode().splitlines())


def float32(value):
    """The value rounded to the float32 the tools store."""
    return struct.unpack("f", struct.pack("f", float(value)))[0]


def png_chunks(data):
    """A PNG's chunks by kind, those of a kind joined (the IDATs)."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, chunks = 8, {}
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunks[kind] = chunks.get(kind, b"") + data[at + 8:at + 8 + length]
        at += 12 + length
    return chunks


def png_palette(chunks):
    """The palette's colours as "#rrggbb"."""
    palette = chunks[b"PLTE"]
    return ["#%02x%02x%02x" % tuple(palette[k:k + 3]) for k in range(0, len(palette), 3)]


def png_indices(chunks):
    """The rows of palette indices of an 8-bit palette PNG, unfiltered by
    hand (filters 0 to 4 of the PNG standard)."""
    width, height, depth, colour = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    assert depth == 8 and colour == 3
    raw = zlib.decompress(chunks[b"IDAT"])
    rows, previous = [], bytes(width)
    for r in range(height):
        line = raw[r * (width + 1):(r + 1) * (width + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(width):
            left = row[i - 1] if i else 0
            up, corner = previous[i], previous[i - 1] if i else 0
            if kind == 1:
                row[i] = (row[i] + left) & 255
            elif kind == 2:
                row[i] = (row[i] + up) & 255
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                best = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                row[i] = (row[i] + best) & 255
        rows.append(list(row))
        previous = bytes(row)
    return rows


def snapshot(folder):
    """Every file under the folder with its bytes."""
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = f.read()
    return files
