#!/usr/bin/env python3
"""The figures of one benchmark run: prints them, and writes them into the docs.

    bench/summary.py [--write ROOT] [--build DIR] [--run WHAT] RESULTS.json...

Reads Google Benchmark's JSON results (each benchmark at its fastest repetition) and prints every
table. With --write it also writes, under ROOT:
  - docs/figures.md, the one table of named figures, with the run's date and machine;
  - each `<!-- bench: ID -->...<!-- /bench -->` block of docs/*.md and README.md, with table ID;
  - each `<!-- figure: NAME -->...<!-- /figure -->` placeholder, with figure NAME's value.
Writing twice from the same results gives the same files. tests/docs/figures checks the pages
against docs/figures.md.
"""
import argparse
import datetime
import hashlib
import json
import os
import pathlib
import platform
import re
import subprocess
import sys

TO_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
NOT_MEASURED = "not measured"


class Run:
    """Each benchmark at its fastest repetition: time (ns), counters, label."""

    def __init__(self, paths):
        self.time, self.counters, self.label, self.context = {}, {}, {}, {}
        self.used = set()
        for path in paths:
            data = json.load(open(path))
            self.context = self.context or data.get("context", {})
            for b in data["benchmarks"]:
                if b.get("run_type") != "iteration" or b.get("error_occurred"):
                    continue
                # A fixed iteration count is part of the name; the figures do not depend on it.
                name = re.sub(r"/iterations:\d+", "", b["run_name"])
                t = b["real_time"] * TO_NS[b.get("time_unit", "ns")]
                if t < self.time.get(name, float("inf")):
                    self.time[name] = t
                    self.counters[name] = {k: v for k, v in b.items() if isinstance(v, (int, float))}
                    self.label[name] = b.get("label", "")

    def t(self, name):
        self.used.add(name)
        return self.time[name]

    def counter(self, name, key):
        self.used.add(name)
        return self.counters[name][key]


def t(ns):
    """A time in the unit that suits it, three figures."""
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("µs", 1e3), ("ns", 1.0)):
        if ns >= scale or unit == "ns":
            v = ns / scale
            return f"{v:.3g} {unit}" if v < 1000 else f"{v:.0f} {unit}"


def x(ratio):
    """A ratio: two decimals below 10, one below 100, none above."""
    digits = 2 if ratio < 10 else 1 if ratio < 100 else 0
    return f"{ratio:.{digits}f}×"


def span(values, form):
    """The range of values, as "lo to hi" (one value alone where they are equal)."""
    lo, hi = form(min(values)), form(max(values))
    unit = re.search(r"\s?[^\d.]+$", hi)
    if unit and lo.endswith(unit.group(0)):
        lo = lo[:-len(unit.group(0))]  # "6 to 120 ns", "12.6 to 14.0×"
    return lo if lo == hi else f"{lo} to {hi}"


class Table:
    def __init__(self, id, title, header):
        self.id, self.title, self.header, self.rows = id, title[0].upper() + title[1:], header, []

    def add(self, make):
        """Adds the row make() gives; a row whose figures the run lacks is left out, and a cell
        whose figure it lacks stays empty."""
        cells = []
        for cell in make():
            try:
                cells.append(cell() if callable(cell) else cell)
            except (KeyError, ZeroDivisionError, TypeError, ValueError):
                cells.append("")
        if any(c for c in cells[1:]):
            self.rows.append(cells)

    def columns(self):
        """The columns that have a figure in some row: no empty columns."""
        return [i for i in range(len(self.header)) if i == 0 or any(r[i] for r in self.rows)]

    def text(self):
        keep = self.columns()
        grid = [[self.header[i] for i in keep]] + [[r[i] or "-" for i in keep] for r in self.rows]
        widths = [max(len(row[i]) for row in grid) for i in range(len(keep))]
        lines = [self.title]
        for row in grid:
            lines.append("  " + "  ".join(c.ljust(w) if i == 0 else c.rjust(w)
                                          for i, (c, w) in enumerate(zip(row, widths))))
        return "\n".join(lines)

    def markdown(self):
        keep = self.columns()
        lines = [f"*{self.title}*", "", "| " + " | ".join(self.header[i] for i in keep) + " |",
                 "|" + "---|" * len(keep)]
        lines += ["| " + " | ".join(r[i] or "–" for i in keep) + " |" for r in self.rows]
        return "\n".join(lines)


