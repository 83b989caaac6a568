#!/usr/bin/env python3
"""kovrin.exe on a console under Wine: every line it writes reads right.

Usage: console.py KOVRIN.EXE PROBE.EXE WINE-RUN.SH VERSION

Wine gives a program whose standard handles are on a pseudo-terminal a
real console, and shows what is written to it on the terminal in the host
locale's encoding (UTF-8 here).  Each case runs kovrin, or cmd.exe around
it, on a terminal of its own and compares what reached the terminal, or
the file a redirection wrote, byte for byte.  The code page of the system
comes from KOVRIN_EXPECT_ACP, as the test presets set it.
"""

import fcntl
import os
import pty
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios

KOVRIN, PROBE, WINE_RUN, VERSION = sys.argv[1:5]
CODE_PAGE = int(os.environ.get("KOVRIN_EXPECT_ACP", "1252"))
ENCODING = {1252: "cp1252", 932: "cp932", 65001: "utf-8"}[CODE_PAGE]

BANNER = f"kovrin {VERSION}  Copyright (C) 2026 the kovrin developers"
USAGE = "実行したい場所に移動して kovrin <実行するコマンド...>"
FAILED = "でエラー"
# Folder names beyond ASCII that the system's code page holds exactly, and
# how the error line shows each: as it is, but each control, format
# character and separator as "?", which no terminal takes for an escape or
# a line break, which turns nothing after it around, and which does not
# hide between letters: the soft hyphen of code page 1252, and where a
# UTF-8 system holds them C1 controls (CSI, NEL), the line separator,
# bidirectional controls, the zero-width space and joiner, the word joiner
# and the byte order mark.
VICTIMS = {1252: [("mé", "mé"), ("s\u00adh", "s?h")],
           932: [("m表示", "m表示")],
           65001: [("m한국어", "m한국어"),
                   ("x\u009b2J\u0085y\u2028z", "x?2J?y?z"),
                   ("x\u202ey\u2066z\u061cw\u200fv", "x?y?z?w?v"),
                   ("a\u200bb\u200dc\u2060d\ufeffe", "a?b?c?d?e")]}[CODE_PAGE]

failures = []


def on_terminal(argv, cwd):
    """Runs argv with a terminal as its standard handles; returns its
    status and what it wrote there."""
    main, sub = pty.openpty()
    # Wide, so that Wine's console wraps no line.
    fcntl.ioctl(sub, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 500, 0, 0))
    proc = subprocess.Popen(argv, stdin=sub, stdout=sub, stderr=sub,
                            cwd=cwd, start_new_session=True)
    os.close(sub)
    out = b""
    while True:
        ready, _, _ = select.select([main], [], [], 120)
        if not ready:
            proc.kill()
            break
        try:
            chunk = os.read(main, 65536)
        except OSError:  # the terminal closed with the last process on it
            break
        if not chunk:
            break
        out += chunk
    os.close(main)
    return proc.wait(), out


def as_text(raw):
    """What the terminal shows, as lines: Wine's console hides and shows
    the cursor, clears to the end of a line, moves right in place of
    blanks and ends a line with CR CR LF."""
    raw = re.sub(rb"\x1b\[\?25[lh]|\x1b\[K", b"", raw)
    raw = re.sub(rb"\x1b\[(\d*)C",
                 lambda m: b" " * int(m.group(1) or b"1"), raw)
    return raw.replace(b"\r", b"").decode("utf-8", "replace").split("\n")


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def chain_to(top, length):
    """Makes folders below top until the last one's Windows path is length
    characters long, in names of at most 100; returns the last."""
    p = top
    while len(windows_path(p)) < length:
        left = length - len(windows_path(p)) - 1
        n = left if left <= 100 else (90 if left - 100 < 2 else 100)
        p = os.path.join(p, "d" * n)
    os.makedirs(p)
    return p


def check(name, got, want):
    if got != want:
        failures.append(f"{name}:\n  expected {want!r}\n  actual   {got!r}")
    print(("ok   " if got == want else "FAIL ") + name)


def kovrin(*args):
    return ["sh", WINE_RUN, KOVRIN, *args]


def in_cmd(line):
    """cmd.exe on the terminal, running line."""
    return ["sh", WINE_RUN, "cmd.exe", "/c", line]


def main():
    work = tempfile.mkdtemp(prefix="kovrin-console-")
    try:
        run_cases(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("\n".join(failures))
        sys.exit(1)


def run_cases(work):
    # The usage, on a console of the system's own code page.
    status, out = on_terminal(kovrin(), work)
    check("usage_reads_right_on_a_console",
          (status, [l for l in as_text(out) if l]), (0, [BANNER, USAGE]))

    # An error line naming a folder beyond ASCII: one that cannot be
    # entered, since its path would be longer than the 258 characters
    # Windows keeps, below a folder whose path is 257.
    os.environ["PATH"] = os.path.dirname(PROBE) + ":" + os.environ["PATH"]
    for i, (victim, shown) in enumerate(VICTIMS):
        tree = os.path.join(work, f"tree{i}")
        os.makedirs(os.path.join(chain_to(tree, 257), victim))
        status, out = on_terminal(kovrin(windows_path(PROBE), "pwd"), tree)
        lines = [l for l in as_text(out) if l]
        check(f"error_line_naming_{ascii(victim)}_reads_right_on_a_console",
              (status, lines[-1:]), (255, [f'_chdir("{shown}"){FAILED}']))

    if CODE_PAGE != 932:
        return
    # A Japanese system whose console was set to UTF-8: the console still
    # reads right, and a redirection inside it gets UTF-8 as cmd.exe's own
    # output does, where without chcp it gets today's Shift_JIS.
    exe = windows_path(KOVRIN)
    status, out = on_terminal(in_cmd(f"chcp 65001 >nul & {exe}"), work)
    check("usage_reads_right_after_chcp_65001",
          [l for l in as_text(out) if l], [BANNER, USAGE])
    for chcp, encoding in (("chcp 65001 >nul & ", "utf-8"), ("", "cp932")):
        out_file = os.path.join(work, "out.txt")
        on_terminal(in_cmd(f"{chcp}{exe} > out.txt"), work)
        with open(out_file, "rb") as f:
            got = f.read()
        os.remove(out_file)
        want = (BANNER + "\r\n" + USAGE + "\r\n").encode(encoding)
        check(f"redirected_inside_a_console_{'after_chcp_65001_is_utf8' if chcp else 'of_932_is_shift_jis'}",
              got, want)


main()
