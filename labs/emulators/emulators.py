"""How to start each emulator: at a size in cells, in DejaVu Sans Mono, with its own default
palette, running a command. Each recipe names the Debian package that carries it, and what else
it runs in or needs (screen and tmux run in xterm, mosh needs an sshd, foot a compositor). Menu
bars and scroll bars are hidden: they are the emulator's own, and pterm's scroll bar moves
whenever a clear screen pushes the old one into its scrollback."""
import os
import re
import shutil
import subprocess
from dataclasses import dataclass, field

import capture
import sshd

FONT = "DejaVu Sans Mono"
POINTS = 11


@dataclass
class Emulator:
    name: str
    package: str
    binary: str
    ci: bool  # run on every change by .ci/run (EMULATORS=ci), not only by a full `make emulators`
    argv: object  # (columns, rows, command list, home, **facts) -> argv
    env: dict = field(default_factory=dict)
    # (label, package) of what draws it or what it runs in, whose versions the table shows too.
    within: tuple = ()
    # Whether its cursor can be seen on the reader's black cells once the reader has shown it
    # again after Q. rxvt-unicode draws its cursor in its default foreground colour, black,
    # whatever colours the cell under it has: on a black cell it cannot be seen.
    cursor_visible_on_black: bool = True
    # What else it runs, as (program, package): the terminal a multiplexer runs in, say.
    needs: tuple = ()
    # Why it cannot run on this machine ("" when it can), beyond a missing program.
    unable: object = None  # () -> str
    # Brings up what it needs around each run (mosh's sshd, say): (run) -> a context manager
    # whose value is a dict of facts the argv takes.
    around: object = None
    # For a terminal that takes its size from its window rather than in cells (foot, which
    # cage gives the whole of its output): (emulator.log text, columns, rows) -> the window's
    # size in pixels once the log says how big a cell is, else None.
    window_size: object = None
    grab: str = "x11"  # how the window's pixels are read: "x11", or "grim" from a Wayland output
    # How the reader is started as the terminal's own command, for a terminal that treats that
    # command apart from one a shell starts (mosh): (columns, rows, reader, home, **facts) -> argv.
    direct: object = None
    # What the reader's user must set, from the run's own figures: (summary of one size) -> text.
    advice: object = None
    # The account it is started as when the run is root's: cage refuses to run as root.
    user: str = ""
    # A fault known and not yet mended: the start of the text naming every wrong cell, and why.
    # While it is the only fault the row says so and the run still passes; once the emulator
    # passes, the run fails until the mark is taken out.
    known_fault: str = ""
    known_cause: str = ""

    def installed(self):
        return all(shutil.which(b) is not None for b in [self.binary] + [n for n, _ in self.needs])

    def missing(self):
        """Why it is skipped here: a program not installed, or what `unable` says."""
        absent = [(b, p) for b, p in [(self.binary, self.package)] + list(self.needs) if shutil.which(b) is None]
        if absent:
            return "not installed (apt-get install %s)" % " ".join(sorted({p for _, p in absent}))
        return self.unable() if self.unable else ""

    def version(self):
        v = package_version(self.package)
        if self.within:
            v += " (%s)" % ", ".join("%s %s" % (label, package_version(p)) for label, p in self.within)
        return v


def package_version(package):
    out = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", package], capture_output=True, text=True).stdout
    v = out.split(":", 1)[-1]  # no epoch
    return v.split("-")[0].split("+")[0] or "?"


def konsole_argv(columns, rows, command, home):
    # Konsole takes its font and size only from a profile. Its size hint ("Size: 80 x 25") would
    # lie over the middle of the screen for a while after the window opens.
    profiles = os.path.join(home, ".local", "share", "konsole")
    os.makedirs(profiles, exist_ok=True)
    with open(os.path.join(profiles, "nightjar.profile"), "w") as f:
        f.write(
            "[Appearance]\nFont=%s,%d,-1,5,50,0,0,0,0,0\n\n"
            "[General]\nName=nightjar\nParent=FALLBACK/\nShowTerminalSizeHint=false\n"
            "TerminalColumns=%d\nTerminalRows=%d\n\n"
            "[Scrolling]\nScrollBarPosition=2\n" % (FONT, POINTS, columns, rows)
        )
    return ["konsole", "--separate", "--profile", "nightjar", "--hide-menubar", "--hide-tabbar", "-e"] + command


