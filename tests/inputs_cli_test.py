#!/usr/bin/env python3
"""couverture and antennes on the inputs users give them, through the real
executables: standard input through the same bounded line reader as a
file; decimal commas; options that do not fit a number; a model without a
value at the mobile's height; pattern files named with their extension;
antennes verifie on an empty file, a file without antenna and a block cut
short; outputs that cannot be written, named with the system's reason; a
profile file's bytes shown safely; a list option typed in words."""
import os
import resource
import shutil
import signal
import sys
import tempfile

from cli_support import Checks, run


def limited_files():
    """Files of at most 3000 bytes: a write past them fails with EFBIG
    ("File too large") rather than ending the run with SIGXFSZ."""
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (3000, 3000))


def outputs_and_words(couverture, folder, check):
    """A write that fails says why, as the system says it, and names the
    option's own file; nothing is left behind.  Bytes of a profile file in
    a message: 40 characters at most, control bytes as '?'.  --zone given
    in four words names its form."""
    work = os.path.join(folder, "sorties")
    os.mkdir(work)
    shutil.copy(os.path.join(folder, "exemple.txt"), work)
    with open(os.path.join(work, "s.txt"), "w") as f:
        f.write("0 0 0.03 0 -2 900 20 3 exemple 1\n")
    os.mkdir(os.path.join(work, "k_carte.png"))
    before = sorted(os.listdir(work))
    # A map of 40 x 40 cells: its SVG passes 3000 bytes, as does the KML's
    # key, drawn before it; the cells' picture (two classes) does not.
    small = [couverture, "carte", "s.txt", "--zone", "-1,1,-1,1", "--pas", "0.05"]
    for args, limit, message in [
        (["-o", "/dev/full"], None, "/dev/full: ecriture impossible : fichier ordinaire attendu"),
        (["-o", "s.txt/c.svg"], None, "s.txt/c.svg: ecriture impossible : Not a directory"),
        (["-o", "."], None, ".: ecriture impossible : Is a directory"),
        (["-o", "c.svg"], limited_files, "c.svg: ecriture impossible : File too large"),
        (["-o", "c.svg", "--origine", "45,5", "--kml", "k.kml"], None,
         "k.kml: son image k_carte.png : ecriture impossible : Is a directory"),
        (["-o", "c.svg", "--origine", "45,5", "--kml", "z.kml"], limited_files,
         "z.kml: sa legende z_legende.png : ecriture impossible : File too large"),
    ]:
        got = run(small + args, cwd=work, preexec_fn=limit)
        check(got.returncode == 1 and got.stderr.decode() == f"couverture: {message}\n"
              and sorted(os.listdir(work)) == before,
              f"carte {args}: {got.returncode} {got.stderr!r} {sorted(os.listdir(work))}")

    # A profile of garbage: 42 bytes before the first separator, a NUL
    # and an escape among them.
    with open(os.path.join(work, "g.pfl"), "wb") as f:
        f.write(b"\x00\x1b[2J" + b"z" * 37 + b" 100 1 2 3\n")
    got = run([couverture, "itm", "--pfl", "g.pfl", "--frequence", "900", "--htx", "30",
               "--hrx", "2"], cwd=work)
    check(got.returncode == 1 and got.stderr.decode()
          == "couverture: g.pfl:1: nombre attendu, « ??[2J" + "z" * 32 + "... » lu\n",
          f"garbage profile: {got.stderr!r}")
    with open(os.path.join(work, "court.pfl"), "w") as f:
        f.write("3 100 1\n")
    got = run([couverture, "itm", "--pfl", "court.pfl", "--frequence", "900", "--htx", "30",
               "--hrx", "2"], cwd=work)
    check(got.stderr.decode() == "couverture: court.pfl:1: np + 1 = 4 hauteurs attendues, 1 lue\n",
          f"one height: {got.stderr!r}")

    got = run([couverture, "carte", "s.txt", "--zone", "-6", "18", "-24", "10", "-o", "c.svg"],
              cwd=work)
    check(got.returncode == 2 and got.stderr.decode().splitlines()[0]
          == "couverture: --zone : XMIN,XMAX,YMIN,YMAX attendu en un seul argument, sans blanc, "
          "« -6 18 -24 10 » lu" and not os.path.exists(os.path.join(work, "c.svg")),
          f"--zone in words: {got.stderr!r}")
    # One cell (a zone of 0.1 km at a step of 0.1 km), said in the singular.
    got = run([couverture, "carte", "s.txt", "--zone", "0,0.1,0,0.1", "--pas", "0.1", "-o", "c.svg"],
              cwd=work)
    lines = got.stdout.decode().splitlines()
    check(got.returncode == 0 and lines[0] == "Grille : 1 x 1 cellules de 0.1 km (1 cellule)"
          and lines[3].startswith("Seuil -100 dBm : 1 cellule (100.00 %)"),
          f"a map of one cell: {lines}")
    shutil.rmtree(work)


