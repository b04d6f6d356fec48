#!/usr/bin/env python3
"""The browser build's logic under Node against the desktop build: the bot's two-stage run
without drawing, run in turn (desktop, Node, desktop, Node ...) so a drift in the machine's
speed hits both alike; each figure is the median over the pairs of that pair's ratio.

  bench/web/logic-speed.py [--runs N] [--compiled] [--node-flag F ...] NATIVE_BINARY WEB_JS

By default Node runs the WebAssembly as a browser does: a quick first compile, then the
functions that turn out hot compiled again optimized on other threads while the game runs
(that CPU counts in the game's figure). --compiled has Node compile every function
optimized before main() instead (in the start's figure), so the game's figure is the
compiled game's own speed.

Prints, for CPU (user + system, every thread) and wall time:
  game only     Node's run from main() to the exit (bench/web/timed-run.cjs), start left out
  whole process Node's process from its start to its exit, start included
against the desktop build's whole process (its start is a few milliseconds)."""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

FLAGS = ["--headless", "--no-render", "--prefs-memory", "--bot", "--stages", "2", "--seed", "1",
         "--fixed-dt", "0.0166667"]
HERE = os.path.dirname(os.path.abspath(__file__))


def run(cmd, env=None):
    """Runs cmd; returns (cpu seconds of it and its children, wall seconds, stdout)."""
    with tempfile.TemporaryFile() as out:
        t0 = time.monotonic()
        proc = subprocess.Popen(cmd, stdout=out, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, env=env)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.monotonic() - t0
        proc.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        text = out.read().decode()
    if proc.returncode != 0:
        sys.exit(f"logic-speed: {' '.join(cmd)} exited with {proc.returncode}")
    return usage.ru_utime + usage.ru_stime, wall, text


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--runs", type=int, default=7, help="pairs to time (after one pair not counted)")
    ap.add_argument("--compiled", action="store_true", help="compile all the WebAssembly optimized before main()")
    ap.add_argument("--node-flag", action="append", default=[], help="a flag for node (repeatable)")
    ap.add_argument("native")
    ap.add_argument("web_js")
    args = ap.parse_args()

    env = dict(os.environ)
    env.setdefault("NODE_PATH", "/usr/share/nodejs:/usr/lib/nodejs")
    fd, timing = tempfile.mkstemp(suffix=".json")
    os.close(fd)
    env["UNEARTH_TIMING_FILE"] = timing
    if args.compiled:
        args.node_flag += ["--no-liftoff", "--no-wasm-lazy-compilation"]
    node_cmd = ["node", *args.node_flag, os.path.join(HERE, "timed-run.cjs"), args.web_js, *FLAGS]
    native_cmd = [args.native, *FLAGS]

    rows = {k: [] for k in ("native_cpu", "native_wall", "game_cpu", "game_wall", "whole_cpu", "whole_wall",
                            "start_cpu", "start_wall")}
    try:
        for i in range(args.runs + 1):
            n_cpu, n_wall, n_out = run(native_cmd)
            w_cpu, w_wall, w_out = run(node_cmd, env)
            if w_out != n_out:
                sys.exit("logic-speed: the two builds printed other stage lines:\n" + n_out + "---\n" + w_out)
            with open(timing) as f:
                t = json.load(f)
            if i == 0:
                continue  # warm-up: file caches, CPU clocks
            rows["native_cpu"].append(n_cpu)
            rows["native_wall"].append(n_wall)
            rows["game_cpu"].append(t["runCpuMs"] / 1000)
            rows["game_wall"].append(t["runWallMs"] / 1000)
            rows["start_cpu"].append(t["startCpuMs"] / 1000)
            rows["start_wall"].append(t["startWallMs"] / 1000)
            rows["whole_cpu"].append(w_cpu)
            rows["whole_wall"].append(w_wall)
            print(f"pair {i}: desktop {n_cpu:.2f} s cpu {n_wall:.2f} s wall; node game {rows['game_cpu'][-1]:.2f} s cpu "
                  f"{rows['game_wall'][-1]:.2f} s wall, start {rows['start_cpu'][-1]:.2f} s cpu, "
                  f"whole {w_cpu:.2f} s cpu {w_wall:.2f} s wall", flush=True)
    finally:
        os.unlink(timing)

    def med(key):
        return statistics.median(rows[key])

    def ratio(a, b):
        return statistics.median(x / y for x, y in zip(rows[a], rows[b]))

    print(f"node flags: {' '.join(args.node_flag) or '(none)'}")
    print(f"median of {args.runs} pairs (load average {os.getloadavg()[0]:.1f}, {os.cpu_count()} cores):")
    print(f"  desktop build, whole process    {med('native_cpu'):6.2f} s cpu  {med('native_wall'):6.2f} s wall")
    print(f"  Node, start (compile, unpack)   {med('start_cpu'):6.2f} s cpu  {med('start_wall'):6.2f} s wall")
    print(f"  Node, game only                 {med('game_cpu'):6.2f} s cpu  {med('game_wall'):6.2f} s wall"
          f"   {ratio('game_cpu', 'native_cpu'):.2f}x cpu  {ratio('game_wall', 'native_wall'):.2f}x wall")
    print(f"  Node, whole process             {med('whole_cpu'):6.2f} s cpu  {med('whole_wall'):6.2f} s wall"
          f"   {ratio('whole_cpu', 'native_cpu'):.2f}x cpu  {ratio('whole_wall', 'native_wall'):.2f}x wall")


if __name__ == "__main__":
    main()
