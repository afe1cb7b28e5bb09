/* SPDX-License-Identifier: MIT OR GPL-2.0 */
/* The QX-580 bus on a PC printer port: port registers, control bits, the module's register map. */
#ifndef QX580_BUS_H
#define QX580_BUS_H

/* The two printer ports' data registers; status is at base + 1, control at base + 2. */
#define QX580_LPT1_BASE 0x378
#define QX580_LPT2_BASE 0x278
#define QX580_DATA_OFFSET 0
#define QX580_STATUS_OFFSET 1
#define QX580_CONTROL_OFFSET 2
#define QX580_PORT_REGISTERS 3

/* Control register bits; the port inverts strobe, autofd and selectin, not init. */
#define QX580_CONTROL_STROBE 0x01
#define QX580_CONTROL_AUTOFD 0x02
#define QX580_CONTROL_INIT 0x04
#define QX580_CONTROL_SELECT 0x08
#define QX580_CONTROL_LINES 0x0f
#define QX580_CONTROL_REVERSE 0x20
/* Lines that nobody drives read 1. */
#define QX580_UNDRIVEN 0xff

/* Register offsets from a module's base address, modulo 256: the count bytes, lowest first. */
#define QX580_COUNT_BYTES 4
/* A write of the command value at these offsets is the command; the address alone says which. */
#define QX580_STOP_OFFSET 0
#define QX580_START_OFFSET 1
#define QX580_RESET_OFFSET 2
#define QX580_COMMAND_VALUE 0
/* The count advances 100 000 times a second. */
#define QX580_COUNTS_PER_SECOND 100000
#define QX580_COUNT_PERIOD_NS 10000

#endif