def per_frame_tables(run, tables):
    sizes = {32: "32 × 32", 64: "64 × 64", 256: "256 × 256"}
    scan = Table("scan", "SpriteHitPixel between two n × n frames, no hit (the whole overlap read), "
                 "and a hit at the first pixel", ["bits, frame", "no-hit scan", "scan / floor",
                                                  "per-pixel scan / scan", "early hit"])
    for bpp in (8, 16, 24, 32):
        for n in (32, 64, 256):
            k = f"{bpp}/{n}"
            scan.add(lambda k=k, bpp=bpp, n=n: [
                f"{bpp} bits, {sizes[n]}", lambda: t(run.t(f"BM_HitPixelNoHit/{k}")),
                lambda: x(run.t(f"BM_HitPixelNoHit/{k}") / run.t(f"BM_Floor/{k}")),
                lambda: x(run.t(f"BM_PerPixel/{k}") / run.t(f"BM_HitPixelNoHit/{k}")),
                lambda: t(run.t(f"BM_HitPixelEarlyHit/{k}"))])
    tables.append(scan)

    masks = Table("masks", "Pixel tests from masks (BuildMask on both sheets), by frame size; "
                  "no hit unless said", ["case", *sizes.values()])
    for bpp in (8, 16, 24, 32):
        masks.add(lambda bpp=bpp: [f"scan / masks, {bpp} bits"] + [
            lambda n=n: x(run.t(f"BM_HitPixelNoHit/{bpp}/{n}") / run.t(f"BM_MaskNoHit/{bpp}/{n}"))
            for n in sizes])
    for bpp in (16, 32):
        for what, num, den in (("masks: half overlap at an odd x offset / full aligned overlap",
                                "BM_MaskHalfOdd", "BM_MaskNoHit"),
                               ("early hit, masks / scan", "BM_MaskEarlyHit", "BM_HitPixelEarlyHit"),
                               ("SpriteHitArea / SpriteHitPixel, masks", "BM_MaskArea", "BM_MaskNoHit"),
                               ("SpriteHitPoint / SpriteHitPixel, masks", "BM_MaskPoint",
                                "BM_MaskNoHit")):
            masks.add(lambda bpp=bpp, what=what, num=num, den=den: [f"{what}, {bpp} bits"] + [
                lambda n=n: x(run.t(f"{num}/{bpp}/{n}") / run.t(f"{den}/{bpp}/{n}")) for n in sizes])
        masks.add(lambda bpp=bpp: [f"masks, no hit: time, {bpp} bits"] + [
            lambda n=n: t(run.t(f"BM_MaskNoHit/{bpp}/{n}")) for n in sizes])
    tables.append(masks)

    portable = Table("portable", "The portable 64-bit word scan / the vector scan (SSE2 or NEON), "
                     "two n × n frames, no hit", ["bits", *sizes.values()])
    for bpp in (8, 16, 24, 32):
        portable.add(lambda bpp=bpp: [f"{bpp}"] + [lambda n=n: x(
            run.t(f"BM_PortableScan/{bpp}/{n}") / run.t(f"BM_EngineScan/{bpp}/{n}")) for n in sizes])
    tables.append(portable)


