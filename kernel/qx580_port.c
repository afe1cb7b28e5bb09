// SPDX-License-Identifier: MIT OR GPL-2.0
/*
 * A printer port whose lines are a bus of QX-580 counter modules, for proving the user-space
 * driver against the kernel's own parport and ppdev code.
 */
#include <linux/debugfs.h>
#include <linux/init.h>
#include <linux/kernel.h>
#include <linux/ktime.h>
#include <linux/module.h>
#include <linux/parport.h>
#include <linux/seq_file.h>
#include <linux/spinlock.h>

#include "sim/qx580_model.h"

#define QX580_MAX_MODULES 8

static unsigned long base = 0x278;
module_param(base, ulong, 0444);
MODULE_PARM_DESC(base, "I/O base address the port reports (default 0x278)");

static int addresses[QX580_MAX_MODULES] = { 0, 4, 132 };
static int address_count = 3;
module_param_array(addresses, int, &address_count, 0444);
MODULE_PARM_DESC(addresses, "Base addresses 0-255 of the modules on the bus (default 0,4,132)");

static bool bidirectional = true;
module_param(bidirectional, bool, 0444);
MODULE_PARM_DESC(bidirectional, "Whether the data lines can turn to input (default yes)");

static struct qx580_bus bus;
/* The parport core may call the line operations from any context. */
static DEFINE_SPINLOCK(bus_lock);
static struct parport *port;
static struct dentry *debug_dir;

static u64 kernel_now_ns(const void *context)
{
	return ktime_get_ns();
}

static const struct qx580_clock host_clock = { kernel_now_ns, NULL };

static void qx580_write_data(struct parport *p, unsigned char d)
{
	unsigned long flags;

	spin_lock_irqsave(&bus_lock, flags);
	qx580_bus_write_data(&bus, d);
	spin_unlock_irqrestore(&bus_lock, flags);
}

static unsigned char qx580_read_data(struct parport *p)
{
	unsigned long flags;
	unsigned char d;

	spin_lock_irqsave(&bus_lock, flags);
	d = qx580_bus_read_data(&bus, &host_clock);
	spin_unlock_irqrestore(&bus_lock, flags);
	return d;
}

/* Sets the bits in mask to val and keeps the rest, the direction bit included. */
static unsigned char set_control(unsigned char mask, unsigned char val)
{
	unsigned long flags;
	unsigned char control;

	spin_lock_irqsave(&bus_lock, flags);
	control = (bus.control & ~mask) | (val & mask);
	qx580_bus_write_control(&bus, control, &host_clock);
	spin_unlock_irqrestore(&bus_lock, flags);
	return control;
}

/* Like a PC port, only bits 0-3 set lines; the direction is changed by data_forward and data_reverse. */
static void qx580_write_control(struct parport *p, unsigned char d)
{
	set_control(QX580_CONTROL_LINES, d);
}

static unsigned char qx580_read_control(struct parport *p)
{
	unsigned long flags;
	unsigned char control;

	spin_lock_irqsave(&bus_lock, flags);
	control = bus.control & QX580_CONTROL_LINES;
	spin_unlock_irqrestore(&bus_lock, flags);
	return control;
}

static unsigned char qx580_frob_control(struct parport *p, unsigned char mask,
					unsigned char val)
{
	unsigned long flags;
	unsigned char control;

	mask &= QX580_CONTROL_LINES;
	spin_lock_irqsave(&bus_lock, flags);
	control = (bus.control & ~mask) ^ (val & mask);
	qx580_bus_write_control(&bus, control, &host_clock);
	spin_unlock_irqrestore(&bus_lock, flags);
	return control & QX580_CONTROL_LINES;
}

/* The modules drive no status line, so all of them float high. */
static unsigned char qx580_read_status(struct parport *p)
{
	return QX580_UNDRIVEN;
}

static void qx580_no_irq(struct parport *p)
{
}

static void qx580_data_forward(struct parport *p)
{
	set_control(QX580_CONTROL_REVERSE, 0);
}

/* A port without bidirectional mode keeps driving its data lines, as an old SPP port does. */
static void qx580_data_reverse(struct parport *p)
{
	if (bidirectional)
		set_control(QX580_CONTROL_REVERSE, QX580_CONTROL_REVERSE);
}

