#!/usr/bin/env python3
"""couverture against splat (Debian's package) on the same generated ground:
one site, a 30 km radius, a 3" DEM.

  - the line-of-sight map: `splat -c` (-metric -m 1.333) against
    `couverture carte --visibilite` at a 3" cell (--pas 0.0926);
  - the ITM path-loss map: `splat -L ... -olditm` against
    `couverture carte --modele itm`, also at 10 and 20 km for the cost per
    cell against the path length;
  - point-to-point ITM losses: splat's path reports (`-r`, -olditm) against
    `couverture points --modele itm` on the same pairs.

Each map run is timed as the CPU of the child (user + system, from
os.wait4) and its wall time, median over the repeats. CPU per cell is a
whole run's CPU over the cells that run computes: for splat the DEM
samples of the disc (counted in disc_samples()), and for -c also its whole
map, which it computes whatever -R (splat_los_reach() shows it); for
couverture the cells of its summary. Prints Markdown tables on standard
output and writes the raw figures as JSON.

The ground is generated here (value noise of several octaves, 100 to
1500 m) and written as one SRTM-3 tile N45E005.hgt (1201 x 1201 big-endian
int16, rows from north to south) with the site near its centre, so that the
30 km disc and couverture's square zone around it lie in the one tile;
splat reads it after Debian's srtm2sdf has converted it.

Without --couverture, splat's side alone. couverture_runs() and
couverture_points() are written against couverture's terrain and ITM
options before they could be run: see the note above them.

usage: splat_bench.py [--quick] [--couverture PATH] [--json FILE]
                      [--garder DOSSIER]
Standard library only. Benchmarks are run by hand, not by ctest."""
import argparse
import array
import concurrent.futures
import json
import math
import os
import random
import re
import resource
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

# --- The case ---------------------------------------------------------------
TILE_LAT, TILE_LON = 45, 5             # south-west corner of the one tile
TILE_SAMPLES = 1201                    # SRTM-3: 3" spacing, edges shared with the neighbours
SAMPLES_PER_DEGREE = TILE_SAMPLES - 1
CENTRE_ROW = CENTRE_COLUMN = 600      # the tile's centre sample, 45.5 N 5.5 E
SITE_SEARCH = 30                       # samples: the site is the highest this near the centre
RADIUS_KM = 30.0
TX_HEIGHT_M = 30.0                     # mast above ground
RX_HEIGHT_M = 1.5                      # mobile above ground
FREQUENCY_MHZ = 900.0
EARTH_RADIUS_FACTOR = 1.333            # splat -m; couverture --k
CELL_KM = 0.0926                       # a 3" cell north-south: 1852 m per minute / 20
EARTH_RADIUS_KM = 6371.0               # mean radius, for counting the disc's samples
LENGTH_RADII_KM = (10.0, 20.0, RADIUS_KM)  # ITM's cost per cell against path length
RECEIVERS = 200                        # point-to-point pairs
MIN_PAIR_KM = 1.0                      # ITM warns below 1 km
SEED = 20261230
LOWEST_M, HIGHEST_M = 100.0, 1500.0    # the relief's range

# ITM parameters, the same on both sides. splat's .lrp lines, in its order
# (the format of splat(1), "IRREGULAR TERRAIN MODEL PARAMETER (LRP) FILES").
PERMITTIVITY = 15.0
CONDUCTIVITY_S_M = 0.005
REFRACTIVITY_N = 301.0
CLIMATE = 5                            # continental temperate
POLARIZATION = 1                       # vertical
FRACTION_SITUATIONS = 0.5
FRACTION_TIME = 0.5

# The relief: octaves of value noise, each a lattice of random values of
# the octave's period (in samples; a 3" sample is 93 m north-south),
# smoothly interpolated and scaled to the octave's amplitude (0.6 times the
# last one's at half the period: hills on uplands). The large octaves are
# turned by an angle of their own, so that no lattice direction shows,
# worked on a coarse grid of one point every COARSE samples and brought to
# the tile by cubic interpolation; the fine ones roughen the tile itself.
# The sum, taken to [0, 1], is raised to VALLEY_POWER: broad valley floors
# below steeper crests.
COARSE = 4
LARGE_OCTAVES = [(640, 1.0), (320, 0.6), (160, 0.36), (80, 0.22), (40, 0.13)]
FINE_OCTAVES = [(20, 0.08), (10, 0.045), (5, 0.025)]
VALLEY_POWER = 1.8


# --- Ground -----------------------------------------------------------------
def relief(seed):
    """Heights of the tile in metres, rows from north to south."""
    rng = random.Random(seed)
    n = TILE_SAMPLES
    points = (n - 1) // COARSE + 1
    # One point of margin before, two after (the last sample sits on the last point).
    coarse = [[0.0] * (points + 3) for _ in range(points + 3)]
    for period, amplitude in LARGE_OCTAVES:
        angle = rng.random() * 2 * math.pi
        c, s = math.cos(angle), math.sin(angle)
        lattice = Lattice(rng, 3 * n // period + 4)  # room for the turned square
        shift = lattice.size / 2
        for j, row in enumerate(coarse):
            y = (j - 1) * COARSE / period
            for i in range(len(row)):
                x = (i - 1) * COARSE / period
                row[i] += amplitude * lattice.at(c * x - s * y + shift, s * x + c * y + shift)
    rows = cubic_upsample(coarse, n)
    for period, amplitude in FINE_OCTAVES:
        add_fine_octave(rows, rng, period, amplitude)
    low = min(min(row) for row in rows)
    high = max(max(row) for row in rows)
    return [[round(LOWEST_M + (HIGHEST_M - LOWEST_M) * ((v - low) / (high - low)) ** VALLEY_POWER)
             for v in row] for row in rows]


class Lattice:
    """Random values on the integer points of a square, smoothly interpolated."""

    def __init__(self, rng, size):
        self.size = size
        self.values = [[rng.random() for _ in range(size + 1)] for _ in range(size + 1)]

    def at(self, x, y):
        i, j = int(x), int(y)
        u, v = smooth(x - i), smooth(y - j)
        above, below = self.values[j], self.values[j + 1]
        top = above[i] + (above[i + 1] - above[i]) * u
        bottom = below[i] + (below[i + 1] - below[i]) * u
        return top + (bottom - top) * v


def smooth(t):
    """Quintic fade: the noise has continuous slope and curvature at the lattice."""
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0)