def drawing_tables(run, tables):
    draw = Table("draw", "Draw of one n × n frame with its shadow (40 % opaque, alpha 125), a call "
                 "at each of 64 places of a 640 × 480 screen of the sheet's depth in turn: "
                 "time a call",
                 ["bits, frame", "painted (masked sheet)", "SDL's two blits (no mask)",
                  "SDL's blits / painted", "painted / one keyed blit of the frame",
                  "painted / memcpy of its rows"])
    for bpp in (16, 32):
        for n in (32, 64):
            k = f"{bpp}/{n}"
            draw.add(lambda k=k, bpp=bpp, n=n: [
                f"{bpp} bits, {n} × {n}", lambda: t(run.t(f"BM_DrawMasked/{k}")),
                lambda: t(run.t(f"BM_DrawBlitted/{k}")),
                lambda: x(run.t(f"BM_DrawBlitted/{k}") / run.t(f"BM_DrawMasked/{k}")),
                lambda: x(run.t(f"BM_DrawMasked/{k}") / run.t(f"BM_KeyedFrameBlit/{k}")),
                lambda: x(run.t(f"BM_DrawMasked/{k}") / run.t(f"BM_DrawFloor/{k}"))])
    tables.append(draw)

    blend = Table("blend", "The shadow's blend of a 32 × 32 frame by each kernel set the processor "
                  "has", ["bits", "one pixel at a time / 16-byte vectors", "16-byte vectors / AVX2"])
    for bpp in (16, 32):
        blend.add(lambda bpp=bpp: [
            f"{bpp}", lambda: x(run.t(f"BM_PaintBlend/0/{bpp}") / run.t(f"BM_PaintBlend/1/{bpp}")),
            lambda: x(run.t(f"BM_PaintBlend/1/{bpp}") / run.t(f"BM_PaintBlend/2/{bpp}"))])
    tables.append(blend)

    scene = Table("scene", "A scene of 1 000 shadowed 32 × 32 sprites on a 640 × 480 screen: one "
                  "frame's drawing", ["bits", "masked Draw", "Draw without a mask",
                                      "SDL 1.2's RLE blits (the peer)", "peer / masked Draw",
                                      "without a mask / masked"])
    for bpp in (16, 32):
        scene.add(lambda bpp=bpp: [
            f"{bpp}", lambda: t(run.t(f"BM_SceneDraw/{bpp}/1")),
            lambda: t(run.t(f"BM_SceneDraw/{bpp}/0")), lambda: t(run.t(f"BM_SceneSdlRle/{bpp}")),
            lambda: x(run.t(f"BM_SceneSdlRle/{bpp}") / run.t(f"BM_SceneDraw/{bpp}/1")),
            lambda: x(run.t(f"BM_SceneDraw/{bpp}/0") / run.t(f"BM_SceneDraw/{bpp}/1"))])
    tables.append(scene)


def group_tables(run, tables):
    groups = Table("groups", "VexletGroup::Hits among N 32 × 32 sprites, about 1 % touching: the "
                   "double loop over SpriteHit / Hits", ["sprites", "all pairs / Hits",
                                                         "all pairs / Hits, all moving",
                                                         "Hits by pixels (masks)"])
    for n in (100, 1000, 10000):
        groups.add(lambda n=n: [
            f"{n}", lambda: x(run.t(f"BM_AllPairs/{n}") / run.t(f"BM_GroupHits/{n}")),
            lambda: x(run.t(f"BM_AllPairs/{n}") / run.t(f"BM_GroupHitsMoving/{n}")),
            lambda: t(run.t(f"BM_GroupHitsPixel/{n}"))])
    tables.append(groups)
    tables.extend(layout_tables(run))


# Benchmarks with a "per" counter (seconds per sprite and per pair found) whose arguments are
# layout/sprites[/pixels] tables by layout, whatever their family: a new family appears as a new
# table. The ...Large families hold the largest sizes of the family without the suffix.
PER_FAMILIES = {"BM_LayoutOne": "one group's g.Hits(pairs)",
                "BM_LayoutTwo": "the same sprites in two groups, a.Hits(b, pairs)",
                "BM_SweepAlone": "the broad phase alone on the same frames",
                "BM_PlainSweep": "a plain sort-and-sweep of the same frames (std::sort of a packed "
                                 "array by left edge each call, then a sweep on x)"}