SOFTWARE_GL = {"LIBGL_ALWAYS_SOFTWARE": "1"}


def xterm_argv(columns, rows, command):
    # No -bg or -fg: xterm's own colours, black on white, so that any cell the reader leaves in
    # the terminal's own background shows white.
    return ["xterm", "-fa", FONT, "-fs", str(POINTS), "-geometry", "%dx%d" % (columns, rows), "-e"] + command


def write(home, name, text):
    path = os.path.join(home, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    return path


def screen_command(home, command):
    # screen's own settings (defbce off, maptimeout 300) but for the start-up notice, which would
    # wait for a key over the calibration frame, and for detaching when its terminal hangs up:
    # it ends with its window instead.
    return ["screen", "-c", write(home, "screenrc", "startup_message off\nautodetach off\n")] + command


def tmux_command(home, command):
    # tmux's own settings but for the status line, which would take a row of the window, and
    # for staying on once its client has gone: the session ends with the window instead.
    conf = write(home, "tmux.conf", "set -g status off\nset -g destroy-unattached on\n")
    return ["tmux", "-S", os.path.join(home, "tmux.socket"), "-f", conf, "new-session"] + command


def gnome_terminal_argv(columns, rows, command, home):
    # GNOME Terminal's settings live in GSettings: the keyfile backend reads them from a file in
    # the run's home, where both the client and the terminal server (started by D-Bus) find
    # them. The bus of the run's own may start that server and nothing else, not the desktop
    # portals GTK would ask for.
    write(home, ".config/glib-2.0/settings/keyfile", (
        "[org/gnome/terminal/legacy]\ndefault-show-menubar=false\nheaderbar=false\n\n"
        "[org/gnome/terminal/legacy/profiles:/:b1dcc9dd-5262-4d8d-a863-c897e6d979b9]\n"
        "use-system-font=false\nfont='%s %d'\ndefault-size-columns=%d\ndefault-size-rows=%d\n"
        "scrollbar-policy='never'\n" % (FONT, POINTS, columns, rows)))
    services = os.path.join(home, "dbus-services")
    write(services, "org.gnome.Terminal.service",
          "[D-BUS Service]\nName=org.gnome.Terminal\nExec=/usr/libexec/gnome-terminal-server\n")
    bus = write(home, "session.conf", (
        '<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"\n'
        ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">\n'
        "<busconfig><type>session</type><listen>unix:tmpdir=%s</listen><auth>EXTERNAL</auth>"
        "<servicedir>%s</servicedir><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
        "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n" % (home, services)))
    return ["dbus-run-session", "--config-file", bus, "--", "gnome-terminal", "--wait", "--hide-menubar",
            "--geometry=%dx%d" % (columns, rows), "--"] + command


# foot's own padding around the cells, in pixels (its default, spelled out for the size below).
FOOT_PAD = 2


def foot_window(log, columns, rows):
    # foot fills whatever window cage gives it, and cage gives it the whole of its output:
    # cage's window on the X server here, which the run makes as big as the cells and foot's
    # padding.
    m = re.search(r"cell width=(\d+), height=(\d+)", log)
    if not m:
        return None
    return columns * int(m.group(1)) + 2 * FOOT_PAD, rows * int(m.group(2)) + 2 * FOOT_PAD


def foot_argv(columns, rows, command, home):
    # cage refuses to run as root; the run starts it as nobody (see `Emulator.user`). Its X11
    # backend takes the keys xdotool types, and cage's output is its window on the X server.
    # No title bar of foot's own: cage has none to draw either.
    return ["cage", "--", "foot", "-o", "font=%s:size=%d" % (FONT, POINTS), "-o", "pad=%dx%d" % (FOOT_PAD, FOOT_PAD),
            "-o", "csd.preferred=none"] + command


def foot_sized_by_cage(summary):
    return "nothing in foot: under cage its window is cage's whole output (here cage's window, made %s cells)" % (
        summary.get("size", "the size asked"))


def mosh_argv(columns, rows, command, home, ssh, server):
    # mosh in xterm, its server started through the run's own sshd (sshd.py) on 127.0.0.1.
    return xterm_argv(columns, rows, ["mosh", "--ssh=" + ssh, "--server=" + server, "127.0.0.1", "--"] + command)


def mosh_direct_argv(columns, rows, reader, home, ssh, server):
    # The reader as mosh's own command, mosh started from a shell that stays once mosh has
    # ended, as in a terminal a person opened: what mosh leaves in the window shows.
    mosh = ["mosh", "--ssh=" + ssh, "--server=" + server, "127.0.0.1", "--", reader]
    return xterm_argv(columns, rows, ["sh", "-c", '"$@"; exec cat >/dev/null', "sh"] + mosh)


# GNU screen erases in the terminal's own background unless told `defbce on`, whatever
# background the erase was sent with: a cell the reader erased rather than wrote would show
# xterm's white. The reader writes its blanks there; should one show again, the row says what
# to set.
SCREEN_HOLES = capture.OWN_BACKGROUND


def screen_holes(summary):
    if any(what.startswith(SCREEN_HOLES) for what in summary.get("cells_wrong", {})):
        return ["`defbce on` in ~/.screenrc, so that screen erases in the colour the reader erases with"]
    return []


def screen_maptimeout(summary):
    escape = summary.get("escape_ms")
    advice = screen_holes(summary)
    if escape is not None and escape > 150:
        advice.append("`maptimeout 5` in ~/.screenrc: screen holds a lone Escape for its maptimeout (300 ms) first")
    return "; ".join(advice)


def tmux_and_screen_timeouts(summary):
    escape = summary.get("escape_ms")
    advice = screen_holes(summary)
    if escape is not None and escape > 150:
        advice.append("`set -s escape-time 5` in ~/.tmux.conf and `maptimeout 5` in ~/.screenrc: a lone Escape "
                      "waits for tmux's escape-time (500 ms), then for screen's maptimeout (300 ms)")
    return "; ".join(advice)


def mosh_direct_start(summary):
    direct = summary.get("direct_start") or {}
    gone = direct.get("closing_gone_ms")
    if gone is not None:
        return ("start the reader from a shell inside mosh: as mosh's own command (`mosh host -- nightjar`) its "
                "closing screen is gone %d ms after Q, when mosh ends with it and clears the window" % gone)
    return ""


EMULATORS = [
    Emulator("xterm", "xterm", "xterm", True, lambda c, r, cmd, home: xterm_argv(c, r, cmd)),
    Emulator(
        "rxvt-unicode", "rxvt-unicode", "urxvt", True,
        lambda c, r, cmd, home: ["urxvt", "+sb", "-fn", "xft:%s:size=%d" % (FONT, POINTS), "-geometry", "%dx%d" % (c, r), "-e"]
        + cmd,
        cursor_visible_on_black=False,
    ),
    Emulator(
        "st", "stterm", "st", True,
        lambda c, r, cmd, home: ["st", "-f", "%s:size=%d" % (FONT, POINTS), "-g", "%dx%d" % (c, r), "-e"] + cmd,
    ),
    Emulator(
        "pterm", "pterm", "pterm", True,
        lambda c, r, cmd, home: ["pterm", "+sb", "-fn", "client:%s %d" % (FONT, POINTS), "-geometry", "%dx%d" % (c, r), "-e"]
        + cmd,
    ),
    Emulator(
        "xfce4-terminal", "xfce4-terminal", "xfce4-terminal", True,
        lambda c, r, cmd, home: [
            "xfce4-terminal", "--disable-server", "--hide-menubar", "--hide-toolbar", "--hide-scrollbar",
            "--font=%s %d" % (FONT, POINTS), "--geometry=%dx%d" % (c, r), "-x",
        ]
        + cmd,
        within=(("VTE", "libvte-2.91-0"),),
    ),
    Emulator("konsole", "konsole", "konsole", True, konsole_argv, {"QT_QPA_PLATFORM": "xcb"}),
    Emulator(
        "alacritty", "alacritty", "alacritty", True,
        lambda c, r, cmd, home: [
            "alacritty", "-o", "font.normal.family=%s" % FONT, "-o", "font.size=%d" % POINTS,
            "-o", "window.dimensions.columns=%d" % c, "-o", "window.dimensions.lines=%d" % r, "-e",
        ]
        + cmd,
        SOFTWARE_GL,
    ),
    Emulator(
        "kitty", "kitty", "kitty", True,
        lambda c, r, cmd, home: [
            "kitty", "--config", "NONE", "-o", "font_family=%s" % FONT, "-o", "font_size=%d" % POINTS,
            "-o", "initial_window_width=%dc" % c, "-o", "initial_window_height=%dc" % r,
            "-o", "remember_window_size=no",
        ]
        + cmd,
        SOFTWARE_GL,
    ),
    Emulator(
        "mlterm", "mlterm", "mlterm", True,
        # mlterm's size is in pixels: 15 px is 11 points at 96 dpi, as the others are.
        lambda c, r, cmd, home: ["mlterm", "--sbmod=none", "--deffont=%s" % FONT, "--fontsize=15",
                                 "--geometry=%dx%d" % (c, r), "-e"] + cmd,
    ),
    Emulator(
        "zutty", "zutty", "zutty", True,
        # Its own default size, 16 px: at 15 px it draws no underscore in DejaVu Sans Mono.
        lambda c, r, cmd, home: ["zutty", "-font", FONT.replace(" ", ""), "-fontsize", "16",
                                 "-geometry", "%dx%d" % (c, r), "-e"] + cmd,
        SOFTWARE_GL,
    ),
    Emulator(
        "gnome-terminal", "gnome-terminal", "gnome-terminal", True, gnome_terminal_argv,
        {"GSETTINGS_BACKEND": "keyfile"},
        within=(("VTE", "libvte-2.91-0"),), needs=(("dbus-run-session", "dbus"),),
    ),
    Emulator(
        "foot", "foot", "foot", True, foot_argv,
        {"WLR_BACKENDS": "x11", "WLR_RENDERER": "pixman", "WLR_X11_OUTPUTS": "1"},
        within=(("cage", "cage"),), needs=(("cage", "cage"), ("grim", "grim"), ("Xwayland", "xwayland")),
        window_size=foot_window, grab="grim", advice=foot_sized_by_cage, user="nobody",
    ),
    Emulator(
        "screen", "screen", "screen", True, lambda c, r, cmd, home: xterm_argv(c, r, screen_command(home, cmd)),
        within=(("in xterm", "xterm"),), needs=(("xterm", "xterm"),), advice=screen_maptimeout,
    ),
    Emulator(
        "screen-in-tmux", "screen", "screen", True,
        lambda c, r, cmd, home: xterm_argv(c, r, tmux_command(home, screen_command(home, cmd))),
        within=(("in tmux", "tmux"), ("in xterm", "xterm")), needs=(("tmux", "tmux"), ("xterm", "xterm")),
        advice=tmux_and_screen_timeouts,
    ),
    Emulator(
        "mosh", "mosh", "mosh", True, mosh_argv,
        within=(("in xterm", "xterm"),),
        needs=(("xterm", "xterm"), ("mosh-server", "mosh"), (sshd.SSHD, "openssh-server"), ("ssh", "openssh-client")),
        unable=lambda: "" if os.geteuid() == 0 else "needs root, for an sshd of its own that can log in root",
        around=sshd.mosh_door, direct=mosh_direct_argv,
        advice=mosh_direct_start,
    ),
]


def select(names):
    """The emulators named (all of them for "all", those of every CI run for "ci")."""
    if names in ("", "all"):
        return list(EMULATORS)
    if names == "ci":
        return [e for e in EMULATORS if e.ci]
    wanted = names.replace(",", " ").split()
    unknown = [n for n in wanted if n not in {e.name for e in EMULATORS}]
    if unknown:
        raise SystemExit("unknown emulator: " + ", ".join(unknown))
    return [e for e in EMULATORS if e.name in wanted]
