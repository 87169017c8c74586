#!/usr/bin/env python3
"""Writes the demo game tree demo/drive-c: small generated map files with
valid BSP headers (no real game data), plus the clutter a real map folder
holds. Deterministic: running it again gives the same bytes.

Usage: demo/make-demo.py [target folder]   (default: demo/drive-c)
"""

import os
import shutil
import struct
import sys

QUAKE_VERSION = 29
QUAKE_LUMPS = 15
QUAKE2_MAGIC = b"IBSP"
QUAKE2_VERSION = 38
QUAKE2_LUMPS = 19


def entities(name):
    text = '{\n"classname" "worldspawn"\n"message" "%s (demo)"\n}\n' % name
    return text.encode("ascii") + b"\0"


def quake_bsp(name):
    """int32 version, then 15 lumps of (offset, length); lump 0 the entities."""
    ents = entities(name)
    header = 4 + QUAKE_LUMPS * 8
    lumps = [(header, len(ents))] + [(header + len(ents), 0)] * (QUAKE_LUMPS - 1)
    body = struct.pack("<i", QUAKE_VERSION)
    body += b"".join(struct.pack("<ii", o, n) for o, n in lumps)
    return body + ents


def quake2_bsp(name):
    """"IBSP", int32 version, then 19 lumps of (offset, length)."""
    ents = entities(name)
    header = 8 + QUAKE2_LUMPS * 8
    lumps = [(header, len(ents))] + [(header + len(ents), 0)] * (QUAKE2_LUMPS - 1)
    body = QUAKE2_MAGIC + struct.pack("<i", QUAKE2_VERSION)
    body += b"".join(struct.pack("<ii", o, n) for o, n in lumps)
    return body + ents


# Quake: the episode style names (E1M1, E1M10, E1M2 sort by their short
# names) and a few made-up custom maps.
QUAKE_MAPS = (
    ["e1m%d.bsp" % n for n in range(1, 11)]
    + ["e2m%d.bsp" % n for n in range(1, 9)]
    + ["dm%d.bsp" % n for n in range(1, 7)]
    + [
        "Grim Halls.bsp",        # long name with a space: GRIMHA~1.BSP
        "Slime Pit.bsp",
        "ChapelOfBones.bsp",     # mixed case, too long for 8.3
        "Fort1.bsp",             # mixed case, fits 8.3
        "RUNEKEEP.BSP",
        "zigg.bsp",
        "old crypt.bsp.bsp",     # listed as OLD CRYPT
    ]
)
QUAKE_OTHER = {
    "readme.txt": b"Demo maps, generated; not game data.\r\n",
    "e1m1.lit": b"QLIT\x01\x00\x00\x00",
    "wip/draft1.bsp": None,      # a subfolder: not scanned
    ".autosave.bsp": None,       # hidden: not listed
}

# Quake 2: made-up unit names in five parts each, deathmatch arenas, and
# the awkward cases.
QUAKE2_WORDS = [
    "bunker", "canyon", "citadel", "foundry", "hangar", "harbor", "keep",
    "lab", "mine", "outpost", "reactor", "refinery", "silo", "station",
    "tower", "vault", "depot", "waste", "yard", "relay",
]
QUAKE2_MAPS = (
    ["%s%d.bsp" % (w, n) for w in QUAKE2_WORDS for n in range(1, 6)]
    + ["arena%d.bsp" % n for n in range(1, 11)]
    + [
        "my map.bsp",            # MYMAP~1.BSP, listed as MY MAP
        "Castle Of Rust.bsp",    # CASTLE~1.BSP
        "castle keep.bsp",       # CASTLE~2.BSP
        "the long hall.bsp",
        "DarkHall.bsp",          # mixed case
        "IronKeep.bsp",
        "RedBase2.bsp",
        "deathmatch_arena.bsp",  # long, no space
        "Refinery_Final.bsp",
        "COLD1.BSP",             # upper case
        "x.bsp.bsp",             # listed as X
        "Q2Tourney.BSP",
    ]
)
QUAKE2_OTHER = {
    "readme.txt": b"Demo maps, generated; not game data.\r\n",
    "tower1.ent": b'{\n"classname" "worldspawn"\n}\n',
    "foundry2.bsp.bak": b"IBSP",
    "notes.doc": b"not a map\r\n",
    "src/arena11.bsp": None,     # a subfolder: not scanned
    "old.bsp/keep.txt": b"a folder whose name ends in .bsp\r\n",
    ".hidden.bsp": None,         # hidden: not listed
}

# What the game directory held before: the list the program replaces.
OLD_MAPS_LIST = b"bunker1 Old bunker\r\ncanyon1 Old canyon\r\narena1 Old arena\r\n"


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def write_game(root, maps, other, make_bsp):
    for name in maps:
        write(os.path.join(root, name), make_bsp(name))
    for name, data in other.items():
        write(os.path.join(root, name), make_bsp(name) if data is None else data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "drive-c")
    for game in ("quake", "quake2"):
        shutil.rmtree(os.path.join(target, game), ignore_errors=True)
    write_game(os.path.join(target, "quake", "id1", "maps"), QUAKE_MAPS, QUAKE_OTHER, quake_bsp)
    write_game(os.path.join(target, "quake2", "baseq2", "maps"), QUAKE2_MAPS, QUAKE2_OTHER,
               quake2_bsp)
    write(os.path.join(target, "quake2", "baseq2", "maps.lst"), OLD_MAPS_LIST)
    print("%d Quake maps, %d Quake 2 maps in %s" % (len(QUAKE_MAPS), len(QUAKE2_MAPS), target))


if __name__ == "__main__":
    main()
