// SPDX-License-Identifier: MIT
/*
 * qx580-vm-claimer: a program that is not of this library and shares a printer port through ppdev
 * as a tool built on a blocking claim does: its file stays open, and it claims the port for
 * HOLD_MS in every PERIOD_MS, waiting in PPCLAIM for as long as the port is held.
 * Usage: qx580-vm-claimer DEVICE HOLD_MS PERIOD_MS SECONDS
 * Says "claiming" once it first has the port, and "claimed N times" as it ends.
 */
#include <fcntl.h>
#include <linux/ppdev.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

static double seconds_now(void)
{
	struct timespec now;

	clock_gettime(CLOCK_MONOTONIC, &now);
	return now.tv_sec + now.tv_nsec / 1e9;
}

int main(int argc, char **argv)
{
	int fd, hold, period, claims = 0;
	double end;

	if (argc != 5) {
		fprintf(stderr, "usage: qx580-vm-claimer DEVICE HOLD_MS PERIOD_MS SECONDS\n");
		return 2;
	}
	hold = atoi(argv[2]);
	period = atoi(argv[3]);
	end = seconds_now() + atof(argv[4]);
	fd = open(argv[1], O_RDWR);
	if (fd < 0) {
		perror(argv[1]);
		return 1;
	}
	while (seconds_now() < end) {
		if (ioctl(fd, PPCLAIM) != 0) {
			perror("PPCLAIM");
			return 1;
		}
		if (claims++ == 0) {
			printf("claiming\n");
			fflush(stdout);
		}
		usleep(hold * 1000);
		ioctl(fd, PPRELEASE);
		usleep((period - hold) * 1000);
	}
	close(fd);
	printf("claimed %d times\n", claims);
	return 0;
}
