// SPDX-License-Identifier: MIT OR GPL-2.0
/* The QX-580 line model: address latch on nSelectIn, strobes on nInit, count from elapsed time. */
#include "qx580_model.h"

enum qx580_strobe {
	QX580_NO_STROBE,
	QX580_WRITE_STROBE,
	QX580_READ_STROBE,
	QX580_BAD_STROBE,
};

static bool fell(bool before, bool after)
{
	return before && !after;
}

/*
 * nInit falling while nSelectIn is low is a strobe. It is a write when nAutoFd stays high and the
 * PC drives throughout, a read when nAutoFd was already low; anything else is a broken sequence.
 */
static enum qx580_strobe strobe_of(const struct qx580_lines *before,
				   const struct qx580_lines *after)
{
	if (!fell(before->ninit, after->ninit) || after->nselectin)
		return QX580_NO_STROBE;
	if (before->nselectin)
		return QX580_BAD_STROBE;
	if (before->nautofd && after->nautofd && before->pc_drives_data &&
	    after->pc_drives_data)
		return QX580_WRITE_STROBE;
	if (!before->nautofd && !after->nautofd)
		return QX580_READ_STROBE;
	return QX580_BAD_STROBE;
}

static struct qx580_lines qx580_lines_from_control(uint8_t control)
{
	struct qx580_lines lines;

	lines.nstrobe = (control & QX580_CONTROL_STROBE) == 0;
	lines.nautofd = (control & QX580_CONTROL_AUTOFD) == 0;
	lines.ninit = (control & QX580_CONTROL_INIT) != 0;
	lines.nselectin = (control & QX580_CONTROL_SELECT) == 0;
	lines.pc_drives_data = (control & QX580_CONTROL_REVERSE) == 0;
	return lines;
}

static uint64_t now_ns(const struct qx580_clock *clock)
{
	return clock->now_ns(clock->context);
}

static void qx580_module_init(struct qx580_module *module, uint8_t base,
			      const struct qx580_clock *clock)
{
	module->base = base;
	module->latched = 0;
	module->driving = false;
	module->running = true;
	module->count_at_mark = 0;
	module->mark_ns = now_ns(clock);
}

uint32_t qx580_module_count(const struct qx580_module *module,
			    const struct qx580_clock *clock)
{
	uint64_t ticks;

	if (!module->running)
		return module->count_at_mark;
	ticks = (now_ns(clock) - module->mark_ns) / QX580_COUNT_PERIOD_NS;
	return (uint32_t)(module->count_at_mark + ticks);
}

/* The offset of the latched address in this module's registers, or -1; addresses wrap at 256. */
static int own_offset(const struct qx580_module *module)
{
	uint8_t offset = (uint8_t)(module->latched - module->base);

	return offset < QX580_COUNT_BYTES ? offset : -1;
}

/* The command taken, as a bit (1 << offset), or 0. */
static unsigned int command(struct qx580_module *module, int offset,
			    const struct qx580_clock *clock)
{
	switch (offset) {
	case QX580_STOP_OFFSET:
		module->count_at_mark = qx580_module_count(module, clock);
		module->running = false;
		break;
	case QX580_START_OFFSET:
		if (!module->running) {
			module->mark_ns = now_ns(clock);
			module->running = true;
		}
		break;
	case QX580_RESET_OFFSET:
		module->count_at_mark = 0;
		module->mark_ns = now_ns(clock);
		break;
	default:
		return 0; /* offset 3 takes no command */
	}
	return 1u << offset;
}

/* The command taken, as a bit (1 << register offset), or 0. */
static unsigned int
qx580_module_lines_changed(struct qx580_module *module,
			   const struct qx580_lines *before,
			   const struct qx580_lines *after, uint8_t data,
			   const struct qx580_clock *clock)
{
	enum qx580_strobe strobe = strobe_of(before, after);
	unsigned int taken = 0;

	/* The address is taken only while the PC drives the lines. */
	if (fell(before->nselectin, after->nselectin) && after->pc_drives_data)
		module->latched = data;

	if (strobe == QX580_WRITE_STROBE && own_offset(module) >= 0 &&
	    data == QX580_COMMAND_VALUE)
		taken = command(module, own_offset(module), clock);

	/* A read strobe makes the module drive until any of the three lines rises. */
	if (strobe == QX580_READ_STROBE && own_offset(module) >= 0)
		module->driving = true;
	if (after->nselectin || after->nautofd || after->ninit)
		module->driving = false;
	return taken;
}

static bool qx580_module_driven(const struct qx580_module *module,
				const struct qx580_clock *clock, uint8_t *byte)
{
	if (!module->driving)
		return false;
	*byte = (uint8_t)(qx580_module_count(module, clock) >>
			  (8 * own_offset(module)));
	return true;
}

