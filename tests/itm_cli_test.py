#!/usr/bin/env python3
"""couverture itm through the real executable: the Institute's 3.635 km
command-line example, whole output compared exactly, and its first
point-to-point case (207.65 dB) from the published profile; a sample of the
Institute's reference table (every form, the broadcast modes, climates 3, 6
and 7, the three regions, a warning of each kind, refusals) from PFL files
of their profiles; percentages the mode does not read; the profile file's
forms (commas, spaces, line ends); bad files, status 1 with FILE:LINE; bad
options, status 2; a short path's warning on standard error."""
import csv
import os
import sys

from cli_support import Checks, Folder, run

# The example's figures as couverture prints them; the published ones
# (cmd_examples/o_p2ptls.txt) are 114.5 dB, 3.635 km, -1.949 and -0.856
# mrad, 14868 and 6494 m, 15.0 and 3.0 m, Ns 251.5, delta h 3.2 m.
EXAMPLE = """affaiblissement_dB 114.54
mode visibilite
espace_libre_dB 114.54
distance_sol_km 3.64
delta_h_m 3.18
ns 251.45
angle_horizon_emetteur_mrad -1.95
angle_horizon_recepteur_mrad -0.86
distance_horizon_emetteur_km 14.87
distance_horizon_recepteur_km 6.49
hauteur_effective_emetteur_m 15.00
hauteur_effective_recepteur_m 3.00
avertissements 0
"""

# A dozen rows of fixtures/itm/reference_cases.csv, the Institute's own
# figures: the confidence/reliability form in broadcast modes 3, 13 and 33
# (57, 81, 110, 26), a reference attenuation without value (383), a
# near-grazing short path (147), climates 3, 6 and 7 in each region (186,
# 152, 4, 11, 78), a percentage far in its tail (147), and inputs the model
# refuses: an antenna under 0.5 m (9), 10 MHz (36).
REFERENCE_SAMPLE = (57, 81, 110, 26, 383, 147, 186, 152, 4, 11, 78, 16, 9, 36)
REGIONS = {"1": "visibilite", "2": "diffraction", "3": "diffusion"}
# The table's warning flags and the start of each kind's text.
FLAG_TEXTS = [
    (0x0001 | 0x0002, "hauteur d'antenne hors de 1 m a 1000 m"),
    (0x0004, "frequence hors de 40 MHz a 10 GHz"),
    (0x0008 | 0x0010, "trajet de plus de 1000 km"),
    (0x0020, "trajet court devant l'ecart des hauteurs effectives"),
    (0x0040, "trajet de moins de 1 km"),
    (0x0080 | 0x0100, "angle d'horizon de plus de 200 mrad"),
    (0x0200 | 0x0400 | 0x0800 | 0x1000, "distance d'horizon hors de 0,1 a 3 fois"),
    (0x2000, "pourcentage tres loin dans la queue"),
    (0x4000, "refractivite de surface hors de 250 a 400"),
]


def reference_rows(fixtures):
    with open(os.path.join(fixtures, "reference_cases.csv"), newline="") as f:
        return {int(row["case"]): row for row in csv.DictReader(f)}


def reference_arguments(row, pfl):
    args = ["itm", "--pfl", pfl, "--htx", row["h_tx_m"], "--hrx", row["h_rx_m"],
            "--frequence", row["frequency_mhz"], "--climat", row["climate"], "--refractivite", row["n0"],
            "--polarisation", "verticale" if row["polarization"] == "1" else "horizontale",
            "--permittivite", row["permittivity"], "--conductivite", row["conductivity"],
            "--variabilite", row["variability_mode"], "--exact"]
    if row["form"] == "C":
        return args + ["--fiabilite", row["location_or_reliability"], "--confiance", row["time_or_confidence"]]
    return args + ["--temps", row["time_or_confidence"], "--lieux", row["location_or_reliability"],
                   "--situations", row["situation"]]


