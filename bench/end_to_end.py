#!/usr/bin/python3
"""End-to-end benchmark: step-to-key latency, CPU, memory and start-up of the program under Xvfb.

Builds what it needs (Release), starts Xvfb, the program with a pseudo-terminal as its receiver
and a recording X client holding the input focus, and writes a text table and a CSV (and, with
--plot, a PNG of the latency distribution and of the cost of the floor's size). Every instant is
CLOCK_MONOTONIC.

    bench/end_to_end.py [--out build/bench] [--steps 1000] [--cpu-seconds 20] [--plot]
                        [--floor-sizes-only]
"""

import argparse
import csv
import os
import queue
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import tty

PROJECT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(PROJECT, "build", "bench-release")
TARGETS = ["treadgrid-connect", "treadgrid_connect_pty", "x_key_recorder", "floor_reference",
           "bare_window", "first_frame_watch"]

FRAME_RATE = 115200 / 10 / 17  # frames per second at the receiver's line rate
STREAMING_PLATES = 20
# (plates known, all live, of which streaming): the first row is the one the others compare with.
FLOOR_SIZES = [(20, 20), (100, 20), (400, 20), (1000, 20), (1000, 1000)]
KEYSYM_A = 0x61
KEY_TIMEOUT_S = 2.0


def program_path(name):
    if name in ("treadgrid_connect_pty", "x_key_recorder"):
        return os.path.join(BUILD, "tests", "tools", name)
    if name == "treadgrid-connect":
        return os.path.join(BUILD, name)
    return os.path.join(BUILD, "bench", name)


def build():
    subprocess.run(["cmake", "-S", PROJECT, "-B", BUILD, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD, "--target", *TARGETS], check=True,
                   stdout=subprocess.DEVNULL)


def frame(module_id, readings, receiver_id=1):
    return bytes([0xFD, receiver_id >> 8, receiver_id & 0xFF, module_id >> 8, module_id & 0xFF,
                  0, 0, 0x11, 0, *readings])


def floor_modules(count):
    """Module ids of the plates besides the stepped one (1), none with the frame prefix in it."""
    modules, module = [], 2
    while len(modules) < count:
        if 0xFD not in (module >> 8, module & 0xFF):
            modules.append(module)
        module += 1
    return modules


STEP_DOWN = frame(1, [250, 0, 0, 0, 0, 0, 0, 0])
STEP_UP = frame(1, [20, 0, 0, 0, 0, 0, 0, 0])


def idle_plate(module):
    return frame(module, [50] * 8)


def changing_plate(module, sent):
    """Readings that move every frame but stay below every threshold, as a real floor's do."""
    return frame(module, [(sent * 7 + field * 13) % 150 for field in range(8)])