def layout_tables(run):
    cells = {}  # (family, pixels) -> {layout label: {n: ns}}
    for name, counters in run.counters.items():
        m = re.fullmatch(r"(BM_\w+?)(?:Large)?/(\d+)/(\d+)(?:/(\d+))?", name)
        if not m or "per" not in counters:
            continue
        family, n, pixels = m.group(1), int(m.group(3)), m.group(4) == "1"
        label = run.label.get(name, "").removesuffix(", pixels") or f"layout {m.group(2)}"
        row = cells.setdefault((family, pixels), {}).setdefault((int(m.group(2)), label), {})
        row[n] = run.counter(name, "per") * 1e9
    tables = []
    for (family, pixels), rows in sorted(cells.items()):
        sizes = sorted({n for row in rows.values() for n in row})
        what = PER_FAMILIES.get(family, family)
        table = Table(f"{family.removeprefix('BM_').lower()}{'-pixels' if pixels else ''}",
                      f"{what}{', by pixels' if pixels else ', by rectangles'}: ns per (sprite + "
                      "pair found), and its growth to the next size",
                      ["layout"] + [f"{n // 1000} k" for n in sizes] +
                      [f"{a // 1000} k → {b // 1000} k" for a, b in zip(sizes, sizes[1:])])
        for (_, label), row in sorted(rows.items()):
            table.add(lambda label=label, row=row: [label] + [
                f"{row[n]:.1f}" if n in row else "" for n in sizes] + [
                x(row[b] / row[a]) if a in row and b in row else "" for a, b in zip(sizes, sizes[1:])])
        tables.append(table)
    hits, plain = cells.get(("BM_LayoutOne", False), {}), cells.get(("BM_PlainSweep", False), {})
    if plain:
        sizes = sorted({n for row in plain.values() for n in row})
        versus = Table("versus-plain", "the time of one group's g.Hits(pairs) by rectangles over that "
                       "of a plain sort-and-sweep of the same frames in the same run (below 1: "
                       "Hits is faster)",
                       ["layout"] + [f"{n // 1000} k" for n in sizes])
        for key, row in sorted(plain.items()):
            mine = next((r for k, r in hits.items() if k[0] == key[0]), {})
            versus.add(lambda key=key, row=row, mine=mine: [key[1]] + [
                f"{mine[n] / row[n]:.3g}" if n in mine and n in row else "" for n in sizes])
        tables.append(versus)
    return tables


def swarm_tables(run, tables):
    swarm = Table("swarm", "The swarm example's pass (moves, one pixel Hits, drawing) on a 640 × 480 "
                  "× 16 screen: milliseconds a pass, and the pairs found a pass",
                  ["cars", "masks: pass", "drawing", "collisions", "pairs", "no masks: pass",
                   "drawing", "collisions"])
    cars = sorted({int(m.group(1)) for name in run.time
                   for m in [re.fullmatch(r"BM_SwarmPass/cars:(\d+)/masks:1", name)] if m})
    for n in cars:
        on, off = f"BM_SwarmPass/cars:{n}/masks:1", f"BM_SwarmPass/cars:{n}/masks:0"
        swarm.add(lambda on=on, off=off, n=n: [
            f"{n}", lambda: f"{run.t(on) / 1e6:.1f}", lambda: f"{run.counter(on, 'draw_ms'):.1f}",
            lambda: f"{run.counter(on, 'collide_ms'):.1f}", lambda: f"{run.counter(on, 'pairs'):.0f}",
            lambda: f"{run.t(off) / 1e6:.1f}", lambda: f"{run.counter(off, 'draw_ms'):.1f}",
            lambda: f"{run.counter(off, 'collide_ms'):.1f}"])
    tables.append(swarm)
    memory = Table("swarm-memory", "The resident memory that loading the swarm's sheets and making "
                   "its cars adds (MB), each case in a process of its own",
                   ["cars", "one shared shadow", "a shadow each"])
    for n in (2000, 10000):
        memory.add(lambda n=n: [f"{n}"] + [
            lambda s=s: f"{run.counter(f'BM_SwarmMemory/cars:{n}/shared:{s}', 'rss_grown_MB'):.1f}"
            for s in (1, 0)])
    tables.append(memory)


