// SPDX-License-Identifier: MIT OR GPL-2.0
/*
 * A printer port whose lines are a bus of QX-580 counter modules, for proving the user-space
 * driver against the kernel's own parport and ppdev code.
 *
 * /sys/kernel/debug/qx580/plugged reads 1 while the port is in and 0 while it is out; root writes
 * 0 or 1 to pull it out or put it back, as with a USB adapter. Pulling it out goes through
 * parport_remove_port(): lp and ppdev detach, and /dev/parportN and the port's entries under
 * /proc/sys/dev/parport/parportN go. A ppdev file still open on the port carries on with the
 * parport core's dummy operations, which succeed and read 0, and keeps the old port, with its
 * number and its devices entry under /proc, until it is closed. Putting the port back registers a
 * new one at the same base with the lowest free parportN: a new number while such a file is open.
 * The modules have their own supply: they keep counting while the port is out.
 *
 * /sys/kernel/debug/qx580/counters has the bus's access and fault counts, how often a device
 * claimed the port (each claim restores the device's control register), and how many Stop, Start
 * and Reset commands the modules took, so that a test sees what another driver's traffic does.
 *
 * A port pulled out is deleted, as parport_pc deletes its ports on unload, once no device hangs
 * below it; that is looked at on every write to plugged and on unload. Unloading the module pulls
 * the port out too; a port that a file still holds then goes all the same, and the kernel warns
 * as the file is closed.
 */
#define pr_fmt(fmt) KBUILD_MODNAME ": " fmt

#include <linux/debugfs.h>
#include <linux/init.h>
#include <linux/kernel.h>
#include <linux/ktime.h>
#include <linux/module.h>
#include <linux/mutex.h>
#include <linux/parport.h>
#include <linux/platform_device.h>
#include <linux/seq_file.h>
#include <linux/slab.h>
#include <linux/spinlock.h>
#include <linux/string.h>
#include <linux/stringify.h>
#include <linux/uaccess.h>

/*
 * Without it, parport_read_data() and the other line calls that lp and ppdev make go straight to
 * parport_pc's registers through a private_data that this port does not have.
 */
#if !IS_ENABLED(CONFIG_PARPORT_NOT_PC)
#error "needs CONFIG_PARPORT_NOT_PC, under which the parport calls use the port's operations"
#endif

#include "sim/qx580_model.h"

#define QX580_MAX_MODULES 8

static unsigned long base = QX580_LPT2_BASE;
module_param(base, ulong, 0444);
MODULE_PARM_DESC(base, "I/O base address the port reports (default "
		       __stringify(QX580_LPT2_BASE) ")");

static int addresses[QX580_MAX_MODULES] = { 0, 4, 132 };
static int address_count = 3;
module_param_array(addresses, int, &address_count, 0444);
MODULE_PARM_DESC(addresses, "Base addresses 0-255 of the modules on the bus (default 0,4,132)");

static bool bidirectional = true;
module_param(bidirectional, bool, 0444);
MODULE_PARM_DESC(bidirectional, "Whether the data lines can turn to input (default yes)");

static struct qx580_bus bus;
/* Counted under bus_lock, as the bus. */
static unsigned long claims;
static unsigned long commands_taken[QX580_RESET_OFFSET + 1];
/* The parport core may call the line operations from any context. */
static DEFINE_SPINLOCK(bus_lock);
static struct dentry *debug_dir;
/* Taken while the port goes in or out; port and parent are NULL while it is out. */
static DEFINE_MUTEX(plug_lock);
static struct parport *port;
static struct platform_device *parent;
/* Ports pulled out whose devices, each an open ppdev file, still hang below them. */
static LIST_HEAD(pulled_out);

struct pulled_out_port {
	struct list_head node;
	struct parport *port;
};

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

/* Under bus_lock. */
static void write_control(unsigned char control)
{
	unsigned int taken = qx580_bus_write_control(&bus, control, &host_clock);
	unsigned int offset;

	for (offset = 0; offset < ARRAY_SIZE(commands_taken); offset++)
		if (taken & (1u << offset))
			commands_taken[offset]++;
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
	write_control(control);
	spin_unlock_irqrestore(&bus_lock, flags);
	return control;
}

