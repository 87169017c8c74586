#!/usr/bin/env python3
"""Writes the demo game tree demo/drive-c: small generated map files with
valid BSP headers (no real game data), plus the clutter a real map folder
holds, pack files (PACK and ZIP) and a mod folder for --packs, --titles and
--mod. Deterministic: running it again gives the same bytes.

Usage: demo/make-demo.py [target folder]   (default: demo/drive-c)
"""

import os
import shutil
import struct
import sys
import zipfile

QUAKE_VERSION = 29
QUAKE_LUMPS = 15
QUAKE2_MAGIC = b"IBSP"
QUAKE2_VERSION = 38
QUAKE2_LUMPS = 19
BSP2_MAGIC = b"BSP2"


def entities(name, message=None, others=()):
    """The worldspawn first, carrying the message (bytes), then a player
    start, then an entity of each classname in others."""
    if message is None:
        message = ("%s (demo)" % name).encode("ascii")
    text = (b'{\n"classname" "worldspawn"\n"message" "' + message + b'"\n}\n'
            b'{\n"classname" "info_player_start"\n"origin" "0 0 24"\n}\n')
    for n, classname in enumerate(others):
        text += b'{\n"classname" "%s"\n"origin" "%d 0 24"\n}\n' % (classname.encode("ascii"), 64 * (n + 1))
    return text + b"\0"


def bsp(prefix, lump_count, name, message=None, size=0, others=()):
    """The header, then the entities as lump 0, then (to reach size bytes)
    zeros as lump 1, as a real map's other lumps would stand."""
    ents = entities(name, message, others)
    header = len(prefix) + lump_count * 8
    filler = max(0, size - header - len(ents))
    lumps = [(header, len(ents)), (header + len(ents), filler)]
    lumps += [(header + len(ents) + filler, 0)] * (lump_count - 2)
    body = prefix + b"".join(struct.pack("<ii", o, n) for o, n in lumps)
    return body + ents + b"\0" * filler


def quake_bsp(name, message=None, size=0, others=()):
    """int32 version, then 15 lumps of (offset, length); lump 0 the entities."""
    return bsp(struct.pack("<i", QUAKE_VERSION), QUAKE_LUMPS, name, message, size, others)


def bsp2_bsp(name, message=None, size=0, others=()):
    """Quake's larger format: "BSP2", then the same 15 lumps."""
    return bsp(BSP2_MAGIC, QUAKE_LUMPS, name, message, size, others)


def quake2_bsp(name, message=None, size=0, others=()):
    """"IBSP", int32 version, then 19 lumps of (offset, length)."""
    return bsp(QUAKE2_MAGIC + struct.pack("<i", QUAKE2_VERSION), QUAKE2_LUMPS, name, message, size, others)


def pack_file(files):
    """"PACK", the directory's offset and length, the files, then 64-byte
    entries of a 56-byte name, offset and length."""
    body = b""
    directory = b""
    for name, data in files:
        directory += name.encode("ascii").ljust(56, b"\0") + struct.pack("<ii", 12 + len(body), len(data))
        body += data
    return b"PACK" + struct.pack("<ii", 12 + len(body), len(directory)) + body + directory