def call_table(run, tables):
    calls = Table("calls", "Single calls", ["what", "figure"])
    rows = [
        ("SpriteHit, two 32 × 32 frames overlapping", lambda: t(run.t("BM_SpriteHit"))),
        ("BuildMask of a sheet of the car sheet's size, 192 × 128 at 16 bits",
         lambda: t(run.t("BM_BuildMask/16/192/128"))),
        ("BuildMask of a 256 × 256 sheet / one no-hit scan of two such frames, 32 bits",
         lambda: x(run.t("BM_BuildMask/32/256/256") / run.t("BM_HitPixelNoHit/32/256"))),
        ("BuildMask of a 256 × 256 sheet / one no-hit scan of two such frames, 16 bits",
         lambda: x(run.t("BM_BuildMask/16/256/256") / run.t("BM_HitPixelNoHit/16/256"))),
        ("Draw of a 32 × 32 16-bit sprite without a mask / its two SDL blits called bare "
         "(Draw's own cost)", lambda: x(run.t("BM_Draw") / run.t("BM_TwoBlits"))),
        ("The scene of 1 000 as one group's Draw, 16 bits, masked",
         lambda: t(run.t("BM_GroupScene/1"))),
        ("The scene of 1 000 as one group's Draw, 16 bits, without masks",
         lambda: t(run.t("BM_GroupScene/0"))),
        ("Shadowed masked sprites a group draws in a 60 Hz frame, 16 bits",
         lambda: f"{1000 * (1e9 / 60) / run.t('BM_GroupScene/1'):.0f}"),
        ("Hits per sprite, 10 000 sprites / 1 000",
         lambda: x((run.t("BM_GroupHits/10000") / 10) / run.t("BM_GroupHits/1000"))),
        ("Hits per sprite, 10 000 sprites / 1 000, all moving",
         lambda: x((run.t("BM_GroupHitsMoving/10000") / 10) / run.t("BM_GroupHitsMoving/1000"))),
        ("1 000 bullets against 100 enemies, Hits of two groups",
         lambda: t(run.t("BM_GroupBulletsEnemies"))),
        ("Removing every other sprite through At(), 10 000 sprites",
         lambda: t(run.t("BM_RemoveThroughAt/10000"))),
        ("Removing every other sprite through At(), 100 000 sprites",
         lambda: t(run.t("BM_RemoveThroughAt/100000"))),
        ("One sprite added to and removed from 1 600 groups",
         lambda: t(run.t("BM_OneSpriteInGroups/1600"))),
        ("One sprite added to and removed from 16 000 groups",
         lambda: t(run.t("BM_OneSpriteInGroups/16000"))),
    ]
    for what, figure in rows:
        calls.add(lambda what=what, figure=figure: [what, figure])
    tables.append(calls)


def other_table(run, tables):
    """Every benchmark no table above reads, so that a new one shows without a change here."""
    other = Table("other", "Other benchmarks of the run: the fastest repetition",
                  ["benchmark", "label", "time"])
    for name in sorted(set(run.time) - run.used):
        other.add(lambda name=name: [name, run.label.get(name, ""), t(run.time[name])])
    tables.append(other)


