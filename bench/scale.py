#!/usr/bin/env python3
"""How the costs grow with the size of the word base.

    python3 bench/scale.py BUILD [--sizes 10000,100000,1000000,10000000]
                                 [--work DIR] [--runs 5] [--cpus 0,1] [--keep]
                                 [--markdown FILE] [--window-count 50]
                                 [--window-sizes 1000000,10000000]

(bash bench/scale.sh BUILD ... builds the programs first and runs this.)

Generates the bench word base at each size under the work folder (--work
DIR, where a base made before is reused; without it a fresh temporary
folder, removed at the end; nothing is written into BUILD). The 10M base
takes about 1 GB of disk and is deleted when its rows are done unless
--keep. It runs every operation interleaved with its reference (operation,
reference, operation, ...), and prints one table: operation x size, median
wall time, the reference's median, their ratio and the operation's peak
resident memory. --cpus runs everything, this script included, under
taskset (a user's machine may have two cores: --cpus 0,1).

Rows and their references, built here from bench/ref/ with cc -O2:
  lookup, count, list, render
                  bisect: maps NAME.DAT and NAME.DIC, bisects, prints the
                  line. These commands only read; after each run the data
                  folder is compared with how it was before (names, sizes,
                  modification times): column "writes".
  add, delete     one lexara-cli process with its save; cp of the entry
                  file followed by sync
  batch 10k       lexara-cli batch of 10,000 "add" lines (skipped while
                  `lexara-cli batch --help` fails); cp+sync
  update 10k      10,000 lines, half new headwords, half existing; cp+sync
  reindex         linescan: an SSE2 scan that writes the same NAME.DAT
  window add, window edit, window delete
                  lexara-window-bench: StoreEntry (add, edit) and
                  DeleteCurrentEntry in-process, 50 calls each, median (p90
                  in the note); only at --window-sizes
  import mueller7, import gcide, export stardict
                  lexara-cli import dictd / export stardict, no reference
  mueller lookup  one lexara-cli process; sdcv on the same dictionary
                  exported as StarDict

Every program is started through bench/ref/timeit, which takes its wall
time and peak resident memory (a program forked from this script itself
would start as a copy of it, and count the script's memory as its own).
"""
import argparse
import json
import mmap
import os
import random
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DICTD = "/usr/share/dictd"
MUELLER = os.path.join(DICTD, "mueller7.index")
GCIDE = os.path.join(DICTD, "gcide.index")
BIG = 5000000  # from this size on, fewer runs
LETTERS = "abcdefghijklmnopqrstuvwxyz"


TIMEIT = None  # bench/ref/timeit, built by build_refs


def run(cmd, stdout=subprocess.DEVNULL, stdin=None):
    """Runs cmd (stdin: a file to read, else nothing) through timeit; returns
    (seconds, peak RSS in KiB, exit status, output)."""
    r, w = os.pipe()
    proc = subprocess.Popen([TIMEIT, str(w)] + cmd, stdout=stdout, stderr=subprocess.DEVNULL,
                            stdin=open(stdin, "rb") if stdin else subprocess.DEVNULL,
                            pass_fds=(w,))
    os.close(w)
    out = proc.stdout.read() if proc.stdout else b""
    with os.fdopen(r) as f:
        report = f.read().split()
    if proc.wait() != 0 or len(report) != 3:
        sys.exit(f"scale.py: timeit could not run {cmd[0]}")
    return float(report[0]), int(report[1]), int(report[2]), out


def build_refs(work):
    global TIMEIT
    out = os.path.join(work, "bench-ref")
    os.makedirs(out, exist_ok=True)
    for name in ("bisect", "linescan", "timeit"):
        src = os.path.join(HERE, "ref", name + ".c")
        exe = os.path.join(out, name)
        if not os.path.exists(exe) or os.path.getmtime(exe) < os.path.getmtime(src):
            subprocess.check_call(["cc", "-O2", "-o", exe, src])
    TIMEIT = os.path.join(out, "timeit")
    return out


def fsync_tree(folder):
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            fd = os.open(path, os.O_RDONLY)
            os.fsync(fd)
            os.close(fd)
    fd = os.open(folder, os.O_RDONLY)
    os.fsync(fd)
    os.close(fd)


def copy_base(src, dst):
    """A copy with the modification times kept (so no index is taken for
    outdated), synced, so that its write-back falls into no timed run."""
    if os.path.exists(dst):
        shutil.rmtree(dst)
    shutil.copytree(src, dst)
    fsync_tree(dst)


