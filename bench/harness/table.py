# Measures every row next to its anchor in one run and prints one Markdown table.
# Run through bench/run, which builds the programs and provides the display and session bus.
import argparse
import os
import statistics
import sys

import idle
import micro
from windows import Program

here = os.path.dirname(os.path.abspath(__file__))
bench = os.path.dirname(here)


def start_times(argv, starts):
    times = []
    for _ in range(starts):
        program = Program(argv)
        try:
            times.append(program.seconds_to_window() * 1000)
        finally:
            program.stop()
    return statistics.median(times), min(times), max(times)


def idle_of(argv, settle, seconds):
    program = Program(argv)
    try:
        return idle.measure(program, settle, seconds)
    finally:
        program.stop()


def row(name, ours, anchor, unit, target):
    ratio = f"{ours / anchor:.2f}x" if anchor else "-"
    return f"| {name} | {ours:.{2 if ours < 100 else 0}f} {unit} | {anchor:.{2 if anchor < 100 else 0}f} {unit} | {ratio} | {target} |"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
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

    median, low, high = start_times(program, args.starts)
    bmedian, blow, bhigh = start_times(bare, args.starts)
    lines.append(row(f"start to first window, median of {args.starts} (ours {low:.0f}-{high:.0f}, "
                     f"bare {blow:.0f}-{bhigh:.0f})", median, bmedian, "ms", "1.3x"))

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