def add_fine_octave(rows, rng, period, amplitude):
    """One unturned octave on the tile: the x weights are the same on every row."""
    n = len(rows)
    lattice = Lattice(rng, -(-n // period) + 1).values
    lower = [s // period for s in range(n)]
    weight = [smooth((s % period) / period) for s in range(n)]
    for r in range(n):
        t = smooth((r % period) / period)
        above, below = lattice[r // period], lattice[r // period + 1]
        line = [a + (b - a) * t for a, b in zip(above, below)]
        rows[r] = [h + amplitude * (line[i] + (line[i + 1] - line[i]) * w)
                   for h, i, w in zip(rows[r], lower, weight)]


def catmull_rom(t):
    """Weights of the four points around t in [0, 1) (Catmull-Rom cubic)."""
    t2, t3 = t * t, t * t * t
    return (-0.5 * t3 + t2 - 0.5 * t, 1.5 * t3 - 2.5 * t2 + 1.0,
            -1.5 * t3 + 2.0 * t2 + 0.5 * t, 0.5 * t3 - 0.5 * t2)


def cubic_upsample(coarse, n):
    """The tile's n x n samples from the coarse grid,
    cubic in each direction (margin of one point before, two after); the
    weights of a column are the same on every row."""
    base = [s // COARSE for s in range(n)]
    weights = [catmull_rom((s % COARSE) / COARSE) for s in range(n)]
    columns = list(zip(*[[b + k for b in base] for k in range(4)]))
    rows = []
    for r in range(n):
        w0, w1, w2, w3 = weights[r]
        j = base[r]
        a, b, c, d = coarse[j], coarse[j + 1], coarse[j + 2], coarse[j + 3]
        line = [w0 * p + w1 * q + w2 * t + w3 * u for p, q, t, u in zip(a, b, c, d)]
        rows.append([line[i0] * x0 + line[i1] * x1 + line[i2] * x2 + line[i3] * x3
                     for (i0, i1, i2, i3), (x0, x1, x2, x3) in zip(columns, weights)])
    return rows


def tile_name(lat, lon):
    return f"{'N' if lat >= 0 else 'S'}{abs(lat):02d}{'E' if lon >= 0 else 'W'}{abs(lon):03d}.hgt"


def write_hgt(path, rows):
    """SRTM's layout: the rows one after the other, big-endian int16."""
    samples = array.array("h", (h for row in rows for h in row))
    if sys.byteorder == "little":
        samples.byteswap()
    with open(path, "wb") as out:
        samples.tofile(out)


def sample_position(row, column):
    """Latitude and longitude of a tile sample."""
    return (TILE_LAT + 1 - row / SAMPLES_PER_DEGREE, TILE_LON + column / SAMPLES_PER_DEGREE)


def great_circle_km(lat1, lon1, lat2, lon2):
    p1, p2 = math.radians(lat1), math.radians(lat2)
    a = (math.sin((p2 - p1) / 2) ** 2
         + math.cos(p1) * math.cos(p2) * math.sin(math.radians(lon2 - lon1) / 2) ** 2)
    return 2 * EARTH_RADIUS_KM * math.asin(math.sqrt(a))


def pick_site(rows):
    """The mast stands on the highest sample near the tile's centre, a hill
    top as a planner would choose: (latitude, longitude, ground metres)."""
    near = range(-SITE_SEARCH, SITE_SEARCH + 1)
    row, column = max(((CENTRE_ROW + j, CENTRE_COLUMN + i) for j in near for i in near),
                      key=lambda rc: rows[rc[0]][rc[1]])
    lat, lon = sample_position(row, column)
    return lat, lon, rows[row][column]


def work_folder(keep):
    """The folder of the generated files: keep, made new, or else a
    temporary one, with the object whose life it lasts (None for keep)."""
    if keep:
        os.makedirs(keep)
        return os.path.abspath(keep), None
    scratch = tempfile.TemporaryDirectory()
    return scratch.name, scratch


def generated_ground(folder):
    """The tile of SEED's relief written in folder/mnt: its rows, that
    folder and the site on its hill top (pick_site's)."""
    rows = relief(SEED)
    hgt_dir = os.path.join(folder, "mnt")
    os.makedirs(hgt_dir)
    write_hgt(os.path.join(hgt_dir, tile_name(TILE_LAT, TILE_LON)), rows)
    return rows, hgt_dir, pick_site(rows)


def write_figures(figures, path):
    """The raw figures as JSON, with the load after the runs."""
    figures["charge_apres"] = os.getloadavg()[0]
    with open(path, "w") as out:
        json.dump(figures, out, indent=1)


def disc_samples(site, radius_km):
    """DEM samples within radius_km of the site (great circle on the mean
    sphere) and their mean distance from it, km."""
    count = 0
    total = 0.0
    for row in range(TILE_SAMPLES):
        for column in range(TILE_SAMPLES):
            lat, lon = sample_position(row, column)
            if abs(lat - site[0]) < radius_km / 100:   # a degree of latitude is 111 km
                d = great_circle_km(site[0], site[1], lat, lon)
                if d <= radius_km:
                    count += 1
                    total += d
    return count, total / count


def grid_mean_distance(width, height, step_km, half_km):
    """Mean distance from the zone's centre of couverture's cell centres
    (x = -half + (i + 0.5) step, and the same for y), km."""
    xs = [-half_km + (i + 0.5) * step_km for i in range(width)]
    ys = [half_km - (j + 0.5) * step_km for j in range(height)]
    return sum(math.hypot(x, y) for y in ys for x in xs) / (width * height)


def receivers(rows, site, count, seed):
    """Mobiles drawn uniformly over the disc (at least MIN_PAIR_KM away),
    each moved to its nearest DEM sample so that both tools take the same
    ground under it: (latitude, longitude, ground metres, distance km)."""
    rng = random.Random(seed)
    chosen = []
    seen = set()
    while len(chosen) < count:
        distance = RADIUS_KM * math.sqrt(rng.random())
        bearing = rng.random() * 2 * math.pi
        north = distance * math.cos(bearing) / 111.2
        east = distance * math.sin(bearing) / (111.2 * math.cos(math.radians(site[0])))
        row = round((TILE_LAT + 1 - (site[0] + north)) * SAMPLES_PER_DEGREE)
        column = round((site[1] + east - TILE_LON) * SAMPLES_PER_DEGREE)
        lat, lon = sample_position(row, column)
        d = great_circle_km(site[0], site[1], lat, lon)
        if (row, column) in seen or not MIN_PAIR_KM <= d <= RADIUS_KM:
            continue
        seen.add((row, column))
        chosen.append((lat, lon, rows[row][column], d))
    return chosen


# --- Measurement ------------------------------------------------------------
def timed(command, cwd, cpu_limit=None):
    """One run: (CPU seconds of the child, user + system; wall seconds;
    stdout). With cpu_limit (seconds), a run that reaches it is stopped
    (SIGXCPU) and its stdout is None instead of an exit."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        start = time.perf_counter()
        process = subprocess.Popen(command, cwd=cwd, stdout=out, stderr=err,
                                   stdin=subprocess.DEVNULL)
        if cpu_limit is not None:
            try:
                resource.prlimit(process.pid, resource.RLIMIT_CPU, (cpu_limit, cpu_limit + 1))
            except ProcessLookupError:   # already ended: nothing to limit
                pass
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.perf_counter() - start
        process.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        text, error = out.read().decode("latin-1"), err.read().decode("latin-1")
    cpu = usage.ru_utime + usage.ru_stime
    if cpu_limit is not None and process.returncode in (-signal.SIGXCPU, -signal.SIGKILL):
        return cpu, wall, None
    if process.returncode != 0:
        raise CommandFailed(f"{' '.join(command)}\nended with status {process.returncode}\n"
                            f"{error}{text}")
    return cpu, wall, text


class CommandFailed(Exception):
    """A measured command that did not end with status 0."""


def repeated(command, cwd, repeats):
    """Median CPU and wall time over the repeats, every run's figures, the last stdout."""
    runs = [timed(command, cwd) for _ in range(repeats)]
    return {"commande": " ".join(command),
            "cpu_s": statistics.median(r[0] for r in runs),
            "mur_s": statistics.median(r[1] for r in runs),
            "cpu_s_runs": [r[0] for r in runs],
            "mur_s_runs": [r[1] for r in runs]}, runs[-1][2]


def read_ppm(path):
    """Width, height and the RGB bytes of a binary PPM (P6, maxval 255)."""
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position)
            continue
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    if fields[0] != b"P6" or fields[3] != b"255":
        sys.exit(f"{path}: not a binary PPM of maxval 255")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[position + 1:position + 1 + 3 * width * height]


def seen_beyond(pixels, width, height, site, km):
    """Pixels of splat's -c map in sight farther than km from the site,
    pixel (x, y) taken as the tile's sample (row y, column x), which is
    right to a sample: hence a margin in km rather than an exact radius."""
    target = bytes(LOS_GREEN)
    count = 0
    for y in range(height):
        lat = sample_position(y, 0)[0]
        for x in range(width):
            i = 3 * (y * width + x)
            if (pixels[i:i + 3] == target
                    and great_circle_km(site[0], site[1], lat, sample_position(y, x)[1]) > km):
                count += 1
    return count


def count_colour(pixels, rgb, rows_from, rows_to, width):
    """Pixels of exactly that colour in rows [rows_from, rows_to)."""
    target = bytes(rgb)
    return sum(1 for i in range(rows_from * width, rows_to * width)
               if pixels[3 * i:3 * i + 3] == target)


WHITE = (255, 255, 255)          # -ngs: terrain drawn white
LOS_GREEN = (0, 255, 0)          # splat(1): the first site's line-of-sight colour


# --- splat ------------------------------------------------------------------
def write_qth(path, name, lat, lon, height_m):
    """splat's site file: name, latitude (north positive), longitude in
    degrees west (east as negative), height with "meters" (feet otherwise)."""
    with open(path, "w") as out:
        out.write(f"{name}\n{lat:.8f}\n{-lon:.8f}\n{height_m:.2f} meters\n")


def lrp_text():
    """splat's ITM parameters; no ERP line, so its -L map is of path loss."""
    return (f"{PERMITTIVITY:.3f} ; Earth Dielectric Constant (Relative permittivity)\n"
            f"{CONDUCTIVITY_S_M:.3f} ; Earth Conductivity (Siemens per meter)\n"
            f"{REFRACTIVITY_N:.3f} ; Atmospheric Bending Constant (N-units)\n"
            f"{FREQUENCY_MHZ:.3f} ; Frequency in MHz (20 MHz to 20 GHz)\n"
            f"{CLIMATE} ; Radio Climate (5 = Continental Temperate)\n"
            f"{POLARIZATION} ; Polarization (0 = Horizontal, 1 = Vertical)\n"
            f"{FRACTION_SITUATIONS:.2f} ; Fraction of situations\n"
            f"{FRACTION_TIME:.2f} ; Fraction of time\n")


def splat_setup(folder, hgt_dir, site):
    """SDF files from the tiles (srtm2sdf -d /dev/null: no USGS data to fill
    voids with, and there are none), the site's .qth and .lrp."""
    sdf = os.path.join(folder, "sdf")
    os.makedirs(sdf, exist_ok=True)
    for name in sorted(os.listdir(hgt_dir)):
        if name.endswith(".hgt"):
            subprocess.run(["srtm2sdf", "-d", "/dev/null", os.path.join(hgt_dir, name)],
                           cwd=sdf, check=True, stdout=subprocess.DEVNULL)
    write_qth(os.path.join(folder, "site.qth"), "site", site[0], site[1], TX_HEIGHT_M)
    with open(os.path.join(folder, "site.lrp"), "w") as out:
        out.write(lrp_text())
    return sdf


def splat_los_reach(folder, site):
    """What splat -c computes: on a flat tile seen from a 3000 m mast every
    sample it looks at is in sight, so its green pixels are its cells."""
    flat = os.path.join(folder, "plat")
    os.makedirs(os.path.join(flat, "hgt"))
    write_hgt(os.path.join(flat, "hgt", tile_name(TILE_LAT, TILE_LON)),
              [[200] * TILE_SAMPLES for _ in range(TILE_SAMPLES)])
    sdf = splat_setup(flat, os.path.join(flat, "hgt"), site)
    write_qth(os.path.join(flat, "site.qth"), "site", site[0], site[1], 3000.0)
    timed(["splat", "-t", "site.qth", "-c", f"{RX_HEIGHT_M:g}", "-R", f"{RADIUS_KM:g}",
           "-metric", "-m", f"{EARTH_RADIUS_FACTOR:g}", "-ngs", "-d", sdf, "-o", "plat.ppm"], flat)
    width, height, pixels = read_ppm(os.path.join(flat, "plat.ppm"))
    seen = count_colour(pixels, LOS_GREEN, 0, height, width)
    shutil.rmtree(flat)
    return {"largeur": width, "hauteur": height, "vus": seen}


def splat_los_command(sdf):
    """-ngs draws the ground white (no grey relief to work out)."""
    return ["splat", "-t", "site.qth", "-c", f"{RX_HEIGHT_M:g}", "-R", f"{RADIUS_KM:g}",
            "-metric", "-m", f"{EARTH_RADIUS_FACTOR:g}", "-ngs", "-d", sdf, "-o", "vue.ppm"]


def splat_itm_command(sdf, radius_km):
    """No ERP in the .lrp: the map is of path loss."""
    return ["splat", "-t", "site.qth", "-L", f"{RX_HEIGHT_M:g}", "-R", f"{radius_km:g}",
            "-metric", "-olditm", "-ngs", "-d", sdf, "-o", "itm.ppm"]


def splat_maps(folder, sdf, site, repeats):
    """splat's two maps at RADIUS_KM, and what their pixels show."""
    los, _ = repeated(splat_los_command(sdf), folder, repeats)
    width, height, pixels = read_ppm(os.path.join(folder, "vue.ppm"))
    los["image"] = [width, height]
    los["pixels_vus"] = count_colour(pixels, LOS_GREEN, 0, height, width)
    los["pixels_vus_au_dela_R_plus_1km"] = seen_beyond(pixels, width, height, site,
                                                        RADIUS_KM + 1.0)
    itm, _ = repeated(splat_itm_command(sdf, RADIUS_KM), folder, repeats)
    width, height, pixels = read_ppm(os.path.join(folder, "itm.ppm"))
    # The key is drawn in rows below the map's (the map is as tall as wide
    # for one tile); with -ngs the cells splat gave no loss stay white.
    itm["image"] = [width, height]
    itm["pixels_calcules"] = width * width - count_colour(pixels, WHITE, 0, width, width)
    return los, itm


def splat_itm_by_radius(folder, sdf, site, repeats, at_radius):
    """splat -L's CPU per cell against the mean path length (its disc's
    samples, at each of LENGTH_RADII_KM; at_radius is the run at RADIUS_KM)."""
    rows = []
    for radius in LENGTH_RADII_KM:
        figures = (dict(at_radius) if radius == RADIUS_KM else
                   repeated(splat_itm_command(sdf, radius), folder, repeats)[0])
        figures["rayon_km"] = radius
        figures["cellules"], figures["distance_moyenne_km"] = disc_samples(site, radius)
        rows.append(figures)
    return rows


REPORT_LOSS = re.compile(r"^(?!Free space)(.*) path loss: ([-0-9.]+) dB", re.M)
REPORT_MODE = re.compile(r"^Mode of propagation: (.*)$", re.M)
REPORT_ERROR = re.compile(r"^Longley-Rice model error number: (\d+)", re.M)
# splat's report on some paths never ends (it was still running after
# 5 minutes of CPU in the tests), with its report file empty, unflushed.
# The loss along the path, which -gpsav keeps in profile.gp (distance km,
# loss dB a line), is written before, and its last line is the report's
# loss to the report's 0.01 dB on every path that ends: such a path takes
# its loss from there, with no mode, counted apart.
PAIR_CPU_LIMIT_S = 20


def splat_version():
    """The version line splat prints when run with no argument."""
    text = subprocess.run(["splat"], capture_output=True).stdout.decode("latin-1")
    found = re.search(r"SPLAT! v[0-9.]+", text)
    return found.group(0) if found else "SPLAT! (version not printed)"


def splat_pair(folder, sdf, index, pair):
    """splat's figures for one pair, run in a folder of its own (splat
    writes its report, profile.gp and the site report in the working folder)."""
    lat, lon, _, _ = pair
    here = os.path.join(folder, f"paire{index:03d}")
    os.makedirs(here)
    shutil.copy(os.path.join(folder, "site.qth"), here)
    shutil.copy(os.path.join(folder, "site.lrp"), here)
    write_qth(os.path.join(here, "rx.qth"), "rx", lat, lon, RX_HEIGHT_M)
    cpu, wall, text = timed(["splat", "-t", "site.qth", "-r", "rx.qth", "-olditm", "-metric",
                             "-gpsav", "-d", sdf], here, PAIR_CPU_LIMIT_S)
    result = {"cpu_s": cpu, "mur_s": wall, "fini": text is not None}
    with open(os.path.join(here, "profile.gp")) as f:
        last = f.read().split()[-2:]
    result["distance_profil_km"] = float(last[0])
    result["affaiblissement_dB"] = float(last[1])
    if text is not None:
        report_path = os.path.join(here, "site-to-rx.txt")
        with open(report_path, encoding="latin-1") as f:
            report = f.read()
        loss = REPORT_LOSS.search(report)
        if loss is None:
            sys.exit(f"{report_path}: no path loss in splat's report")
        if abs(float(loss.group(2)) - result["affaiblissement_dB"]) > 0.006:
            sys.exit(f"{report_path}: the report's loss {loss.group(2)} dB is not profile.gp's "
                     f"last, {result['affaiblissement_dB']} dB")
        mode = REPORT_MODE.search(report)
        error = REPORT_ERROR.search(report)
        result.update({"modele": loss.group(1), "mode": mode.group(1) if mode else "",
                       "erreur_itm": int(error.group(1)) if error else None})
    result.update(splat_profile(here, sdf, os.path.join(folder, "profils", f"paire{index:03d}.pfl")))
    shutil.rmtree(here)
    return result


def splat_profile(here, sdf, pfl_path):
    """The ground splat's ITM works on, as an ITM profile file from the site.
    splat -p (with -gpsav) keeps the terrain profile in profile.gp from the
    -r end: points at one step from there, the last one at the path's true
    end. With the sites swapped, the steps start at the mast, as the loss
    along the path does (it stops at the last whole step, profile.gp of the
    report's run); the tests found splat's loss closer to ITM over this
    profile than over the one stepped from the mobile. -N: no report, which
    never ends on some paths."""
    timed(["splat", "-t", "rx.qth", "-r", "site.qth", "-metric", "-N", "-gpsav",
           "-p", "profil.png", "-d", sdf], here)
    with open(os.path.join(here, "profile.gp")) as f:
        points = [tuple(float(v) for v in line.split()) for line in f if line.strip()]
    whole_steps = points[:-1]      # the last point closes the path at a shorter step
    step_m = 1000 * whole_steps[1][0]
    with open(pfl_path, "w") as out:
        out.write(f"{len(whole_steps) - 1} {step_m!r} "
                  + " ".join(repr(h) for _, h in whole_steps) + "\n")
    # splat's -olditm report runs ITM over this profile less its last
    # sample, the receiver's own ground: one step short, the receiver on
    # the ground one step before it (couverture itm over that profile gives
    # the report's loss to its 0.01 dB). The model alone is compared on it.
    itm_path = pfl_path[:-len(".pfl")] + "-itm.pfl"
    with open(itm_path, "w") as out:
        out.write(f"{len(whole_steps) - 2} {step_m!r} "
                  + " ".join(repr(h) for _, h in whole_steps[:-1]) + "\n")
    return {"pfl": pfl_path, "pfl_itm": itm_path, "intervalles": len(whole_steps) - 1, "pas_m": step_m}


def splat_points(folder, sdf, pairs, workers):
    """splat's ITM loss for each pair, `workers` runs at a time, and its
    profile; CPU of the reports that end."""
    os.makedirs(os.path.join(folder, "profils"))
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        results = list(pool.map(lambda kp: splat_pair(folder, sdf, *kp), enumerate(pairs)))
    ended = [r for r in results if r["fini"]]
    return results, {"paires": len(pairs), "finies": len(ended),
                     "cpu_s_finies": sum(r["cpu_s"] for r in ended)}


# --- couverture -------------------------------------------------------------
# The map's cells are counted from its summary line "Grille : W x H
# cellules de P km (N cellules)"; points' CSV gives propagation_dB.
SUMMARY_CELLS = re.compile(r"Grille : (\d+) x (\d+) cellules de [^(]*\((\d+) cellules\)")
# splat's .lrp gives the fractions of time and of situations; the fraction
# of locations has no line there, and at 50 % no variability term counts.
ITM_OPTIONS = ["--permittivite", f"{PERMITTIVITY:g}", "--conductivite", f"{CONDUCTIVITY_S_M:g}",
               "--refractivite", f"{REFRACTIVITY_N:g}", "--climat", str(CLIMATE),
               "--polarisation", "verticale" if POLARIZATION == 1 else "horizontale",
               "--temps", f"{100 * FRACTION_TIME:g}", "--lieux", "50",
               "--situations", f"{100 * FRACTION_SITUATIONS:g}"]


def couverture_site_files(folder, site):
    """ANTENNES with --geo (lat lon z azimut tilt frequence puissance perte
    fichier numero, z in km above ground) and the pattern file it names."""
    data = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "data")
    shutil.copy(os.path.join(data, "exemple.txt"), folder)
    path = os.path.join(folder, "site.txt")
    with open(path, "w") as out:
        out.write(f"{site[0]:.8f} {site[1]:.8f} {TX_HEIGHT_M / 1000:g} 0 0 {FREQUENCY_MHZ:g} "
                  "20 0 exemple 1\n")
    return path


MAPS = {"visibilite": ["--visibilite"], "itm": ["--modele", "itm"] + ITM_OPTIONS}


def couverture_map_command(binary, dem_dir, antennas, name, half_km, threads, cell_km=CELL_KM):
    """carte over the square zone of half side half_km around the site."""
    zone = f"{-half_km:g},{half_km:g},{-half_km:g},{half_km:g}"
    return ([binary, "carte", antennas, "--terrain", dem_dir, "--geo", "--zone", zone,
             "--pas", f"{cell_km:g}", "--z", f"{RX_HEIGHT_M / 1000:g}",
             "--k", f"{EARTH_RADIUS_FACTOR:g}"] + MAPS[name]
            + ["--fils", str(threads), "--grille", "grille.csv", "-o", "carte.svg"])


def paired_itm(binary, dem_dir, antennas, folder, splat_dir, sdf, repeats, cells, disc_cells):
    """splat -L -olditm and carte --modele itm on one thread, run in turn:
    the ratio of their CPU per cell pair by pair, so that a drift of the
    machine's speed, which the separate medians above take in, reaches
    both of a pair alike."""
    here = os.path.join(folder, "itm-en-alternance")
    os.makedirs(here)
    ours = couverture_map_command(binary, dem_dir, antennas, "itm", RADIUS_KM, 1)
    theirs = splat_itm_command(sdf, RADIUS_KM)
    ratios = []
    for _ in range(max(repeats, 3)):
        splat_cpu = timed(theirs, splat_dir)[0]
        our_cpu = timed(ours, here)[0]
        ratios.append((our_cpu / cells) / (splat_cpu / disc_cells))
    shutil.rmtree(here)
    return {"rapports": ratios, "mediane": statistics.median(ratios)}


def couverture_map(binary, dem_dir, antennas, folder, repeats, name, half_km, threads,
                   cell_km=CELL_KM):
    """One map over the square zone of half side half_km around the site:
    median figures, cells from the summary and their mean distance from
    the site, and the bytes of its SVG and --grille CSV. Each run writes
    into a folder of its own under the same file names, so that outputs
    that name their files compare the same."""
    here = os.path.join(folder, f"{name}-{half_km:g}-{threads}-{cell_km:g}")
    os.makedirs(here)
    command = couverture_map_command(binary, dem_dir, antennas, name, half_km, threads, cell_km)
    figures, summary = repeated(command, here, repeats)
    cells = SUMMARY_CELLS.search(summary)
    if cells is None:
        sys.exit(f"no 'Grille : W x H cellules' line in couverture's summary:\n{summary}")
    width, height = int(cells.group(1)), int(cells.group(2))
    figures["cellules"] = int(cells.group(3))
    figures["distance_moyenne_km"] = grid_mean_distance(width, height, cell_km, half_km)
    written = [read_bytes(os.path.join(here, f)) for f in ("carte.svg", "grille.csv")]
    shutil.rmtree(here)
    return figures, written


def couverture_runs(binary, dem_dir, antennas, folder, repeats, threads):
    """couverture's two maps over the square zone around the disc, on 1, 2
    and `threads` threads: median CPU and wall time, cells from the summary,
    and whether each thread count writes the same bytes as one thread (the
    SVG and the --grille CSV); and the ITM map's CPU per cell against the
    mean path length, on one thread. antennas is the ANTENNES file of the site."""
    results = {}
    for name in MAPS:
        by_threads = {}
        outputs = {}
        for n in sorted({1, 2, threads}):
            by_threads[str(n)], outputs[n] = couverture_map(binary, dem_dir, antennas, folder,
                                                            repeats, name, RADIUS_KM, n)
        # The fixed part of a run: the same zone as a single cell, so the
        # same start-up, region of terrain and files, without the cells.
        fixed = couverture_map(binary, dem_dir, antennas, folder, repeats, name, RADIUS_KM, 1,
                               cell_km=2 * RADIUS_KM)[0]
        results[name] = {"fils": by_threads, "fixe": fixed,
                         "memes_octets": {str(n): outputs[n] == outputs[1] for n in outputs}}
    results["itm_longueurs"] = [
        couverture_map(binary, dem_dir, antennas, folder, repeats, "itm", radius, 1)[0]
        if radius != RADIUS_KM else results["itm"]["fils"]["1"] for radius in LENGTH_RADII_KM]
    return results


def couverture_points(binary, dem_dir, site, folder, pairs):
    """couverture's ITM loss (propagation_dB) for each pair, in pair order."""
    mobiles = os.path.join(folder, "mobiles.txt")
    with open(mobiles, "w") as out:
        for lat, lon, _, _ in pairs:
            out.write(f"{lat:.8f} {lon:.8f} {RX_HEIGHT_M / 1000:g}\n")
    command = ([binary, "points", site, mobiles, "--terrain", dem_dir, "--geo",
                "--modele", "itm", "--exact"] + ITM_OPTIONS)
    cpu, wall, text = timed(command, folder)
    lines = text.splitlines()
    header = lines[0].split(",")
    column = header.index("propagation_dB")
    losses = [float(line.split(",")[column]) if line.split(",")[column] != "indefini" else None
              for line in lines[1:] if line]
    if len(losses) != len(pairs):
        sys.exit(f"couverture points gave {len(losses)} rows for {len(pairs)} mobiles")
    return losses, {"cpu_s": cpu, "mur_s": wall, "paires": len(pairs)}


def couverture_itm_on_profiles(binary, folder, splat_results, workers):
    """couverture itm on splat's own profile of each pair, from the mast,
    as splat's ITM takes it (without the receiver's sample): the model
    alone."""
    def one(result):
        command = ([binary, "itm", "--pfl", result["pfl_itm"], "--htx", f"{TX_HEIGHT_M:g}",
                    "--hrx", f"{RX_HEIGHT_M:g}", "--frequence", f"{FREQUENCY_MHZ:g}", "--exact"]
                   + ITM_OPTIONS)
        _, _, text = timed(command, folder)
        values = dict(line.split(" ", 1) for line in text.splitlines() if " " in line)
        return float(values["affaiblissement_dB"]), values.get("mode", "")
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        return list(pool.map(one, splat_results))


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


# --- Report -----------------------------------------------------------------
def quantile(values, q):
    """Linear interpolation between the order statistics (numpy's default)."""
    ordered = sorted(values)
    position = q * (len(ordered) - 1)
    low = math.floor(position)
    high = min(low + 1, len(ordered) - 1)
    return ordered[low] + (ordered[high] - ordered[low]) * (position - low)


def compare_losses(reference, other, groupings):
    """other - reference over the pairs both give (losses or None), as a
    whole and by each grouping of the pairs (name: a label a pair, None
    for a pair in no group)."""
    def summary(indices):
        differences = [other[k] - reference[k] for k in indices]
        absolute = [abs(d) for d in differences]
        return {"paires": len(differences),
                "mediane_dB": statistics.median(differences),
                "mediane_abs_dB": statistics.median(absolute),
                "p95_abs_dB": quantile(absolute, 0.95)} if differences else {"paires": 0}
    both = [k for k in range(len(reference)) if reference[k] is not None and other[k] is not None]
    figures = summary(both)
    figures["indefinies"] = len(reference) - len(both)
    figures["groupes"] = {
        name: {label: summary([k for k in both if labels[k] == label])
               for label in sorted({labels[k] for k in both} - {None})}
        for name, labels in groupings.items()}
    return figures


COMPARISONS = [
    ("itm_sur_profil_splat-splat", "couverture itm on splat's profile - splat",
     "the model alone"),
    ("points-splat", "couverture points --modele itm - splat", "model and profile"),
    ("points-itm_sur_profil_splat", "couverture points - couverture itm on splat's profile",
     "the profile alone"),
]


def microseconds(seconds, cells):
    return 1e6 * seconds / cells


def markdown(figures):
    """The figures as Markdown, for the benchmarks page."""
    s = figures["splat"]
    site = figures["site"]
    disc = figures["cellules_disque"]
    reach = s["portee_c"]
    whole = reach["largeur"] * reach["hauteur"]
    los, itm = s["vue"], s["itm"]
    lines = [f"Generated 3\" ground ({LOWEST_M:g} to {HIGHEST_M:g} m), site at {site[0]:.4f} N "
             f"{site[1]:.4f} E ({site[2]} m), mast {TX_HEIGHT_M:g} m, mobile {RX_HEIGHT_M:g} m, "
             f"{FREQUENCY_MHZ:g} MHz, radius {RADIUS_KM:g} km; {figures['splat_version']}; "
             f"median of {figures['repetitions']} runs; {figures['coeurs']} cores, load average "
             f"{figures['charge_avant']:.1f} before and {figures['charge_apres']:.1f} after.", "",
             "| run | cells | CPU (s) | wall (s) | CPU per cell (us) |",
             "|---|---:|---:|---:|---:|"]

    def row(label, cells, run):
        lines.append(f"| {label} | {cells:,} | {run['cpu_s']:.2f} | {run['mur_s']:.2f} "
                     f"| {microseconds(run['cpu_s'], cells):.2f} |")
    row("splat -c, over the disc's samples", disc, los)
    row("splat -c, over its map's samples", whole, los)
    c = figures.get("couverture")
    if c is not None and "visibilite" not in c:   # no map measured
        c = None
    if c:
        for n, run in c["visibilite"]["fils"].items():
            row(f"couverture carte --visibilite --fils {n}", run["cellules"], run)
    row("splat -L -olditm", disc, itm)
    if c:
        for n, run in c["itm"]["fils"].items():
            row(f"couverture carte --modele itm --fils {n}", run["cellules"], run)
    lines.append("")
    if c and "itm_en_alternance" in c:
        paired = c["itm_en_alternance"]
        lines += [f"ITM on one thread, splat then couverture in turn ({len(paired['rapports'])} "
                  f"pairs): couverture's CPU per cell / splat's, median "
                  f"{paired['mediane']:.2f} (from {min(paired['rapports']):.2f} to "
                  f"{max(paired['rapports']):.2f}); the goal is at most 0.5.", ""]
    if c:
        lines += ["| map | threads | wall speedup | goal 0.7 N | fixed part (s) "
                  "| speedup of the rest | same bytes as --fils 1 |",
                  "|---|---:|---:|---:|---:|---:|---|"]
        for name in ("visibilite", "itm"):
            runs = c[name]["fils"]
            fixed = c[name]["fixe"]["mur_s"] if "fixe" in c[name] else 0.0
            for n in runs:
                if n != "1":
                    rest = (runs['1']['mur_s'] - fixed) / max(runs[n]['mur_s'] - fixed, 1e-9)
                    lines.append(f"| {name} | {n} | {runs['1']['mur_s'] / runs[n]['mur_s']:.2f} x "
                                 f"| {0.7 * int(n):.1f} x | {fixed:.3f} | {rest:.2f} x | "
                                 f"{'yes' if c[name]['memes_octets'][n] else 'NO'} |")
        lines.append("")
    seen_far = los["pixels_vus_au_dela_R_plus_1km"]
    lines.append(f"splat -c works out its whole map whatever -R: on a flat tile seen from a "
                 f"3000 m mast it marks {reach['vus']:,} of its {reach['largeur']} x "
                 f"{reach['hauteur']} pixels in sight, and here {seen_far:,} of its "
                 f"{los['pixels_vus']:,} pixels in sight lie beyond {RADIUS_KM + 1:g} km. "
                 f"splat -L keeps to the disc: {itm['pixels_calcules']:,} pixels coloured, "
                 f"{disc:,} samples within {RADIUS_KM:g} km.")
    lines += ["", "ITM's CPU per cell against the mean path length (one thread):", "",
              "| run | radius or half side (km) | cells | mean path (km) | CPU per cell (us) "
              "| per km of path (us) |", "|---|---:|---:|---:|---:|---:|"]
    sides = [("splat -L -olditm", s["itm_longueurs"])]
    if c:
        sides.append(("couverture --modele itm", c["itm_longueurs"]))
    for label, runs in sides:
        for radius, run in zip(LENGTH_RADII_KM, runs):
            per_cell = microseconds(run["cpu_s"], run["cellules"])
            lines.append(f"| {label} | {radius:g} | {run['cellules']:,} "
                         f"| {run['distance_moyenne_km']:.1f} | {per_cell:.2f} "
                         f"| {per_cell / run['distance_moyenne_km']:.3f} |")
    timing = s["points_temps"]
    ended = [r for r in s["points"] if r["fini"]]
    lines.append("")
    lines.append(f"splat -r (path report, -olditm): {timing['finies']} of {timing['paires']} "
                 f"reports end, median CPU {statistics.median(r['cpu_s'] for r in ended):.3f} s "
                 f"a pair" + ("." if timing["finies"] == timing["paires"] else
                              f"; the others ran {PAIR_CPU_LIMIT_S} s of CPU without ending "
                              f"(their loss read from -gpsav's profile.gp)."))
    lines.append(f"Its ITM path is {s['profil_court_m']:.0f} m shorter than the path (median; "
                 f"it stops at its last whole step), over heights of whole metres.")
    found = figures.get("comparaisons", {})
    if found:
        lines += ["", "ITM basic transmission loss on the same pairs:", "",
                  "| difference (dB) | what differs | pairs | splat's mode or error | median "
                  "| median abs | 95th pct abs |", "|---|---|---:|---|---:|---:|---:|"]
        for key, label, cause in COMPARISONS:
            p = found.get(key)
            if not p or not p["paires"]:
                continue
            groups = [("all", p)] + [item for name in p["groupes"]
                                     for item in sorted(p["groupes"][name].items())]
            for mode, group in groups:
                if group["paires"]:
                    lines.append(f"| {label} | {cause} | {group['paires']} | {mode} "
                                 f"| {group['mediane_dB']:+.2f} | {group['mediane_abs_dB']:.2f} "
                                 f"| {group['p95_abs_dB']:.2f} |")
    errors = figures.get("couverture_erreurs")
    if errors:
        lines += ["", "Not measured (the command failed):"] + [f"- {k}: {v.splitlines()[0]}"
                                                              for k, v in errors.items()]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--quick", action="store_true", help="one run of each, 40 pairs")
    parser.add_argument("--couverture", help="couverture binary (with terrain support)")
    parser.add_argument("--json", default="splat_bench.json",
                        help="raw figures (default %(default)s)")
    parser.add_argument("--garder", help="keep the generated files in this (new) folder")
    arguments = parser.parse_args()
    if shutil.which("splat") is None or shutil.which("srtm2sdf") is None:
        sys.exit("splat and srtm2sdf are needed (Debian package splat)")
    repeats = 1 if arguments.quick else 5
    pair_count = 40 if arguments.quick else RECEIVERS
    threads = os.cpu_count() or 1
    folder, _scratch = work_folder(arguments.garder)
    start = time.perf_counter()
    rows, hgt_dir, site = generated_ground(folder)
    pairs = receivers(rows, site, pair_count, SEED + 1)
    print(f"ground generated in {time.perf_counter() - start:.1f} s", file=sys.stderr)
    figures = {"repetitions": repeats, "coeurs": threads, "site": list(site),
               "splat_version": splat_version(), "charge_avant": os.getloadavg()[0],
               "cellules_disque": disc_samples(site, RADIUS_KM)[0],
               "lrp": lrp_text(), "paires": [list(p) for p in pairs]}
    splat_dir = os.path.join(folder, "splat")
    os.makedirs(splat_dir)
    sdf = splat_setup(splat_dir, hgt_dir, site)
    los, itm = splat_maps(splat_dir, sdf, site, repeats)
    splat_pairs, splat_pair_time = splat_points(splat_dir, sdf, pairs, threads)
    figures["splat"] = {"vue": los, "itm": itm, "portee_c": splat_los_reach(folder, site),
                        "itm_longueurs": splat_itm_by_radius(splat_dir, sdf, site, repeats, itm),
                        "points": splat_pairs, "points_temps": splat_pair_time}
    splat_losses = [r["affaiblissement_dB"] for r in splat_pairs]
    groupings = {"mode": [r.get("mode") or "(report unfinished)" for r in splat_pairs],
                 "erreur": [f"ITM error {r['erreur_itm']}" if r.get("erreur_itm") is not None
                            else None for r in splat_pairs]}
    figures["splat"]["profil_court_m"] = statistics.median(
        1000 * (pair[3] - r["distance_profil_km"]) for pair, r in zip(pairs, splat_pairs))
    if arguments.couverture:
        binary = os.path.abspath(arguments.couverture)
        couverture_dir = os.path.join(folder, "couverture")
        os.makedirs(couverture_dir)
        antennas = couverture_site_files(couverture_dir, site)
        c = figures["couverture"] = {}
        errors = figures["couverture_erreurs"] = {}
        losses = {}
        # Each part alone, so that a binary with some of the commands gives those.
        try:
            losses["itm_sur_profil_splat"] = [
                loss for loss, _ in couverture_itm_on_profiles(binary, couverture_dir,
                                                               splat_pairs, threads)]
        except CommandFailed as failure:
            errors["itm"] = str(failure)
        try:
            c.update(couverture_runs(binary, hgt_dir, antennas, couverture_dir, repeats, threads))
        except CommandFailed as failure:
            errors["carte"] = str(failure)
        if "itm" in c:
            c["itm_en_alternance"] = paired_itm(binary, hgt_dir, antennas, couverture_dir,
                                                splat_dir, sdf, repeats,
                                                c["itm"]["fils"]["1"]["cellules"],
                                                figures["cellules_disque"])
        try:
            losses["points"], c["points_temps"] = couverture_points(binary, hgt_dir, antennas,
                                                                    couverture_dir, pairs)
        except CommandFailed as failure:
            errors["points"] = str(failure)
        c["pertes"] = losses
        losses["splat"] = splat_losses
        figures["comparaisons"] = {
            key: compare_losses(losses[key.split("-")[1]], losses[key.split("-")[0]], groupings)
            for key, _, _ in COMPARISONS
            if key.split("-")[0] in losses and key.split("-")[1] in losses}
    write_figures(figures, arguments.json)
    print(markdown(figures))


if __name__ == "__main__":
    main()
