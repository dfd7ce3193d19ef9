# Idle cost of a running program: context switches per second of every thread of it and of the
# processes it started, its CPU share and its PSS.
import os
import time

from procs import cpu_ticks, pss_kib, threads, tree

TICKS = os.sysconf("SC_CLK_TCK")


def snapshot(root):
    pids = tree(root)
    switches = {}
    for pid in pids:
        switches.update(threads(pid))
    return pids, switches, sum(cpu_ticks(p) for p in pids), cpu_ticks(root)


def measure(program, settle, seconds):
    """{ 'threads': {(process, thread): wake-ups per second}, 'cpu': % of one core (all
    processes), 'own_cpu': the same of the program's own process, 'pss': MiB }"""
    time.sleep(settle)
    _, before, ticks_before, own_before = snapshot(program.pid)
    time.sleep(seconds)
    pids, after, ticks_after, own_after = snapshot(program.pid)
    rates = {}
    for key, count in after.items():
        process, name, _ = key
        delta = count - before.get(key, 0)
        rates[(process, name)] = rates.get((process, name), 0) + delta / seconds
    return {
        "threads": rates,
        "cpu": 100 * (ticks_after - ticks_before) / TICKS / seconds,
        "own_cpu": 100 * (own_after - own_before) / TICKS / seconds,
        "pss": sum(pss_kib(p) for p in pids) / 1024,
    }
