# The in-process rows: the benchmark programs' JSON, the embedded assets' sizes and Node's URL.
import json
import re
import subprocess


def google_benchmark(binary, repetitions=5):
    """{name: median real time in ns} of a Google Benchmark program. The repetitions of all its
    rows run interleaved in random order, so a change in the machine's load falls on a row and
    its anchor alike."""
    out = subprocess.run([binary, "--benchmark_format=json", f"--benchmark_repetitions={repetitions}",
                          "--benchmark_report_aggregates_only=true",
                          "--benchmark_enable_random_interleaving=true"],
                         capture_output=True, text=True, check=True).stdout
    rows = {}
    for row in json.loads(out)["benchmarks"]:
        if row.get("aggregate_name") != "median":
            continue
        unit = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[row["time_unit"]]
        rows[row["run_name"]] = {"ns": row["real_time"] * unit, **row}
    return rows


def node_url_ns(script):
    out = subprocess.run(["node", script], capture_output=True, text=True, check=True).stdout
    return float(re.search(r"([\d.]+) ns/url", out).group(1))


def embedded_assets(generated_source):
    """(bytes stored, bytes decoded) of the generated embedded-assets source."""
    with open(generated_source) as f:
        text = f.read()
    stored = len(re.findall(r"0x[0-9a-fA-F]{2}", text.split("std::span<const EmbeddedAsset>")[0]))
    decoded = sum(int(n) for n in re.findall(r"kBody\d+, (\d+)\}", text))
    return stored, decoded


def decode_round_trip(binary):
    """{'round-trip': (p50, p99), 'in-process': (p50, p99)} in microseconds."""
    out = subprocess.run([binary], capture_output=True, text=True, check=True).stdout
    return {m.group(1): (float(m.group(2)), float(m.group(3)))
            for m in re.finditer(r"(\S+) p50 ([\d.]+) us p99 ([\d.]+) us", out)}
