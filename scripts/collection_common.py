"""What scripts/make-collection and scripts/check-uniqueness share: finding
the importer, fetching pychess's puzzle sets, running the importer on one of
them."""
import glob
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def importer(build):
    """The quorvane-import binary of the build folder, built when missing."""
    tool = os.path.join(build, "tools", "import", "quorvane-import")
    if not os.access(tool, os.X_OK):
        subprocess.run(["cmake", "-S", ROOT, "-B", build], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", build, "--target", "quorvane-import", "-j2"], check=True)
    return tool


def pychess_puzzles(unpacked, work):
    """The folder holding mate_in_2.pgn, mate_in_3.pgn and mate_in_4.pgn:
    from an unpacked pychess tree, or from Debian's package, downloaded and
    unpacked (not installed) into the work folder."""
    if not unpacked:
        subprocess.run(["apt-get", "download", "pychess"], cwd=work, check=True,
                       stdout=subprocess.DEVNULL)
        package = glob.glob(os.path.join(work, "pychess_*.deb"))[0]
        unpacked = os.path.join(work, "pychess")
        subprocess.run(["dpkg", "-x", package, unpacked], check=True)
    folder = os.path.join(unpacked, "usr", "share", "pychess", "learn", "puzzles")
    if not os.path.isfile(os.path.join(folder, "mate_in_2.pgn")):
        sys.exit(f"no pychess puzzles in {folder}")
    return folder


def run_importer(tool, source, work, depth, limit=None):
    """Runs the importer, proving every line, on one file. Returns the manifest
    lines of the puzzles taken and the refusals, and leaves the records in
    work/mate_in_<depth>.dat."""
    out = os.path.join(work, f"mate_in_{depth}.dat")
    manifest = os.path.join(work, f"mate_in_{depth}.tsv")
    command = [tool, "-o", out, "--manifest", manifest, source]
    if limit:
        command[1:1] = ["--max", str(limit)]
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, encoding="utf-8")
    refused = [l for l in result.stderr.splitlines() if ": refused: " in l]
    if result.returncode != 0:
        sys.exit(f"quorvane-import failed on {source}:\n{result.stderr}")
    with open(manifest, encoding="utf-8") as f:
        taken = [l.rstrip("\n").split("\t") for l in f if l.strip()]
    return taken, refused