def snapshot(folder):
    """Names, sizes and modification times of the files in folder."""
    out = {}
    for entry in os.scandir(folder):
        if entry.is_file(follow_symlinks=False):
            st = entry.stat(follow_symlinks=False)
            out[entry.name] = (st.st_size, st.st_mtime_ns)
    return out


def changed_files(before, after):
    names = []
    for name in sorted(set(before) | set(after)):
        if name not in before:
            names.append("+" + name)
        elif name not in after:
            names.append("-" + name)
        elif before[name] != after[name]:
            names.append(name)
    return names


def ms(seconds):
    """Milliseconds: three decimals below 1 ms, two below 10 ms, else one."""
    v = seconds * 1000
    return f"{v:.3f}" if v < 1 else f"{v:.2f}" if v < 10 else f"{v:.1f}"


class Table:
    def __init__(self):
        self.rows = []
        self.notes = []

    def add(self, op, size, times, ref_times, rss_kb, ref_name, writes=None, note=""):
        med = statistics.median(times)
        ref = statistics.median(ref_times) if ref_times else None
        self.rows.append((op, size, med, ref, rss_kb, ref_name, writes, note))
        ratio = f"{med / ref:7.2f}" if ref else "      -"
        reftxt = f"{ms(ref):>9} ms" if ref else "        -   "
        w = "" if writes is None else f"  writes: {'yes' if writes else 'no'}"
        print(f"  {op:16} {size:>10,}  {ms(med):>10} ms  ref {reftxt}  x{ratio}"
              f"  {rss_kb / 1024:7.1f} MB{w}{'  ' + note if note else ''}", flush=True)

    def skip(self, op, size, why):
        self.notes.append(f"{op} at {size:,} entries: {why}")
        print(f"  {op:16} {size:>10,}  skipped: {why}", flush=True)

    def ordered(self):
        """By operation (in the order they were first measured), then size."""
        first = {}
        for i, row in enumerate(self.rows):
            first.setdefault(row[0], i)
        return sorted(self.rows, key=lambda row: (first[row[0]], row[1]))

    def markdown(self, caption=""):
        lines = [caption, ""] if caption else []
        lines += ["| operation | entries | median | reference | ratio | peak RSS | writes | note |",
                  "|---|---|---|---|---|---|---|---|"]
        for op, size, med, ref, rss, ref_name, writes, note in self.ordered():
            ratio = f"{med / ref:.2f}" if ref else "-"
            reftxt = f"{ms(ref)} ms ({ref_name})" if ref else "-"
            w = "-" if writes is None else ("yes" if writes else "no")
            lines.append(f"| {op} | {size:,} | {ms(med)} ms | {reftxt} | {ratio} | "
                         f"{rss / 1024:.1f} MB | {w} | {note} |")
        if self.notes:
            lines.append("")
            lines += [f"- {n}" for n in self.notes]
        return "\n".join(lines)


def measure(op, size, table, runs, make_cmd, ref_cmd, ref_name, before=None,
            watch=None, stdin=None, check=None):
    """Runs make_cmd(r) and ref_cmd(r) alternately, runs times.

    watch: a folder the operation must not change (a read-only command);
    the row gets its "writes" column and a warning names what changed.
    check(r, output): a complaint about the operation's output, or None."""
    times, refs, rss, notes = [], [], 0, []
    wrote = set()
    for r in range(runs):
        if before:
            before(r)
        seen = snapshot(watch) if watch else None
        t, m, code, out = run(make_cmd(r), stdout=subprocess.PIPE, stdin=stdin(r) if stdin else None)
        if watch:
            wrote.update(changed_files(seen, snapshot(watch)))
        if code != 0:
            notes.append(f"exit status {code}")
        elif check:
            why = check(r, out)
            if why:
                notes.append(why)
        times.append(t)
        rss = max(rss, m)
        if ref_cmd:
            t, _, _, _ = run(ref_cmd(r))
            refs.append(t)
    if wrote:
        notes.append("changed: " + " ".join(sorted(wrote)))
        print(f"  warning: {op} at {size:,} changed the data folder: {' '.join(sorted(wrote))}",
              file=sys.stderr)
    table.add(op, size, times, refs, rss, ref_name,
              writes=bool(wrote) if watch else None, note="; ".join(dict.fromkeys(notes)))


def random_word(rng, length):
    return "".join(rng.choice(LETTERS) for _ in range(length))