def zip_file(files):
    """A ZIP archive, deflated, with fixed times so that it is the same each run."""
    import io
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as archive:
        for name, data in files:
            info = zipfile.ZipInfo(name, date_time=(2026, 12, 24, 12, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            archive.writestr(info, data)
    return out.getvalue()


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

# Maps whose entities tell what they are for (with --titles or --details):
# a deathmatch arena with
# eight deathmatch starts, levels with monsters, a Quake map in the Quake 2
# folder (which Quake 2 does not load) and a map cut short in its entities.
QUAKE2_FACTS = {
    "fragyard.bsp": lambda: quake2_bsp("fragyard", b"Frag Yard (demo, deathmatch)",
                                       others=["info_player_deathmatch"] * 8 + ["weapon_railgun"]),
    "garrison1.bsp": lambda: quake2_bsp("garrison1", b"Garrison (demo, single player)",
                                        others=["monster_soldier"] * 6 + ["monster_gunner"] * 2
                                        + ["monster_tank", "info_player_coop", "info_player_coop"]),
    "slipgate.bsp": lambda: quake_bsp("slipgate", b"Slipgate Port (a Quake map)",
                                      others=["info_player_deathmatch"] * 4 + ["monster_army"] * 3),
    "halfmap.bsp": lambda: quake2_bsp("halfmap", b"Half a Map (demo, cut short)")[:-40],
}
QUAKE_FACTS = {
    "bigkeep.bsp": lambda: bsp2_bsp("bigkeep", b"The Big Keep (demo, BSP2)", QUAKE_MAP_SIZE,
                                    others=["monster_knight"] * 5 + ["monster_ogre"] * 2
                                    + ["monster_shambler"]),
}

# What the game directory held before: the list the program replaces. With
# --titles, a title of its own stays (the game reads one token: "Old").
OLD_MAPS_LIST = (b"bunker1 Old bunker\r\ncanyon1 \"Canyon Run (from the old list)\"\r\n"
                 b"arena1 arena1\r\n")

# Maps in packs. Quake's pak0.pak holds its ammo and health boxes under
# maps/ as small BSP models (no maps: 32 KiB or less); its maps are larger.
QUAKE_MAP_SIZE = 33 * 1024
QUAKE_PAK0 = [
    ("maps/start.bsp", lambda: quake_bsp("start", b"Introduction (demo)", QUAKE_MAP_SIZE)),
    ("maps/e3m1.bsp", lambda: quake_bsp("e3m1", b"Termination Central (demo)", QUAKE_MAP_SIZE)),
    ("maps/e1m1.bsp", lambda: quake_bsp("e1m1", b"The Slipgate Complex (demo)", QUAKE_MAP_SIZE)),
    ("maps/b_shell0.bsp", lambda: quake_bsp("b_shell0", b"", 900)),
    ("maps/b_nail1.bsp", lambda: quake_bsp("b_nail1", b"", 900)),
    ("maps/b_bh10.bsp", lambda: quake_bsp("b_bh10", b"", 900)),
    ("gfx/palette.lmp", lambda: bytes(768)),
]
# Quake 2: pak0.pak, then maps.pk3 searched after it (its copy of base2
# wins); bunker1 is loose as well, and the game loads the packed copy.
QUAKE2_PAK0 = [
    ("maps/base1.bsp", lambda: quake2_bsp("base1", b"Outer Base (demo)")),
    ("maps/base2.bsp", lambda: quake2_bsp("base2", b"Installation (old copy)")),
    ("maps/bunker1.bsp", lambda: quake2_bsp("bunker1", b"Bunker, packed copy (demo)")),
    ("pics/colormap.pcx", lambda: b"PCX demo"),
]
QUAKE2_PK3 = [
    ("maps/base2.bsp", lambda: quake2_bsp("base2", b"Installation (demo)")),
    # The games' alternate-colour letters: bytes from 80h on.
    ("maps/q2dm9.bsp", lambda: quake2_bsp("q2dm9", b"\xc7\xef\xec\xe4 Arena (demo)")),
    ("maps/readme.txt", lambda: b"not a map\r\n"),
]
# A small Quake 2 mod folder for --mod=DUSK: its own maps, pack and list.
QUAKE2_MOD = "dusk"
QUAKE2_MOD_MAPS = ["duskyard.bsp", "duskfort.bsp"]
QUAKE2_MOD_PAK0 = [
    ("maps/duskfall.bsp", lambda: quake2_bsp("duskfall", b"Nightfall Keep (demo)")),
    ("maps/duskyard.bsp", lambda: quake2_bsp("duskyard", b"Dusk Yard, packed (demo)")),
]
QUAKE2_MOD_LIST = b'duskfort "Fort at Dusk (hand-written)"\r\n'
# And one for Quake: --mod=EMBER with --game=quake.
QUAKE_MOD = "ember"
QUAKE_MOD_MAPS = ["ember1.bsp"]
QUAKE_MOD_PAK0 = [
    ("maps/ember2.bsp", lambda: quake_bsp("ember2", b"Ashen Halls (demo)", QUAKE_MAP_SIZE)),
    ("maps/b_ember.bsp", lambda: quake_bsp("b_ember", b"", 900)),
]


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def write_game(root, maps, other, make_bsp, facts=None):
    for name in maps:
        write(os.path.join(root, name), make_bsp(name))
    for name, data in other.items():
        write(os.path.join(root, name), make_bsp(name) if data is None else data)
    for name, data in (facts or {}).items():
        write(os.path.join(root, name), data())


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "drive-c")
    for game in ("quake", "quake2"):
        shutil.rmtree(os.path.join(target, game), ignore_errors=True)
    write_game(os.path.join(target, "quake", "id1", "maps"), QUAKE_MAPS, QUAKE_OTHER, quake_bsp,
               QUAKE_FACTS)
    write_game(os.path.join(target, "quake2", "baseq2", "maps"), QUAKE2_MAPS, QUAKE2_OTHER,
               quake2_bsp, QUAKE2_FACTS)
    write(os.path.join(target, "quake2", "baseq2", "maps.lst"), OLD_MAPS_LIST)
    made = lambda files: [(name, data()) for name, data in files]
    write(os.path.join(target, "quake", "id1", "pak0.pak"), pack_file(made(QUAKE_PAK0)))
    write(os.path.join(target, "quake2", "baseq2", "pak0.pak"), pack_file(made(QUAKE2_PAK0)))
    write(os.path.join(target, "quake2", "baseq2", "maps.pk3"), zip_file(made(QUAKE2_PK3)))
    mod = os.path.join(target, "quake2", QUAKE2_MOD)
    write_game(os.path.join(mod, "maps"), QUAKE2_MOD_MAPS, {}, quake2_bsp)
    write(os.path.join(mod, "pak0.pak"), pack_file(made(QUAKE2_MOD_PAK0)))
    write(os.path.join(mod, "maps.lst"), QUAKE2_MOD_LIST)
    mod = os.path.join(target, "quake", QUAKE_MOD)
    write_game(os.path.join(mod, "maps"), QUAKE_MOD_MAPS, {}, quake_bsp)
    write(os.path.join(mod, "pak0.pak"), pack_file(made(QUAKE_MOD_PAK0)))
    print("%d Quake maps, %d Quake 2 maps in %s, packs and the mods %s and %s"
          % (len(QUAKE_MAPS) + len(QUAKE_FACTS), len(QUAKE2_MAPS) + len(QUAKE2_FACTS), target, QUAKE_MOD,
             QUAKE2_MOD))


if __name__ == "__main__":
    main()