/*
 * Bits 0-3 set the lines and bit 5 is ignored: the direction changes only through data_forward
 * and data_reverse, where parport_pc would turn a set bit 5 into a data_reverse.
 */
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
	write_control(control);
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

/* Called on every claim of the port. */
static void qx580_restore_state(struct parport *p, struct parport_state *s)
{
	unsigned char mask = QX580_CONTROL_LINES;
	unsigned long flags;

	if (bidirectional)
		mask |= QX580_CONTROL_REVERSE;
	set_control(mask, s->u.pc.ctr);
	spin_lock_irqsave(&bus_lock, flags);
	claims++;
	spin_unlock_irqrestore(&bus_lock, flags);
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
	/*
	 * No owner: a device registered on the port takes a reference on the owner and, once the
	 * port is pulled out, drops it on the dummy operations' owner instead, which would keep
	 * this module loaded for good. Devices reach these operations only while the port is in,
	 * and the module pulls the port out before it goes.
	 */
};

static int counters_show(struct seq_file *m, void *unused)
{
	unsigned long accesses, contention, rejected, claimed;
	unsigned long taken[ARRAY_SIZE(commands_taken)];
	unsigned long flags;

	spin_lock_irqsave(&bus_lock, flags);
	accesses = bus.accesses;
	contention = bus.contention_faults;
	rejected = bus.rejected_sequences;
	claimed = claims;
	memcpy(taken, commands_taken, sizeof(taken));
	spin_unlock_irqrestore(&bus_lock, flags);
	seq_printf(m, "accesses %lu\ncontention_faults %lu\nrejected_sequences %lu\n",
		   accesses, contention, rejected);
	seq_printf(m, "claims %lu\nstops_taken %lu\nstarts_taken %lu\nresets_taken %lu\n",
		   claimed, taken[QX580_STOP_OFFSET], taken[QX580_START_OFFSET],
		   taken[QX580_RESET_OFFSET]);
	return 0;
}
DEFINE_SHOW_ATTRIBUTE(counters);

/* The four registers of each module lie apart from every other module's. */
static bool addresses_valid(void)
{
	int i, j;

	if (address_count < 1 || address_count > QX580_MAX_MODULES) {
		pr_err("%d modules given, 1-%d fit on the bus\n", address_count,
		       QX580_MAX_MODULES);
		return false;
	}
	for (i = 0; i < address_count; i++) {
		if (addresses[i] < 0 || addresses[i] > 255) {
			pr_err("module address %d is not 0-255\n", addresses[i]);
			return false;
		}
		for (j = 0; j < i; j++) {
			if ((u8)(addresses[i] - addresses[j]) < QX580_COUNT_BYTES ||
			    (u8)(addresses[j] - addresses[i]) < QX580_COUNT_BYTES) {
				pr_err("modules at %d and %d overlap: each takes four addresses\n",
				       addresses[j], addresses[i]);
				return false;
			}
		}
	}
	return true;
}

static bool base_in_use(void)
{
	struct parport *other = parport_find_base(base);

	if (!other)
		return false;
	pr_err("%s already uses base 0x%lx\n", other->name, base);
	parport_put_port(other);
	return true;
}

/* Registers the port, with a platform device for its parent as parport_pc gives its own ports. */
static int plug_in(void)
{
	lockdep_assert_held(&plug_lock);
	if (base_in_use())
		return -EBUSY;
	parent = platform_device_register_simple(KBUILD_MODNAME, PLATFORM_DEVID_NONE, NULL, 0);
	if (IS_ERR(parent)) {
		int err = PTR_ERR(parent);

		parent = NULL;
		return err;
	}
	port = parport_register_port(base, PARPORT_IRQ_NONE, PARPORT_DMA_NONE,
				     &qx580_ops);
	if (!port) {
		platform_device_unregister(parent);
		parent = NULL;
		return -ENOMEM;
	}
	port->dev = &parent->dev;
	port->modes = PARPORT_MODE_PCSPP;
	if (bidirectional)
		port->modes |= PARPORT_MODE_TRISTATE;
	parport_announce_port(port);
	pr_info("%s at 0x%lx with %d modules%s\n", port->name, base,
		address_count, bidirectional ? "" : ", no bidirectional mode");
	return 0;
}

