# Reading processes and threads from /proc: the tree under a process, each thread's name and
# context switches, and the proportional set size.
import os


def _read(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return None


def children(pid):
    found = []
    for task in os.listdir(f"/proc/{pid}/task") if os.path.isdir(f"/proc/{pid}/task") else []:
        text = _read(f"/proc/{pid}/task/{task}/children") or ""
        found += [int(p) for p in text.split()]
    return found


def tree(pid):
    """The process and all its descendants."""
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        if os.path.isdir(f"/proc/{p}"):
            out.append(p)
            todo += children(p)
    return out


def command_name(pid):
    return (_read(f"/proc/{pid}/comm") or "?").strip()


def threads(pid):
    """{(process name, thread name, tid): context switches so far} for one process."""
    out = {}
    process = command_name(pid)
    base = f"/proc/{pid}/task"
    for tid in os.listdir(base) if os.path.isdir(base) else []:
        status = _read(f"{base}/{tid}/status")
        if status is None:
            continue
        fields = dict(line.split(":", 1) for line in status.splitlines() if ":" in line)
        switches = int(fields["voluntary_ctxt_switches"]) + int(fields["nonvoluntary_ctxt_switches"])
        out[(process, fields["Name"].strip(), int(tid))] = switches
    return out


def cpu_ticks(pid):
    """User + system clock ticks of the whole process so far."""
    stat = _read(f"/proc/{pid}/stat")
    if stat is None:
        return 0
    fields = stat.rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def pss_kib(pid):
    text = _read(f"/proc/{pid}/smaps_rollup") or ""
    for line in text.splitlines():
        if line.startswith("Pss:"):
            return int(line.split()[1])
    return 0