def main():
    couverture, antennes, source = sys.argv[1:4]
    sample = os.path.join(source, "data", "exemple.txt")
    check = Checks("inputs")

    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(sample, os.path.join(folder, "exemple.txt"))
        shutil.copy(sample, os.path.join(folder, "Motif.TXT"))
        shutil.copy(sample, os.path.join(folder, "motif.dat"))
        site = os.path.join(folder, "site.txt")
        with open(site, "w") as f:
            f.write("0 0 0.03 120 -2 900 20 3 exemple 1\n2.5 -1 0.02 0 0 1800 5 1 motif.dat 4\n"
                    "0;0;0,03;0;-2;900;20;3;Motif.TXT;2\n")

        # Standard input: the same rules and the same bounds as a file.
        plain = run([couverture, "points", site], input=b"1.5 -0.8 0\n-1 0.5 0.0015\n")
        check(plain.returncode == 0 and len(plain.stdout.split(b"\r\n")) == 2 + 2 * 3,
              f"points from standard input: {plain.returncode} {plain.stderr!r}")
        for typed in (b"1,5 -0,8 0\r\n-1 0,5 0,0015\r\n", b"1,5;-0,8;0\n-1;0,5;0,0015\n",
                      b"1.5, -0.8, 0\n-1,0.5,0.0015\n\x1a9 9 9\n"):
            same = run([couverture, "points", site], input=typed)
            check(same.returncode == 0 and same.stdout == plain.stdout,
                  f"points from {typed!r}: {same.returncode} {same.stderr!r}")
        long_line = b"1 2 0" + b" " * 4995 + b"\n"
        for name, given in (("entree standard", None), (os.path.join(folder, "long.txt"), long_line)):
            args = [couverture, "points", site]
            if given:
                with open(name, "wb") as f:
                    f.write(given)
                args.append(name)
            refused = run(args, input=long_line)
            check(refused.returncode == 1 and refused.stdout == b"" and
                  refused.stderr.decode() == f"couverture: {name}:1: ligne de plus de 4096 caracteres\n",
                  f"a 5000-character line from {name}: {refused.returncode} {refused.stderr!r}")

        # More than the reader's 64 KiB buffer, CR LF ended: every byte
        # read once, every line taken.
        many = run([couverture, "points", site], input=b"0.5 0.5 0.001\r\n" * 20000)
        check(many.returncode == 0 and many.stdout.count(b"\r\n") == 1 + 20000 * 3,
              f"20000 mobiles from standard input: {many.returncode} {many.stderr!r}")

        # A model without a value at a height: an antenna refused at its
        # line, in points as in carte; mobiles on the ground said once.
        ground = os.path.join(folder, "sol.txt")
        with open(ground, "w") as f:
            f.write("# au sol\n0 0 0 120 -2 900 20 3 exemple 1\n")
        for args in (["points", ground, "--modele", "hata-urbain"],
                     ["carte", ground, "-o", os.path.join(folder, "sol.svg"), "--modele", "hata-urbain",
                      "--z", "0.0015"]):
            refused = run([couverture] + args, input=b"1 1 0.0015\n")
            check(refused.returncode == 1 and refused.stderr.decode() ==
                  f"couverture: {ground}:2: hata-urbain n'a pas de valeur a une hauteur de l'antenne de 0 m "
                  "(domaine de validite : 30 a 200 m)\n", f"{args[0]} on the ground: {refused.stderr!r}")
        said = run([couverture, "points", site, "--modele", "hata-urbain"],
                   input=b"1 1 0\n2 2 0.0015\n-2 1 -0.001\n")
        rows = [r.split(b",") for r in said.stdout.split(b"\r\n")[1:-1]]
        undefined = [r[0] for r in rows if r[8:10] == [b"indefini", b"indefini"]]
        check(said.returncode == 0 and undefined == [b"1"] * 3 + [b"3"] * 3 and
              [line for line in said.stderr.decode().splitlines() if "pas de valeur" in line] == [
                  "couverture: avertissement : hata-urbain n'a pas de valeur a une hauteur du mobile "
                  "de 0 m (domaine de validite : 1 a 10 m) ; les lignes concernees sont indefinies"],
              f"mobiles on the ground: {undefined} {said.stderr!r}")

        # Options: numbers that a float or a double cannot hold.
        out = os.path.join(folder, "carte.svg")
        for args, message in [
                (["carte", site, "-o", out, "--gain", "1e39"],
                 "--gain : nombre trop grand pour un float (3.4e38 au plus), « 1e39 » lu"),
                (["carte", site, "-o", out, "--z", "-1e39"],
                 "--z : nombre trop grand pour un float (3.4e38 au plus), « -1e39 » lu"),
                (["carte", site, "-o", out, "--pas", "1e309"], "--pas : nombre fini attendu, « 1e309 » lu"),
                (["carte", site, "-o", out, "--seuil", "-1e309"],
                 "--seuil : nombre fini attendu, « -1e309 » lu"),
                (["carte", site, "-o", out, "--zone", "0,1e309,0,1"],
                 "--zone : nombres finis attendus, « 0,1e309,0,1 » lu"),
                (["points", site, "--perte", "1e39"],
                 "--perte : nombre trop grand pour un float (3.4e38 au plus), « 1e39 » lu"),
                # A model without a value at the mobile's height: refused
                # before any cell is worked.
                (["carte", site, "-o", out, "--modele", "hata-urbain"],
                 "couverture: --z : hata-urbain n'a pas de valeur a une hauteur du mobile de 0 m "
                 "(domaine de validite : 1 a 10 m) ; --z est en km (0.0015 pour 1.5 m)\n"),
                (["carte", site, "-o", out, "--modele", "deux-rayons", "--z", "-0.001"],
                 "couverture: --z : deux-rayons n'a pas de valeur a une hauteur du mobile de -1 m "
                 "(hauteurs au-dessus de 0 m attendues) ; --z est en km (0.0015 pour 1.5 m)\n")]:
            if os.path.exists(out):
                os.remove(out)
            bad = run([couverture] + args, input=b"")
            err = bad.stderr.decode()
            check(bad.returncode == 2 and (err.startswith(message) if message.endswith("\n")
                                           else f"couverture: {message}\n" in err),
                  f"couverture {args[3:]}: {bad.returncode} {err!r}")
            check(not os.path.exists(out), f"couverture {args[3:]} wrote its map")
        # A height merely outside the range is computed, with its warning.
        low = run([couverture, "carte", site, "-o", out, "--modele", "hata-urbain", "--z", "0.0005",
                   "--zone", "-1,1,-1,1", "--pas", "0.5"])
        check(low.returncode == 0 and b"hauteur du mobile 0.5 m hors du domaine" in low.stderr,
              f"carte at 0.5 m: {low.returncode} {low.stderr!r}")

        # antennes takes the name as given when that file exists.
        for given in ("motif.dat", "Motif.TXT", "exemple.txt", "exemple"):
            listed = run([antennes, "liste", given], cwd=folder)
            shown = given if given != "exemple" else "exemple.txt"
            check(listed.returncode == 0 and listed.stdout.startswith(f"{shown} : 4 antennes\n".encode()),
                  f"antennes liste {given}: {listed.returncode} {listed.stderr!r}")
        absent = run([antennes, "liste", "absent.dat"], cwd=folder)
        check(absent.returncode == 1 and absent.stderr == b"antennes: absent.dat: fichier introuvable "
              b"ou illisible (fichier ordinaire attendu)\n", f"absent.dat: {absent.stderr!r}")

        # antennes verifie: no antenna, or a block cut short, is a finding.
        with open(sample, "rb") as f:
            lines = f.read().split(b"\n")
        for name, content, finding in [
                ("vide.txt", b"", "vide.txt:1: fichier vide : aucune antenne"),
                ("rien.txt", b"rien\n", "rien.txt:1: aucune antenne : aucun bloc apres la premiere ligne"),
                ("court.txt", b"\n".join(lines[:30]) + b"\n",
                 "court.txt:30: le bloc 1 s'arrete apres 29 lignes : 742 attendues")]:
            with open(os.path.join(folder, name), "wb") as f:
                f.write(content)
            checked = run([antennes, "verifie", name], cwd=folder)
            check(checked.returncode == 1 and checked.stdout.decode().startswith(finding) and
                  "aucune anomalie" not in checked.stdout.decode(),
                  f"antennes verifie {name}: {checked.returncode} {checked.stdout!r}")
        # couverture refuses the cut-short block that liaison would read.
        with open(site, "w") as f:
            f.write("0 0 0.03 120 -2 900 20 3 court 1\n")
        short = run([couverture, "points", site], input=b"1 1 0\n")
        check(short.returncode == 1 and short.stderr.decode() ==
              f"couverture: {site}:1: le bloc de l'antenne 1 de « {folder}/court.txt » s'arrete apres 29 "
              "lignes sur 742 : il y manque le tableau horizontal a partir de l'angle 9 et le "
              "tableau vertical\n", f"cut-short block: {short.returncode} {short.stderr!r}")
        outputs_and_words(couverture, folder, check)
    return check.verdict()


if __name__ == "__main__":
    sys.exit(main())