/* A new device starts with nInit high and every other line inactive, the data lines driven. */
static void qx580_init_state(struct pardevice *dev, struct parport_state *s)
{
	s->u.pc.ctr = QX580_CONTROL_INIT;
	s->u.pc.ecr = 0;
}

static void qx580_save_state(struct parport *p, struct parport_state *s)
{
	unsigned long flags;

	spin_lock_irqsave(&bus_lock, flags);
	s->u.pc.ctr = bus.control;
	spin_unlock_irqrestore(&bus_lock, flags);
}

static void qx580_restore_state(struct parport *p, struct parport_state *s)
{
	unsigned char mask = QX580_CONTROL_LINES;

	if (bidirectional)
		mask |= QX580_CONTROL_REVERSE;
	set_control(mask, s->u.pc.ctr);
}

static struct parport_operations qx580_ops = {
	.write_data = qx580_write_data,
	.read_data = qx580_read_data,
	.write_control = qx580_write_control,
	.read_control = qx580_read_control,
	.frob_control = qx580_frob_control,
	.read_status = qx580_read_status,
	.enable_irq = qx580_no_irq,
	.disable_irq = qx580_no_irq,
	.data_forward = qx580_data_forward,
	.data_reverse = qx580_data_reverse,
	.init_state = qx580_init_state,
	.save_state = qx580_save_state,
	.restore_state = qx580_restore_state,
	.epp_write_data = parport_ieee1284_epp_write_data,
	.epp_read_data = parport_ieee1284_epp_read_data,
	.epp_write_addr = parport_ieee1284_epp_write_addr,
	.epp_read_addr = parport_ieee1284_epp_read_addr,
	.ecp_write_data = parport_ieee1284_ecp_write_data,
	.ecp_read_data = parport_ieee1284_ecp_read_data,
	.ecp_write_addr = parport_ieee1284_ecp_write_addr,
	.compat_write_data = parport_ieee1284_write_compat,
	.nibble_read_data = parport_ieee1284_read_nibble,
	.byte_read_data = parport_ieee1284_read_byte,
	.owner = THIS_MODULE,
};

static int counters_show(struct seq_file *m, void *unused)
{
	unsigned long accesses, contention, rejected;
	unsigned long flags;

	spin_lock_irqsave(&bus_lock, flags);
	accesses = bus.accesses;
	contention = bus.contention_faults;
	rejected = bus.rejected_sequences;
	spin_unlock_irqrestore(&bus_lock, flags);
	seq_printf(m, "accesses %lu\ncontention_faults %lu\nrejected_sequences %lu\n",
		   accesses, contention, rejected);
	return 0;
}
DEFINE_SHOW_ATTRIBUTE(counters);

static int __init qx580_init(void)
{
	int i;

	if (address_count < 1 || address_count > QX580_MAX_MODULES)
		return -EINVAL;
	qx580_bus_init(&bus);
	for (i = 0; i < address_count; i++) {
		if (addresses[i] < 0 || addresses[i] > 255) {
			pr_err("qx580: module address %d is not 0-255\n",
			       addresses[i]);
			return -EINVAL;
		}
		qx580_bus_attach(&bus, addresses[i], &host_clock);
	}

	port = parport_register_port(base, PARPORT_IRQ_NONE, PARPORT_DMA_NONE,
				     &qx580_ops);
	if (!port)
		return -ENOMEM;
	port->modes = PARPORT_MODE_PCSPP;
	if (bidirectional)
		port->modes |= PARPORT_MODE_TRISTATE;

	debug_dir = debugfs_create_dir("qx580", NULL);
	debugfs_create_file("counters", 0444, debug_dir, NULL, &counters_fops);

	parport_announce_port(port);
	pr_info("qx580: %s at 0x%lx with %d modules%s\n", port->name, base,
		address_count, bidirectional ? "" : ", no bidirectional mode");
	return 0;
}

static void __exit qx580_exit(void)
{
	parport_remove_port(port);
	parport_put_port(port);
	debugfs_remove_recursive(debug_dir);
}

module_init(qx580_init);
module_exit(qx580_exit);

MODULE_DESCRIPTION("Printer port with a bus of simulated QX-580 counter modules");
MODULE_LICENSE("Dual MIT/GPL");