/* The port as it powers on: control 0, the PC driving the data lines with 0. */
static void port_at_rest(struct qx580_bus *bus)
{
	bus->data_latch = 0;
	bus->control = 0;
	bus->lines = qx580_lines_from_control(0);
}

size_t qx580_bus_wired(const struct qx580_bus *bus)
{
	size_t count = __atomic_load_n(&bus->module_count, __ATOMIC_RELAXED);

	return count < QX580_BUS_MODULES ? count : QX580_BUS_MODULES;
}

static bool is_level(uint8_t byte)
{
	return byte <= 1;
}

enum qx580_bus_fault qx580_bus_fault(const struct qx580_bus *bus)
{
	const struct qx580_lines *lines = &bus->lines;
	size_t count = __atomic_load_n(&bus->module_count, __ATOMIC_RELAXED);
	size_t i;

	if (count > QX580_BUS_MODULES)
		return QX580_BUS_TOO_MANY_MODULES;
	if (!is_level(lines->nstrobe) || !is_level(lines->nautofd) ||
	    !is_level(lines->ninit) || !is_level(lines->nselectin) ||
	    !is_level(lines->pc_drives_data))
		return QX580_BUS_BAD_LEVEL;
	for (i = 0; i < count; i++)
		if (!is_level(bus->modules[i].driving) ||
		    !is_level(bus->modules[i].running))
			return QX580_BUS_BAD_LEVEL;
	return QX580_BUS_SOUND;
}

void qx580_bus_init(struct qx580_bus *bus)
{
	port_at_rest(bus);
	bus->module_count = 0;
	bus->accesses = 0;
	bus->contention_faults = 0;
	bus->rejected_sequences = 0;
}

struct qx580_module *qx580_bus_attach(struct qx580_bus *bus, uint8_t base,
				      const struct qx580_clock *clock)
{
	size_t count = qx580_bus_wired(bus);
	struct qx580_module *module;

	if (count >= QX580_BUS_MODULES)
		return NULL;
	module = &bus->modules[count];
	bus->module_count = count + 1;
	qx580_module_init(module, base, clock);
	return module;
}

void qx580_bus_power_cycle(struct qx580_bus *bus,
			   const struct qx580_clock *clock)
{
	size_t count = qx580_bus_wired(bus);
	size_t i;

	port_at_rest(bus);
	for (i = 0; i < count; i++)
		qx580_module_init(&bus->modules[i], bus->modules[i].base,
				  clock);
}

uint8_t qx580_bus_data_lines(const struct qx580_bus *bus,
			     const struct qx580_clock *clock)
{
	uint8_t levels = QX580_UNDRIVEN;
	size_t count;
	uint8_t byte;
	size_t i;

	if (bus->lines.pc_drives_data)
		return bus->data_latch;
	count = qx580_bus_wired(bus);
	for (i = 0; i < count; i++)
		if (qx580_module_driven(&bus->modules[i], clock, &byte))
			levels &= byte; /* open collector: a driven 0 wins */
	return levels;
}

static void check_contention(struct qx580_bus *bus)
{
	size_t drivers = bus->lines.pc_drives_data ? 1 : 0;
	size_t count = qx580_bus_wired(bus);
	size_t i;

	/* Who drives is known without the time; only the byte needs it. */
	for (i = 0; i < count; i++)
		if (bus->modules[i].driving)
			drivers++;
	if (drivers > 1)
		bus->contention_faults++;
}

void qx580_bus_write_data(struct qx580_bus *bus, uint8_t value)
{
	bus->accesses++;
	/* New data under a low nSelectIn is not latched: the address is taken on the edge only. */
	bus->data_latch = value;
	check_contention(bus);
}

unsigned int qx580_bus_write_control(struct qx580_bus *bus, uint8_t control,
				     const struct qx580_clock *clock)
{
	struct qx580_lines before = bus->lines;
	size_t count = qx580_bus_wired(bus);
	unsigned int taken = 0;
	uint8_t data;
	size_t i;

	bus->accesses++;
	bus->control = control;
	bus->lines = qx580_lines_from_control(control);
	if (strobe_of(&before, &bus->lines) == QX580_BAD_STROBE ||
	    (fell(before.nselectin, bus->lines.nselectin) &&
	     !bus->lines.pc_drives_data))
		bus->rejected_sequences++;
	data = qx580_bus_data_lines(bus, clock);
	for (i = 0; i < count; i++)
		taken |= qx580_module_lines_changed(&bus->modules[i], &before,
						    &bus->lines, data, clock);
	check_contention(bus);
	return taken;
}

uint8_t qx580_bus_read_data(struct qx580_bus *bus,
			    const struct qx580_clock *clock)
{
	bus->accesses++;
	return qx580_bus_data_lines(bus, clock);
}