def figures(run):
    """The named figures that other pages quote: name -> (value, what it is, the table)."""
    out = {}

    def add(name, what, table, make):
        try:
            value = make()
        except (KeyError, ZeroDivisionError, TypeError, ValueError):
            value = NOT_MEASURED
        out[name] = (value, what, table)

    draws = [f"{b}/{n}" for b in (16, 32) for n in (32, 64)]
    add("draw-16", "masked Draw of a 32 × 32 sprite with its shadow, 16 bits", "draw",
        lambda: t(run.t("BM_DrawMasked/16/32")))
    add("draw-32", "masked Draw of a 32 × 32 sprite with its shadow, 32 bits", "draw",
        lambda: t(run.t("BM_DrawMasked/32/32")))
    add("draw-vs-blits", "SDL's two blits / masked Draw, 32 × 32 and 64 × 64 at 16 and 32 bits", "draw",
        lambda: span([run.t(f"BM_DrawBlitted/{k}") / run.t(f"BM_DrawMasked/{k}") for k in draws], x))
    add("draw-vs-memcpy", "masked Draw / memcpy of the same rows, 32 × 32 and 64 × 64", "draw",
        lambda: span([run.t(f"BM_DrawMasked/{k}") / run.t(f"BM_DrawFloor/{k}") for k in draws], x))
    for bpp in (16, 32):
        add(f"scene-{bpp}", f"the scene of 1 000 shadowed sprites, masked Draw, {bpp} bits", "scene",
            lambda bpp=bpp: t(run.t(f"BM_SceneDraw/{bpp}/1")))
        add(f"scene-unmasked-{bpp}", f"the scene drawn by SDL's two blits a sprite (no masks), {bpp} bits",
            "scene", lambda bpp=bpp: t(run.t(f"BM_SceneDraw/{bpp}/0")))
        add(f"scene-peer-{bpp}", f"the scene: SDL 1.2's RLE blits / masked Draw, {bpp} bits", "scene",
            lambda bpp=bpp: x(run.t(f"BM_SceneSdlRle/{bpp}") / run.t(f"BM_SceneDraw/{bpp}/1")))
        add(f"scene-unmasked-ratio-{bpp}", f"the scene: without masks / masked Draw, {bpp} bits", "scene",
            lambda bpp=bpp: x(run.t(f"BM_SceneDraw/{bpp}/0") / run.t(f"BM_SceneDraw/{bpp}/1")))
    add("group-scene", "the scene as one group's Draw, 16 bits, masked", "calls",
        lambda: t(run.t("BM_GroupScene/1")))
    add("masks-vs-scan", "no-hit scan / masks, every depth, 32 × 32 to 256 × 256", "masks",
        lambda: span([run.t(f"BM_HitPixelNoHit/{b}/{n}") / run.t(f"BM_MaskNoHit/{b}/{n}")
                      for b in (8, 16, 24, 32) for n in (32, 64, 256)], x))
    add("spritehit", "SpriteHit", "calls", lambda: t(run.t("BM_SpriteHit")))
    add("hitpixel-masks-32", "SpriteHitPixel, masks, two 32 × 32 frames at 32 bits, no hit", "masks",
        lambda: t(run.t("BM_MaskNoHit/32/32")))
    add("hitpixel-scan-32", "SpriteHitPixel, scanned, two 32 × 32 frames at 32 bits, no hit", "scan",
        lambda: t(run.t("BM_HitPixelNoHit/32/32")))
    add("point-vs-pixel-32", "SpriteHitPoint / SpriteHitPixel, masks, 32 bits, 32 × 32", "masks",
        lambda: x(run.t("BM_MaskPoint/32/32") / run.t("BM_MaskNoHit/32/32")))
    add("area-vs-pixel-32", "SpriteHitArea / SpriteHitPixel, masks, 32 bits, 32 × 32", "masks",
        lambda: x(run.t("BM_MaskArea/32/32") / run.t("BM_MaskNoHit/32/32")))
    add("area-vs-pixel-256", "SpriteHitArea / SpriteHitPixel, masks, 32 bits, 256 × 256", "masks",
        lambda: x(run.t("BM_MaskArea/32/256") / run.t("BM_MaskNoHit/32/256")))
    add("buildmask-car", "BuildMask of a sheet of the car sheet's size, 192 × 128 at 16 bits", "calls",
        lambda: t(run.t("BM_BuildMask/16/192/128")))
    add("hits-1000", "the double loop over SpriteHit / Hits, 1 000 sprites standing still", "groups",
        lambda: x(run.t("BM_AllPairs/1000") / run.t("BM_GroupHits/1000")))
    add("hits-10000", "the double loop over SpriteHit / Hits, 10 000 sprites standing still", "groups",
        lambda: x(run.t("BM_AllPairs/10000") / run.t("BM_GroupHits/10000")))
    pers = [run.counter(name, "per") * 1e9 for name in run.counters
            if re.fullmatch(r"BM_Layout(One|Two)/\d+/\d+/0", name) and "per" in run.counters[name]]
    add("hits-per", "Hits by rectangles, ns per (sprite + pair found), every layout at 1 000 and "
        "10 000 sprites, both forms", "layoutone", lambda: span(pers, lambda v: f"{v:.0f} ns"))
    return out


def machine(run, build):
    """The run's date and machine, as one paragraph."""
    ctx = run.context
    cpu = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo")
                if line.startswith("model name")), platform.machine())
    caches = ", ".join(f"L{c['level']} {c['type'].lower()} {c['size'] // 1024} KB"
                       for c in ctx.get("caches", []) if c.get("type") != "Instruction")
    os_name = next((line.split("=", 1)[1].strip().strip('"') for line in open("/etc/os-release")
                    if line.startswith("PRETTY_NAME=")), platform.system())
    cache = {}
    for line in open(pathlib.Path(build) / "CMakeCache.txt"):
        m = re.match(r"([A-Z_]+):\w+=(.*)", line)
        if m:
            cache[m.group(1)] = m.group(2)
    kind = cache.get("CMAKE_BUILD_TYPE", "")
    flags = cache.get(f"CMAKE_CXX_FLAGS_{kind.upper()}", "") if kind else ""
    compiler = subprocess.run([cache.get("CMAKE_CXX_COMPILER", "c++"), "--version"],
                              capture_output=True, text=True).stdout.splitlines()[:1]
    sdl = subprocess.run(["pkg-config", "--modversion", "sdl"], capture_output=True, text=True)
    date = ctx.get("date", "")[:10] or datetime.date.today().isoformat()
    libs = os.environ.get("LD_LIBRARY_PATH")
    through = f" through LD_LIBRARY_PATH={libs}" if libs else ""
    return date, (f"{date}; {platform.machine()}, {cpu}, {ctx.get('num_cpus', os.cpu_count())} CPUs "
            f"({caches}); {os_name}; {compiler[0] if compiler else 'compiler unknown'}; "
            f"the code built {kind or 'without a build type'} ({flags.strip() or 'no flags'}); "
            f"SDL {sdl.stdout.strip() or 'unknown'}"
            f"{through}")