def sample_headwords(base, count, rng):
    """count distinct headwords of the bench base Big, read at random
    entries through its offset index."""
    with open(os.path.join(base, "Big.DAT"), "rb") as f1, \
            open(os.path.join(base, "Big.DIC"), "rb") as f2:
        dat = mmap.mmap(f1.fileno(), 0, access=mmap.ACCESS_READ)
        dic = mmap.mmap(f2.fileno(), 0, access=mmap.ACCESS_READ)
        n = len(dat) // 8 - 1
        out = set()
        while len(out) < min(count, n):
            (off,) = struct.unpack_from("<Q", dat, 8 * rng.randrange(n))
            end = dic.find(b"@\x00", off)
            while end >= 0 and (end - off) % 2:
                end = dic.find(b"@\x00", end + 1)
            out.add(dic[off:end].decode("utf-16-le"))
        dat.close()
        dic.close()
    return sorted(out, key=lambda w: rng.random())


def batch_usage(cli):
    """The usage text of `lexara-cli batch`, or None while the command is
    missing."""
    proc = subprocess.run([cli, "batch", "--help"], capture_output=True, text=True)
    return proc.stdout if proc.returncode == 0 else None


def scale_rows(a, size, table, cli, gen, window, refs, data_root, batch_help):
    bisect, linescan = os.path.join(refs, "bisect"), os.path.join(refs, "linescan")
    base = os.path.join(data_root, str(size))
    t0 = time.perf_counter()
    subprocess.check_call([gen, base, str(size)], stdout=subprocess.DEVNULL)
    work = os.path.join(data_root, f"{size}-work")
    copy_base(base, work)
    dat, dic = os.path.join(base, "Big.DAT"), os.path.join(base, "Big.DIC")
    words = open(os.path.join(base, "1000words.txt")).read().split()
    runs = a.runs if size < BIG else max(3, a.runs // 2)
    print(f"== {size:,} entries, {os.path.getsize(dic) / 1e6:.1f} MB, {runs} runs "
          f"(made in {time.perf_counter() - t0:.1f} s)", flush=True)

    def word(r):
        return words[(r * 37) % len(words)].lower()

    # The commands that only read, on the generated base itself.
    for op, args in (("lookup", lambda r: ["lookup", word(r)]),
                     ("count", lambda r: ["count"]),
                     ("list", lambda r: ["list", "--from", str((r * 7919 * size // 97) % (size - 20)),
                                         "--count", "20"]),
                     ("render", lambda r: ["render", word(r)])):
        measure(op, size, table, runs,
                lambda r, args=args: [cli, "--data-dir", base] + args(r),
                lambda r: [bisect, dat, dic, word(r)], "bisect", watch=base)

    scratch = os.path.join(data_root, "copy.DIC")
    cp_sync = lambda r: ["sh", "-c", f"cp '{dic}' '{scratch}' && sync '{scratch}'"]
    rng = random.Random(size)
    # 15 letters: longer than every headword of a bench base.
    measure("add", size, table, runs,
            lambda r: [cli, "--data-dir", work, "add", "qzqzqz" + random_word(rng, 9), "x"],
            cp_sync, "cp+sync")
    measure("delete", size, table, runs,
            lambda r: [cli, "--data-dir", work, "delete", "1"], cp_sync, "cp+sync")

    text = "<i>n.</i> <b>1.</b> обновление, слово"
    fresh = [random_word(rng, 15) for _ in range(15000)]
    old = sample_headwords(base, 5000, rng)
    batch = os.path.join(data_root, "batch.txt")
    if batch_help is None:
        table.skip("batch 10k", size, "`lexara-cli batch --help` fails: no batch command yet")
    else:
        with open(batch, "w") as f:
            for k, w in enumerate(fresh[:10000]):
                f.write(f"add\t{w}\t{text} {k};\n")
        # The file as an argument when the usage names one, else on standard input.
        by_file = "FILE" in batch_help

        def check_batch(r, out):
            if r != 0:
                return None
            got = subprocess.run([cli, "--data-dir", work, "count"], capture_output=True, text=True)
            return None if got.stdout.strip() == str(size + 10000) else \
                f"count after the batch: {got.stdout.strip()}, not {size + 10000}"

        measure("batch 10k", size, table, runs,
                lambda r: [cli, "--data-dir", work, "batch"] + ([batch] if by_file else []),
                cp_sync, "cp+sync", before=lambda r: copy_base(base, work),
                stdin=None if by_file else (lambda r: batch), check=check_batch)

    update = os.path.join(data_root, "update.txt")
    with open(update, "w") as f:
        for k in range(5000):
            f.write(f"{fresh[10000 + k]}@{text} {2 * k};\n")
            f.write(f"{old[k]}@{text} {2 * k + 1};\n")
    measure("update 10k", size, table, runs,
            lambda r: [cli, "--data-dir", work, "update", update], cp_sync, "cp+sync",
            before=lambda r: copy_base(base, work),
            check=lambda r, out: None if b"5000 -\t new words" in out else
            "the update did not add 5000: " + out.decode(errors="replace").replace("\n", " "))

    out_dat = os.path.join(data_root, "scan.DAT")
    measure("reindex", size, table, runs,
            lambda r: [cli, "--data-dir", work, "reindex"],
            lambda r: [linescan, os.path.join(work, "Big.DIC"), out_dat], "linescan")
    # The reference writes the same offset index, or it is no reference.
    with open(out_dat, "rb") as x, open(os.path.join(work, "Big.DAT"), "rb") as y:
        if x.read() != y.read():
            print(f"  warning: reindex at {size:,}: linescan wrote another index", file=sys.stderr)
            table.rows[-1] = table.rows[-1][:7] + ("linescan wrote another index",)
    shutil.rmtree(work)

    if size in a.window_sizes:
        window_rows(a, size, table, window, base, os.path.join(data_root, f"{size}-window"))
    for f in (scratch, update, out_dat, batch):
        if os.path.exists(f):
            os.remove(f)
    if size >= BIG and not a.keep:
        shutil.rmtree(base)


def window_rows(a, size, table, window, base, work):
    if not os.access(window, os.X_OK):
        table.skip("window add", size, f"{window} is missing")
        return
    t, rss, code, out = run([window, base, work, "--count", str(a.window_count)],
                            stdout=subprocess.PIPE)
    if code != 0:
        table.skip("window add", size, f"lexara-window-bench: exit status {code}")
        return
    res = json.loads(out)
    for op in ("add", "edit", "delete"):
        calls = res[op]
        table.add(f"window {op}", size, [calls["median_ms"] / 1000], [], rss, "",
                  note=f"{a.window_count} calls, p90 {ms(calls['p90_ms'] / 1000)} ms, "
                       f"max {ms(calls['max_ms'] / 1000)} ms")


def dictd_rows(a, table, cli, data_root):
    if not os.path.exists(MUELLER):
        table.skip("import mueller7", 0, f"{MUELLER} is missing (scripts/install-deps.sh)")
        return
    runs = a.runs

    def entries_of(out):
        # "N source articles, M entries written, ..."
        for part in out.decode(errors="replace").split(","):
            if "entries written" in part:
                return int(part.split()[0])
        return 0

    def import_row(op, index, name, runs):
        """Imports index as name into a new folder, runs times; returns the
        first folder, with the dictionary in it, and the entry count."""
        folders = [os.path.join(data_root, f"import-{name}-{r}") for r in range(runs)]
        times, rss, entries, notes = [], 0, 0, []
        for r, folder in enumerate(folders):
            shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(folder)
            t, m, code, out = run([cli, "--data-dir", folder, "import", "dictd", index, name],
                                  stdout=subprocess.PIPE)
            times.append(t)
            rss = max(rss, m)
            entries = max(entries, entries_of(out))
            if code != 0:
                notes.append(f"exit status {code}")
        table.add(op, entries, times, [], rss, "", note="; ".join(dict.fromkeys(notes)))
        for f in folders[1:]:
            shutil.rmtree(f, ignore_errors=True)
        return folders[0], entries

    print("== dictd sources", flush=True)
    m, mueller_entries = import_row("import mueller7", MUELLER, "Mueller", runs)
    if os.path.exists(GCIDE):
        g, _ = import_row("import gcide", GCIDE, "Gcide", min(runs, 3))
        shutil.rmtree(g, ignore_errors=True)
    else:
        table.skip("import gcide", 0, f"{GCIDE} is missing (dict-gcide, scripts/install-deps.sh)")

    sd_dirs = [os.path.join(data_root, f"stardict-{r}") for r in range(runs)]

    def fresh_dir(r):
        shutil.rmtree(sd_dirs[r], ignore_errors=True)
        os.makedirs(sd_dirs[r])

    measure("export stardict", mueller_entries, table, runs,
            lambda r: [cli, "--data-dir", m, "export", "stardict", "Mueller", sd_dirs[r]],
            None, "", before=fresh_dir)
    sd = sd_dirs[0]
    for f in sd_dirs[1:]:
        shutil.rmtree(f, ignore_errors=True)

    if not shutil.which("sdcv"):
        table.skip("mueller lookup", mueller_entries, "sdcv is missing (scripts/install-deps.sh)")
        return
    mueller_words = ["walk", "house", "water", "beautiful", "run", "table", "light"]
    # Each word once untimed: both find it (sdcv makes its cache on the first run).
    for w in mueller_words:
        _, _, _, out = run([cli, "--data-dir", m, "--dict", "Mueller", "lookup", w],
                           stdout=subprocess.PIPE)
        _, _, _, ref = run(["sdcv", "-n", "--data-dir", sd, w], stdout=subprocess.PIPE)
        if b'"match":"exact"' not in out.replace(b" ", b"") or b"Found" not in ref:
            print(f"  warning: {w!r} is not found by both lexara-cli and sdcv", file=sys.stderr)
    measure("mueller lookup", mueller_entries, table, max(runs, len(mueller_words)),
            lambda r: [cli, "--data-dir", m, "--dict", "Mueller", "lookup",
                       mueller_words[r % len(mueller_words)]],
            lambda r: ["sdcv", "-n", "--data-dir", sd, mueller_words[r % len(mueller_words)]],
            "sdcv", watch=m)
    shutil.rmtree(sd, ignore_errors=True)
    shutil.rmtree(m, ignore_errors=True)


def parse_cpus(text):
    cpus = set()
    for part in text.split(","):
        lo, _, hi = part.partition("-")
        cpus.update(range(int(lo), int(hi or lo) + 1))
    return cpus


def source_commit():
    try:
        return subprocess.run(["git", "-C", HERE, "rev-parse", "--short", "HEAD"],
                              capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "unknown"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("build")
    ap.add_argument("--sizes", default="10000,100000,1000000,10000000")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--cpus", default="")
    ap.add_argument("--keep", action="store_true")
    ap.add_argument("--work", metavar="DIR",
                    help="where the data goes (default: a fresh temporary folder, removed at the end)")
    ap.add_argument("--markdown", metavar="FILE")
    ap.add_argument("--window-count", type=int, default=50)
    ap.add_argument("--window-sizes", default="1000000,10000000")
    ap.add_argument("--no-dictd", action="store_true", help="skip the Mueller and GCIDE rows")
    a = ap.parse_args()
    a.window_sizes = {int(s) for s in a.window_sizes.split(",") if s}

    # Everything, this script and every program it starts, under taskset.
    if a.cpus and os.sched_getaffinity(0) != parse_cpus(a.cpus):
        os.execvp("taskset", ["taskset", "-c", a.cpus, sys.executable] + sys.argv)

    build = os.path.abspath(a.build)
    cli = os.path.join(build, "lexara-cli")
    gen = os.path.join(build, "bench", "lexara-bench-gen")
    window = os.path.join(build, "bench", "lexara-window-bench")
    for exe in (cli, gen):
        if not os.access(exe, os.X_OK):
            sys.exit(f"scale.py: {exe} is missing; build first (bash bench/scale.sh BUILD)")
    if a.work:
        data_root = os.path.abspath(a.work)
        os.makedirs(data_root, exist_ok=True)
    else:
        data_root = tempfile.mkdtemp(prefix="lexara-scale-")
    try:
        run_all(a, cli, gen, window, data_root)
    finally:
        if not a.work:
            shutil.rmtree(data_root, ignore_errors=True)


def run_all(a, cli, gen, window, data_root):
    refs = build_refs(data_root)
    table = Table()
    started = time.perf_counter()
    cpus = f", taskset -c {a.cpus} ({len(os.sched_getaffinity(0))} in use)" if a.cpus else ""
    print(f"== {os.cpu_count()} CPUs{cpus}, {a.runs} runs (fewer at {BIG // 1000000}M and more)",
          flush=True)
    batch_help = batch_usage(cli)

    for size in [int(s) for s in a.sizes.split(",")]:
        scale_rows(a, size, table, cli, gen, window, refs, data_root, batch_help)
    if not a.no_dictd:
        dictd_rows(a, table, cli, data_root)

    took = time.perf_counter() - started
    caption = (f"{os.cpu_count()} CPUs{cpus}, {a.runs} runs (at least 3 from 5M entries), "
               f"source tree at {source_commit()}, {took / 60:.1f} min")
    md = table.markdown(caption)
    print()
    print(md)
    if a.markdown:
        with open(a.markdown, "w") as f:
            f.write(md + "\n")


if __name__ == "__main__":
    main()