def check_reference_sample(check, couverture, fixtures, profile):
    rows = reference_rows(fixtures)
    for case in REFERENCE_SAMPLE:
        row = rows[case]
        pfl = profile(f"case{case}.pfl", row["intervals"] + ", " + row["step_m"] + ", " +
                      row["heights_m"].replace(" ", ", ") + "\n")
        got = run([couverture] + reference_arguments(row, pfl))
        err = got.stderr.decode()
        if int(row["return_code"]) >= 1000:
            check(got.returncode == 2 and "attendu" in err and not got.stdout,
                  f"case {case} refused: {got.returncode} {err!r}")
            continue
        values = dict(line.split(" ", 1) for line in got.stdout.decode().splitlines())
        flags = int(row["warnings"], 16)
        kinds = [text for bits, text in FLAG_TEXTS if flags & bits]
        if row["terrain"] == "hills" and float(row["ns"]) >= 250:
            # --ns given as the table prints Ns: the same loss.
            args = reference_arguments(row, pfl)
            at = args.index("--refractivite")
            args[at:at + 2] = ["--ns", row["ns"]]
            with_ns = dict(line.split(" ", 1) for line in run([couverture] + args).stdout.decode().splitlines())
            check(abs(float(with_ns["affaiblissement_dB"]) - float(row["loss_db"])) <= 0.005
                  and with_ns["ns"] == str(float(row["ns"])), f"case {case} with --ns: {with_ns}")
        check(got.returncode == 0 and abs(float(values["affaiblissement_dB"]) - float(row["loss_db"])) <= 0.005
              and values["mode"] == REGIONS[row["mode"]] and values["avertissements"] == str(len(kinds))
              and all("couverture: avertissement : " + text in err for text in kinds),
              f"case {case}: {got.returncode} {values} {err!r}")