class Xvfb:
    def __init__(self):
        read_end, write_end = os.pipe()
        # -br: a black root, which the first-frame probe tells from a drawn frame.
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-noreset", "-r", "-br", "-nolisten", "tcp",
             "-screen", "0", "1280x1024x24"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            self.display = ":" + numbers.readline().strip()

    def stop(self):
        stop(self.process)


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class PseudoTerminal:
    """The receiver: the benchmark writes frames to the master; the program reads the slave."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        # Raw before the program opens it, so nothing is echoed back into the master.
        tty.setraw(self.slave)
        self.path = os.ttyname(self.slave)
        self.lock = threading.Lock()

    def write(self, data):
        with self.lock:
            os.write(self.master, data)

    def close(self):
        os.close(self.master)
        os.close(self.slave)


class Streamer:
    """The other plates, round robin at the full line rate, until stopped."""

    def __init__(self, terminal, changing=False, plates=STREAMING_PLATES):
        self.terminal = terminal
        self.changing = changing
        self.modules = floor_modules(plates)
        self.idle = [idle_plate(module) for module in self.modules]
        self.running = threading.Event()
        self.thread = None
        self.sent = 0

    def __enter__(self):
        self.running.set()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()
        return self

    def __exit__(self, *_):
        self.running.clear()
        self.thread.join()

    def run(self):
        period_ns = int(1e9 / FRAME_RATE)
        start = time.monotonic_ns()
        while self.running.is_set():
            due = start + self.sent * period_ns
            now = time.monotonic_ns()
            if due > now:
                time.sleep((due - now) / 1e9)
                continue
            index = self.sent % len(self.modules)
            self.terminal.write(changing_plate(self.modules[index], self.sent) if self.changing
                                else self.idle[index])
            self.sent += 1


class Recorder:
    """The X client holding the focus; its key events arrive on a queue."""

    def __init__(self, display):
        self.process = subprocess.Popen([program_path("x_key_recorder"), display],
                                        stdout=subprocess.PIPE, text=True)
        ready = self.process.stdout.readline().split()
        if not ready or ready[0] != "ready":
            raise RuntimeError("the key recorder did not start")
        self.window = ready[1]
        self.keys = queue.Queue()
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        for line in self.process.stdout:
            kind, keysym, ns = line.split()[:3]
            self.keys.put((kind, int(keysym, 16), int(ns)))

    def next(self, timeout=KEY_TIMEOUT_S):
        try:
            return self.keys.get(timeout=timeout)
        except queue.Empty:
            return None

    def drain(self):
        while not self.keys.empty():
            self.keys.get_nowait()

    def stop(self):
        stop(self.process)


def wait_for_key(recorder, kind, deadline_s=KEY_TIMEOUT_S):
    """The instant of the next matching key event, or None; other events are skipped."""
    end = time.monotonic() + deadline_s
    while (left := end - time.monotonic()) > 0:
        key = recorder.next(left)
        if key is None:
            return None
        if key[0] == kind and key[1] == KEYSYM_A:
            return key[2]
    return None


def measure_latency(terminal, recorder, steps, rng):
    """Write-to-KeyPress and write-to-KeyRelease, in nanoseconds, plus the count of lost keys."""
    presses, releases, lost = [], [], 0
    for _ in range(steps):
        for data, kind, samples in ((STEP_DOWN, "press", presses), (STEP_UP, "release", releases)):
            time.sleep(rng.uniform(0.020, 0.200))
            written = time.monotonic_ns()
            terminal.write(data)
            arrived = wait_for_key(recorder, kind)
            if arrived is None:
                lost += 1
            else:
                samples.append(arrived - written)
    return presses, releases, lost


def measure_taps(terminal, recorder, taps, rng):
    """Steps released the moment their press arrives: write to KeyPress and write to KeyRelease,
    in nanoseconds, plus the count of lost keys."""
    presses, releases, lost = [], [], 0
    for _ in range(taps):
        time.sleep(rng.uniform(0.020, 0.200))
        written_down = time.monotonic_ns()
        terminal.write(STEP_DOWN)
        pressed = wait_for_key(recorder, "press")
        written_up = time.monotonic_ns()
        terminal.write(STEP_UP)
        released = wait_for_key(recorder, "release")
        for arrived, written, samples in ((pressed, written_down, presses),
                                          (released, written_up, releases)):
            if arrived is None:
                lost += 1
            else:
                samples.append(arrived - written)
    return presses, releases, lost


def send_once(terminal, modules):
    """One frame of each plate, at the line rate, so that the program knows them all."""
    period_s = 1 / FRAME_RATE
    for module in modules:
        terminal.write(idle_plate(module))
        time.sleep(period_s)


def cpu_ns(pid):
    """CPU time of all the program's threads, to the nanosecond, as the scheduler counts it.

    utime and stime come in clock ticks, sampled: a thread that wakes on the timer every 5 ms is
    often the one running when the tick comes, and gets charged far more than it used.
    """
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as stat:
                total += int(stat.read().split()[0])
        except FileNotFoundError:
            pass  # the thread ended meanwhile
    return total


def memory_kib(pid, name):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(name + ":"):
                return int(line.split()[1])
    return 0


def measure_cpu(pid, seconds):
    """CPU time used in the next `seconds`, as a percentage of one core."""
    start_ns, start = cpu_ns(pid), time.monotonic()
    time.sleep(seconds)
    used = (cpu_ns(pid) - start_ns) / 1e9
    return 100.0 * used / (time.monotonic() - start)


def launch(display, argv, cwd):
    """Starts a windowed program; returns it with its exec-to-mapped and exec-to-drawn times."""
    probe = subprocess.Popen([program_path("first_frame_watch"), display], stdout=subprocess.PIPE,
                             text=True)
    if probe.stdout.readline().strip() != "ready":
        raise RuntimeError("the first-frame probe did not start")
    env = dict(os.environ, DISPLAY=display)
    started = time.monotonic_ns()
    process = subprocess.Popen(argv, cwd=cwd, env=env, stdout=subprocess.DEVNULL)
    mapped = int(probe.stdout.readline().split()[1])
    drawn = int(probe.stdout.readline().split()[1])
    probe.wait()
    return process, (mapped - started) / 1e6, (drawn - started) / 1e6


def percentile(samples, fraction):
    ordered = sorted(samples)
    if not ordered:
        return float("nan")
    rank = max(0, min(len(ordered) - 1, int(fraction * len(ordered) + 0.999999) - 1))
    return ordered[rank]


def settle(seconds=2.0):
    time.sleep(seconds)


class Results:
    def __init__(self):
        self.rows = []  # (measure, program, condition, statistic, value, unit)
        self.samples = {}  # (program, condition, event) -> nanoseconds

    def add(self, measure, program, condition, statistic, value, unit):
        self.rows.append((measure, program, condition, statistic, value, unit))

    def add_latency(self, program, condition, presses, releases, lost):
        for event, samples in (("press", presses), ("release", releases)):
            self.samples[(program, condition, event)] = samples
            for name, fraction in (("p50", 0.5), ("p90", 0.9), ("p99", 0.99), ("max", 1.0)):
                self.add("latency_" + event, program, condition, name,
                         percentile(samples, fraction) / 1e6, "ms")
        self.add("latency_lost", program, condition, "count", lost, "keys")

    def value(self, measure, program, condition, statistic):
        for row in self.rows:
            if row[:4] == (measure, program, condition, statistic):
                return row[4]
        return float("nan")


def run_bare_window(xvfb, results, workdir, cpu_seconds, launches):
    startups = []
    for _ in range(launches):
        process, mapped, drawn = launch(xvfb.display, [program_path("bare_window")], workdir)
        startups.append(drawn)
        settle()
        if len(startups) == launches:
            results.add("cpu", "bare_window", "idle", "percent", measure_cpu(process.pid, cpu_seconds), "%")
            results.add("memory", "bare_window", "idle", "VmHWM", memory_kib(process.pid, "VmHWM") / 1024, "MiB")
            results.add("memory", "bare_window", "idle", "VmRSS", memory_kib(process.pid, "VmRSS") / 1024, "MiB")
        stop(process)
    results.add("startup", "bare_window", "exec_to_first_frame", "median", percentile(startups, 0.5), "ms")


def run_program_without_receiver(xvfb, results, workdir, cpu_seconds, launches):
    startups, mapped_times = [], []
    for _ in range(launches):
        process, mapped, drawn = launch(xvfb.display, [program_path("treadgrid-connect")], workdir)
        startups.append(drawn)
        mapped_times.append(mapped)
        settle()
        if len(startups) == launches:
            results.add("cpu", "treadgrid-connect", "no_receiver", "percent",
                        measure_cpu(process.pid, cpu_seconds), "%")
            results.add("memory", "treadgrid-connect", "no_receiver", "VmHWM",
                        memory_kib(process.pid, "VmHWM") / 1024, "MiB")
        stop(process)
    results.add("startup", "treadgrid-connect", "exec_to_window_mapped", "median",
                percentile(mapped_times, 0.5), "ms")
    results.add("startup", "treadgrid-connect", "exec_to_first_frame", "median",
                percentile(startups, 0.5), "ms")


def run_program_with_receiver(xvfb, results, workdir, cpu_seconds, steps, rng):
    terminal = PseudoTerminal()
    name = "treadgrid-connect"
    process, _, _ = launch(xvfb.display, [program_path("treadgrid_connect_pty"), terminal.path], workdir)
    recorder = Recorder(xvfb.display)
    try:
        settle()
        results.add("cpu", name, "receiver_silent", "percent", measure_cpu(process.pid, cpu_seconds), "%")
        results.add("memory", name, "receiver_silent", "VmHWM", memory_kib(process.pid, "VmHWM") / 1024, "MiB")

        # The stepping plate becomes known (and gets its key, 'a') before the first step.
        terminal.write(STEP_UP)
        settle(0.5)
        recorder.drain()
        results.add_latency(name, "isolated", *measure_latency(terminal, recorder, steps, rng))

        with Streamer(terminal) as streamer:
            settle()
            recorder.drain()
            results.add("cpu", name, "streaming", "percent", measure_cpu(process.pid, cpu_seconds), "%")
            results.add("memory", name, "streaming", "VmHWM", memory_kib(process.pid, "VmHWM") / 1024, "MiB")
            streamed_since = (streamer.sent, time.monotonic())
            results.add_latency(name, "streaming", *measure_latency(terminal, recorder, steps, rng))
            rate = (streamer.sent - streamed_since[0]) / (time.monotonic() - streamed_since[1])
            results.add("stream_rate", name, "streaming", "frames_per_s", rate, "1/s")
        # Constant readings leave the picture as it is; moving ones change it in every frame.
        with Streamer(terminal, changing=True):
            settle()
            results.add("cpu", name, "streaming_changing", "percent",
                        measure_cpu(process.pid, cpu_seconds), "%")
            results.add("memory", name, "streaming_changing", "VmHWM",
                        memory_kib(process.pid, "VmHWM") / 1024, "MiB")
        if process.poll() is not None:
            raise RuntimeError("the program ended during the benchmark")
    finally:
        recorder.stop()
        stop(process)
        terminal.close()


def run_floor(xvfb, results, steps, rng):
    terminal = PseudoTerminal()
    name = "floor_reference"
    floor = subprocess.Popen([program_path("floor_reference"), terminal.path, xvfb.display],
                             stdout=subprocess.PIPE, text=True)
    recorder = Recorder(xvfb.display)
    try:
        if floor.stdout.readline().strip() != "ready":
            raise RuntimeError("the floor reference did not start")
        results.add_latency(name, "isolated", *measure_latency(terminal, recorder, steps, rng))
        with Streamer(terminal):
            settle()
            recorder.drain()
            results.add_latency(name, "streaming", *measure_latency(terminal, recorder, steps, rng))
    finally:
        recorder.stop()
        stop(floor)
        terminal.close()


def floor_condition(known, streaming):
    return f"floor_{known}_streaming_{streaming}"


def run_floor_sizes(xvfb, results, workdir, cpu_seconds, taps, rng):
    """The program with floors of every size: each with a settings file of its own, so no plate
    starts offline, and its plates all sent once before the streaming of moving readings."""
    name = "treadgrid-connect"
    for known, streaming in FLOOR_SIZES:
        condition = floor_condition(known, streaming)
        folder = os.path.join(workdir, condition)
        os.makedirs(folder)
        terminal = PseudoTerminal()
        process, _, _ = launch(xvfb.display, [program_path("treadgrid_connect_pty"), terminal.path],
                               folder)
        recorder = Recorder(xvfb.display)
        try:
            settle()
            # The stepped plate first, so that it takes the first key, 'a'.
            terminal.write(STEP_UP)
            send_once(terminal, floor_modules(known))
            settle()
            with Streamer(terminal, changing=True, plates=streaming):
                settle()
                recorder.drain()
                results.add("cpu", name, condition, "percent", measure_cpu(process.pid, cpu_seconds), "%")
                results.add_latency(name, condition, *measure_taps(terminal, recorder, taps, rng))
            if process.poll() is not None:
                raise RuntimeError(f"the program ended during the floor of {known} plates")
        finally:
            recorder.stop()
            stop(process)
            terminal.close()


def floor_figures(results):
    """(plates known, streaming, CPU %, taps p50 ms, taps p99 ms, release p99 ms, lost keys)."""
    program = "treadgrid-connect"
    rows = []
    for known, streaming in FLOOR_SIZES:
        condition = floor_condition(known, streaming)
        rows.append((known, streaming, results.value("cpu", program, condition, "percent"),
                     results.value("latency_press", program, condition, "p50"),
                     results.value("latency_press", program, condition, "p99"),
                     results.value("latency_release", program, condition, "p99"),
                     results.value("latency_lost", program, condition, "count")))
    return rows


def floor_targets(results):
    figures = floor_figures(results)
    _, _, base_cpu, _, base_p99, _, _ = figures[0]
    rows = []
    for known, streaming, cpu, _, p99, _, _ in figures:
        if known != 1000:
            continue
        rows.append((f"taps p99, {known}/{streaming} over 20/20", f"{p99 - base_p99:+.2f} ms",
                     "<= +2 ms", p99 - base_p99 <= 2.0))
        rows.append((f"CPU, {known}/{streaming} over 20/20", f"{cpu / base_cpu:.2f} x", "<= 1.5 x",
                     cpu / base_cpu <= 1.5))
    return rows


def targets(results):
    """(what, figure, target, met) for every target of the benchmark."""
    program, floor = "treadgrid-connect", "floor_reference"
    rows = []
    for event in ("press", "release"):
        for statistic, limit in (("p50", 0.5), ("p99", 2.0)):
            added = (results.value("latency_" + event, program, "isolated", statistic)
                     - results.value("latency_" + event, floor, "isolated", statistic))
            rows.append((f"isolated {event} {statistic} above floor", f"{added:.2f} ms",
                         f"<= {limit} ms", added <= limit))
        p99 = results.value("latency_" + event, program, "streaming", "p99")
        rows.append((f"streaming {event} p99", f"{p99:.2f} ms", "<= 6 ms", p99 <= 6.0))
    # streaming_changing is measured beside them: moving readings, which the targets leave open.
    for condition, limit in (("no_receiver", 0.2), ("receiver_silent", 1.0), ("streaming", 25.0)):
        cpu = results.value("cpu", program, condition, "percent")
        rows.append((f"CPU {condition}", f"{cpu:.2f} %", f"<= {limit} %", cpu <= limit))
    bare = results.value("memory", "bare_window", "idle", "VmHWM")
    peak = max(results.value("memory", program, c, "VmHWM")
               for c in ("no_receiver", "receiver_silent", "streaming", "streaming_changing"))
    rows.append(("peak RSS above bare window", f"{peak - bare:.1f} MiB", "<= 15 MiB",
                 peak - bare <= 15.0))
    rows += floor_targets(results)
    # A run that left a part out has no figures for its targets.
    return [row for row in rows if not row[1].startswith("nan")]


def text_table(results):
    lines = ["latency, write to key event at the recording client (ms)",
             f"{'program':<18} {'condition':<10} {'event':<8} {'p50':>7} {'p90':>7} {'p99':>7} "
             f"{'max':>7} {'lost':>5}"]
    for program in ("floor_reference", "treadgrid-connect"):
        for condition in ("isolated", "streaming"):
            for event in ("press", "release"):
                figures = [results.value("latency_" + event, program, condition, s)
                           for s in ("p50", "p90", "p99", "max")]
                lost = results.value("latency_lost", program, condition, "count")
                lines.append(f"{program:<18} {condition:<10} {event:<8} "
                             + " ".join(f"{f:7.2f}" for f in figures) + f" {lost:5.0f}")
    lines += ["", "floor size: plates known (all live), of which streaming moving readings; taps are steps",
              "on one more plate, released the moment their press arrives (ms)",
              f"{'known':>6} {'streaming':>9} {'CPU %':>7} {'taps p50':>9} {'taps p99':>9} "
              f"{'release p99':>11} {'lost':>5}"]
    for known, streaming, cpu, p50, p99, release_p99, lost in floor_figures(results):
        lines.append(f"{known:6d} {streaming:9d} {cpu:7.1f} {p50:9.2f} {p99:9.2f} {release_p99:11.2f} "
                     f"{lost:5.0f}")
    lines += ["", f"{'measure':<50} {'value':>10}"]
    for measure, program, condition, statistic, value, unit in results.rows:
        if measure.startswith("latency"):
            continue
        label = f"{measure} {program} {condition}"
        lines.append(f"{label:<50} {value:10.2f} {unit} ({statistic})")
    lines += ["", f"{'target':<36} {'figure':>10} {'target':>10}  met"]
    for what, figure, target, met in targets(results):
        lines.append(f"{what:<36} {figure:>10} {target:>10}  {'yes' if met else 'NO'}")
    return "\n".join(lines) + "\n"


def write_outputs(results, out):
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "end_to_end.csv"), "w", newline="") as table:
        writer = csv.writer(table)
        writer.writerow(["measure", "program", "condition", "statistic", "value", "unit"])
        for row in results.rows:
            writer.writerow([*row[:4], f"{row[4]:.4f}" if isinstance(row[4], float) else row[4], row[5]])
    with open(os.path.join(out, "end_to_end_samples.csv"), "w", newline="") as samples:
        writer = csv.writer(samples)
        writer.writerow(["program", "condition", "event", "latency_ns"])
        for (program, condition, event), values in results.samples.items():
            for value in values:
                writer.writerow([program, condition, event, value])
    report = text_table(results)
    with open(os.path.join(out, "end_to_end.txt"), "w") as text:
        text.write(report)
    return report


def plot(results, out):
    """A PNG: the latency distributions, cumulative on a log time axis, and below them the taps'
    latency and the CPU against the floor's size."""
    from matplotlib.figure import Figure  # no display needed: the figure draws into the PNG
    from matplotlib.ticker import FuncFormatter

    colors = {("floor_reference", "isolated"): "#888888", ("floor_reference", "streaming"): "#444444",
              ("treadgrid-connect", "isolated"): "#1f77b4",
              ("treadgrid-connect", "streaming"): "#d62728"}
    figure = Figure(figsize=(9.6, 9.6), dpi=100, layout="constrained")
    panels = figure.subplot_mosaic([["latency", "latency"], ["taps", "cpu"]],
                                   height_ratios=[1.2, 1])
    axes = panels["latency"]
    for (program, condition), color in colors.items():
        for event, style in (("press", "-"), ("release", "--")):
            samples = sorted(v / 1e6 for v in results.samples.get((program, condition, event), []))
            if not samples:
                continue
            fractions = [(i + 1) / len(samples) for i in range(len(samples))]
            axes.step(samples, fractions, where="post", color=color, linestyle=style, linewidth=1.5,
                      label=f"{program} {condition} {event}")
    axes.set_xscale("log")
    axes.set_xlim(0.1, 100)
    axes.xaxis.set_major_formatter(FuncFormatter(lambda ms, _: f"{ms:g}"))
    axes.set_ylim(0, 1)
    axes.set_xlabel("write to KeyPress/KeyRelease (ms, log scale)")
    axes.set_ylabel("fraction of steps")
    axes.grid(True, which="both", color="#dddddd")
    if axes.get_lines():  # a run of the floor sizes alone has no distributions
        axes.legend(loc="upper left", bbox_to_anchor=(1.02, 1), fontsize="small", frameon=False)

    figures = floor_figures(results)
    few = [row for row in figures if row[1] == STREAMING_PLATES]
    every = [row for row in figures if row[0] == row[1] and row[1] != STREAMING_PLATES]
    taps, cpu = panels["taps"], panels["cpu"]
    for rows, marker, streaming in ((few, "o-", f"{STREAMING_PLATES} streaming"),
                                    (every, "s", "all streaming")):
        known = [row[0] for row in rows]
        taps.plot(known, [row[3] for row in rows], marker, color="#1f77b4",
                  label=f"taps p50, {streaming}")
        taps.plot(known, [row[4] for row in rows], marker, color="#d62728",
                  label=f"taps p99, {streaming}")
        cpu.plot(known, [row[2] for row in rows], marker, color="#2ca02c", label=streaming)
    for axes, label in ((taps, "write to KeyPress (ms)"), (cpu, "CPU, all threads (% of a core)")):
        axes.set_xscale("log")
        axes.set_xticks([row[0] for row in few])
        axes.xaxis.set_major_formatter(FuncFormatter(lambda plates, _: f"{plates:g}"))
        axes.set_xlabel("plates known (all live)")
        axes.set_ylabel(label)
        axes.set_ylim(bottom=0)
        axes.grid(True, which="both", color="#dddddd")
        axes.legend(fontsize="small", frameon=False)
    figure.savefig(os.path.join(out, "end_to_end_latency.png"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(PROJECT, "build", "bench"))
    parser.add_argument("--steps", type=int, default=1000)
    parser.add_argument("--cpu-seconds", type=float, default=20.0)
    parser.add_argument("--launches", type=int, default=5, help="start-up launches per program")
    parser.add_argument("--plot", action="store_true", help="also draw the latency distribution")
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--floor-sizes-only", action="store_true",
                        help="only the floors of 20 to 1000 plates")
    options = parser.parse_args()

    for tool in ("Xvfb", "cmake"):
        if shutil.which(tool) is None:
            sys.exit(f"end_to_end: {tool} is missing; run scripts/setup.sh")
    if options.plot:
        try:
            import matplotlib  # noqa: F401  (checked now, not after the measuring)
        except ImportError:
            sys.exit("end_to_end: matplotlib is missing (python3-matplotlib); run scripts/setup.sh")
    if not options.no_build:
        build()
    sys.setswitchinterval(0.0005)
    rng = random.Random(9)
    results = Results()
    xvfb = Xvfb()
    try:
        with tempfile.TemporaryDirectory(prefix="treadgrid_bench_") as workdir:
            if not options.floor_sizes_only:
                run_bare_window(xvfb, results, workdir, options.cpu_seconds, options.launches)
                run_program_without_receiver(xvfb, results, workdir, options.cpu_seconds,
                                             options.launches)
                run_program_with_receiver(xvfb, results, workdir, options.cpu_seconds, options.steps,
                                          rng)
                run_floor(xvfb, results, options.steps, rng)
            run_floor_sizes(xvfb, results, workdir, options.cpu_seconds, options.steps, rng)
    finally:
        xvfb.stop()
    print(write_outputs(results, options.out), end="")
    if options.plot:
        plot(results, options.out)
    print(f"results in {options.out}")


if __name__ == "__main__":
    main()