static int is_child(struct device *dev, void *unused)
{
	return 1;
}

/*
 * Deleting a port's device while devices of its own still hang below it would make the kernel
 * warn as each of them goes, so a port pulled out waits on the list until they have gone, or
 * until the module goes.
 */
static void delete_pulled_out(bool all)
{
	struct pulled_out_port *entry, *next;

	lockdep_assert_held(&plug_lock);
	list_for_each_entry_safe(entry, next, &pulled_out, node) {
		bool held = device_for_each_child(&entry->port->bus_dev, NULL, is_child);

		if (held && !all)
			continue;
		if (held)
			pr_warn("%s is still open; deleted all the same\n", entry->port->name);
		parport_del_port(entry->port);
		list_del(&entry->node);
		kfree(entry);
	}
}

/*
 * Nothing reaches the parent through the port once it is out. Without the memory to wait on the
 * list, the port goes at once.
 */
static void pull_out(void)
{
	struct pulled_out_port *entry;

	lockdep_assert_held(&plug_lock);
	pr_info("%s pulled out\n", port->name);
	parport_remove_port(port);
	port->dev = NULL;
	entry = kmalloc(sizeof(*entry), GFP_KERNEL);
	if (entry) {
		entry->port = port;
		list_add_tail(&entry->node, &pulled_out);
		delete_pulled_out(false);
	} else {
		parport_del_port(port);
	}
	port = NULL;
	platform_device_unregister(parent);
	parent = NULL;
}

static ssize_t plugged_read(struct file *file, char __user *buffer, size_t count,
			    loff_t *position)
{
	char text[2];

	mutex_lock(&plug_lock);
	text[0] = port ? '1' : '0';
	mutex_unlock(&plug_lock);
	text[1] = '\n';
	return simple_read_from_buffer(buffer, count, position, text, sizeof(text));
}

static ssize_t plugged_write(struct file *file, const char __user *buffer, size_t count,
			     loff_t *position)
{
	bool plug;
	int err;

	err = kstrtobool_from_user(buffer, count, &plug);
	if (err)
		return err;
	mutex_lock(&plug_lock);
	delete_pulled_out(false);
	if (plug && !port)
		err = plug_in();
	else if (!plug && port)
		pull_out();
	mutex_unlock(&plug_lock);
	return err ? err : count;
}

static const struct file_operations plugged_fops = {
	.owner = THIS_MODULE,
	.open = simple_open,
	.read = plugged_read,
	.write = plugged_write,
	.llseek = default_llseek,
};

static int __init qx580_init(void)
{
	int err;
	int i;

	if (!addresses_valid())
		return -EINVAL;
	qx580_bus_init(&bus);
	for (i = 0; i < address_count; i++)
		qx580_bus_attach(&bus, addresses[i], &host_clock);

	mutex_lock(&plug_lock);
	err = plug_in();
	mutex_unlock(&plug_lock);
	if (err)
		return err;

	debug_dir = debugfs_create_dir(KBUILD_MODNAME, NULL);
	debugfs_create_file("counters", 0444, debug_dir, NULL, &counters_fops);
	debugfs_create_file("plugged", 0644, debug_dir, NULL, &plugged_fops);
	return 0;
}

/* The knob goes first, so that no write can put the port back in while it is taken out. */
static void __exit qx580_exit(void)
{
	debugfs_remove_recursive(debug_dir);
	mutex_lock(&plug_lock);
	if (port)
		pull_out();
	delete_pulled_out(true);
	mutex_unlock(&plug_lock);
}

module_init(qx580_init);
module_exit(qx580_exit);

MODULE_DESCRIPTION("Printer port with a bus of simulated QX-580 counter modules");
MODULE_LICENSE("Dual MIT/GPL");