def main():
    couverture, source = sys.argv[1:3]
    fixtures = os.path.join(source, "tests", "fixtures", "itm")
    example = os.path.join(fixtures, "cmd_example_pfl.txt")
    check = Checks("itm")

    base = ["itm", "--pfl", example, "--htx", "15", "--hrx", "3", "--frequence", "3500", "--variabilite", "1"]
    got = run([couverture] + base)
    check(got.returncode == 0 and got.stdout.decode() == EXAMPLE and not got.stderr,
          f"example: {got.returncode} {got.stdout!r} {got.stderr!r}")
    exact = run([couverture] + base + ["--exact"]).stdout.decode().split("\n")
    check(abs(float(exact[0].split()[1]) - 114.5) < 0.05 and len(exact[0].split()[1]) > 8,
          f"--exact: {exact[0]!r}")

    with Folder() as work:
        folder, profile = work.name, work.write
        check_reference_sample(check, couverture, fixtures, profile)

        # A percentage the mode does not read: one warning naming it and
        # the mode, the loss the same as without it.
        with open(os.path.join(fixtures, "pfls.csv")) as f:
            first_case = profile("first_case.pfl", f.readline())
        first = ["itm", "--pfl", first_case, "--htx", "10", "--hrx", "1", "--frequence", "230"]
        plain = run([couverture] + first + ["--variabilite", "12"])
        for extra, named in ((["--variabilite", "12", "--lieux", "90"], "--lieux 90 n'est pas employe par le mode de variabilite 12"),
                             (["--variabilite", "0", "--temps", "10"], "--temps 10 n'est pas employe par le mode de variabilite 0"),
                             (["--variabilite", "13", "--lieux", "5"], "--lieux 5 n'est pas employe par le mode de variabilite 13"),
                             (["--variabilite", "30", "--fiabilite", "90", "--confiance", "50"],
                              "--fiabilite 90 n'est pas employe par le mode de variabilite 30")):
            got = run([couverture] + first + extra)
            err = got.stderr.decode()
            check(got.returncode == 0 and err.count("n'est pas employe") == 1
                  and "couverture: avertissement : itm : " + named + "\n" in err,
                  f"{extra}: {got.returncode} {err!r}")
        got = run([couverture] + first + ["--variabilite", "12", "--lieux", "50"])
        check(got.stdout == plain.stdout, f"--lieux in mode 12 changes the output: {got.stdout!r}")
        mode23 = run([couverture] + first + ["--variabilite", "23"])
        got = run([couverture] + first + ["--variabilite", "23", "--lieux", "90"])
        check(got.returncode == 0 and b"n'est pas employe" not in got.stderr and got.stdout != mode23.stdout,
              f"mode 23 reads --lieux: {got.stderr!r}")
        # The reliability is the time's percentage, which every mode but 0,
        # 10, 20 and 30 reads, with or without location variability.
        for mode in ("1", "2", "3", "13", "33"):
            got = run([couverture] + first + ["--variabilite", mode, "--fiabilite", "90", "--confiance", "70"])
            check(got.returncode == 0 and b"n'est pas employe" not in got.stderr,
                  f"mode {mode} reads --fiabilite: {got.stderr!r}")

        # The first of tests/p2p.csv: its profile, the first line of pfls.csv.
        with open(os.path.join(fixtures, "pfls.csv")) as f:
            first = profile("first.pfl", f.readline())
        got = run([couverture, "itm", "--pfl", first, "--htx", "10", "--hrx", "1", "--frequence", "230",
                   "--conductivite", "0.008", "--temps", "50", "--lieux", "17", "--situations", "23"])
        lines = got.stdout.decode().split("\n")
        check(got.returncode == 0 and lines[0] == "affaiblissement_dB 207.65" and lines[1] == "mode diffusion",
              f"first case: {got.returncode} {lines[:2]} {got.stderr!r}")

        # The model's warnings through points and carte on the relief of
        # data/: a 30 MHz mast on the north-west hill, mobiles 0.8 m above
        # the ground, N0 250 reduced below 250 by the ground's height, a
        # time of 0.01 % in mode 1; near the mast the paths are short and
        # steep, 2 km away the horizons are far from the smooth earth's.
        data = os.path.join(source, "data")
        with open(os.path.join(data, "exemple.txt")) as f:
            profile("exemple.txt", f.read())
        sites = profile("mast30.txt", "45.2333 5.0917 0.03 0 0 30 20 3 exemple 4\n")
        mobiles = profile("mobiles.txt", "45.2350 5.0930 0.0008\n45.0300 5.2500 0.0015\n")
        ground = ["--geo", "--terrain", os.path.join(data, "relief.tif"), "--modele", "itm", "--refractivite", "250",
                  "--variabilite", "1", "--temps", "0.01"]
        texts = dict(FLAG_TEXTS)
        expected = {
            "points": [0x0004, 0x0001 | 0x0002, 0x0040, 0x4000, 0x2000],
            "carte pres": [0x0004, 0x0001 | 0x0002, 0x0040, 0x0020, 0x4000, 0x2000],
            "carte loin": [0x0004, 0x0001 | 0x0002, 0x0040, 0x0200 | 0x0400 | 0x0800 | 0x1000, 0x4000, 0x2000],
        }
        runs = {
            "points": ["points", sites, mobiles] + ground,
            "carte pres": ["carte", sites, "--zone", "-0.5,0.5,-0.5,0.5", "--pas", "0.025", "--z", "0.0008",
                           "-o", os.path.join(folder, "pres.svg")] + ground,
            "carte loin": ["carte", sites, "--zone", "-1,1,-1,1", "--pas", "0.1", "--z", "0.0008",
                           "-o", os.path.join(folder, "loin.svg")] + ground,
        }
        for name, args in runs.items():
            got = run([couverture] + args)
            err = got.stderr.decode()
            for bits in expected[name]:
                line = "couverture: avertissement : itm : " + texts[bits]
                check(got.returncode == 0 and err.count(line) == 1, f"{name}: {texts[bits]!r} in {err!r}")
        got = run([couverture] + runs["carte loin"] + ["--lieux", "20"])
        check(b"couverture: avertissement : itm : --lieux 20 n'est pas employe par le mode de variabilite 1\n"
              in got.stderr, f"carte, --lieux in mode 1: {got.stderr!r}")
        with open(os.path.join(folder, "loin.svg")) as f:
            subtitle = f.read()
        check("variabilite 1, temps 0.01 %, situations 50 %<" in subtitle and "lieux" not in subtitle,
              "carte's subtitle names the percentages read only")
        got = run([couverture] + runs["carte loin"][:-4] + ["--variabilite", "13", "--fiabilite", "90",
                                                            "--confiance", "70"])
        with open(os.path.join(folder, "loin.svg")) as f:
            subtitle = f.read()
        check(got.returncode == 0 and b"n'est pas employe" not in got.stderr
              and "variabilite 13, fiabilite 90 %, confiance 70 %<" in subtitle,
              f"carte's subtitle in mode 13 names the reliability: {got.stderr!r}")

        # The same numbers laid out otherwise give the same output.
        with open(example) as f:
            numbers = f.read().strip().split(",")
        spaced = profile("spaced.pfl", numbers[0] + "\n" + numbers[1] + "\r\n" + " ".join(numbers[2:]) + "\n")
        got = run([couverture, "itm", "--pfl", spaced] + base[3:])
        check(got.returncode == 0 and got.stdout.decode() == EXAMPLE, f"spaced profile: {got.stdout!r}")

        short = profile("short.pfl", "4, 100, 0, 0, 0, 0, 0")
        got = run([couverture, "itm", "--pfl", short, "--htx", "10", "--hrx", "2", "--frequence", "100"])
        check(got.returncode == 0 and "couverture: avertissement : trajet de moins de 1 km" in got.stderr.decode()
              and "avertissements 1\n" in got.stdout.decode(), f"short path: {got.stdout!r} {got.stderr!r}")

        bad_files = [
            ("one.pfl", "1, 100, 0, 0", ":1: nombre d'intervalles np entier de 2 a 10000000 attendu, « 1 » lu"),
            ("fraction.pfl", "2.5, 100, 0, 0, 0", ":1: nombre d'intervalles np entier"),
            ("spacing.pfl", "2, -1, 0, 0, 0", ":1: longueur xi des intervalles positive attendue (m), « -1 » lu"),
            ("few.pfl", "3, 100,\n0, 0\n0", ":3: np + 1 = 4 hauteurs attendues, 3 lues"),
            ("many.pfl", "2, 100, 0, 0, 0,\n5", ":2: plus de np + 1 = 3 hauteurs"),
            ("word.pfl", "2, 100, 0, abc, 0", ":1: nombre attendu, « abc » lu"),
            ("empty.pfl", "", ":1: profil incomplet"),
            # Short by a height, the file's last line ended: named at the
            # line of its last number, not at the empty line after it.
            ("short.pfl", "3, 100, 0, 0, 0\n", ":1: np + 1 = 4 hauteurs attendues, 3 lues"),
            ("short_lines.pfl", "3\n100\n0\n0\n0\n\n", ":5: np + 1 = 4 hauteurs attendues, 3 lues"),
            ("commas.pfl", "2, 100,, 0, 0, 0", ":1: valeur vide entre deux separateurs"),
            ("infinite.pfl", "2, 100, 0, 1e999, 0", ":1: nombre attendu, « 1e999 » lu"),
        ]
        for name, text, message in bad_files:
            path = profile(name, text)
            got = run([couverture, "itm", "--pfl", path, "--htx", "10", "--hrx", "2", "--frequence", "100"])
            check(got.returncode == 1 and got.stderr.decode().startswith("couverture: " + path + message)
                  and not got.stdout, f"{name}: {got.returncode} {got.stderr!r}")
        got = run([couverture, "itm", "--pfl", os.path.join(folder, "absent.pfl"), "--htx", "10", "--hrx", "2",
                   "--frequence", "100"])
        check(got.returncode == 1 and b"absent.pfl: fichier introuvable" in got.stderr, f"absent: {got.stderr!r}")

    bad_options = [
        (["--htx", "0.4"], "--htx : 0.5 a 3000 m attendu, « 0.4 » lu"),
        (["--frequence", "20001"], "--frequence : 20 a 20000 MHz attendu"),
        (["--climat", "polaire"], "--climat : 1 a 7 ou un nom de climat attendu, « polaire » lu"),
        (["--polarisation", "circulaire"], "--polarisation : verticale ou horizontale attendu"),
        (["--variabilite", "14"], "--variabilite : 0-3, 10-13, 20-23 ou 30-33 attendu, « 14 » lu"),
        (["--temps", "100"], "--temps : pourcentage strictement entre 0 et 100 attendu, « 100 » lu"),
        (["--fiabilite", "50"], "--fiabilite et --confiance vont ensemble"),
        (["--fiabilite", "50", "--confiance", "50", "--lieux", "50"], "s'excluent avec --temps"),
        (["--refractivite", "200"], "--refractivite : 250 a 400 unites N attendu, 200 lu"),
        (["--ns", "314", "--refractivite", "301"], "--ns et --refractivite s'excluent"),
        (["--permittivite", "1"], "--permittivite : nombre de plus de 1 attendu, 1 lu"),
        (["--conductivite", "0"], "--conductivite : nombre de plus de 0 (S/m) attendu, 0 lu"),
        (["--trace"], "--trace"),
    ]
    for extra, message in bad_options:
        args = base[:]
        for k in range(0, len(extra) - 1, 2):
            if extra[k] in args:
                at = args.index(extra[k])
                del args[at:at + 2]
        got = run([couverture] + args + extra)
        check(got.returncode == 2 and message in got.stderr.decode() and not got.stdout,
              f"{extra}: {got.returncode} {got.stderr!r}")
    got = run([couverture, "itm", "--htx", "15"])
    check(got.returncode == 2 and b"--pfl PROFIL attendu" in got.stderr, f"no --pfl: {got.stderr!r}")
    # A climate by name or number, the other form of the percentages.
    for extra in (["--climat", "continental-tempere"], ["--climat", "5"]):
        got = run([couverture] + base + extra)
        check(got.stdout.decode() == EXAMPLE, f"{extra}: {got.stdout!r}")
    got = run([couverture, "itm", "--help"])
    check(got.returncode == 0 and b"--variabilite M" in got.stdout and b"--fiabilite R" in got.stdout,
          "itm --help")

    return check.verdict()


if __name__ == "__main__":
    sys.exit(main())
