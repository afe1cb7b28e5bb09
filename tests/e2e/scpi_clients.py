#!/usr/bin/python3
"""Real SCPI clients that nobody here wrote, against qx580ctl-sim serve on a bench of the test's own.

Usage: scpi_clients.py QX580CTL-SIM pyvisa|lxi. PyVISA with its pure-Python backend asks *IDN?, takes
readings as a counter script does (float(READ?), READ:ALL?) that agree with `qx580ctl-sim read` beside
it, sends Stop, Start and Reset that `read` sees, reads the status registers as a counter user does,
measures the crystal's frequency over a gate, sends a bad command that SYSTem:ERRor? then names, and drains 1000 readings at 10 ms from the reading
memory as a binary block; lxi-tools' raw-socket mode asks *IDN? and a reading.
Exits 77 where the client is not installed.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

program, client = sys.argv[1], sys.argv[2]
if client == "pyvisa":
    try:
        import pyvisa
        import pyvisa_py  # noqa: F401  the backend that "@py" names
    except ImportError:
        print("PyVISA with pyvisa-py is not installed")
        sys.exit(77)
elif shutil.which("lxi") is None:
    print("lxi-tools is not installed")
    sys.exit(77)

IDENTITY = "The Timer QX-580 developers,QX-580,LPT1 132,"
place = tempfile.mkdtemp()
ctl = os.path.join(place, os.path.basename(program))
shutil.copy(program, ctl)  # a folder of its own, with a settings file of its own beside it
with open(os.path.join(place, "qx580.ini"), "w") as ini:
    ini.write("[Setup]\nPort=LPT1\nAddress=132\n")
# one bench file for the server and the reads beside it, and nobody else
environment = dict(os.environ, QX580_SIM_BENCH=os.path.join(place, "bench"))
server = subprocess.Popen([ctl, "serve", "--listen", "127.0.0.1:0"], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, env=environment)


def fail(message):
    print("FAIL:", message)
    server.terminate()
    print("server's log:", server.communicate(timeout=10)[1])
    sys.exit(1)


def ctl_read():
    """The count that `qx580ctl-sim read` gives beside the server."""
    done = subprocess.run([ctl, "read"], capture_output=True, text=True, env=environment, timeout=20)
    found = re.search(r"  count (\d+)  ", done.stdout)
    if done.returncode != 0 or not found:
        fail(f"read: status {done.returncode}, out {done.stdout!r}, err {done.stderr!r}")
    return int(found.group(1))


line = server.stdout.readline()
listening = re.match(r".* serve: listening on 127\.0\.0\.1:(\d+)$", line.strip())
if not listening:
    fail(f"no listening line: {line!r}")
port = listening.group(1)


def check(condition, message):
    if not condition:
        fail(message)


if client == "pyvisa":
    resources = pyvisa.ResourceManager("@py")
    instrument = resources.open_resource(f"TCPIP::127.0.0.1::{port}::SOCKET", read_termination="\n",
                                         write_termination="\n", timeout=5000)
    identity = instrument.query("*IDN?")
    check(identity.startswith(IDENTITY), f"*IDN? gave {identity!r}")

    # running: the server's readings bracket the one that read makes between them; READ? is the count
    # alone, an integer that float() takes as a counter script does
    instrument.query("CONF:TOT:CONT;:INIT;*OPC?")
    check(instrument.query("CONF?") == '"TOT:CONT"', "CONF? is not the continuous totalize")
    answer = instrument.query("READ?")
    check(re.fullmatch(r"\d+", answer) is not None, f"READ? gave {answer!r}, not one integer")
    before = float(answer)
    beside = ctl_read()
    after = float(instrument.query("READ?"))
    check(before <= beside <= after, f"read gave {beside}, between the server's {before} and {after}")
    # all of one reading: the count, its seconds and UTC
    reading = instrument.query_ascii_values("READ:ALL?")
    check(len(reading) == 3 and reading[0] >= after, f"READ:ALL? gave {reading}, not three values after {after}")
    check(abs(reading[1] - reading[0] / 100000) < 1e-9, f"READ:ALL? seconds are not count / 100 000: {reading}")
    check(abs(reading[2] - time.time()) < 60, f"READ:ALL? UTC is not now: {reading}")

    # Stop: read sees the count stand, at the server's own value. Starting read takes milliseconds, in
    # which a running module counts hundreds, so no wait is needed for a move to show.
    instrument.write("ABOR")
    held = int(instrument.query("MEAS:COUN?"))
    check(ctl_read() == held, f"after ABORt read moved from {held}")
    # Start: read sees it move on; *OPC? answers once the commands before it are done, as a write alone
    # does not wait for them
    check(instrument.query("INIT;*OPC?") == "1", "INIT;*OPC? did not answer 1")
    check(ctl_read() > held, "after INITiate read did not move on")
    # Reset of a stopped module in the totalizer card's form: read sees 0 and the server agrees
    instrument.query("ABOR;:TOT:CLE:IMM;*OPC?")
    check(ctl_read() == 0, "after the reset read is not 0")
    check(instrument.query("TOT:DATA?") == "0", "after the reset TOT:DATA? is not 0")
    check(instrument.query("SYST:ERR?") == '0,"No error"', "the session so far queued an error")

    # status reporting: the measuring bit while the watch runs, its event kept after it stops, and the
    # message available bit where an answer of the same message waits ahead
    check(instrument.query("STAT:OPER:COND?") == "0", "measuring before any watch")
    instrument.write("CALC:RATE:STAT ON")
    check(instrument.query("STATus:OPERation:CONDition?") == "16", "not measuring while the watch runs")
    instrument.write("CALC:RATE:STAT OFF")
    check(instrument.query("STAT:OPER:COND?;EVEN?") == "0;16", "the watch's run left no event")
    status = instrument.query("MEAS:COUN?;*STB?").split(";")
    check(len(status) == 2 and int(status[1]) & 16, f"no message available ahead of *STB?: {status}")
    check(int(instrument.query("*STB?")) & 16 == 0, "a message available where none waits")
    check(instrument.query("STAT:QUES?;*OPT?") == "0;0", "questionable, or options, on a bench that serves")
    instrument.write("*TRG")
    error = instrument.query("SYST:ERR?")
    check(error == '-211,"Trigger ignored;nothing waits for a trigger"', f"*TRG left {error!r}")

    instrument.write("MEASure:PERiod?")
    error = instrument.query("SYST:ERR?")
    check(error == '-113,"Undefined header;MEASure:PERiod?"', f"SYST:ERR? gave {error!r}")
    check(instrument.query("SYST:ERR?") == '0,"No error"', "the queue holds more than the one error")

    # the reading memory: the server takes the readings on its own clock while the script only asks how
    # many it has; then the block that R? gives holds what FETCh? gives as text
    instrument.write("SAMP:COUN 1000;TIM 10 MS;:INIT")
    # measuring while the memory fills (1000 readings take 10 s, far longer than this query), not after
    check(instrument.query("STAT:OPER:COND?") == "16", "not measuring while the memory fills")
    deadline = time.monotonic() + 60
    while int(instrument.query("DATA:POIN?")) < 1000 and time.monotonic() < deadline:
        time.sleep(0.2)
    check(instrument.query("STAT:OPER:COND?") == "0", "still measuring once the memory is full")
    ascii = instrument.query_ascii_values("FETC?")
    times = instrument.query_ascii_values("FETC:TIME?")
    check(len(ascii) == 1000 and len(times) == 1000, f"FETC? gave {len(ascii)} readings, FETC:TIME? {len(times)}")
    check(all(b > a for a, b in zip(ascii, ascii[1:])), "the memory's counts do not rise")
    # on the grid, never sooner; a loaded machine may make them later
    check(9.98 <= times[-1] - times[0] < 30, f"1000 readings at 10 ms took {times[-1] - times[0]} s")
    instrument.write("FORM REAL,64")
    block = instrument.query_binary_values("R?", datatype="d", is_big_endian=True)
    check(block == ascii, f"R? as a block differs from FETC?: {block[:3]}... against {ascii[:3]}...")
    check(instrument.query("FORM ASC;:DATA:POIN?") == "0", "R? left readings in the memory")

    # the gated queries on the PC's own clock, the module running since the memory's INITiate: the
    # bench's crystal counts 100 000 a second, and the readings' times are the server's, so a gate's
    # answer is off by the few microseconds that a reading takes, not by how late its end was met
    frequency = float(instrument.query("MEAS:FREQ? 0.5"))
    check(abs(frequency - 100000) < 100, f"MEAS:FREQ? 0.5 gave {frequency}")
    counts = instrument.query("MEAS:TOT:TIM? 200 MS")
    check(re.fullmatch(r"\d+", counts) is not None and abs(int(counts) - 20000) < 20, f"MEAS:TOT:TIM? gave {counts!r}")
    check(instrument.query("SYST:ERR?") == '0,"No error"', "the reading memory queued an error")
    instrument.close()
else:
    def lxi(command):
        done = subprocess.run(["lxi", "scpi", "--raw", "--address", "127.0.0.1", "--port", port, command],
                              capture_output=True, text=True, timeout=20)
        check(done.returncode == 0, f"lxi {command}: status {done.returncode}, err {done.stderr!r}")
        return done.stdout.strip()

    identity = lxi("*IDN?")
    check(identity.startswith(IDENTITY), f"lxi *IDN? gave {identity!r}")
    before = ctl_read()
    reading = lxi("READ?")
    after = ctl_read()
    check(reading.isdigit() and before <= int(reading) <= after,
          f"lxi READ? gave {reading!r}, not a count between read's {before} and {after}")

server.terminate()
log = server.communicate(timeout=10)[1]
check(server.returncode == 0 and log.rstrip().endswith("serve: stopped"), f"server ended {server.returncode}: {log}")
shutil.rmtree(place)
print(f"{client} talked to the instrument as expected")
