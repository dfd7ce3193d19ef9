# Measures every row next to its anchor in one run and prints one Markdown table.
# Run through bench/run, which builds the programs and provides the display and session bus.
import argparse
import os
import socket
import statistics
import subprocess
import sys
import time

import idle
import micro
from locked_session import DATA_FOLDER, LockedSession
from windows import Program, fresh_home

here = os.path.dirname(os.path.abspath(__file__))
bench = os.path.dirname(here)
DELIVERY_LOG = os.path.join(DATA_FOLDER, "delivery.log")


def start_times(programs, starts):
    """Per program (argv, first_paint): milliseconds to its first visible window and to the
    workspace's first paint, each (median, lowest, highest) over the starts. first_paint names
    the file in the program's home that gets a line with the mark, and the line's text. The
    programs start in turn, so that a change in the machine's load falls on all of them."""
    times = [([], []) for _ in programs]
    for _ in range(starts):
        for (argv, first_paint), (windows, paints) in zip(programs, times):
            program = Program(argv)
            try:
                windows.append(program.seconds_to_window() * 1000)
                paints.append(program.seconds_to_line(*first_paint, "first paint") * 1000)
            finally:
                program.stop()
    spread = lambda times: (statistics.median(times), min(times), max(times))
    return [(spread(windows), spread(paints)) for windows, paints in times]


