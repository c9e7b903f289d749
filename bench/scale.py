#!/usr/bin/env python3
"""How the costs grow with the size of the word base.

    python3 bench/scale.py BUILD [--sizes 10000,100000,1000000,10000000]
                                 [--runs 5] [--cpus 0,1] [--keep]

Generates the bench word base at each size under BUILD/scale-data (the 10M
one takes about 1 GB of disk and is deleted at the end unless --keep), runs
every operation interleaved with its reference, and prints one table:
operation x size, median wall time, the reference's median, their ratio and
the operation's peak resident memory. --cpus runs everything under taskset
(a user's machine may have two cores: --cpus 0,1).

References, built here from bench/ref/ with cc -O2:
  lookup, count   bisect: maps NAME.DAT and NAME.DIC, bisects, prints the line
  add, delete     cp of the entry file followed by sync
  update          cp of the entry file followed by sync
  reindex         linescan: an SSE2 scan that writes the same NAME.DAT
  mueller lookup  sdcv on the same dictionary exported as StarDict
Builds nothing of Lexara's own: `make build` first.
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
MUELLER = "/usr/share/dictd/mueller7.index"


def run(cmd, cpus, stdout=subprocess.DEVNULL):
    """Runs cmd; returns (seconds, peak RSS in KiB, exit status, output)."""
    if cpus:
        cmd = ["taskset", "-c", cpus] + cmd
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=stdout, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    took = time.perf_counter() - start
    out = proc.stdout.read() if proc.stdout else b""
    code = os.waitstatus_to_exitcode(status)
    return took, usage.ru_maxrss, code, out


def build_refs(build):
    out = os.path.join(build, "bench-ref")
    os.makedirs(out, exist_ok=True)
    for name in ("bisect", "linescan"):
        src = os.path.join(HERE, "ref", name + ".c")
        exe = os.path.join(out, name)
        if not os.path.exists(exe) or os.path.getmtime(exe) < os.path.getmtime(src):
            subprocess.check_call(["cc", "-O2", "-o", exe, src])
    return out


def copy_base(src, dst):
    if os.path.exists(dst):
        shutil.rmtree(dst)
    shutil.copytree(src, dst)


class Table:
    def __init__(self):
        self.rows = []

    def add(self, op, size, times, ref_times, rss_kb, ref_name):
        med = statistics.median(times)
        ref = statistics.median(ref_times) if ref_times else None
        self.rows.append((op, size, med, ref, rss_kb, ref_name))
        ratio = f"{med / ref:6.2f}" if ref else "     -"
        print(f"  {op:16} {size:>10}  {med * 1000:10.1f} ms  ref {ref * 1000 if ref else 0:9.1f} ms"
              f"  x{ratio}  {rss_kb / 1024:7.1f} MB", flush=True)

    def markdown(self):
        lines = ["| operation | entries | median | reference | ratio | peak RSS |",
                 "|---|---|---|---|---|---|"]
        for op, size, med, ref, rss, ref_name in self.rows:
            ratio = f"{med / ref:.2f}" if ref else "-"
            reftxt = f"{ref * 1000:.1f} ms ({ref_name})" if ref else "-"
            lines.append(f"| {op} | {size:,} | {med * 1000:.1f} ms | {reftxt} | {ratio} | "
                         f"{rss / 1024:.1f} MB |")
        return "\n".join(lines)


def measure(op, size, table, runs, cpus, make_cmd, ref_cmd, ref_name, before=None):
    times, refs, rss = [], [], 0
    for r in range(runs):
        if before:
            before(r)
        t, m, code, _ = run(make_cmd(r), cpus)
        if code != 0:
            print(f"  {op}: exit status {code}", file=sys.stderr)
        times.append(t)
        rss = max(rss, m)
        if ref_cmd:
            t, _, _, _ = run(ref_cmd(r), cpus)
            refs.append(t)
    table.add(op, size, times, refs, rss, ref_name)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("build")
    ap.add_argument("--sizes", default="10000,100000,1000000,10000000")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--cpus", default="")
    ap.add_argument("--keep", action="store_true")
    a = ap.parse_args()

    build = os.path.abspath(a.build)
    cli = os.path.join(build, "lexara-cli")
    gen = os.path.join(build, "bench", "lexara-bench-gen")
    for exe in (cli, gen):
        if not os.access(exe, os.X_OK):
            sys.exit(f"scale.py: {exe} is missing; build first (make build)")
    refs = build_refs(build)
    bisect, linescan = os.path.join(refs, "bisect"), os.path.join(refs, "linescan")
    data_root = os.path.join(build, "scale-data")
    os.makedirs(data_root, exist_ok=True)
    table = Table()
    print(f"== {os.cpu_count()} CPUs{', taskset ' + a.cpus if a.cpus else ''}, {a.runs} runs")

    for size in [int(s) for s in a.sizes.split(",")]:
        base = os.path.join(data_root, str(size))
        subprocess.check_call([gen, base, str(size)], stdout=subprocess.DEVNULL)
        work = os.path.join(data_root, f"{size}-work")
        copy_base(base, work)
        dat, dic = os.path.join(base, "Big.DAT"), os.path.join(base, "Big.DIC")
        words = open(os.path.join(base, "1000words.txt")).read().split()
        runs = a.runs if size < 5000000 else max(3, a.runs // 2)
        print(f"== {size:,} entries, {os.path.getsize(dic) / 1e6:.1f} MB")

        def word(r):
            return words[(r * 37) % len(words)].lower()

        measure("lookup", size, table, runs, a.cpus,
                lambda r: [cli, "--data-dir", base, "lookup", word(r)],
                lambda r: [bisect, dat, dic, word(r)], "bisect")
        measure("count", size, table, runs, a.cpus,
                lambda r: [cli, "--data-dir", base, "count"],
                lambda r: [bisect, dat, dic, word(r)], "bisect")
        scratch = os.path.join(data_root, "copy.DIC")
        cp_sync = lambda r: ["sh", "-c", f"cp '{dic}' '{scratch}' && sync '{scratch}'"]
        measure("add", size, table, runs, a.cpus,
                lambda r: [cli, "--data-dir", work, "add", f"qzqzqz{chr(97 + r)}", "x"],
                cp_sync, "cp+sync")
        measure("delete", size, table, runs, a.cpus,
                lambda r: [cli, "--data-dir", work, "delete", "1"], cp_sync, "cp+sync")
        rng = random.Random(size)
        update = os.path.join(data_root, "update.txt")
        with open(update, "w") as f:
            for _ in range(10000):
                w = "upd" + "".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(8))
                f.write(f"{w}@<i>n.</i> new entry\n")
        measure("update 10k", size, table, runs, a.cpus,
                lambda r: [cli, "--data-dir", work, "update", update], cp_sync, "cp+sync",
                before=lambda r: copy_base(base, work))
        out_dat = os.path.join(data_root, "scan.DAT")
        measure("reindex", size, table, runs, a.cpus,
                lambda r: [cli, "--data-dir", work, "reindex"],
                lambda r: [linescan, dic, out_dat], "linescan")
        shutil.rmtree(work)
        for f in (scratch, update, out_dat):
            if os.path.exists(f):
                os.remove(f)
        if size >= 5000000 and not a.keep:
            shutil.rmtree(base)

    if os.path.exists(MUELLER) and shutil.which("sdcv"):
        m = os.path.join(data_root, "mueller")
        if not os.path.exists(os.path.join(m, "Mueller.DIC")):
            os.makedirs(m, exist_ok=True)
            subprocess.check_call([cli, "--data-dir", m, "import", "dictd", MUELLER, "Mueller"],
                                  stdout=subprocess.DEVNULL)
            sd = os.path.join(m, "stardict")
            os.makedirs(sd, exist_ok=True)
            subprocess.check_call([cli, "--data-dir", m, "export", "stardict", "Mueller", sd],
                                  stdout=subprocess.DEVNULL)
        sd = os.path.join(m, "stardict")
        mueller_words = ["walk", "house", "water", "beautiful", "run", "table", "light"]
        measure("mueller lookup", 45903, table, a.runs, a.cpus,
                lambda r: [cli, "--data-dir", m, "--dict", "Mueller", "lookup",
                           mueller_words[r % len(mueller_words)]],
                lambda r: ["sdcv", "-n", "--data-dir", sd, mueller_words[r % len(mueller_words)]],
                "sdcv")
    print()
    print(table.markdown())


if __name__ == "__main__":
    main()
