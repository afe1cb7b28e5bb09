/* SPDX-License-Identifier: MIT OR GPL-2.0 */
/* The QX-580 line model in plain C: the module's edge rules and the printer port bus it sits on. */
#ifndef QX580_MODEL_H
#define QX580_MODEL_H

#ifdef __KERNEL__
#include <linux/types.h>
#else
#include <stdbool.h>
#include <stdint.h>
#include <stddef.h>
#endif

#include "port/qx580_bus.h"

#ifdef __cplusplus
extern "C" {
#endif

/*
 * The levels of the control lines, and whether the PC drives D0-D7: 0 or 1 each. A level is kept
 * in a byte, not a bool, here and in the module: a bus in memory that other processes map may hold
 * any byte there, which qx580_bus_fault() finds, and no byte may be read as a bool it cannot be.
 */
struct qx580_lines {
	uint8_t nstrobe;
	uint8_t nautofd;
	uint8_t ninit;
	uint8_t nselectin;
	uint8_t pc_drives_data;
};

/*
 * The host's time base: nanoseconds since any fixed origin, never going back. It is handed to
 * each call that may need the time and never kept, so that the state below is plain data which
 * processes that map it at different addresses can share.
 */
struct qx580_clock {
	uint64_t (*now_ns)(const void *context);
	const void *context;
};

struct qx580_module {
	uint8_t base;
	uint8_t latched;
	uint8_t driving; /* 0 or 1 */
	uint8_t running; /* 0 or 1 */
	uint32_t count_at_mark;
	uint64_t mark_ns;
};

/* 100 000 a second while running, 32 bits, wrapping. */
uint32_t qx580_module_count(const struct qx580_module *module,
			    const struct qx580_clock *clock);

/* The most modules that one bus holds: one at every fourth address. */
#define QX580_BUS_MODULES 64

/* One printer port's registers and lines, and the modules wired to it. */
struct qx580_bus {
	uint8_t data_latch;
	uint8_t control;
	struct qx580_lines lines;
	struct qx580_module modules[QX580_BUS_MODULES];
	size_t module_count;
	/* Register accesses made through the functions below. */
	unsigned long accesses;
	/* Moments at which the PC and a module, or two modules, drove the data lines at once. */
	unsigned long contention_faults;
	/* Strobes that were neither a read nor a write, and addresses offered on undriven lines. */
	unsigned long rejected_sequences;
};

/*
 * The modules wired to the bus, read once and never more than it holds: a bus in memory that other
 * processes map may be damaged under this one, and no count in it may lead outside modules[].
 */
size_t qx580_bus_wired(const struct qx580_bus *bus);

enum qx580_bus_fault {
	QX580_BUS_SOUND,
	QX580_BUS_TOO_MANY_MODULES, /* more than QX580_BUS_MODULES */
	QX580_BUS_BAD_LEVEL, /* a line level or a module's state neither 0 nor 1 */
};

/* What in a bus lies beyond anything the functions below make of it, for a bus in shared memory. */
enum qx580_bus_fault qx580_bus_fault(const struct qx580_bus *bus);
/* Powers on with control 0 and no module wired. */
void qx580_bus_init(struct qx580_bus *bus);
/* Wires a module at base to the bus, powered on; NULL when the bus is full. */
struct qx580_module *qx580_bus_attach(struct qx580_bus *bus, uint8_t base,
				      const struct qx580_clock *clock);
/* Powers the port and its modules off and on: the wiring and the fault counts stay. */
void qx580_bus_power_cycle(struct qx580_bus *bus,
			   const struct qx580_clock *clock);
void qx580_bus_write_data(struct qx580_bus *bus, uint8_t value);
/*
 * Takes the whole register: bits 0-3 set the lines, bit 5 the direction. Gives the commands that
 * modules took with it, a bit (1 << register offset) each: 1 Stop, 2 Start, 4 Reset.
 */
unsigned int qx580_bus_write_control(struct qx580_bus *bus, uint8_t control,
				     const struct qx580_clock *clock);
/* What a read of the data register gives now. */
uint8_t qx580_bus_read_data(struct qx580_bus *bus,
			    const struct qx580_clock *clock);
/* What stands on D0-D7: the PC's latch while it drives, else the wired-AND of the modules. */
uint8_t qx580_bus_data_lines(const struct qx580_bus *bus,
			     const struct qx580_clock *clock);

#ifdef __cplusplus
}
#endif

#endif