def digest(body):
    """A short digest of a block's body, by which tests/docs/figures sees a block edited by hand."""
    return hashlib.sha256(body.encode("utf-8")).hexdigest()[:12]


def figures_page(named, about, run_kind, bodies):
    lines = ["# Figures", "",
             "<!-- Written by scripts/bench from one run; edit nothing here: run scripts/bench "
             "again. -->", "",
             f"From one run of `{run_kind}`: {about}. Each figure comes from the table of",
             "[docs/performance.md](performance.md) it names, which says how it is measured; the",
             "other pages quote these through `<!-- figure: name -->` placeholders that the same run",
             "fills, and `tests/docs/figures` checks them.", "",
             "| figure | value | what it is | table |", "|---|---|---|---|"]
    for name, (value, what, table) in named.items():
        lines.append(f"| `{name}` | {value} | {what} | [{table}](performance.md#{table}) |")
    lines += ["", "<!-- blocks: " + " ".join(f"{id}={digest(b)}" for id, b in sorted(bodies.items()))
              + " -->"]
    return "\n".join(lines) + "\n"


BLOCK = re.compile(r"(<!-- bench: ([\w-]+) -->\n)(.*?)(<!-- /bench -->)", re.S)
FIGURE = re.compile(r"(<!-- figure: ([\w-]+) -->)([^<\n]*)(<!-- /figure -->)")


def fill(text, bodies, named):
    """The page with its blocks and placeholders filled; unknown names are returned apart."""
    unknown = []

    def block(m):
        if m.group(2) not in bodies:
            unknown.append(m.group(2))
            return m.group(0)
        return f"{m.group(1)}<a id=\"{m.group(2)}\"></a>\n\n{bodies[m.group(2)]}\n\n{m.group(4)}"

    def figure(m):
        if m.group(2) not in named:
            unknown.append(m.group(2))
            return m.group(0)
        return m.group(1) + named[m.group(2)][0] + m.group(4)

    return FIGURE.sub(figure, BLOCK.sub(block, text)), unknown


def write(root, tables, named, about, run_kind):
    root = pathlib.Path(root)
    absent = "*Not measured in this run: `scripts/bench --long` measures it.*"
    bodies = {tb.id: tb.markdown() if tb.rows else absent for tb in tables}
    bodies["run"] = f"From one run of `{run_kind}`: {about}."
    (root / "docs/figures.md").write_text(figures_page(named, about, run_kind, bodies),
                                          encoding="utf-8")
    bad = []
    for page in [root / "README.md", *sorted((root / "docs").glob("*.md"))]:
        text = page.read_text(encoding="utf-8")
        new, unknown = fill(text, bodies, named)
        bad += [f"{page.relative_to(root)}: {u}" for u in unknown]
        if new != text:
            page.write_text(new, encoding="utf-8")
    return bad


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--write", metavar="ROOT")
    ap.add_argument("--build", default="build-bench")
    ap.add_argument("--run", default="scripts/bench")
    ap.add_argument("results", nargs="+")
    args = ap.parse_args()
    run = Run(args.results)
    tables = []
    for make in (per_frame_tables, drawing_tables, group_tables, swarm_tables, call_table):
        make(run, tables)
    named = figures(run)  # reads no benchmark the tables do not
    other_table(run, tables)
    date, about = machine(run, args.build)
    named["date"] = (date, "the day of the run", "run")
    print(f"\n{about}\n")
    for tb in tables:
        if tb.rows:
            print(tb.text() + "\n")
    if args.write:
        bad = write(args.write, tables, named, about, args.run)
        for b in bad:
            print(f"no such figure or table: {b}", file=sys.stderr)
        print(f"figures written to {args.write}/docs/figures.md and the pages' blocks")
        return 1 if bad else 0
    return 0


if __name__ == "__main__":
    sys.exit(main())