def served(folder):
    """An HTTP server for the folder's files on a free port: (process, address)."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    server = subprocess.Popen([sys.executable, "-m", "http.server", str(port), "--bind", "127.0.0.1",
                               "--directory", folder], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        with socket.socket() as s:
            if s.connect_ex(("127.0.0.1", port)) == 0:
                return server, f"http://127.0.0.1:{port}/index.html"
        time.sleep(0.05)
    server.kill()
    raise RuntimeError("the page server did not start")


def idle_of(argv, settle, seconds):
    program = Program(argv)
    try:
        return idle.measure(program, settle, seconds)
    finally:
        program.stop()


def locked_idle_of(argv, stand_in_build, settle, seconds):
    """Idle with ads enabled for a signed-in account while the session is locked."""
    with LockedSession(stand_in_build) as desktop:
        home, env = fresh_home()
        program = Program(argv, home, desktop.sign_in(home, env))
        try:
            program.seconds_to_line(DELIVERY_LOG, "saved enabled choice restored", "restored ads")
            waits = lambda: (program.read(DELIVERY_LOG) or "").count("engine waiting: ")
            before = waits()
            desktop.lock()
            program.seconds_until("wait while locked", lambda: waits() > before)
            return idle.measure(program, settle, seconds)
        finally:
            program.stop()


def row(name, ours, anchor, unit, target):
    ratio = f"{ours / anchor:.2f}x" if anchor else "-"
    return f"| {name} | {ours:.{2 if ours < 100 else 0}f} {unit} | {anchor:.{2 if anchor < 100 else 0}f} {unit} | {ratio} | {target} |"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--stand-in-build", required=True)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--settle", type=float, default=20)
    parser.add_argument("--starts", type=int, default=10)
    args = parser.parse_args()
    program = [os.path.join(args.build, "orvane")]
    bare = [os.path.join(args.build, "bench", "bare_webview")]

    lines = ["| Row | orvane | anchor | ratio | target |", "|---|---|---|---|---|"]

    ours = idle_of(program, args.settle, args.seconds)
    anchor = idle_of(bare, args.settle, args.seconds)
    main_process = "orvane"
    lines.append(row(f"CPU, idle, delivery off ({args.seconds:.0f} s), all processes", ours["cpu"],
                     anchor["cpu"], "% core", "-"))
    lines.append(row(f"CPU, idle, delivery off ({args.seconds:.0f} s), the program's own process",
                     ours["own_cpu"], anchor["own_cpu"], "% core", "-"))
    for (process, thread), rate in sorted(ours["threads"].items()):
        if process == main_process:
            lines.append(f"| wake-ups/s, delivery off: {thread} | {rate:.2f} | - | - | 0 |")
    helpers = lambda m: {k: v for k, v in m["threads"].items() if k[0] not in (main_process, "bare_webview")}
    ours_helpers, anchor_helpers = helpers(ours), helpers(anchor)
    for process in sorted({k[0] for k in ours_helpers} | {k[0] for k in anchor_helpers}):
        o = sum(v for k, v in ours_helpers.items() if k[0] == process)
        a = sum(v for k, v in anchor_helpers.items() if k[0] == process)
        lines.append(row(f"wake-ups/s, {process} (all threads)", o, a, "/s", "bare window"))
    own_bare = sum(v for k, v in anchor["threads"].items() if k[0] == "bare_webview")
    own_ours = sum(v for k, v in ours["threads"].items() if k[0] == main_process)
    lines.append(row("wake-ups/s, the program's own process (all threads)", own_ours, own_bare, "/s", "0"))
    lines.append(row("PSS, all processes", ours["pss"], anchor["pss"], "MiB", "bare + 40 MiB"))
    pss_line = len(lines) - 1

    locked = locked_idle_of([os.path.join(args.stand_in_build, "orvane")], args.stand_in_build,
                            args.settle, args.seconds)
    state = f"delivery on, session locked ({args.seconds:.0f} s)"
    lines.append(row(f"CPU, idle, {state}, all processes", locked["cpu"], anchor["cpu"], "% core",
                     "-"))
    lines.append(row(f"CPU, idle, {state}, the program's own process", locked["own_cpu"],
                     anchor["own_cpu"], "% core", "< 0.1 % core"))
    for (process, thread), rate in sorted(locked["threads"].items()):
        if process == main_process:
            lines.append(f"| wake-ups/s, delivery on, session locked: {thread} | {rate:.2f} | - | - | - |")
    locked_helpers = helpers(locked)
    for process in sorted({k[0] for k in locked_helpers}):
        rate = sum(v for k, v in locked_helpers.items() if k[0] == process)
        lines.append(f"| wake-ups/s, delivery on, session locked: {process} (all threads) | {rate:.2f} /s "
                     "| - | - | - |")
    own_locked = sum(v for k, v in locked["threads"].items() if k[0] == main_process)
    lines.append(row("wake-ups/s, delivery on, session locked, the program's own process "
                     "(all threads)", own_locked, own_bare, "/s", "the engine's 2 passes"))

    pages = os.path.join(args.build, "desktop/shell/web-dist")
    server, page = served(pages)
    try:
        # What of the memory is the page's own: the bare window showing the same page.
        with_page = idle_of(bare + [page], args.settle, args.seconds)
        lines.insert(pss_line + 1, row("PSS, all processes, vs the bare window showing the "
                                       "workspace page", ours["pss"], with_page["pss"], "MiB", "-"))
        (((window, wlow, whigh), (paint, plow, phigh)),
         ((bwindow, bwlow, bwhigh), (bpaint, bplow, bphigh))) = start_times(
            [(program, (DELIVERY_LOG, "workspace first paint")),
             (bare + [page], ("stdout", "first paint"))], args.starts)
    finally:
        server.kill()
    lines.append(row(f"start to first paint, median of {args.starts} (ours {plow:.0f}-{phigh:.0f}, "
                     f"bare {bplow:.0f}-{bphigh:.0f})", paint, bpaint, "ms", "1.3x"))
    lines.append(row(f"start to first window, median of {args.starts} (ours {wlow:.0f}-{whigh:.0f}, "
                     f"bare {bwlow:.0f}-{bwhigh:.0f})", window, bwindow, "ms", "-"))

    generated = os.path.join(args.build, "desktop/shell/generated/desktop/shell/embedded_assets.cpp")
    stored, decoded = micro.embedded_assets(generated)
    lines.append(row("embedded assets stored (Brotli)", stored, 259648, "B", "<= 1x"))
    lines.append(row("embedded assets decoded", decoded, 860412, "B", "-"))

    decode = micro.google_benchmark(os.path.join(args.build, "bench", "decoder_bench"))
    for arg, label in (("0", "noise"), ("1", "texture")):
        ours_ns = decode[f"BM_DecodeRgba/{arg}"]["ns"]  # its loop validates, then decodes
        for anchor_name, target in (("BM_Libspng", "< 1x"), ("BM_Libpng", "-"), ("BM_ZlibInflate", "<= 1.3x")):
            lines.append(row(f"validate + decode 512x512 {label} vs {anchor_name[3:]}", ours_ns / 1e6,
                             decode[f"{anchor_name}/{arg}"]["ns"] / 1e6, "ms", target))

    trip = micro.decode_round_trip(os.path.join(args.build, "bench", "decode_round_trip_bench"))
    for i, quantile in ((0, "p50"), (1, "p99")):
        ours_us, anchor_us = trip["round-trip"][i], trip["in-process"][i]
        lines.append(row(f"ArtDecoder round trip, warm, {quantile}, vs in process "
                         f"(overhead {(ours_us - anchor_us) / 1000:.2f} ms)",
                         ours_us / 1000, anchor_us / 1000, "ms", "overhead < 2 ms at p99"))

    url = micro.google_benchmark(os.path.join(args.build, "bench", "url_parse_bench"))
    url_ns = url["BM_ParseUrlMix"]["time_per_url"] * 1e9
    lines.append(row("URL parse, mix, per URL vs Node URL", url_ns,
                     micro.node_url_ns(os.path.join(bench, "url_parse_node.mjs")), "ns", "-"))
    print("\n".join(lines))


if __name__ == "__main__":
    sys.exit(main())
