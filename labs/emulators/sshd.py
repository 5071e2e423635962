"""An sshd of the run's own on 127.0.0.1, for mosh to start its server through, much as the door
test runs one (labs/door/door_server.cpp): a host key and a caller's key made for the run, a
configuration that lets in root with that key only, on loopback only, and nothing of the
machine's own ssh setup on either side. Whatever mosh leaves running on the server side is found
by a mark the run puts in its environment, and ended by its id."""
import contextlib
import os
import shlex
import signal
import socket
import subprocess
import time

SSHD = "/usr/sbin/sshd"
START_LIMIT_S = 10.0  # only a hang takes this long
# The server side of mosh ends by itself once it has heard nothing from its client for this
# long, should the run itself be killed before it ends it.
SERVER_LIMIT_S = 60


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def keygen(path):
    subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "nightjar emulator run", "-f", path],
                   check=True, stdin=subprocess.DEVNULL, capture_output=True)


def processes_marked(mark):
    """The ids of the processes whose environment holds `mark` (NAME=value)."""
    found = []
    needle = mark.encode() + b"\0"
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                if needle in f.read() + b"\0":
                    found.append(int(entry))
        except OSError:
            continue
    return found


def children(pid):
    """The ids of the processes whose parent is `pid`."""
    out = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    if int(f.read().rsplit(")", 1)[1].split()[1]) == pid:
                        out.append(int(entry))
            except (OSError, ValueError, IndexError):
                continue
    return out


def kill(pids):
    for pid in pids:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


class LoopbackSshd:
    def __init__(self, folder):
        self.folder = folder
        self.proc = None
        self.log = os.path.join(folder, "sshd.log")

    def start(self):
        host_key, self.key = os.path.join(self.folder, "host_key"), os.path.join(self.folder, "caller_key")
        keygen(host_key)
        keygen(self.key)
        authorized = os.path.join(self.folder, "authorized_keys")
        with open(self.key + ".pub") as src, open(authorized, "w") as dst:
            dst.write(src.read())
        os.makedirs("/run/sshd", mode=0o755, exist_ok=True)  # its privilege separation folder
        for _ in range(5):  # another port if someone took this one meanwhile
            self.port = free_port()
            config = os.path.join(self.folder, "sshd_config")
            with open(config, "w") as f:
                f.write(
                    "Port %d\nListenAddress 127.0.0.1\nHostKey %s\nPidFile %s\n"
                    "AuthorizedKeysFile %s\n"
                    "# The run's files lie in its capture folder, not in a home of their own.\n"
                    "StrictModes no\n"
                    "PermitRootLogin prohibit-password\nAllowUsers root\n"
                    "PasswordAuthentication no\nKbdInteractiveAuthentication no\nUsePAM yes\n"
                    "PrintMotd no\nAcceptEnv LANG LC_*\nLogLevel VERBOSE\n"
                    % (self.port, host_key, os.path.join(self.folder, "sshd.pid"), authorized)
                )
            log = open(self.log, "w")
            self.proc = subprocess.Popen([SSHD, "-D", "-e", "-f", config], stdin=subprocess.DEVNULL, stdout=log,
                                         stderr=log, start_new_session=True)
            log.close()
            end = time.monotonic() + START_LIMIT_S
            while time.monotonic() < end and self.proc.poll() is None and "Server listening on" not in self.text():
                time.sleep(0.01)  # the poll interval of a wait for a state
            if "Server listening on" in self.text():
                break
            self.stop()
            if "Address already in use" not in self.text():
                raise RuntimeError("sshd did not start: " + self.text())
        with open(os.path.join(self.folder, "known_hosts"), "w") as f, open(host_key + ".pub") as pub:
            f.write("[127.0.0.1]:%d %s" % (self.port, pub.read()))

    def text(self):
        with open(self.log) as f:
            return f.read()

    def client(self):
        """ssh with everything that keeps it to this server and to the run's key."""
        return ["ssh", "-p", str(self.port), "-F", "/dev/null",
                "-o", "UserKnownHostsFile=" + os.path.join(self.folder, "known_hosts"),
                "-o", "GlobalKnownHostsFile=/dev/null", "-o", "StrictHostKeyChecking=yes", "-o", "BatchMode=yes",
                "-o", "IdentityAgent=none", "-o", "IdentitiesOnly=yes", "-o", "ControlMaster=no",
                "-o", "ControlPath=none", "-o", "ConnectTimeout=30", "-i", self.key]

    def stop(self):
        if self.proc is None:
            return
        below = children(self.proc.pid)  # the sessions it has open
        self.proc.terminate()
        kill(below)
        self.proc.wait()
        self.proc = None


@contextlib.contextmanager
def mosh_door(run):
    """What mosh needs around one run: the sshd, how mosh is to use it (`ssh` and `server` for
    its options of those names), and `tidy`, which ends what mosh left on the server side."""
    folder = os.path.join(run.outdir, "sshd")
    os.makedirs(folder, mode=0o700)
    door = LoopbackSshd(folder)
    mark = "NIGHTJAR_EMULATOR_RUN=" + run.outdir
    try:
        door.start()
        server = "env %s MOSH_SERVER_NETWORK_TMOUT=%d mosh-server" % (shlex.quote(mark), SERVER_LIMIT_S)
        yield {"ssh": shlex.join(door.client()), "server": server, "tidy": lambda: kill(processes_marked(mark))}
    finally:
        # mosh-server leaves the ssh session at once and goes on in a session of its own, with
        # the command it started below it; both carry the mark.
        kill(processes_marked(mark))
        door.stop()
        for name in ("caller_key", "host_key"):  # only sshd.log stays, with the captures
            for path in (name, name + ".pub"):
                try:
                    os.remove(os.path.join(folder, path))
                except FileNotFoundError:
                    pass
